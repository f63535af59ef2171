// The rasteriser behind the software device: triangles, lines and points of pre-transformed,
// pre-lit vertices into an RGB565 target with a 16-bit Z buffer. Each combination of the few
// states the game uses has its own span loop; nothing is allocated while drawing.
// Used by the execute-buffer executor in host_d3d.cpp and by the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_d3d.h"

struct RasterTexture {
    const uint32_t* texels;  // 0xAARRGGBB, width x height
    int32_t width_log2;
    int32_t height_log2;
    bool has_alpha;
};

struct RasterTarget {
    uint16_t* color;
    int32_t color_pitch;  // pixels
    uint16_t* depth;      // null: no Z buffer
    int32_t depth_pitch;  // pixels
    // Scissor, right and bottom exclusive.
    int32_t clip_left;
    int32_t clip_top;
    int32_t clip_right;
    int32_t clip_bottom;
};

// The render states the rasteriser reads, in the device's own terms.
struct RasterState {
    const RasterTexture* texture;  // null: untextured
    uint32_t fill_mode;
    uint32_t shade_mode;
    uint32_t cull_mode;
    bool perspective;
    bool z_enable;
    bool z_write;
    uint32_t z_func;
    bool blend_enable;
    uint32_t src_blend;
    uint32_t dest_blend;
    uint32_t texture_blend;
    bool alpha_test;
    uint32_t alpha_func;
    uint32_t alpha_ref;
    bool fog_enable;
    uint32_t fog_color;  // 0x00RRGGBB
    bool last_pixel;     // true: lines leave out their last pixel
    // Texture filters where a texel covers more than a pixel (mag) and less (min): kFilterLinear
    // blends the four nearest texels, any other value takes the nearest one.
    uint32_t texture_mag;
    uint32_t texture_min;
};

RasterState raster_default_state();

// The instruction set the triangle spans run on: the widest the processor has, unless set.
// Every set draws the same pixels; tests compare them.
enum class RasterIsa { Baseline, Avx2 };
RasterIsa raster_isa();
bool raster_set_isa(RasterIsa isa);  // false, and nothing changes, where the processor lacks it

// What the span loops need, derived from a RasterState once per state change.
struct RasterSetup {
    RasterState state;
    unsigned span_kind;
    bool draws;  // false when the depth function never passes
    uint32_t z_bias;
    uint32_t alpha_lo;
    uint32_t alpha_hi;
    uint32_t alpha_invert;
};

void raster_prepare(const RasterState& state, bool has_depth, RasterSetup* out);

// flat is the vertex whose colour a flat-shaded triangle takes (the first of the instruction).
void raster_triangle(const RasterTarget& target, const RasterSetup& setup, const HostTLVertex& a, const HostTLVertex& b,
                     const HostTLVertex& c);
void raster_line(const RasterTarget& target, const RasterSetup& setup, const HostTLVertex& a, const HostTLVertex& b);
void raster_point(const RasterTarget& target, const RasterSetup& setup, const HostTLVertex& v);

// A triangle as its fill mode says: solid, its enabled edges as lines, or its corners.
void raster_triangle_filled(const RasterTarget& target, const RasterSetup& setup, const HostTLVertex& a,
                            const HostTLVertex& b, const HostTLVertex& c, uint16_t flags);
// The triangles of one instruction, each as raster_triangle_filled draws it: count entries of
// stride bytes (at least a HostTriangle's eight), each starting with a HostTriangle. A triangle
// naming a vertex at or past vertex_count is left out.
void raster_triangles(const RasterTarget& target, const RasterSetup& setup, const HostTLVertex* vertices,
                      size_t vertex_count, const uint8_t* entries, uint32_t count, uint32_t stride);
