// The HUD picture sets: 89 pictures, 36 reticle and 15 rotating-reticle frames (43 x 43) and 7
// static-noise pictures, all in the engine's run-length form, loaded from the data folders with a
// race folder's files replacing the defaults; and the slow seed of the security readouts. The
// HUD drawing, the station screens and the static effects read them by slot number.
#pragma once

#include <cstdint>

constexpr int kHudPictures = 89;
constexpr int kHudReticles = 36;
constexpr int kHudRotatingReticles = 15;
constexpr int kHudStatics = 7;
constexpr int kHudReticleSize = 43;

// A static picture with the flicker state of its static effect (cleared when the record is made).
struct HudStatic {
    uint8_t* rle;  // null when the file is missing
    int32_t width;
    int32_t height;
    int32_t phase;    // 1 on, 0 off
    double lastFlip;  // wall-clock seconds
    double interval;  // seconds until the next flip
};

// The default sets; any picture already loaded is kept until hudFreePictures.
void hudLoadPictures();
// Frees every picture, reticle frame and static record; the slots become null.
void hudFreePictures();
void hudFreeStatics();
// Replacements from a race folder (the layout file's name without its extension): files that
// load replace the slot of the same name, missing ones leave the default.
void hudLoadRacePictures(const char* folder);
void hudLoadRaceStatics(const char* folder);
// The race folder whose replacements are in force; empty with the defaults only.
const char* hudPicturesRaceFolder();
// RLE data of picture slot 0..88 with its size; null with 0 x 0 when absent or out of range. The
// data stays the module's until the next race switch or shut-down.
const uint8_t* hudGetPicture(int slot, int* width, int* height);
// Frames 0..35 and 0..14, 43 x 43; null with 0 x 0 when absent or out of range.
const uint8_t* hudGetReticle(int slot, int* width, int* height);
const uint8_t* hudGetRotatingReticle(int slot, int* width, int* height);
// Static record 0..6, or null when out of range or not loaded.
HudStatic* hudGetStatic(int slot);
// The file name of picture slot 0..88 ("sh_fore.gfx" ...), null outside.
const char* hudPictureName(int slot);
// trunc(7 t), refreshed only once t is more than 2 s past the last refresh; 1 before the first.
int32_t hudGetSlowSeed(double t);
// Back to 1 with no refresh yet, as at start: a new game's clock starts again below the old one.
void hudResetSlowSeed();
