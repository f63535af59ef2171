// Drawing services of the HUD's panels: pictures, texts and single pixels through an entry
// colour's ramp, the text box with alignment and word wrap, the HUD font and text shortening, and
// the message lines. All draw into the locked 16-bit back buffer; x, y are 3D-view pixels. Entry
// colour slot 0 draws nothing. Every routine that selects a font puts the previous one back.
#pragma once

#include <cstddef>
#include <cstdint>

struct Ship;

// The HUD font number (shared with the verbal-order menus); 110 at start.
int hudGetFont();
void hudSetFont(int font);
// Longer than 170 pixels in the HUD font: cut from the end until it fits in 170 minus the width
// of "..." and append "...". Never writes past size bytes (the cut then goes further); the current
// font is restored.
void hudTruncateText(char* text, size_t size);

// An RLE picture (hudGetPicture) through the slot's ramp; nothing for a null picture.
void hudDrawPicture(const uint8_t* rle, int width, int height, int x, int y, int slot);
// HUD picture slot 0..88 at (x, y) through the colour slot's ramp; nothing when it did not load.
void hudDrawPictureSlot(int picture, int x, int y, int slot);
// A text in the current font through the slot's ramp.
void hudDrawText(const char* text, int x, int y, int slot);
// Ramp entry intensity (0..255) of the slot at (x, y) of the current view; the caller holds the
// render lock (renderLock).
void hudPlot(int x, int y, int slot, int intensity);
// Drawn in slot 7 whatever the colour asks.
void hudDrawPictureTinted(const uint8_t* rle, int width, int height, int x, int y, float r, float g, float b,
                          float strength);
void hudDrawTextTinted(const char* text, int x, int y, float r, float g, float b, float strength);
// Alignment 0 draws at (x, y), 1 right-aligned to end at x + width, 2 centred in the width; any
// other draws nothing. Alignment 0 with wrap breaks the text at blanks (mid-word when a line has
// none) into lines of at most width pixels (and 255 characters), 11 pixels apart from y. The
// height is not used to clip.
void hudDrawTextBox(const char* text, int x, int y, int width, int height, int slot, int alignment, int wrap);
// The eight message lines, oldest at y + 80 up to the newest at y + 10, at x in slot 7.
void hudDrawMessageLines(int x, int y);
// 0 for -1..2, n - 2 for 3..7, 6 otherwise: the slant of the reverse-speed markers.
int hudReverseSlant(int n);
// Always 1 (the damage and boarding code tests it).
int returnTrueStub();
// The handler of bridge-screen regions of type 0x10000, which hold nothing to draw: always 0. Its
// shape is that of the other region handlers (hudDrawTargetInfo without the mode).
int hudDrawNothing(Ship* ship, uint8_t* buffer, int x, int y, int width, int height);
