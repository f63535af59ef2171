// The run-length alpha frames of the movie sprites and the blend table they mix with. Kept apart
// from the window code so that it builds alone (the fuzz target links only this and the colour
// module).
#include "game/ui/window_draw.h"

#include "zwk/color.h"
#include "zwk/draw.h"

#include <algorithm>

namespace {

// Indexed as value * 256 + weight. The contents mean nothing until windowBlendTable has run, so
// code that needs the table takes the pointer from there.
uint8_t g_blend[256 * 256];
bool g_blend_built = false;

// One blended pixel: per component of the palette, background weighted by 255 - a plus the
// frame weighted by a, through the blend table.
uint8_t blend_pixel(uint8_t f, uint8_t b, uint8_t a, const uint8_t* palette, const uint8_t* blend)
{
    const uint8_t* pf = palette + f * 3;
    const uint8_t* pb = palette + b * 3;
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        // With both components at 63 and a = 128, the lookups give 63 * 127 >> 9 = 15 and 63 * 128
        // >> 9 = 15, so v is 30: rounding down twice costs one step. The limit of 31 keeps a
        // larger sum from spilling into the neighbouring 5-bit field.
        uint32_t v = static_cast<uint32_t>(blend[pb[c] * 256 + (255 - a)]) + blend[pf[c] * 256 + a];
        rgb = (rgb << 5) | (v > 31 ? 31 : v);
    }
    return color_index_of_rgb555(rgb);
}

// Each run starts with a big-endian 16-bit word: 0x8005 skips 5 pixels, 0x4003 copies 3 frame
// pixels, 0x0003 blends 3 and is followed by 3 alpha bytes and 1 padding byte. The destination
// points at the frame's top-left pixel, not the clip's; the clip box is in frame coordinates, with
// right and bottom exclusive.
void blend_rle(const uint8_t* frame, int width, int rows, int framePitch, const uint8_t* background,
               const uint8_t* runs, size_t runsSize, uint8_t* destination, int destinationPitch, int left, int top,
               int right, int bottom)
{
    if (frame == nullptr || runs == nullptr || destination == nullptr || width <= 0 || rows <= 0) {
        return;
    }
    const uint8_t* palette = color_get_palette();
    const uint8_t* blend = windowBlendTable();
    if (palette == nullptr) {
        return;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, rows);
    size_t at = 0;
    for (int y = 0; y < rows && y < bottom; ++y) {
        // The runs carry no row offsets, so rows above the clip are still parsed to find where the
        // next row starts. Rows below it can simply be dropped.
        const bool drawRow = y >= top;
        const uint8_t* f = frame + static_cast<intptr_t>(y) * framePitch;
        const uint8_t* bg = background != nullptr ? background + static_cast<intptr_t>(y) * width : nullptr;
        uint8_t* d = destination + static_cast<intptr_t>(y) * destinationPitch;
        int x = 0;
        while (x < width) {
            if (at + 2 > runsSize) {
                return;
            }
            const int v = (runs[at] << 8) | runs[at + 1];
            at += 2;
            int n = 0;
            const uint8_t* alpha = nullptr;
            int kind = 0;
            if (v & 0x8000) {
                n = v & 0x7FFF;
            } else if (v & 0x4000) {
                n = v & 0x3FFF;
                kind = 1;
            } else {
                n = v;
                kind = 2;
                const size_t bytes = static_cast<size_t>(n) + (n & 1);
                if (at + static_cast<size_t>(n) > runsSize) {
                    return;
                }
                alpha = runs + at;
                // The padding byte may be absent at the very end of the data, hence the limit. The
                // position moves past the whole run before n is cut to the row, which keeps the
                // parser in step.
                at = std::min(runsSize, at + bytes);
            }
            // A run never reaches past the row's end.
            n = std::min(n, width - x);
            if (drawRow && kind != 0) {
                const int from = std::max(x, left);
                const int to = std::min(x + n, right);
                for (int px = from; px < to; ++px) {
                    if (kind == 1) {
                        d[px] = f[px];
                    } else {
                        // Without a background the pixel already in the destination is mixed in.
                        // Alpha counts from the run's start x, so clipping on the left does not
                        // shift it.
                        const uint8_t b = bg != nullptr ? bg[px] : d[px];
                        d[px] = blend_pixel(f[px], b, alpha[px - x], palette, blend);
                    }
                }
            }
            x += n;
        }
    }
}

}  // namespace

const uint8_t* windowBlendTable()
{
    if (!g_blend_built) {
        for (int i = 0; i < 256; ++i) {
            for (int j = 0; j < 256; ++j) {
                // A component of 0..63 times a weight of 0..255 lands in 0..31, for example 63 *
                // 255 >> 9 = 31.
                g_blend[i * 256 + j] = static_cast<uint8_t>((i * j) >> 9);
            }
        }
        g_blend_built = true;
    }
    return g_blend;
}

void spriteBlendRle(const uint8_t* frame, int width, int rows, int framePitch, const uint8_t* background,
                    const uint8_t* runs, size_t runsSize, uint8_t* destination, int destinationPitch)
{
    blend_rle(frame, width, rows, framePitch, background, runs, runsSize, destination, destinationPitch, 0, 0, width,
              rows);
}

void spriteBlendRleClipped(const uint8_t* frame, int width, int rows, int framePitch, const uint8_t* background,
                           const uint8_t* runs, size_t runsSize, uint8_t* destination, int destinationPitch,
                           const Rect32* clip)
{
    // A missing clip draws nothing; it does not mean an unclipped frame.
    if (clip == nullptr) {
        return;
    }
    blend_rle(frame, width, rows, framePitch, background, runs, runsSize, destination, destinationPitch, clip->left,
              clip->top, clip->right, clip->bottom);
}
