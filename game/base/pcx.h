// The 8-bit PCX reader: run-length pixels and the 256-colour palette at the end of version-5
// files. Files come through the engine's file callbacks (the game's tracked open).
#pragma once

#include <cstdint>

// Rows of `width` bytes from the C heap (std::free or imageFree releases them), or null.
// outPalette (768 bytes: red, green, blue 0..255) is all 255 when the file has no palette.
uint8_t* pcxRead(const char* name, int* outWidth, int* outHeight, uint8_t* outPalette);
