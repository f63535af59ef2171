/*
 * Loads numbered anti-aliased fonts into a fixed set of slots and measures or draws text with the
 * one currently selected. Loading selects the lowest slot that parsed; until then the measuring
 * functions return 0 and the drawing functions do nothing. Drawing goes through one glyph walker,
 * which hands out rows or pixels relative to the text's corner. The 8-bit routines blend those
 * through a palette remap table, the 16-bit ones write to a buffer obtained through a replaceable
 * pair of lock functions. A lock pair must therefore be set before 16-bit text can appear.
 */
#include "game/base/fontmgr.h"

#include "engine/d3d_frame.h"

#include "game/base/tracked.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

GameFont g_fonts[kFontSlots] = {};
bool g_loaded = false;
int g_loaded_count = 0;
// A slot index from 0, not the font number that fontSelect takes.
int g_current = 0;
// Points into g_fonts, so it has to be cleared or moved whenever the slots are freed.
const GameFont* g_font = nullptr;

// One cached colour ramp. The stamp holds the value of g_use_counter at the last request, so the
// smallest stamp marks the entry that has gone unused longest.
struct Ramp {
    uint32_t key;
    uint32_t stamp;
    bool used;
    uint16_t colours[256];
};
Ramp g_ramps[kFontRampCache] = {};
uint32_t g_use_counter = 0;

FontLockFn g_lock = nullptr;
FontUnlockFn g_unlock = nullptr;

// A space takes its width from the font's header, not from its glyph record. The spacing follows
// the last character too, so text widths include a trailing gap.
int glyph_advance(const GameFont& f, unsigned char c)
{
    return (c == ' ' ? f.spaceWidth : f.glyphs[c].width) + f.spacing;
}

// Spacing plus the wider of the space and the widest glyph: with spacing 1, space 4 and widest
// glyph 9 a cell is 10 pixels.
int cell_width(const GameFont& f)
{
    return f.spacing + std::max<int>(f.spaceWidth, f.widest);
}

// Walks the glyph rows of a text as placed from the text's top-left corner: row(x, y, bytes,
// width) for every row of every glyph, its bytes from x on. Rows above the text's top are cut
// off, so a glyph taller than the ascent never reaches in front of the destination. Stops before
// a character whose advance would end more than `limit` pixels from the start (no limit when
// negative). Returns the final pen and the number of characters placed.
template <typename Row>
int walk_rows(const GameFont& f, const char* text, int limit, bool mono, int* count, Row row_of)
{
    const int cell = mono ? cell_width(f) : 0;
    int pen = 0;
    int placed = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const AafGlyph& g = f.glyphs[*p];
        const int next = mono ? pen + cell : pen + glyph_advance(f, *p);
        // With advances of 8 and a limit of 20 the pen goes to 8, then 16; the third character
        // would end at 24, so the walk stops with 2 placed and returns 16.
        if (limit >= 0 && next > limit) {
            break;
        }
        // Centres the glyph in the cell without its spacing: a 4-pixel glyph in a 10-pixel cell
        // with spacing 1 starts (10 - 1 - 4) / 2 = 2 pixels in. No glyph exceeds the widest one,
        // so this shift is not negative.
        const int left = pen + (mono ? (cell - f.spacing - g.width) / 2 : 0);
        if (*p != ' ' && g.width > 0) {
            const uint8_t* src = f.data + g.offset;
            // Glyphs stand with their last row at ascent - 1. A height of 12 over an ascent of 10
            // gives top -2, and the first two rows are skipped below.
            const int top = f.ascent - g.height;
            for (int row = 0; row < g.height; ++row) {
                const int y = top + row;
                if (y < 0) {
                    continue;
                }
                row_of(left, y, src + static_cast<size_t>(row) * g.width, static_cast<int>(g.width));
            }
        }
        pen = next;
        ++placed;
    }
    if (count != nullptr) {
        *count = placed;
    }
    return pen;
}

// The same, plot (x, y, v) for every byte v > 0, in the same order.
template <typename Plot>
int walk(const GameFont& f, const char* text, int limit, bool mono, int* count, Plot plot)
{
    return walk_rows(f, text, limit, mono, count, [&](int left, int y, const uint8_t* line, int width) {
        for (int col = 0; col < width; ++col) {
            if (line[col] != 0) {
                // The mask keeps v within 0 to 7, which the eight-entry level tables and the remap
                // rows of the callers depend on.
                plot(left + col, y, line[col] & 7);
            }
        }
    });
}

bool usable(const char* text)
{
    return g_font != nullptr && text != nullptr;
}

// The entries are positional and must stay in the order in which FontManager declares its members.
const FontManager kManager = {
    kFontFirstNumber, kFontLastNumber,   fontSelect,  fontDrawText8, fontHeight,    fontTextWidth,
    fontCharWidth,    fontTextWidthMono, fontSpacing, fontTextArea,  fontCellWidth,
};

// Fails until fontSetBackBuffer has supplied a lock function, and then the 16-bit routines return
// 0 without drawing. Callers unlock after a true result.
bool lock(FontTarget16* target)
{
    return g_lock != nullptr && g_lock(target) == 0 && target->pixels != nullptr;
}

void unlock()
{
    if (g_unlock != nullptr) {
        g_unlock();
    }
}

// Draws a string's inked pixels at a position on the target: each becomes pixel(v, under), v the
// glyph's coverage 1 to 7 and under the target's pixel there.
template <typename Pixel>
int draw_ramp16(const char* text, int x, int y, const FontTarget16& t, Pixel pixel)
{
    // Counts the characters walked, including those that the clipping below leaves partly or
    // wholly undrawn.
    int count = 0;
    // Each glyph row cut to the target once, rather than each of its pixels tested.
    walk_rows(*g_font, text, -1, false, &count, [&](int gx, int gy, const uint8_t* line, int width) {
        const int py = y + gy;
        if (py < 0 || py >= t.height) {
            return;
        }
        const int px = x + gx;
        // The column range that falls on the target. An 8-pixel row at px -3 draws columns 3 to 7;
        // at px 636 on a 640-pixel target it draws 0 to 3. A row wholly outside gives to <= from,
        // so the loop does not run.
        const int from = std::max(0, -px);
        const int to = std::min(width, t.width - px);
        // The pitch counts bytes, so the row address is formed on a byte pointer before it becomes
        // a pixel pointer.
        uint16_t* row =
            reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.pixels) + static_cast<ptrdiff_t>(py) * t.pitch);
        for (int col = from; col < to; ++col) {
            if (line[col] != 0) {
                row[px + col] = pixel(line[col] & 7, row[px + col]);
            }
        }
    });
    return count;
}

// Draws at a position within the current viewport of the locked target.
template <typename Pixel>
int draw_in_viewport16(const char* text, int x, int y, Pixel pixel)
{
    FontTarget16 t{};
    if (!lock(&t)) {
        return 0;
    }
    // The viewport moves the text's origin but does not clip it: the limits remain the edges of
    // the whole target.
    const int count = draw_ramp16(text, x + t.viewportX, y + t.viewportY, t, pixel);
    unlock();
    return count;
}

}  // namespace

// Returns 0 if at least one font loaded and -1 if none did. A missing or unreadable file just
// leaves its slot empty, and the numbers of the other fonts do not shift.
int fontInit()
{
    // Frees the fonts of an earlier call, whose glyph data would otherwise leak when the slots are
    // filled again.
    fontShutdown();
    int first = -1;
    std::vector<uint8_t> bytes;
    for (int n = 0; n < kFontSlots; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "font%d.aaf", n);
        DbFile* file = trackedDbOpen(name, "rb", __FILE__, __LINE__);
        if (file == nullptr) {
            continue;
        }
        const int32_t size = db_file_size(file);
        bool ok = size >= 0;
        if (ok) {
            bytes.resize(static_cast<size_t>(size));
            ok = db_fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
            if (!ok) {
                debug_print("fontInit: short read of %s\n", name);
            }
        }
        trackedDbClose(file);
        // The parser copies the glyph data, so the same buffer can serve the next file.
        if (ok && fontParseAaf(bytes.data(), bytes.size(), &g_fonts[n], name) == 0) {
            ++g_loaded_count;
            if (first < 0) {
                first = n;
            }
        }
    }
    if (first < 0) {
        return -1;
    }
    g_loaded = true;
    g_current = first;
    g_font = &g_fonts[first];
    return 0;
}

// Also empties the ramp cache, so pointers obtained from fontColourRamp must not be used
// afterwards. The lock functions stay set.
void fontShutdown()
{
    for (GameFont& f : g_fonts) {
        fontFreeFont(&f);
    }
    g_loaded = false;
    g_loaded_count = 0;
    g_current = 0;
    g_font = nullptr;
    for (Ramp& r : g_ramps) {
        r = Ramp{};
    }
    g_use_counter = 0;
}

const FontManager* fontManager()
{
    return &kManager;
}

// Number 103 selects slot 3. Numbers 116 to 200 lie in the manager's range but have no slot, so
// they return -1 like an empty slot does, and the previous font stays selected.
int fontSelect(int number)
{
    const int slot = number - kFontFirstNumber;
    if (slot < 0 || slot >= kFontSlots || g_fonts[slot].data == nullptr) {
        return -1;
    }
    g_current = slot;
    g_font = &g_fonts[slot];
    return 0;
}

int fontHeight()
{
    return g_font != nullptr ? g_font->ascent + g_font->descent : 0;
}

// Measures at most n characters and stops earlier at the terminator; a zero or negative n gives 0.
int fontTextWidthN(const char* text, int n)
{
    if (!usable(text)) {
        return 0;
    }
    int width = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0 && n > 0; ++p, --n) {
        width += glyph_advance(*g_font, *p);
    }
    return width;
}

int fontTextWidth(const char* text)
{
    return text != nullptr ? fontTextWidthN(text, static_cast<int>(std::strlen(text))) : 0;
}

// Leaves out the spacing, so adding up character widths gives less than fontTextWidth whenever the
// font's spacing is not 0.
int fontCharWidth(int character)
{
    // Only the 256 glyph codes exist; anything else has no width.
    if (g_font == nullptr || character < 0 || character > 255) {
        return 0;
    }
    return character == ' ' ? g_font->spaceWidth : g_font->glyphs[character].width;
}

int fontTextWidthMono(const char* text)
{
    return usable(text) ? static_cast<int>(std::strlen(text)) * cell_width(*g_font) : 0;
}

int fontSpacing()
{
    return g_font != nullptr ? g_font->spacing : 0;
}

int fontTextArea(const char* text)
{
    return fontTextWidth(text) * fontHeight();
}

int fontCellWidth()
{
    return g_font != nullptr ? cell_width(*g_font) : 0;
}

int fontGetDescent()
{
    return g_font != nullptr ? g_font->descent : 0;
}

int fontGetSpaceWidth()
{
    return g_font != nullptr ? g_font->spaceWidth : 0;
}

// Returns 0 both for slot 0 and when no font is loaded.
int fontGetCurrent()
{
    return g_current;
}

// An empty slot still yields a pointer; its data member is null.
const GameFont* fontGetSlot(int slot)
{
    return slot >= 0 && slot < kFontSlots ? &g_fonts[slot] : nullptr;
}

// The low byte of colourWord is the palette index; 0x10000 adds a shadow, 0x20000 an underline and
// 0x40000 fixed-width cells. Nothing is clipped but the advance against widthLimit, so the
// destination must hold the font's rows, and with a shadow one more row and column.
void fontDrawText8(uint8_t* destination, const char* text, int widthLimit, int pitch, int colourWord)
{
    if (!usable(text) || destination == nullptr) {
        return;
    }
    // The shadow is drawn first so that the text covers it. Its colour word loses the shadow bit,
    // which ends the recursion after one level, but keeps the underline and fixed-width bits so
    // that both passes line up.
    if ((colourWord & 0x10000) != 0) {
        const int black = color_index_of_rgb555(0);
        fontDrawText8(destination + pitch + 1, text, widthLimit, pitch, (colourWord & ~0x100FF) | black);
    }
    const int colour = colourWord & 0xFF;
    const uint8_t* remap = color_get_remap_table(colour);
    if (remap == nullptr) {
        return;
    }
    const int pen = walk(*g_font, text, widthLimit, (colourWord & 0x40000) != 0, nullptr, [&](int x, int y, int v) {
        // The table has a row of 256 entries per coverage: v 3 over palette index 40 reads entry 3
        // * 256 + 40 = 808.
        uint8_t* d = destination + static_cast<ptrdiff_t>(y) * pitch + x;
        *d = remap[v * 256 + *d];
    });
    // The line lies on the row where the glyphs stand and runs to the final pen, trailing spacing
    // included.
    if ((colourWord & 0x20000) != 0 && pen > 0 && g_font->ascent > 0) {
        std::memset(destination + static_cast<ptrdiff_t>(g_font->ascent - 1) * pitch, colour, static_cast<size_t>(pen));
    }
    color_release_remap_table(colour);
}

int fontDrawTextBlend8(uint8_t* destination, const char* text, int widthLimit, int pitch, int colour, float alpha)
{
    if (!usable(text) || destination == nullptr) {
        return 0;
    }
    int levels[8];
    for (int v = 0; v < 8; ++v) {
        // Scales coverage by alpha and rounds down: alpha 0.5 turns 0 to 7 into 0, 0, 1, 1, 2, 2,
        // 3, 3. An alpha above 1 thickens thin edges, and the cap keeps the index inside the remap
        // table. Levels of 0 or less draw nothing.
        levels[v] = std::min(static_cast<int>(static_cast<float>(v) * alpha), 7);
    }
    const uint8_t* remap = color_get_remap_table(colour & 0xFF);
    if (remap == nullptr) {
        return 0;
    }
    int count = 0;
    walk(*g_font, text, widthLimit, false, &count, [&](int x, int y, int v) {
        const int n = levels[v];
        if (n > 0) {
            uint8_t* d = destination + static_cast<ptrdiff_t>(y) * pitch + x;
            *d = remap[n * 256 + *d];
        }
    });
    color_release_remap_table(colour & 0xFF);
    return count;
}

void fontSetBackBuffer(FontLockFn lockFn, FontUnlockFn unlockFn)
{
    g_lock = lockFn;
    g_unlock = unlockFn;
}

namespace {

int lockRenderTarget(FontTarget16* target)
{
    if (d3d_LockBuffer(0) == 0) {
        return -1;
    }
    // Unlocks here because a caller that sees the lock fail does not call the unlock function.
    if (g_lockedBuffer.colour == nullptr) {
        d3d_UnlockBuffer();
        return -1;
    }
    target->pixels = reinterpret_cast<uint16_t*>(g_lockedBuffer.colour);
    target->pitch = g_lockedBuffer.colour_pitch;
    target->width = g_lockedBuffer.colour_desc.width;
    target->height = g_lockedBuffer.colour_desc.height;
    target->viewportX = 0;
    target->viewportY = 0;
    return 0;
}

}  // namespace

void fontUseRenderTarget()
{
    fontSetBackBuffer(lockRenderTarget, d3d_UnlockBuffer);
}

// Clamps each channel and rounds down: 0.5 for all three gives 15, 31 and 15, packed as 0x7BEF.
uint16_t fontPackColour(float red, float green, float blue)
{
    const auto channel = [](float v, int top) {
        const float c = std::clamp(v, 0.0f, 1.0f);
        return static_cast<uint16_t>(static_cast<int>(c * static_cast<float>(top)));
    };
    return static_cast<uint16_t>(channel(red, 31) << 11 | channel(green, 63) << 5 | channel(blue, 31));
}

// The pointer refers to a cache entry that a later request for another colour may overwrite, so
// use it at once instead of storing it.
const uint16_t* fontColourRamp(uint32_t colour)
{
    ++g_use_counter;
    Ramp* oldest = nullptr;
    for (Ramp& r : g_ramps) {
        if (r.used && r.key == colour) {
            r.stamp = g_use_counter;
            return r.colours;
        }
        // Picks the entry to replace: the first unused one, else the one with the smallest stamp.
        // The loop still runs on, since the colour may sit in a later entry.
        if (oldest == nullptr || (oldest->used && (!r.used || r.stamp < oldest->stamp))) {
            oldest = &r;
        }
    }
    // Each component is 5 bits wide, green included; packing widens green to 6 bits. Colour
    // 0x1F0000 is full red and its entry 255 becomes 0xF800.
    const float red = static_cast<float>((colour >> 16) & 31) / 31.0f;
    const float green = static_cast<float>((colour >> 8) & 31) / 31.0f;
    const float blue = static_cast<float>(colour & 31) / 31.0f;
    for (int j = 0; j < 256; ++j) {
        const float k = static_cast<float>(j) / 255.0f;
        oldest->colours[j] = fontPackColour(k * red, k * green, k * blue);
    }
    oldest->key = colour;
    oldest->stamp = g_use_counter;
    oldest->used = true;
    return oldest->colours;
}

// Here x and y count from the target's own corner; the viewport's position is not added. Full
// coverage 7 reads ramp entry 224, slightly darker than the colour itself.
int fontDrawString(const char* text, int x, int y, uint32_t colour)
{
    if (!usable(text)) {
        return 0;
    }
    const uint16_t* ramp = fontColourRamp(colour);
    FontTarget16 t{};
    if (!lock(&t)) {
        return 0;
    }
    // A ramp of 256 entries: entry v x 32 for coverage v.
    const int count = draw_ramp16(text, x, y, t, [ramp](int v, uint16_t) { return ramp[v * 32]; });
    unlock();
    return count;
}

// The highest entry read is 7 * 32 = 224, so the ramp needs at least 225 entries, with the RGB565
// colour in the low 16 bits.
int fontDrawStringRamp(const char* text, int x, int y, const uint32_t* ramp)
{
    if (!usable(text) || ramp == nullptr) {
        return 0;
    }
    return draw_in_viewport16(text, x, y,
                              [ramp](int v, uint16_t) { return static_cast<uint16_t>(ramp[v * 32] & 0xFFFF); });
}

int fontDrawStringRampOver(const char* text, int x, int y, const uint32_t* ramp)
{
    if (!usable(text) || ramp == nullptr) {
        return 0;
    }
    return draw_in_viewport16(text, x, y, [ramp](int v, uint16_t under) {
        // A non-zero glyph byte whose low three bits are clear arrives here as 0 and leaves the
        // pixel as it was.
        if (v == 0) {
            return under;
        }
        const auto ink = static_cast<uint16_t>(ramp[v * 32] & 0xFFFF);
        const int keep = 7 - v;
        // Coverage 5 keeps 2/7 of the pixel: red 28 underneath gives 8, and an ink red of 20 makes
        // 28. The minimum stops a bright sum from spilling into the neighbouring component.
        const int r = std::min(31, ((ink >> 11) & 31) + ((under >> 11) & 31) * keep / 7);
        const int g = std::min(63, ((ink >> 5) & 63) + ((under >> 5) & 63) * keep / 7);
        const int b = std::min(31, (ink & 31) + (under & 31) * keep / 7);
        return static_cast<uint16_t>(r << 11 | g << 5 | b);
    });
}

int fontDrawStringBlended(const char* text, int x, int y, uint32_t colour, float alpha)
{
    if (!usable(text)) {
        return 0;
    }
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    int levels[8];
    for (int v = 0; v < 8; ++v) {
        levels[v] = static_cast<int>(static_cast<float>(v) * alpha);
    }
    // Copies the value out of the cache, so later reuse of the entry does not matter.
    const uint16_t full = fontColourRamp(colour)[255];
    // The colour's share at each level n, as n / 8 of each component.
    uint16_t share[8];
    for (int n = 0; n < 8; ++n) {
        // Red 31 at level 7 gives 248 * 7 / 8 = 217, then 27 after the shift.
        const int r = (((full >> 11) & 31) << 3) * n / 8 >> 3;
        const int g = (((full >> 5) & 63) << 3) * n / 8 >> 3;
        const int b = ((full & 31) << 3) * n / 8 >> 3;
        share[n] = static_cast<uint16_t>(r << 11 | g << 5 | b);
    }
    FontTarget16 t{};
    if (!lock(&t)) {
        debug_print("Lock failure.");
        return 0;
    }
    const int ox = x + t.viewportX;
    const int oy = y + t.viewportY;
    int count = 0;
    walk(*g_font, text, -1, false, &count, [&](int gx, int gy, int v) {
        const int n = levels[v];
        const int px = ox + gx;
        const int py = oy + gy;
        // Level 0 has to be skipped: the formula below would darken the pixel to 7/8 although no
        // ink falls on it.
        if (n <= 0 || px < 0 || py < 0 || px >= t.width || py >= t.height) {
            return;
        }
        uint16_t* d =
            reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.pixels) + static_cast<ptrdiff_t>(py) * t.pitch) +
            px;
        // The destination darkened to (7 - n) / 8, then the colour's share added.
        const int keep = 7 - n;
        // At level 3 a red of 31 keeps 31 * 4 / 8 = 15, and a share of 11 makes 26. Both parts
        // together stay within 7/8 of the maximum, so the plain addition cannot carry from one
        // component into the next.
        const int r = ((*d >> 11) & 31) * keep / 8;
        const int g = ((*d >> 5) & 63) * keep / 8;
        const int b = (*d & 31) * keep / 8;
        *d = static_cast<uint16_t>((r << 11 | g << 5 | b) + share[n]);
    });
    unlock();
    return count;
}
