// The HUD picture sets: the default pictures and their per-race replacements, and the slow seed
// of the security readouts. Until the RLE picture data is read, the sets hold no pictures and
// only the race folder in force is kept.
#pragma once

#include <cstdint>

void hudLoadPictures();
void hudFreePictures();
// Replacements from a race folder (the layout file's name without its extension).
void hudLoadRacePictures(const char* folder);
void hudLoadRaceStatics(const char* folder);
// The race folder whose replacements are in force; empty with the defaults only.
const char* hudPicturesRaceFolder();
// RLE data of picture slot 0..88 with its size; null with 0 x 0 when absent or out of range.
const uint8_t* hudGetPicture(int slot, int* width, int* height);
// trunc(7 t), refreshed only once t is more than 2 s past the last refresh; 1 before the first.
int32_t hudGetSlowSeed(double t);
