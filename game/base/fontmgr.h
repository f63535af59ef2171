// Game fonts: the anti-aliased "font%d.aaf" fonts in 16 slots, served to the platform's font
// interface as font numbers 100 and up, with the game's own routines that draw them into 8-bit
// buffers (through the palette's remap tables) and into the 16-bit back buffer (through cached
// colour ramps). Start-up calls `fontInit` and registers `fontManager()`; shut-down `fontShutdown`.
#pragma once

#include <cstddef>
#include <cstdint>

struct FontManager;

constexpr int kFontSlots = 16;
constexpr int kFontFirstNumber = 100;
constexpr int kFontLastNumber = 200;
constexpr int kAafHeaderSize = 2060;
constexpr int kFontRampCache = 16;

struct AafGlyph {
    uint16_t width;
    uint16_t height;
    uint32_t offset;
};

struct GameFont {
    uint16_t ascent;
    uint16_t spacing;
    uint16_t spaceWidth;
    uint16_t descent;
    uint16_t widest;
    AafGlyph glyphs[256];
    uint8_t* data;  // null for an empty slot
    uint32_t dataSize;
};

// Parses a whole ".aaf" file held in memory into `font` (glyph data copied). A glyph whose rows
// run past the glyph data is reported and left empty. 0, or -1 for a file that is not a font.
int fontParseAaf(const uint8_t* bytes, size_t size, GameFont* font, const char* name);
void fontFreeFont(GameFont* font);

int fontInit();
void fontShutdown();
// The manager for the numbers 100..200, for `font_register_manager`.
const FontManager* fontManager();
int fontSelect(int number);

int fontHeight();
int fontTextWidth(const char* text);
int fontTextWidthN(const char* text, int n);
int fontCharWidth(int character);
int fontTextWidthMono(const char* text);
int fontSpacing();
int fontTextArea(const char* text);
int fontCellWidth();
int fontGetDescent();
int fontGetSpaceWidth();
int fontGetCurrent();
const GameFont* fontGetSlot(int slot);

void fontDrawText8(uint8_t* destination, const char* text, int widthLimit, int pitch, int colourWord);
int fontDrawTextBlend8(uint8_t* destination, const char* text, int widthLimit, int pitch, int colour, float alpha);

// The locked 16-bit back buffer as the 16-bit routines see it: RGB565 pixels, the pitch in
// bytes, the size (drawing is clipped to it) and the current viewport's position on it.
struct FontTarget16 {
    uint16_t* pixels;
    int pitch;
    int width;
    int height;
    int viewportX;
    int viewportY;
};
// The lock returns 0 and fills the target, or non-zero when the buffer cannot be locked.
using FontLockFn = int (*)(FontTarget16* target);
using FontUnlockFn = void (*)();
void fontSetBackBuffer(FontLockFn lock, FontUnlockFn unlock);
// The 16-bit routines draw into the render device's back buffer (its lock, at the view's origin).
void fontUseRenderTarget();

// Colours are 5-bit red in bits 16..20, green in 8..12, blue in 0..4.
int fontDrawString(const char* text, int x, int y, uint32_t colour);
int fontDrawStringBlended(const char* text, int x, int y, uint32_t colour, float alpha);
int fontDrawStringRamp(const char* text, int x, int y, const uint32_t* ramp);
// As fontDrawStringRamp, for a ramp that runs from black up to the text's colour, laid over what
// the buffer holds: a glyph pixel of coverage v keeps (7 - v) / 7 of the pixel under it and adds
// its ramp entry, so the text's edges stay soft over a bright picture as over a black one (where
// it draws the same pixels).
int fontDrawStringRampOver(const char* text, int x, int y, const uint32_t* ramp);
// The cached ramp of a colour: 256 screen colours from black to the colour.
const uint16_t* fontColourRamp(uint32_t colour);
uint16_t fontPackColour(float red, float green, float blue);
