// Rasterisers of the polygon pipeline. Every routine picks its target itself: inside a render
// frame, polygons, lines and points go to the render device as execute-buffer instructions (lines
// and points the device cannot draw go straight into the locked 16-bit back buffer); outside a
// frame, lines and points are drawn in palette indices into the current view's 8-bit buffer with a
// depth test against its 32-bit depth buffer (smaller is nearer). Filled polygons need the device.
#pragma once

#include <cstdint>

#include "engine/clip.h"

struct HostTLVertex;
struct Texture;

// ---- 8-bit view buffer ----
// Intensities are 16.16 (0x10000 = full colour). Endpoints are 16.16 screen points with depth.
void polyDrawLine8(ScreenPoint a, int32_t intensityA, ScreenPoint b, int32_t intensityB, int colour);
// Colours are palette indices; the line runs through their 15-bit colours.
void polyDrawGouraudLine8(ScreenPoint a, int colourA, ScreenPoint b, int colourB);
// The same with 5-bit channels in 16.16 at the ends.
void polyDrawGouraudLineRgb8(ScreenPoint a, int32_t rgbA[3], ScreenPoint b, int32_t rgbB[3]);
// One colour index exactly (no shading), depth-tested.
void polyDrawExactLine8(ScreenPoint a, ScreenPoint b, int colour);
// A pixel at a 16.16 point with an intensity, depth-tested.
void polyDrawPoint8(ScreenPoint p, int32_t intensity, int colour);
void polyWriteVertexDepths(const WorkPolygon* polygon);
void polyDrawOutline8(const WorkPolygon* polygon, int exactColour);
// Clears the view's 8-bit buffer to a colour and its depth buffer to the farthest value.
void polyClearView8(uint8_t colour);

// ---- Render device and 16-bit back buffer ----
// Device vertices of the work polygon in one static array (valid until the next call).
HostTLVertex* polyBuildDeviceVertices(const WorkPolygon* polygon, int colour, int textured, const VertexRecord* records,
                                      int translucency);
void polyDrawFlat(const WorkPolygon* polygon);
void polyDrawGouraud(const WorkPolygon* polygon);
void polyDrawTextured(const WorkPolygon* polygon);
// The closed outline: on the device inside a frame, else in the 8-bit buffer.
void polyDrawOutline(const WorkPolygon* polygon);
void polyDrawEdge(const VertexRecord* a, const VertexRecord* b, int colour, int exactColour);
void polyDrawLineDevice(ScreenPoint a, int32_t intensityA, ScreenPoint b, int32_t intensityB, int colour, int flat);
// The texels of the level (or animation frame) to draw the polygon's texture at; width and height
// come in at level 0 and go out at the chosen level. firstVertex gives the distance.
const uint16_t* polyChooseTextureLevel(const Polygon* polygon, int* width, int* height, int* level,
                                       const VertexRecord* firstVertex);
// Texture-level settings: a level override (0..15), the mip switch and the mip distance factor.
void polySetTextureLevel(int level);
int polyGetTextureLevel();
void polySetMipmap(int on);
int polyGetMipmap();
void polySetMipFactor(float factor);

// Caller-driven pixel runs into the back buffer, viewport-relative, no clipping: lock, put, unlock.
int renderLock();
void renderUnlock();
void polyPutPixel16(int32_t x, int32_t y, uint16_t value);
void polyPutPixel16FromTable(int32_t x, int32_t y, const uint32_t* table, int32_t index);

// Span lists over 32-bit words (two 16-bit pixels each): the source holds runs of a count word,
// that many source words and a skip word (bytes added to the destination after the run); a
// negative skip ends the list.
struct SpanList {
    uint32_t mask;
    const uint32_t* source;
    uint32_t* destination;
};
void spanBlendHalf(const SpanList* spans);
void spanAddOr(const SpanList* spans);

// ---- 3D lines and points (any target) ----
// Camera-space endpoints are vertex records 0 and 1. The line routines return the larger endpoint
// depth, or 0 when the line was rejected.
float polyDrawLine3D(const Vec3& worldA, const Vec3& worldB, int colour);
float polyDrawCameraLine(int colour, int32_t intensity);
float polyDrawCameraLineGouraud(const Vec3& cameraA, const Vec3& cameraB, int colourA, int colourB);
float polyDrawGouraudLine3D(int colourA, int colourB);
void polyDrawPoint3D(const Vec3& worldPoint, int colour);
void polyDrawPoint16(const Vec3& worldPoint, uint16_t pixelValue);
