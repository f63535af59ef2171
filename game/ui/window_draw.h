// Pictures and fills on managed windows: whole-window pictures from files and buffers, blits
// (cut at the window's edges, whatever box a script passes), nearest-neighbour scaling in 16.16
// fixed point, the nine-cell fill and the run-length alpha frames of the movie sprites.
#pragma once

#include <cstddef>
#include <cstdint>

struct Rect32;

// Fills the whole current window, or a box given in its design size, in (r, g, b) 0..1; 1, or 0
// without a current window.
int windowFill(float r, float g, float b);
int windowFillRect(int x, int y, int width, int height, float r, float g, float b);

// Whole-window pictures: the display hook is told first, then the picture is copied, or scaled
// when its size differs. Not copied to the screen. 1, or 0 when nothing was drawn.
int windowCopyBuffer(const uint8_t* pixels, int width, int height, int pitch);
int windowDisplay(const char* file);
int windowDisplayRaw(const char* file);
int windowLoadBackground(const char* file);
// The picture shown in the palette entries the mask keeps (others black), then copied to the
// screen; 0 when the file does not load.
int windowDisplayMasked(const char* file, const uint8_t* mask);
int windowBlitFile(const char* file, int x, int y, int width, int height);
int windowBlitFileScaled(const char* file, int x, int y, int width, int height);
int windowBlit(const uint8_t* pixels, int pitch, int x, int y, int width, int height);
int windowBlitTransparent(const uint8_t* pixels, int pitch, int x, int y, int width, int height);
int windowBlitScaled(const uint8_t* pixels, int sourceWidth, int sourceHeight, int x, int y, int width, int height);

// Nearest-neighbour scaling; an empty source or destination draws nothing.
void scaleBuffer(uint8_t* destination, int width, int height, const uint8_t* source, int sourceWidth, int sourceHeight);
void scaleBufferPitch(uint8_t* destination, int width, int height, int destinationPitch, const uint8_t* source,
                      int sourceWidth, int sourceHeight, int sourcePitch);
// The picture cut into 3 x 3 cells: centre repeated, edges along the sides, corners once. A
// picture under 3 pixels wide or high fills nothing.
void bufferFill3x3(const uint8_t* picture, int pictureWidth, int pictureHeight, uint8_t* destination, int width,
                   int height);

// Movies in the current window, handed to the movie player; the starts return 1 when the
// player accepted the request. The placement values go to the player unchanged.
int windowSetMovieFlags(int flags);
int windowPlayMovie(const char* file);
int windowPlayMovieRect(const char* file, int a, int b, int c, int d);
int windowStopMovie();

// The 256 x 256 blend table: entry (i, j) = (i x j) >> 9 (built at the window-system start).
const uint8_t* windowBlendTable();

// Run-length alpha frames: per row, runs of 2-byte big-endian values; 0x8000 + n skips n pixels,
// 0x4000 + n copies n frame pixels, n blends n pixels by the n alpha bytes that follow (one pad
// byte after an odd n). The background is packed (pitch = width). Runs are cut at the row's end
// and drawing stops at the end of the run data (runsSize bytes).
void spriteBlendRle(const uint8_t* frame, int width, int rows, int framePitch, const uint8_t* background,
                    const uint8_t* runs, size_t runsSize, uint8_t* destination, int destinationPitch);
// The same, drawing only rows top..bottom - 1 and columns left..right - 1 of the clip.
void spriteBlendRleClipped(const uint8_t* frame, int width, int rows, int framePitch, const uint8_t* background,
                           const uint8_t* runs, size_t runsSize, uint8_t* destination, int destinationPitch,
                           const Rect32* clip);
