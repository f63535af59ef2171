// Software rasterisers of the 8-bit modes: lines, gouraud lines, points and vertex depths drawn in
// palette indices into the current view's 8-bit buffer with a depth test against its 32-bit depth
// buffer (smaller is nearer). Shading goes through the colour module's 256 x 256 intensity table.
#pragma once

#include <cstdint>

#include "engine/clip.h"

// Intensities are 16.16 (0x10000 = full colour). Endpoints are 16.16 screen points with depth.
void polyDrawLine8(ScreenPoint a, int32_t intensityA, ScreenPoint b, int32_t intensityB, int colour);
// Colours are palette indices; the line runs through their 15-bit colours.
void polyDrawGouraudLine8(ScreenPoint a, int colourA, ScreenPoint b, int colourB);
// One colour index exactly (no shading), depth-tested.
void polyDrawExactLine8(ScreenPoint a, ScreenPoint b, int colour);
// A pixel at a 16.16 point with an intensity, depth-tested.
void polyDrawPoint8(ScreenPoint p, int32_t intensity, int colour);
void polyWriteVertexDepths(const WorkPolygon* polygon);
void polyDrawOutline8(const WorkPolygon* polygon, int exactColour);
// Clears the view's 8-bit buffer to a colour and its depth buffer to the farthest value.
void polyClearView8(uint8_t colour);
