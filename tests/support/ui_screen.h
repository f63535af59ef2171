// A started window system for tests of what draws into managed windows: the 640 x 480 mode in a
// scratch folder of its own, a grey palette (index i is grey i / 3) and font 0 of solid 5 x 7
// glyphs, each followed by one pixel of spacing (a text of n characters is 6n pixels wide).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testui {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kSpacing = 1;

// The scratch folder becomes current; false when the window system would not start.
bool start(const std::string& name);
void stop();
// A pixel of the current managed window's buffer.
int pixel(int x, int y);
// Writes an 8-bit PCX picture (width x height pixels, top row first) with the grey palette into the
// scratch folder; false when it cannot be written.
bool writePcx(const std::string& name, int width, int height, const std::vector<uint8_t>& pixels);
// A picture path resolver for the image loader: the game's ".gfx" names (folders after
// backslashes) are read as the ".pcx" files the tests write. The result lasts until the next call.
const char* gfxAsPcx(const char* name);

}  // namespace testui
