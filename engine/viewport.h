// Viewports: the engine's render context (a rectangle of a target, a camera, the projection from
// a field of view, clip distances, fade factors, fog, a 32-bit depth buffer and the change-cell
// grids of dirty.h). Exactly one is current; every drawing routine of the engine uses it.
#pragma once

#include <cstdint>

struct Object3D;
struct Vec3;

using ViewportPresentFn = int (*)(int32_t argument, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Cleared depth: the farthest value, under which a signed and an unsigned depth test agree.
constexpr uint32_t kDepthFar = 0x7FFFFFFF;

struct Viewport {
    Object3D* camera;
    int32_t centre_x;
    int32_t centre_y;
    float aspect;
    float scale_x;
    float scale_y;
    float field_of_view;
    float tan_x;
    float tan_y;
    float side_x[2];
    float side_y[2];
    float near_clip;
    float far_clip;
    float fade1;
    float fade2;
    float x_side[3];
    float y_side[3];
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t pitch;
    uint8_t* buffer;
    uint8_t** rows;
    uint8_t clear_colour;
    uint8_t fog_colour;
    float fog_start;
    float fog_end;
    float fog_base;
    float fog_density;
    float fog_slope;
    uint32_t* depth;
    uint32_t** depth_rows;
    int32_t depth_width;
    int32_t depth_height;
    uint8_t* mask;  // RLE image of width x height
    uint8_t* full_grid;
    uint8_t* colour_grid;
    uint8_t** full_rows;
    uint8_t** colour_rows;
    int32_t cell_columns;
    int32_t cell_rows;
    int32_t whole_view;  // countdown of whole-view presents
    ViewportPresentFn present;
    int32_t present_argument;
};

Viewport* viewportNew(uint8_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                      ViewportPresentFn blit, int32_t centre_x, int32_t centre_y, float field_of_view, float aspect,
                      float near_clip, float far_clip, float fade1, float fade2);
Viewport* viewportCreateDefault();
void viewportFree(Viewport* viewport);
void viewportSetCurrent(Viewport* viewport);
Viewport* viewportGetCurrent();
Object3D* viewportGetCamera(const Viewport* viewport);
// The world ray through a screen pixel of the viewport: the camera's world position and the unit
// direction through the pixel. 0 when the pixel lies outside the viewport or it has no camera.
int viewportPixelRay(const Viewport* viewport, int x, int y, Vec3* origin, Vec3* direction);
void viewportSetCamera(Viewport* viewport, Object3D* camera);
void viewportClearCamera(Viewport* viewport);
void viewportSetClip(Viewport* viewport, float near_clip, float far_clip);
void viewportSetFactors(Viewport* viewport, float fade1, float fade2);
void viewportSetFieldOfView(Viewport* viewport, float field_of_view);
void viewportSetDepthBuffer(Viewport* viewport, int32_t width, int32_t height);
uint32_t* viewportGetDepthRow(int32_t y);
uint32_t** viewportGetDepthRows();
int32_t viewportCurrentWidth();
int32_t viewportCurrentHeight();
void viewportSetFog(Viewport* viewport, int32_t colour, float start, float end, float ignored, float density);
float viewportFogValue(float depth);
// The fog blend of a depth, rebuilding the palette remap toward the fog colour.
float viewportFogBlend(float depth);
const uint8_t* viewportFogRemap();

// Projection constants of the current viewport.
struct ViewportProjection {
    double scale_x_fixed;   // scale x * 65536
    double scale_y_fixed;   // -scale y * 65536
    double centre_x_fixed;  // centre x * 65536 + 1.5 * 2^52
    double centre_y_fixed;
    float scale_x;
    float scale_y;  // negated
    float centre_x;
    float centre_y;
};
const ViewportProjection& viewportProjection();
