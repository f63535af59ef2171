/*
 * Draws into the current window: solid fills, picture files and raw pixel buffers, and starts or
 * stops movies there. Scaled drawing ends in scale_into, which samples by fixed-point steps and
 * clips to the destination, while unscaled blits go through windowBlitClipped. Pictures that fill
 * the window pass through put_picture, which tells the display hook before any pixel changes. File
 * pictures are loaded, drawn and freed within one call, so nothing keeps a pointer to them. The
 * scaling and 3x3 tiling helpers also work on plain buffers without any window.
 */
#include "game/ui/window_draw.h"

#include "game/base/bmp.h"
#include "game/sound/movie.h"
#include "game/ui/window.h"
#include "game/ui/window_internal.h"
#include "zwk/color.h"
#include "zwk/draw.h"
#include "zwk/win.h"

#include <algorithm>
#include <cstring>

namespace {

// A fraction 0..1 as 5 bits, truncated; anything outside the range is held at its ends.
uint32_t component(float f)
{
    // Written as a negated comparison so that NaN also ends up at 0 and never reaches the integer
    // cast.
    if (!(f > 0.0f)) {
        return 0;
    }
    return f >= 1.0f ? 31u : static_cast<uint32_t>(f * 31.0f);
}

int fill_index(float r, float g, float b)
{
    // Red takes the top five bits. For 1.0, 0.5, 0.0 the components are 31, 15 and 0, packed as
    // 31744 + 480 = 32224.
    return color_index_of_rgb555((component(r) << 10) | (component(g) << 5) | component(b));
}

// Scales the source into the box (bx, by, bw, bh) of a destination of dw x dh pixels, drawing
// only the part of the box inside the destination.
void scale_into(uint8_t* dst, int dw, int dh, int dpitch, int bx, int by, int bw, int bh, const uint8_t* src, int sw,
                int sh, int spitch, bool transparent)
{
    if (dst == nullptr || src == nullptr || bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    // Steps are 16.16 fixed point, in 64 bits so that large sizes do not overflow. Going from 320
    // to 640 the step is 32768, and column 5 reads source column 2. The division rounds down, so
    // the last sample stays inside the source.
    const int64_t stepX = static_cast<int64_t>(sw) * 65536 / bw;
    const int64_t stepY = static_cast<int64_t>(sh) * 65536 / bh;
    // Clipping moves the loop's start and not the sampling origin: with bx = -10 drawing begins at
    // column 10 of the box, with the scale unchanged.
    const int x0 = std::max(0, -bx);
    const int x1 = std::min(bw, dw - bx);
    const int y0 = std::max(0, -by);
    const int y1 = std::min(bh, dh - by);
    for (int row = y0; row < y1; ++row) {
        const uint8_t* s = src + static_cast<intptr_t>((row * stepY) >> 16) * spitch;
        uint8_t* d = dst + static_cast<intptr_t>(by + row) * dpitch + bx;
        for (int col = x0; col < x1; ++col) {
            const uint8_t p = s[(col * stepX) >> 16];
            if (!transparent || p != 0) {
                d[col] = p;
            }
        }
    }
}

WinWindow* current_window()
{
    return win_find_window(windowGetCurrentId());
}

// Puts a picture into the whole current window after telling the display hook.
int put_picture(const uint8_t* pixels, int width, int height, int pitch)
{
    WinWindow* w = current_window();
    if (w == nullptr || pixels == nullptr) {
        return 0;
    }
    // The hook gets the source pixels at their own size, before they are stretched to the window.
    windowNotifyDisplay(windowGetCurrent(), pixels, width, height);
    scale_into(w->buffer, w->width, w->height, w->width, 0, 0, w->width, w->height, pixels, width, height, pitch,
               false);
    return 1;
}

using Loader = uint8_t* (*)(const char*, int*, int*);

// The window is checked before loading, so no file is read when there is nowhere to draw. The
// loader decides whether colours are remapped; the picture is freed here whether or not it was
// drawn.
int display_file(const char* file, Loader load)
{
    if (current_window() == nullptr || file == nullptr) {
        return 0;
    }
    int pw = 0;
    int ph = 0;
    uint8_t* picture = load(file, &pw, &ph);
    if (picture == nullptr) {
        return 0;
    }
    const int result = put_picture(picture, pw, ph, pw);
    imageFree(picture);
    return result;
}

// Copies a cell of the picture repeated over a box of the destination, cut at the box's edges.
void tile_cell(const uint8_t* cell, int cw, int ch, int pitch, uint8_t* dst, int dpitch, int x, int y, int w, int h)
{
    // Only the last column and row are cut: a width of 50 with cells of 20 gives 20, 20 and 10.
    // Both cell sizes must be above 0 or the loops never end, and x and y must not be negative, as
    // nothing is clipped on that side.
    for (int ty = 0; ty < h; ty += ch) {
        for (int tx = 0; tx < w; tx += cw) {
            pixels_copy(cell, std::min(cw, w - tx), std::min(ch, h - ty), pitch,
                        dst + static_cast<intptr_t>(y + ty) * dpitch + x + tx, dpitch);
        }
    }
}

// Copies a cell once at (x, y), cut at the destination's edges.
void put_cell(const uint8_t* cell, int cw, int ch, int pitch, uint8_t* dst, int dw, int dh, int x, int y)
{
    // A negative position skips the cell's leading pixels: x = -4 with a cell 10 wide draws its
    // last 6 columns at 0. The destination's width doubles as its pitch.
    int sx = 0;
    int sy = 0;
    if (x < 0) {
        sx = -x;
        x = 0;
    }
    if (y < 0) {
        sy = -y;
        y = 0;
    }
    const int w = std::min(cw - sx, dw - x);
    const int h = std::min(ch - sy, dh - y);
    if (w > 0 && h > 0) {
        pixels_copy(cell + sy * pitch + sx, w, h, pitch, dst + static_cast<intptr_t>(y) * dw + x, dw);
    }
}

}  // namespace

int windowFill(float r, float g, float b)
{
    const WinWindow* w = current_window();
    if (w == nullptr) {
        return 0;
    }
    win_fill_rect(w->id, 0, 0, w->width, w->height, fill_index(r, g, b));
    return 1;
}

int windowFillRect(int x, int y, int width, int height, float r, float g, float b)
{
    const ManagedWindow* m = windowGetRecord(windowGetCurrent());
    const WinWindow* w = current_window();
    if (w == nullptr || m == nullptr) {
        return 0;
    }
    x = windowScaleX(*m, x);
    y = windowScaleY(*m, y);
    width = windowScaleX(*m, width);
    height = windowScaleY(*m, height);
    // Cut to the window: scripts pass these boxes unchecked.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + width, w->width);
    const int y1 = std::min(y + height, w->height);
    // A box that lies wholly outside draws nothing but still counts as success.
    if (x1 > x0 && y1 > y0) {
        win_fill_rect(w->id, x0, y0, x1 - x0, y1 - y0, fill_index(r, g, b));
    }
    return 1;
}

// Width and height describe the source; the picture is always stretched over the whole window.
int windowCopyBuffer(const uint8_t* pixels, int width, int height, int pitch)
{
    return put_picture(pixels, width, height, pitch);
}

int windowDisplay(const char* file)
{
    return display_file(file, imageLoadRemapped);
}

int windowDisplayRaw(const char* file)
{
    return display_file(file, imageLoad);
}

int windowLoadBackground(const char* file)
{
    return display_file(file, imageLoad);
}

// Shows a picture while only the colours selected by the 256-entry mask are lit. The reduced
// palette is set, the picture drawn and the window shown, and then the full palette is put back;
// windowDraw has to fall between the two palette calls.
int windowDisplayMasked(const char* file, const uint8_t* mask)
{
    if (current_window() == nullptr || file == nullptr || mask == nullptr) {
        return 0;
    }
    uint8_t shown[768];
    const uint8_t* palette = color_get_palette();
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            shown[i * 3 + c] = mask[i] != 0 && palette != nullptr ? palette[i * 3 + c] : 0;
        }
    }
    uint8_t full[768];
    if (palette != nullptr) {
        // Copied before the reduced palette is set, so the original colours can be restored
        // afterwards.
        std::memcpy(full, palette, sizeof full);
    } else {
        std::memset(full, 0, sizeof full);
    }
    int pw = 0;
    int ph = 0;
    uint8_t* picture = imageLoad(file, &pw, &ph);
    if (picture == nullptr) {
        return 0;
    }
    // This is the palette of the most recent load, so no other image may be loaded between
    // imageLoad and here.
    const uint8_t* own = imageGetLastPalette();
    if (own != nullptr) {
        color_build_table_from_palette(own, mask);
        imageRemapToPalette(picture, own, pw, ph);
    }
    color_set_palette(shown);
    put_picture(picture, pw, ph, pw);
    windowDraw();
    color_set_palette(full);
    imageFree(picture);
    return 1;
}

int windowBlitFile(const char* file, int x, int y, int width, int height)
{
    if (current_window() == nullptr || file == nullptr) {
        return 0;
    }
    int pw = 0;
    int ph = 0;
    uint8_t* picture = imageLoadRemapped(file, &pw, &ph);
    if (picture == nullptr) {
        return 0;
    }
    // No scaling: a request wider than the picture is cut to it, so 100 asked of a 64-wide picture
    // draws 64. The pitch stays pw even when fewer columns are drawn.
    windowBlitClipped(windowGetCurrentId(), picture, std::min(width, pw), std::min(height, ph), pw, x, y, false);
    imageFree(picture);
    return 1;
}

int windowBlitFileScaled(const char* file, int x, int y, int width, int height)
{
    if (current_window() == nullptr || file == nullptr) {
        return 0;
    }
    int pw = 0;
    int ph = 0;
    uint8_t* picture = imageLoadRemapped(file, &pw, &ph);
    if (picture == nullptr) {
        return 0;
    }
    windowBlitScaled(picture, pw, ph, x, y, width, height);
    imageFree(picture);
    return 1;
}

int windowBlit(const uint8_t* pixels, int pitch, int x, int y, int width, int height)
{
    windowBlitClipped(windowGetCurrentId(), pixels, width, height, pitch, x, y, false);
    return 1;
}

int windowBlitTransparent(const uint8_t* pixels, int pitch, int x, int y, int width, int height)
{
    windowBlitClipped(windowGetCurrentId(), pixels, width, height, pitch, x, y, true);
    return 1;
}

// The box is in window pixels, without the windowScaleX and windowScaleY step that windowFillRect
// applies. Returns 1 even when there is no window.
int windowBlitScaled(const uint8_t* pixels, int sourceWidth, int sourceHeight, int x, int y, int width, int height)
{
    WinWindow* w = current_window();
    if (w != nullptr) {
        scale_into(w->buffer, w->width, w->height, w->width, x, y, width, height, pixels, sourceWidth, sourceHeight,
                   sourceWidth, false);
    }
    return 1;
}

void scaleBuffer(uint8_t* destination, int width, int height, const uint8_t* source, int sourceWidth, int sourceHeight)
{
    scaleBufferPitch(destination, width, height, width, source, sourceWidth, sourceHeight, sourceWidth);
}

// The box equals the destination, so nothing is clipped and only the pitches differ from
// scaleBuffer, whose rows are tightly packed on both sides.
void scaleBufferPitch(uint8_t* destination, int width, int height, int destinationPitch, const uint8_t* source,
                      int sourceWidth, int sourceHeight, int sourcePitch)
{
    scale_into(destination, width, height, destinationPitch, 0, 0, width, height, source, sourceWidth, sourceHeight,
               sourcePitch, false);
}

void bufferFill3x3(const uint8_t* picture, int pictureWidth, int pictureHeight, uint8_t* destination, int width,
                   int height)
{
    // Leftover pixels are ignored: a picture 32 wide has cells of 10 and its last 2 columns go
    // unused, but the pitch stays 32.
    const int cw = pictureWidth / 3;
    const int ch = pictureHeight / 3;
    // A zero cell would never step across the destination.
    if (picture == nullptr || destination == nullptr || cw <= 0 || ch <= 0 || width <= 0 || height <= 0) {
        return;
    }
    const int pitch = pictureWidth;
    auto cell = [&](int col, int row) { return picture + row * ch * pitch + col * cw; };
    // The centre covers the whole area first, then edges and corners overwrite it, so this drawing
    // order matters.
    tile_cell(cell(1, 1), cw, ch, pitch, destination, width, 0, 0, width, height);
    // Keeps height - edgeH and width - edgeW from going negative, which tile_cell could not
    // handle. The corners need no such limit because put_cell clips.
    const int edgeH = std::min(ch, height);
    const int edgeW = std::min(cw, width);
    tile_cell(cell(1, 0), cw, ch, pitch, destination, width, 0, 0, width, edgeH);
    tile_cell(cell(1, 2), cw, ch, pitch, destination, width, 0, height - edgeH, width, edgeH);
    tile_cell(cell(0, 1), cw, ch, pitch, destination, width, 0, 0, edgeW, height);
    tile_cell(cell(2, 1), cw, ch, pitch, destination, width, width - edgeW, 0, edgeW, height);
    // The top-left corner last: on a destination smaller than a cell it is the one that shows.
    put_cell(cell(2, 0), cw, ch, pitch, destination, width, height, width - cw, 0);
    put_cell(cell(0, 2), cw, ch, pitch, destination, width, height, 0, height - ch);
    put_cell(cell(2, 2), cw, ch, pitch, destination, width, height, width - cw, height - ch);
    put_cell(cell(0, 0), cw, ch, pitch, destination, width, height, 0, 0);
}

int windowSetMovieFlags(int flags)
{
    movieSetFlags(flags);
    return 1;
}

int windowPlayMovie(const char* file)
{
    const int id = windowGetCurrentId();
    if (id < 0 || file == nullptr) {
        return 0;
    }
    // The movie call reports success as 0, which is turned into this module's 1 for success.
    return movieStartInWindow(id, file) == 0 ? 1 : 0;
}

int windowPlayMovieRect(const char* file, int a, int b, int c, int d)
{
    const int id = windowGetCurrentId();
    if (id < 0 || file == nullptr) {
        return 0;
    }
    return movieStartInBox(id, file, a, b, c, d) == 0 ? 1 : 0;
}

// Only asks for the abort and returns 1 regardless of whether a movie is playing.
int windowStopMovie()
{
    movieRequestAbort();
    return 1;
}
