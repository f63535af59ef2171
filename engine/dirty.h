// The picture side of a viewport: its 8-bit target's row table and clear colour, the two grids
// of 16 x 16 cells that say what to clear and show again (2 dirty, 1 cleared last time, 0
// untouched), the per-frame clear, the present of dirty rectangles and the mask image.
// Called by viewportNew/viewportFree and the engine's frame glue.
#pragma once

#include <cstdint>

#include "engine/viewport.h"

void viewportSetBuffer(Viewport* viewport, uint8_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                       int32_t pitch, ViewportPresentFn present);
void viewportFreeBuffers(Viewport* viewport);

uint8_t* viewportGetBuffer();
uint8_t** viewportGetRowTable();
uint8_t* viewportGetRow(int32_t index);
int32_t viewportGetWidth();
int32_t viewportGetHeight();
int32_t viewportGetX();
int32_t viewportGetY();
int32_t viewportGetPitch();

void viewportSetClearColor(int32_t colour);
void viewportInvalidate();
void viewportInvalidateColour();
void viewportClearDirty();
void viewportPresentDirty();

void viewportMarkPixel(int32_t x, int32_t y);
void viewportMarkRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void viewportMarkRectColour(int32_t left, int32_t top, int32_t right, int32_t bottom);

void viewportSetMask(Viewport* viewport, const uint8_t* image, int32_t width, int32_t height);
void viewportSetMaskRle(Viewport* viewport, uint8_t* rle);
void viewportDrawMask();
void viewportEraseMask();

// Clears rectangles of the device's viewport (flags: 1 target, 2 Z buffer).
int d3d_ClearViewport(int32_t count, const int32_t* rects, uint32_t flags);
