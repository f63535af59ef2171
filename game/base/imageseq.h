// Numbered image sequences: frames "name01", "name02", ... read into one new sprite, each with
// its alpha picture when the sprite glows. Used by explosions, shots and effects.
#pragma once

#include <cstdint>

struct SpriteAnim;

// Whether a name pattern from data can be formatted with one integer: at most one integer
// conversion (at least minConversions), other percent signs only as "%%".
bool imageNameFormatIsSafe(const char* format, int minConversions);

// format holds one integer conversion (and "%%" for a percent sign); frames are numbered from 1
// up to the first missing file. None when frame 1 is missing or the format is unsafe. The sizes
// of the last frame loaded go to the out values that are given.
SpriteAnim* mainLoadImageSequence(const char* format, uint32_t flags, int* outWidth, int* outHeight, float scale);
