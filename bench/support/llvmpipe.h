// Reference renderer for the rasteriser benchmarks: Mesa's llvmpipe through OSMesa,
// loaded at run time (one thread), drawing the device's vertex format into an RGB565 buffer
// with a 16-bit depth buffer through vertex arrays. Nothing in the game uses it.
#pragma once

#include <cstdint>

#include "host/host_d3d.h"

enum class LlvmpipeMode { Flat, Gouraud, Textured, Alpha };

// False when the library is missing; the benchmarks then skip the reference figures.
bool llvmpipe_open(int32_t width, int32_t height);
void llvmpipe_close();
// texels: 0xAARRGGBB, for the textured mode.
void llvmpipe_set_mode(LlvmpipeMode mode, const uint32_t* texels, int32_t width, int32_t height);
// Uploads a triangle list once; llvmpipe_draw then draws it as often as asked.
void llvmpipe_set_triangles(const HostTLVertex* vertices, int32_t count);
void llvmpipe_draw();
void llvmpipe_clear();
void llvmpipe_finish();
const uint16_t* llvmpipe_pixels();
