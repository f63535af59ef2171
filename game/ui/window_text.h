// Text and fills on managed windows: the layer's font, boxes filled in a colour given as three
// fractions, and word-wrapped text printed into a box of any platform window. Used by the shell's
// front-end helpers and the list devices of the stations.
#pragma once

#include <cstdint>

#include "game/ui/window_draw.h"

// The layer's font: stored and selected.
int windowSetFont(int font);
int windowGetFont();

// Text and highlight colours, each component 0..1 (kept as 5 bits); white and yellow at start.
int windowSetTextColor(float r, float g, float b);
int windowSetHighlightColor(float r, float g, float b);
// Their palette indices; text is never drawn in the transparent index 0, so 0 becomes 2.
int windowGetTextColorIndex();
int windowGetHighlightColorIndex();
// Colours, flags, auto-fit and font back to their start values.
void windowResetText();
// Text colour white and text flags 0x2010000 again; the highlight stays.
int windowResetTextColor();
// Added to the colour index of text printed with the layer's colour: shadow and transparent at start.
int windowGetTextFlags();
int windowSetTextFlags(int flags);
// When on, wrapped text and button labels step down to smaller fonts, not below the floor.
int windowSetAutoFit(int on);
int windowSetAutoFitFloor(int font);
int windowGetAutoFit();
int windowGetAutoFitFloor();

// Text on the current window; each returns 1, or 0 without a current window. Points given in
// the window's design size are scaled.
int windowGotoXY(int x, int y);
int windowPrint(const char* text);
// Width 0: the text's own width. The colour word holds the palette index and text flags.
int windowPrintAt(const char* text, int width, int x, int y, int flags);
int windowPrintAtFont(const char* text, int width, int x, int y, int flags, int font);
// Word-wrapped into a box (not scaled), in the text colour, transparent.
int windowPrintRect(const char* text, int x, int y, int width, int height, int align);
int windowPrintRectFlags(const char* text, int x, int y, int width, int height, int align, int flags);
// Word-wrapped from the text cursor down to the window's bottom.
int windowPrintWrapped(const char* text, int width, int align);

// Text flag of the colour word: colour 0 of the rendered text is left transparent.
constexpr int kTextTransparent = 0x2000000;

// Alignment of printed lines.
constexpr int kTextAlignLeft = 0;
constexpr int kTextAlignRight = 1;
constexpr int kTextAlignCentre = 2;

// The text broken into lines no wider than width in the current font (the first line starting
// at startX): separately allocated copies, freed with textFreeLines. Null and 0 lines for a null
// or empty text.
char** textWrapLines(const char* text, int width, int startX, int* count);
void textFreeLines(char** lines, int count);
// How many lines the text takes: 1 + the number of breaks (a final newline counts).
int windowCountTextLines(const char* text, int width, int startX);

// One line of at most 255 characters into a box of width pixels at (x, y) of a platform window,
// not drawn when it would reach below bottom. The colour word holds the palette index in its low
// byte and the text flags: 0x10000 a shadow (the block grows by one pixel each way), 0x2000000
// colour 0 left transparent.
void textPrintLine(int windowId, const char* text, int length, int width, int bottom, int x, int y, int flags,
                   int align);
// Word-wrapped lines from line `first` on, each font height + spacing below the one before, in
// the box (x, y, width, height); returns the number of lines (1 for a null text).
int textPrintWrapped(int windowId, const char* text, int width, int height, int x, int y, int flags, int align,
                     int spacing, int first);
int windowPrintRectInSpaced(int windowId, const char* text, int width, int height, int x, int y, int flags, int align,
                            int spacing);
int windowPrintRectIn(int windowId, const char* text, int width, int height, int x, int y, int flags, int align);
