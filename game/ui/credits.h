// The credits: the credits screen (a looping movie with timed captions, then a list of names
// rising up the screen), the slideshow variant (pictures dissolving in under scrolling text with
// layout commands) and the closing slides at shut-down. Each takes the screen and the input until
// it ends and frees what it made before returning. The readers are public for the tests.
#pragma once

#include <cstdint>

// One timed caption of "gfx\\credits\\main.txt" (frames of the credits movie, pixels of its frame).
struct CreditsCaption {
    char* text;
    int32_t start;
    int32_t end;
    int32_t x;
    int32_t y;
    CreditsCaption* next;
};

// Slideshow text state; font, colour (5-bit components) and justification (0 left, 1 centre,
// 2 right) change by a line's "@...@" commands.
struct CreditsTextStyle {
    int font = 101;
    int red = 31, green = 31, blue = 31;
    int justify = 0;
    uint32_t holdEnd = 0;  // 0 = not holding
};

// One piece of a slideshow line after the column markers: text, box and alignment.
struct CreditsPart {
    const char* text;
    int length;
    int x;
    int width;
    int justify;
};

// The full-screen "movie window" that the credits and the movie test play in: opening pushes the
// palette, holds FLIC animations and the script clock, makes the window current and hides the
// pointer; closing undoes all of it in reverse. slot is -1 when the window could not be made.
struct MovieScreen {
    int remembered;
    int slot;
    bool activated;
};
MovieScreen movieScreenOpen();
void movieScreenClose(const MovieScreen& screen);

void creditsRun();
// Draws the captions and the end list for the next frame onto pixels (8-bit, pitch = width).
void creditsFrameOverlay(uint8_t* pixels, int width, int height);
void creditsAddCaption(const char* text, int start, int end, int x, int y);
// A caption line "start end x y text": 1 and the fields (text pointing into the line), 0 for a
// comment or a line without four numbers and a text.
int creditsParseCaption(const char* line, int* start, int* end, int* x, int* y, const char** text);
// Reads a caption file into the caption list; the number read.
int creditsReadCaptions(const char* file);
void creditsFreeCaptions();
const CreditsCaption* creditsFirstCaption();
// Opacity of a caption at a frame count (1 in the middle, ramps of 25 frames at both ends).
float creditsCaptionOpacity(const CreditsCaption& caption, int frame);
// Opacity of an end-list line at y in a frame of the height (0 where it is not drawn).
float creditsListOpacity(int y, int height);
// Lines of a text file (at most 511 characters each, up to the first empty line) as copies:
// the count, 0 and no array when the file cannot be opened. Free with creditsFreeLines.
int creditsReadLines(const char* file, char*** lines);
void creditsFreeLines(char** lines, int count);
// Applies a slideshow line's leading "@...@" commands at time now (ms): the text after them.
const char* creditsApplyCommands(const char* line, CreditsTextStyle* style, uint32_t now);
// Splits a slideshow text at its column markers into at most max parts in a box of x, width.
int creditsSplitColumns(const char* text, int length, int x, int width, int justify, CreditsPart* parts, int max);
void creditsSlideshow(int holdMs, const char* folder, const char* textFile, const char* pictureList, int song);
void closingSlidesRun();
int closingSlidesIsRunning();
