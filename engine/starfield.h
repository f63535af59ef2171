// Background starfield: single-pixel stars regenerated every frame from fixed seeds, one per
// octant of directions, so each star always sits in the same direction. Only stars within about
// 45 degrees of the view axis are projected. Drawn by the render frame after the sky, before the
// ships: inside a render frame into the locked 16-bit back buffer, otherwise (the 8-bit modes)
// into the current view's 8-bit buffer.
#pragma once

#include <cstdint>

// All values 0..1: entry k of the 32-step ramp becomes channel * factor + (1 - factor) * k / 31.
void starsSetColour(float r, float g, float b, float factor);
void starsSetView(int32_t x, int32_t y, int32_t width, int32_t height);
void starsDraw();
// Forgets the tables (rebuilt from the current view on the next draw).
void starsReset();
// The palette index of ramp entry k (0..31) in the 8-bit modes.
uint8_t starsRampIndex(int k);
// The 16-bit screen pixel of ramp entry k.
uint16_t starsRampPixel(int k);
