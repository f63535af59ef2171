// Run-length images, 16-bit blits and the coded-pixel shading table.
#include "engine/blit.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "zwk/bytes.h"
#include "zwk/color.h"
#include "zwk/screen.h"

namespace {

// Walks an RLE image row by row; a run never reaches past its row.
struct RleWalk {
    // Next unread byte of the stream. Rows have no index, so they must be walked in order from the
    // top, even those that will not be drawn.
    const uint8_t* p;

    // Calls skip(column, n) and literal(column, pixels, n) for the runs of one row.
    template <typename Skip, typename Literal>
    void row(int32_t width, Skip skip, Literal literal)
    {
        // Each run starts with a 32-bit little-endian header: the top bit marks a skip and the low
        // 31 bits give its length. Only literal runs are followed by pixels.
        int32_t column = 0;
        while (column < width) {
            const uint32_t h = bytes_le32(p);
            p += 4;
            const bool is_skip = (h & 0x80000000u) != 0;
            const uint32_t count = h & 0x7FFFFFFFu;
            if (count == 0) {
                skip(column, width - column);  // a malformed empty run ends the row
                return;
            }
            const int32_t n = static_cast<int32_t>(std::min<uint32_t>(count, static_cast<uint32_t>(width - column)));
            if (is_skip) {
                skip(column, n);
            } else {
                literal(column, p, n);
                // Moves on by the stored count, not the clipped n, so that the next header is
                // found even after a run cut at the row's end. Pixels are padded to a multiple of
                // 4 bytes: a count of 5 takes 8.
                p += (count + 3) & ~3u;
            }
            column += n;
        }
    }
};

const uint16_t* colour_table()
{
    // A table handed to the device wins over the screen module's own.
    const uint16_t* t = d3d_GetScreenColorTable();
    return t != nullptr ? t : screen_get_color_table16();
}

// The locked back buffer cut to its surface, so that no blit writes past it.
struct Target {
    // Filled by lock_target and valid only until d3d_UnlockBuffer. The pitch is in bytes, while
    // width and height are in pixels.
    uint8_t* base;
    int32_t pitch;
    int32_t width;
    int32_t height;

    // Does no bounds check, so callers ask inside() first. The doubled x is the 2 bytes of a
    // pixel, and the 64-bit products keep a large row offset from overflowing.
    uint16_t* at(int32_t x, int32_t y) const
    {
        return reinterpret_cast<uint16_t*>(base + static_cast<int64_t>(y) * pitch + static_cast<int64_t>(x) * 2);
    }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// On true the caller holds the lock and must call d3d_UnlockBuffer; on false no lock is held,
// which is why a lock without a colour pointer is undone here.
bool lock_target(int32_t flags, Target* t)
{
    if (d3d_LockBuffer(flags) == 0) {
        return false;
    }
    t->base = g_lockedBuffer.colour;
    t->pitch = g_lockedBuffer.colour_pitch;
    t->width = g_lockedBuffer.colour_desc.width;
    t->height = g_lockedBuffer.colour_desc.height;
    if (t->base == nullptr) {
        d3d_UnlockBuffer();
        return false;
    }
    return true;
}

// Calls write(texel, destination) for each opaque texel of an RLE image placed at (x, y) that
// lands inside the locked target.
template <typename Write>
void each_rle_texel(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y, const Target& t,
                    Write write)
{
    // Texels outside the target are dropped one by one after decoding, because the walk has to
    // pass through clipped rows to reach the later ones.
    RleWalk walk{rle};
    for (int32_t row = 0; row < height; ++row) {
        const int32_t sy = y + row;
        walk.row(
            width, [](int32_t, int32_t) {},
            [&](int32_t column, const uint8_t* src, int32_t n) {
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t sx = x + column + i;
                    if (t.inside(sx, sy)) {
                        write(src[i], t.at(sx, sy));
                    }
                }
            });
    }
}

// Shared frame of the RLE blits: pixel(texel) gives the 16-bit value to store, and flags goes
// unchanged to d3d_LockBuffer. An empty or null image counts as done and returns 1; only a failed
// lock returns 0.
template <typename Pixel>
int blit16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y, int32_t flags, Pixel pixel)
{
    if (rle == nullptr || width <= 0 || height <= 0) {
        return 1;
    }
    Target t{};
    if (!lock_target(flags, &t)) {
        return 0;
    }
    each_rle_texel(rle, width, height, x, y, t, [&](uint8_t texel, uint16_t* d) { *d = pixel(texel); });
    d3d_UnlockBuffer();
    return 1;
}

// The red, green and blue bit masks of a back-buffer pixel, for blending channel by channel.
std::array<uint32_t, 3> channel_masks()
{
    // The format gives each channel as a shift and an unshifted maximum. With 5-6-5 pixels, red
    // has shift 11 and maximum 31, which makes the mask 0xF800.
    int32_t rs, rm, gs, gm, bs, bm, as, am;
    d3d_GetPixelFormat(-1, &rs, &rm, &gs, &gm, &bs, &bm, &as, &am);
    return {static_cast<uint32_t>(rm) << rs, static_cast<uint32_t>(gm) << gs, static_cast<uint32_t>(bm) << bs};
}

// Indexed by a whole 16-bit pixel whose lowest bit in each channel has been replaced by one bit of
// a level from 0 to 7; the entry is the rest of the pixel darkened by that level.
uint16_t g_shade_table[65536];
// Entry k holds the bits of level k spread over the lowest bits of the three channels, so entry 7
// covers all three positions.
uint16_t g_shade_masks[8];
bool g_shade_built = false;

}  // namespace

// Zero texels become skip runs and the others literal runs, in the layout RleWalk reads. A row of
// 0 0 5 6 7 gives the header 0x80000002, then the header 3 and the bytes 5 6 7 0, 12 bytes in all.
// The caller frees the result with rleFree; null means an empty image or no memory.
uint8_t* rleEncodeMask(const uint8_t* image, int32_t width, int32_t height)
{
    if (image == nullptr || width <= 0 || height <= 0) {
        return nullptr;
    }
    // Only a first guess, at least 8 bytes; reserve enlarges the block when the image does not
    // compress that well.
    size_t capacity = std::max<size_t>(static_cast<size_t>(width) * static_cast<size_t>(height) / 6, 8);
    auto* out = static_cast<uint8_t*>(std::malloc(capacity));
    if (out == nullptr) {
        return nullptr;
    }
    size_t pos = 0;
    // Room for a header, a pixel and padding before every step.
    auto reserve = [&](size_t need) {
        if (pos + need <= capacity) {
            return true;
        }
        size_t grown = capacity + 4 * static_cast<size_t>(width);
        while (grown < pos + need) {
            grown *= 2;
        }
        // The result goes to a separate pointer, so that after a failure out still names the old
        // block and the caller can free it.
        auto* block = static_cast<uint8_t*>(std::realloc(out, grown));
        if (block == nullptr) {
            return false;
        }
        out = block;
        capacity = grown;
        return true;
    };
    enum { kNone, kSkip, kLiteral } state = kNone;
    // An offset rather than a pointer, because reserve may move the block while a run is open.
    size_t header = 0;
    uint32_t count = 0;
    // Writes the header that was left blank when the run opened, now that its length is known.
    // Since every run starts at a multiple of 4, padding pos to the next multiple gives the same
    // size that RleWalk steps over.
    auto close = [&]() {
        if (state == kSkip) {
            bytes_put_le32(out + header, 0x80000000u | count);
        } else if (state == kLiteral) {
            bytes_put_le32(out + header, count);
            while (pos % 4 != 0) {
                out[pos++] = 0;
            }
        }
        state = kNone;
    };
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = image + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            // One step can need 3 bytes of padding for the run it closes, 4 for a new header and 1
            // for the pixel, 8 together, so no write below needs a check of its own.
            if (!reserve(12)) {
                std::free(out);
                return nullptr;
            }
            const uint8_t p = row[x];
            if (p != 0) {
                if (state != kLiteral) {
                    close();
                    header = pos;
                    pos += 4;
                    state = kLiteral;
                    count = 0;
                }
                out[pos++] = p;
                ++count;
            } else {
                if (state != kSkip) {
                    close();
                    header = pos;
                    pos += 4;
                    state = kSkip;
                    count = 0;
                }
                ++count;
            }
        }
        // Closing a literal run at the row's end can add up to 3 padding bytes.
        if (!reserve(8)) {
            std::free(out);
            return nullptr;
        }
        // Ends the run with the row and resets the state, so the next row opens its own header
        // even when it begins with the same kind of texel. The readers count columns afresh for
        // each row and depend on this.
        close();
    }
    // The working block may be larger than needed, so the result is a copy of just the bytes used;
    // the working block is freed whether or not this succeeds.
    auto* result = static_cast<uint8_t*>(std::malloc(std::max<size_t>(pos, 4)));
    if (result != nullptr) {
        std::memcpy(result, out, pos);
    }
    std::free(out);
    return result;
}

void rleFree(uint8_t* rle)
{
    std::free(rle);
}

// Returns 0 for a null image, a position outside it and a skipped column. It decodes from the
// first row down to y, so the cost grows with y and reading a whole image this way is slow.
int32_t rleGetPixel(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y)
{
    if (rle == nullptr || x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    RleWalk walk{rle};
    int32_t value = 0;
    for (int32_t row = 0; row <= y; ++row) {
        walk.row(
            width, [](int32_t, int32_t) {},
            [&](int32_t column, const uint8_t* src, int32_t n) {
                if (row == y && x >= column && x < column + n) {
                    value = src[x - column];
                }
            });
    }
    return value;
}

// There is no clipping: dest must have room for height rows of width bytes, dest_pitch bytes
// apart. Bytes under skip runs keep their value.
void rleBlit8(const uint8_t* rle, int32_t width, int32_t height, uint8_t* dest, int32_t dest_pitch)
{
    if (rle == nullptr || dest == nullptr) {
        return;
    }
    RleWalk walk{rle};
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* d = dest + static_cast<int64_t>(row) * dest_pitch;
        walk.row(
            width, [](int32_t, int32_t) {},
            [&](int32_t column, const uint8_t* src, int32_t n) {
                std::memcpy(d + column, src, static_cast<size_t>(n));
            });
    }
}

// Uses the image only as a shape: the texel values are ignored and black is stored wherever the
// image is opaque. Like rleBlit8, it does not clip.
void rleErase8(const uint8_t* rle, int32_t width, int32_t height, uint8_t* dest, int32_t dest_pitch, uint8_t black)
{
    if (rle == nullptr || dest == nullptr) {
        return;
    }
    RleWalk walk{rle};
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* d = dest + static_cast<int64_t>(row) * dest_pitch;
        walk.row(
            width, [](int32_t, int32_t) {},
            [&](int32_t column, const uint8_t*, int32_t n) { std::memset(d + column, black, static_cast<size_t>(n)); });
    }
}

// The table needs an entry for each texel value used, and only the low 16 bits of an entry are
// stored. A null table returns 1 without locking.
int spriteBlitRle16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y, const uint32_t* table)
{
    if (table == nullptr) {
        return 1;
    }
    return blit16(rle, width, height, x, y, 0, [table](uint8_t p) { return static_cast<uint16_t>(table[p]); });
}

int rleBlitMask16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y)
{
    // When neither source has a table, the opaque texels are written as 0 instead of the blit
    // failing.
    const uint16_t* table = colour_table();
    return blit16(rle, width, height, x, y, 0,
                  [table](uint8_t p) { return table != nullptr ? table[p] : uint16_t{0}; });
}

int rleBlitMask16Front(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y)
{
    const uint16_t* table = colour_table();
    // Differs from rleBlitMask16 only in the flag 8 passed on to d3d_LockBuffer.
    return blit16(rle, width, height, x, y, 8,
                  [table](uint8_t p) { return table != nullptr ? table[p] : uint16_t{0}; });
}

int rleErase16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y)
{
    return blit16(rle, width, height, x, y, 0, [](uint8_t) { return uint16_t{0}; });
}

int rleBlitShaded16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y, int32_t colour)
{
    const uint16_t* table = colour_table();
    // Each colour has a row of 256 bytes in the intensity table, and the mask keeps the row number
    // in range. Texels are halved before the lookup, so 255 reads entry 127 and the upper half of
    // a row is not used.
    const uint8_t* row = color_intensity_table() + (colour & 0xFF) * 256;
    return blit16(rle, width, height, x, y, 0,
                  [table, row](uint8_t p) { return table != nullptr ? table[row[p >> 1]] : uint16_t{0}; });
}

// The 8-bit counterpart of rleBlitShaded16: the shaded palette index itself is stored, with no
// 16-bit table and no clipping against dest.
void spriteBlitRleShaded(const uint8_t* rle, int32_t width, int32_t height, uint8_t* dest, int32_t dest_pitch,
                         int32_t colour)
{
    if (rle == nullptr || dest == nullptr || width <= 0) {
        return;
    }
    const uint8_t* shade = color_intensity_table() + (colour & 0xFF) * 256;
    RleWalk walk{rle};
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* d = dest + static_cast<int64_t>(row) * dest_pitch;
        walk.row(
            width, [](int32_t, int32_t) {},
            [&](int32_t column, const uint8_t* src, int32_t n) {
                for (int32_t i = 0; i < n; ++i) {
                    d[column + i] = shade[src[i] >> 1];
                }
            });
    }
}

// For unpacked images with rows exactly width bytes apart. No texel is transparent here: a 0 is
// stored as entry 0 of the colour's row.
void imageBlitShaded(const uint8_t* image, int32_t width, int32_t height, uint8_t* dest, int32_t dest_pitch,
                     int32_t colour)
{
    if (image == nullptr || dest == nullptr) {
        return;
    }
    const uint8_t* shade = color_intensity_table() + (colour & 0xFF) * 256;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = image + static_cast<int64_t>(row) * width;
        uint8_t* d = dest + static_cast<int64_t>(row) * dest_pitch;
        for (int32_t c = 0; c < width; ++c) {
            d[c] = shade[src[c] >> 1];
        }
    }
}

// Blends a coverage image in one colour over the back buffer. A texel becomes a level from 0 to 7,
// the shade table supplies the background at (7 - level) / 8, and the colour's share of level / 8
// is added. The two parts make at most 7/8 of a channel, so the sum cannot carry into the next
// one.
int rleBlitCoded16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y, int32_t colour,
                   float intensity)
{
    if (rle == nullptr || width <= 0 || height <= 0) {
        return 1;
    }
    const uint16_t* table = colour_table();
    if (table == nullptr) {
        return 0;
    }
    // Fetched before the lock, so that a first-use build of all 65536 entries does not happen
    // while the buffer is held.
    const uint16_t* shade = shadeTableGet();
    const uint16_t* masks = shadeTableMasks();
    // Texel 255 at full intensity gives 7.97, cut to level 7; texel 128 at intensity 0.5 gives
    // level 2.
    const float level_scale = std::clamp(intensity, 0.0f, 1.0f) / 32.0f;
    const std::array<uint32_t, 3> component = channel_masks();
    // The text colour's share for each level, worked out once.
    const uint32_t tint = table[colour & 0xFF];
    uint16_t share[8];
    for (uint32_t level = 0; level < 8; ++level) {
        uint32_t s = 0;
        for (uint32_t m : component) {
            // Each channel is scaled in place, and the mask drops the fraction that falls below
            // it. For a 5-6-5 red of 31 at level 4, 0xF800 * 4 / 8 is 0x7C00, masked to 0x7800,
            // which is red 15.
            s |= ((tint & m) * level / 8) & m;
        }
        share[level] = static_cast<uint16_t>(s);
    }
    Target t{};
    if (!lock_target(0, &t)) {
        return 0;
    }
    each_rle_texel(rle, width, height, x, y, t, [&](uint8_t texel, uint16_t* d) {
        const int level = std::min(static_cast<int>(static_cast<float>(texel) * level_scale), 7);
        // Puts the level into the lowest bit of each channel, where the shade table expects it. An
        // opaque texel of level 0 adds no colour but still darkens the background to about 7/8.
        const uint16_t coded = static_cast<uint16_t>((*d & ~masks[7]) | masks[level]);
        *d = static_cast<uint16_t>(shade[coded] + share[level]);
    });
    d3d_UnlockBuffer();
    return 1;
}

// For unpacked images whose rows lie source_pitch bytes apart; texel 0 is transparent and the rest
// go through the colour table.
int imageBlit16(const uint8_t* image, int32_t width, int32_t height, int32_t source_pitch, int32_t x, int32_t y)
{
    if (image == nullptr || width <= 0 || height <= 0) {
        return 1;
    }
    const uint16_t* table = colour_table();
    Target t{};
    // The lock is tried only when there is a table, so the failure return never leaves the buffer
    // locked.
    if (table == nullptr || !lock_target(0, &t)) {
        return 0;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = image + static_cast<int64_t>(row) * source_pitch;
        for (int32_t c = 0; c < width; ++c) {
            if (src[c] != 0 && t.inside(x + c, y + row)) {
                *t.at(x + c, y + row) = table[src[c]];
            }
        }
    }
    d3d_UnlockBuffer();
    return 1;
}

// Treats texels as weights for one colour, not as palette indices: 0 leaves the pixel alone and 16
// or more replaces it with the colour.
int imageBlit16Tinted(const uint8_t* image, int32_t width, int32_t height, int32_t source_pitch, int32_t x, int32_t y,
                      int32_t colour)
{
    if (image == nullptr || width <= 0 || height <= 0) {
        return 1;
    }
    const uint16_t* table = colour_table();
    Target t{};
    if (table == nullptr || !lock_target(0, &t)) {
        return 0;
    }
    const std::array<uint32_t, 3> masks = channel_masks();
    const uint32_t tint = table[colour & 0xFF];
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = image + static_cast<int64_t>(row) * source_pitch;
        for (int32_t c = 0; c < width; ++c) {
            if (src[c] == 0 || !t.inside(x + c, y + row)) {
                continue;
            }
            const uint32_t w = std::min<uint32_t>(src[c], 16);
            uint16_t* d = t.at(x + c, y + row);
            uint32_t out = 0;
            for (uint32_t m : masks) {
                // The weights add up to 16, hence the shift by 4, and the mask removes fraction
                // bits that would spill into the channel below. A blue of 0 under a tint of 31
                // with w = 8 becomes 248 >> 4 = 15.
                out |= (((*d & m) * (16 - w) + (tint & m) * w) >> 4) & m;
            }
            *d = static_cast<uint16_t>(out);
        }
    }
    d3d_UnlockBuffer();
    return 1;
}

// Takes its colour table from the caller and copies every texel that lands inside the target, 0
// included. Rows are exactly width bytes apart.
int imageBlit16Front(const uint8_t* image, const uint16_t* table, int32_t width, int32_t height, int32_t x, int32_t y)
{
    if (image == nullptr || table == nullptr || width <= 0 || height <= 0) {
        return 1;
    }
    Target t{};
    if (!lock_target(8, &t)) {
        d3d_Trace("d3d lock failed!!!\n");
        return 0;
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = image + static_cast<int64_t>(row) * width;
        for (int32_t c = 0; c < width; ++c) {
            if (t.inside(x + c, y + row)) {
                *t.at(x + c, y + row) = table[src[c]];
            }
        }
    }
    d3d_UnlockBuffer();
    return 1;
}

// The runs come apart from the pixels, as 16-bit big-endian headers: the top bit skips, the next
// bit copies, and neither means a blend followed by one alpha byte per pixel. No length is passed,
// so runs must cover all height rows.
int alphaRleBlit16(const uint8_t* image, int32_t width, int32_t height, int32_t source_pitch, int32_t x, int32_t y,
                   const uint8_t* runs)
{
    if (image == nullptr || runs == nullptr || width <= 0 || height <= 0) {
        return 1;
    }
    const uint16_t* table = colour_table();
    Target t{};
    if (table == nullptr || !lock_target(0, &t)) {
        return 0;
    }
    const std::array<uint32_t, 3> masks = channel_masks();
    const uint8_t* p = runs;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* src = image + static_cast<int64_t>(r) * source_pitch;
        int32_t col = 0;
        while (col < width) {
            const uint32_t h = bytes_be16(p);
            p += 2;
            const uint32_t n = (h & 0x8000) != 0 ? (h & 0x7FFF) : (h & 0x4000) != 0 ? (h & 0xBFFF) : h;
            if (n == 0) {
                break;  // a malformed empty run ends the row
            }
            // Only the drawing is cut to the row; the stored length n still moves p and col, so
            // the stream stays in step.
            const int32_t count = std::min(static_cast<int32_t>(n), width - col);
            if ((h & 0x8000) == 0) {
                const bool opaque = (h & 0x4000) != 0;
                for (int32_t i = 0; i < count; ++i) {
                    const int32_t c = col + i;
                    if (!t.inside(x + c, y + r)) {
                        continue;
                    }
                    const uint32_t s = table[src[c]];
                    uint16_t* d = t.at(x + c, y + r);
                    if (opaque) {
                        *d = static_cast<uint16_t>(s);
                        continue;
                    }
                    const uint32_t a = p[i];
                    uint32_t out = 0;
                    for (uint32_t m : masks) {
                        out |= (((*d & m) * a + (s & m) * (256 - a)) >> 8) & m;
                    }
                    *d = static_cast<uint16_t>(out);
                }
                if (!opaque) {
                    // Alpha bytes are padded to an even number, so a run of 5 takes 6. Skip and
                    // copy runs have none.
                    p += n + (n & 1);
                }
            }
            col += static_cast<int32_t>(n);
        }
    }
    d3d_UnlockBuffer();
    return 1;
}

// Reads one run and moves p past it: kind 0 skips, 1 copies and 2 blends. It returns false when
// the data ends inside a header or its alpha bytes, and in the second case p has already passed
// the header.
bool alphaRunNext(const uint8_t*& p, const uint8_t* end, AlphaRun* run)
{
    if (end - p < 2) {
        return false;
    }
    const uint32_t h = bytes_be16(p);
    p += 2;
    // Points at alpha bytes only for kind 2; for the other kinds it is simply the start of the
    // next run.
    run->alpha = p;
    if ((h & 0x8000) != 0) {
        run->kind = 0;
        run->length = h & 0x7FFF;
        return true;
    }
    if ((h & 0x4000) != 0) {
        run->kind = 1;
        run->length = h & 0x3FFF;
        return true;
    }
    run->kind = 2;
    run->length = h;
    // The padding byte of an odd length must be present too, or the run counts as cut short.
    const size_t padded = h + (h & 1);
    if (static_cast<size_t>(end - p) < padded) {
        return false;
    }
    p += padded;
    return true;
}

// The clip rectangle is in image coordinates with all four edges included, and image rows are
// width bytes apart. There is no height parameter, so clip_bottom must stay within the image. Runs
// that end early stop the drawing, but the result is still 1.
int alphaRleBlit16Clipped(const uint8_t* image, int32_t width, int32_t x, int32_t y, const uint8_t* runs,
                          size_t runs_length, int32_t clip_left, int32_t clip_top, int32_t clip_right,
                          int32_t clip_bottom)
{
    if (image == nullptr || runs == nullptr || width <= 0) {
        return 1;
    }
    const uint16_t* table = colour_table();
    Target t{};
    if (table == nullptr || !lock_target(0, &t)) {
        return 0;
    }
    const std::array<uint32_t, 3> masks = channel_masks();
    const uint8_t* p = runs;
    const uint8_t* const end = runs + runs_length;
    // One row's runs; false when the runs end inside it. Visible columns are written by the run's
    // kind.
    auto walk_row = [&](int32_t r, bool draw) {
        int32_t col = 0;
        while (col < width) {
            AlphaRun run{};
            if (!alphaRunNext(p, end, &run)) {
                return false;
            }
            if (run.length == 0) {
                return true;  // a malformed empty run ends the row
            }
            if (draw && run.kind != 0) {
                for (uint32_t i = 0; i < run.length && col + static_cast<int32_t>(i) < width; ++i) {
                    const int32_t c = col + static_cast<int32_t>(i);
                    const int32_t sx = x + c;
                    const int32_t sy = y + r;
                    // Tests the column against the clip rectangle and the screen position against
                    // the target, since the image may be placed partly off the surface.
                    if (c < clip_left || c > clip_right || !t.inside(sx, sy)) {
                        continue;
                    }
                    const uint32_t src = table[image[static_cast<int64_t>(r) * width + c]];
                    uint16_t* d = t.at(sx, sy);
                    if (run.kind == 1) {
                        *d = static_cast<uint16_t>(src);
                    } else {
                        const uint32_t a = run.alpha[i];
                        uint32_t out = 0;
                        for (uint32_t m : masks) {
                            // The alpha weighs the image here: a source blue of 31 over 0 with
                            // alpha 128 gives 3968 >> 8 = 15.
                            out |= (((*d & m) * (256 - a) + (src & m) * a) >> 8) & m;
                        }
                        *d = static_cast<uint16_t>(out);
                    }
                }
            }
            col += static_cast<int32_t>(run.length);
        }
        return true;
    };
    bool more = true;
    // Rows above the clip are decoded without drawing, because their runs vary in size and the
    // first visible row cannot be found otherwise. With clip_top 10, rows 0 to 9 pass here; a
    // negative clip_top passes none, and drawing starts at row 0.
    for (int32_t r = 0; more && r < clip_top; ++r) {
        more = walk_row(r, false);
    }
    for (int32_t r = std::max(clip_top, 0); more && r <= clip_bottom; ++r) {
        more = walk_row(r, true);
    }
    d3d_UnlockBuffer();
    return 1;
}

// Builds the table and the masks together on first use from the current pixel format, and
// afterwards returns the same static table until shadeTableReset.
const uint16_t* shadeTableGet()
{
    if (!g_shade_built) {
        int32_t shift[3];
        int32_t max[3];
        int32_t as, am;
        d3d_GetPixelFormat(-1, &shift[0], &max[0], &shift[1], &max[1], &shift[2], &max[2], &as, &am);
        for (uint32_t v = 0; v < 65536; ++v) {
            uint32_t c[3];
            for (int i = 0; i < 3; ++i) {
                c[i] = (v >> shift[i]) & static_cast<uint32_t>(max[i]);
            }
            // Collects the level from the lowest channel bits, red as 4, green as 2 and blue as 1;
            // the masks built below must use the same order.
            const uint32_t level = (c[0] & 1) << 2 | (c[1] & 1) << 1 | (c[2] & 1);
            const uint32_t f = 7 - level;
            uint32_t entry = 0;
            for (int i = 0; i < 3; ++i) {
                const uint32_t mask = static_cast<uint32_t>(max[i]) << shift[i];
                // The lowest bit belongs to the level, so it is cleared before scaling. In 5-6-5,
                // the pixel 0xF800 has level 4 and f = 3: its red of 31 counts as 30, and 30 * 3 /
                // 8 gives 11.
                entry |= ((((c[i] & 0xFFFE) << shift[i]) & 0xFFFF) * f >> 3) & mask;
            }
            g_shade_table[v] = static_cast<uint16_t>(entry);
        }
        // The reverse of the level decoding above: in 5-6-5, k = 5 sets the lowest red and blue
        // bits, 0x0801.
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t m = 0;
            if ((k & 4) != 0) {
                m |= 1u << shift[0];
            }
            if ((k & 2) != 0) {
                m |= 1u << shift[1];
            }
            if ((k & 1) != 0) {
                m |= 1u << shift[2];
            }
            g_shade_masks[k] = static_cast<uint16_t>(m);
        }
        g_shade_built = true;
    }
    return g_shade_table;
}

const uint16_t* shadeTableMasks()
{
    // The masks are filled by the same build, so it has to run before they are handed out.
    shadeTableGet();
    return g_shade_masks;
}

// Needed when the pixel format changes, as the entries depend on its shifts and maxima. Only the
// flag is cleared: pointers handed out earlier show the old entries until the next shadeTableGet
// rebuilds them in place.
void shadeTableReset()
{
    g_shade_built = false;
}
