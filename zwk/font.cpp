/*
 * Routes text measuring and drawing to font managers, each of which owns a range of font numbers,
 * and supplies one such manager for 1-bit fonts loaded from the database. font_select finds the
 * manager covering a number and copies its function pointers into g_slots, through which the
 * public calls then go. font_load_builtin reads the fonts, registers their manager if needed and
 * selects the first that loaded. Until a font is selected, measurements are 0 and drawing does
 * nothing.
 */
#include "zwk/font.h"

#include <cstdio>
#include <cstring>

#include "zwk/bytes.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/memory.h"

namespace {

// width is in pixels; offset is the byte position of the glyph's first row in the font's bitmap.
struct Glyph {
    int32_t width;
    uint32_t offset;
};

// A count of 0 marks a font that is not loaded. The glyph table and bitmap belong to the font and
// are released by free_font.
struct BuiltinFont {
    int32_t count;
    int32_t height;
    int32_t spacing;
    Glyph* glyphs;
    uint8_t* bitmap;
    uint32_t bitmap_size;
};

// These limits keep the size arithmetic within 32 bits: the largest glyph takes 512 * 4096 bytes,
// or 2 MiB.
constexpr int32_t kMaxGlyphs = 65536;
constexpr int32_t kMaxDimension = 4096;

BuiltinFont g_fonts[kFontBuiltinCount];
BuiltinFont* g_current_builtin = nullptr;
FontManager g_managers[kFontMaxManagers];
int g_manager_count = 0;
int g_current = -1;
// A copy rather than a pointer into g_managers, whose entries move when a manager is unregistered.
FontManager g_slots = {};

void free_font(BuiltinFont* font)
{
    mem_free(font->glyphs);
    mem_free(font->bitmap);
    *font = BuiltinFont{};
}

// Each row is padded to whole bytes: a glyph 9 pixels wide and 16 high takes 2 * 16 = 32.
uint32_t glyph_bytes(const BuiltinFont& font, int32_t width)
{
    return static_cast<uint32_t>((width + 7) / 8) * static_cast<uint32_t>(font.height);
}

// Reads header, glyph table and bitmap in file order. Each stage runs only while ok holds, so
// every failure after opening reaches the common cleanup, which closes the file and leaves the
// font empty.
bool load_font(int n, BuiltinFont* font)
{
    char name[32];
    std::snprintf(name, sizeof name, "font%d.fon", n);
    DbFile* file = db_fopen(name, "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t header[kFontHeaderSize];
    bool ok = db_fread(header, 1, sizeof header, file) == sizeof header;
    if (ok) {
        ByteReader fields(header, sizeof header);
        font->count = static_cast<int32_t>(fields.le32());
        font->height = static_cast<int32_t>(fields.le32());
        font->spacing = static_cast<int32_t>(fields.le32());
        if (font->count <= 0 || font->count > kMaxGlyphs || font->height <= 0 || font->height > kMaxDimension ||
            font->spacing < 0 || font->spacing > kMaxDimension) {
            debug_print("font_load_builtin: %s has a bad header\n", name);
            ok = false;
        }
    }
    uint8_t* table = nullptr;
    if (ok) {
        // In the file an entry is 8 bytes, width then offset, both little-endian. They are decoded
        // one by one, so the layout of Glyph in memory does not matter.
        const uint32_t size = static_cast<uint32_t>(font->count) * 8;
        table = static_cast<uint8_t*>(mem_malloc(size));
        font->glyphs = static_cast<Glyph*>(mem_malloc(static_cast<uint32_t>(font->count) * sizeof(Glyph)));
        ok = table != nullptr && font->glyphs != nullptr && db_fread(table, 1, size, file) == size;
    }
    if (ok) {
        for (int32_t i = 0; i < font->count; ++i) {
            font->glyphs[i].width = static_cast<int32_t>(bytes_le32(table + i * 8));
            font->glyphs[i].offset = bytes_le32(table + i * 8 + 4);
            if (font->glyphs[i].width < 0 || font->glyphs[i].width > kMaxDimension) {
                debug_print("font_load_builtin: %s glyph %d has width %d\n", name, i, font->glyphs[i].width);
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        // The bitmap's size is derived from the end of the last glyph: offset 100, width 9 and
        // height 10 give 120. The last glyph must therefore reach furthest, or the loop below
        // rejects the font. The sum is 64-bit so that a huge offset cannot wrap.
        const Glyph& last = font->glyphs[font->count - 1];
        const uint64_t size = static_cast<uint64_t>(last.offset) + glyph_bytes(*font, last.width);
        // Every glyph must lie inside the bitmap the file holds.
        for (int32_t i = 0; ok && i < font->count; ++i) {
            if (static_cast<uint64_t>(font->glyphs[i].offset) + glyph_bytes(*font, font->glyphs[i].width) > size) {
                debug_print("font_load_builtin: %s glyph %d lies outside the bitmap\n", name, i);
                ok = false;
            }
        }
        if (ok && size > 64u * 1024 * 1024) {
            debug_print("font_load_builtin: %s bitmap too large\n", name);
            ok = false;
        }
        if (ok) {
            font->bitmap_size = static_cast<uint32_t>(size);
            // A font whose glyphs all have width 0 can need no bitmap bytes; asking for one byte
            // keeps null as a sign of failure only.
            font->bitmap = static_cast<uint8_t*>(mem_malloc(font->bitmap_size > 0 ? font->bitmap_size : 1));
            ok = font->bitmap != nullptr && db_fread(font->bitmap, 1, font->bitmap_size, file) == font->bitmap_size;
            if (!ok) {
                debug_print("font_load_builtin: %s is short\n", name);
            }
        }
    }
    mem_free(table);
    db_fclose(file);
    if (!ok) {
        free_font(font);
    }
    return ok;
}

// A number whose font did not load leaves the earlier font current, and the result is 0 either
// way.
int builtin_select(int font)
{
    if (font >= 0 && font < kFontBuiltinCount && g_fonts[font].count > 0) {
        g_current_builtin = &g_fonts[font];
    }
    return 0;
}

int builtin_height()
{
    return g_current_builtin != nullptr ? g_current_builtin->height : 0;
}

int builtin_spacing()
{
    return g_current_builtin != nullptr ? g_current_builtin->spacing : 0;
}

int builtin_char_width(int character)
{
    const BuiltinFont* f = g_current_builtin;
    if (f == nullptr || character < 0 || character >= f->count) {
        return 0;
    }
    return f->glyphs[character].width;
}

int builtin_text_width(const char* text)
{
    const BuiltinFont* f = g_current_builtin;
    if (f == nullptr || text == nullptr) {
        return 0;
    }
    int width = 0;
    // Bytes are read as unsigned so that codes from 128 up do not become negative indexes. Spacing
    // is added after every glyph, the last included: widths 5 and 6 with spacing 1 give 13.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p < f->count) {
            width += f->glyphs[*p].width + f->spacing;
        }
    }
    return width;
}

int builtin_cell_width()
{
    const BuiltinFont* f = g_current_builtin;
    if (f == nullptr) {
        return 0;
    }
    int widest = 0;
    for (int32_t i = 0; i < f->count; ++i) {
        widest = f->glyphs[i].width > widest ? f->glyphs[i].width : widest;
    }
    return widest + f->spacing;
}

int builtin_text_width_mono(const char* text)
{
    return text != nullptr ? static_cast<int>(std::strlen(text)) * font_cell_width() : 0;
}

int builtin_text_area(const char* text)
{
    return font_text_width(text) * font_height();
}

// Paints only the set bits, leaving the background as it is. It does no checks of its own: the
// character must be below count and the glyph must fit in the destination.
void draw_glyph(const BuiltinFont* f, int character, uint8_t* dst, int pitch, uint8_t colour)
{
    const Glyph& g = f->glyphs[character];
    const int row_bytes = (g.width + 7) / 8;
    const uint8_t* bits = f->bitmap + g.offset;
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = dst + static_cast<intptr_t>(y) * pitch;
        const uint8_t* src = bits + y * row_bytes;
        for (int x = 0; x < g.width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 tests 0x20 in the second byte.
            if (src[x >> 3] & (0x80 >> (x & 7))) {
                row[x] = colour;
            }
        }
    }
}

// The low 8 bits of colour_flags are the colour; 0x10000 adds a shadow, 0x20000 an underline and
// 0x40000 fixed-width cells.
void builtin_draw_text(uint8_t* dst, const char* text, int width_limit, int pitch, int colour_flags)
{
    const BuiltinFont* f = g_current_builtin;
    if (f == nullptr || text == nullptr || dst == nullptr) {
        return;
    }
    if (colour_flags & 0x10000) {
        const int shadow = color_index_of_rgb555(0);
        // The shadow goes first, one row down and one pixel right, so the text lands on top of it.
        // Clearing 0x10000 ends the recursion, while underline and cell flags carry over.
        builtin_draw_text(dst + pitch + 1, text, width_limit, pitch, (colour_flags & ~0x100FF) | shadow);
    }
    const uint8_t colour = static_cast<uint8_t>(colour_flags & 0xFF);
    const bool mono = (colour_flags & 0x40000) != 0;
    const int cell = mono ? font_cell_width() : 0;
    int pen = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p >= f->count) {
            continue;
        }
        const int width = f->glyphs[*p].width;
        const int next = mono ? pen + cell : pen + width + f->spacing;
        // Text stops before the first character whose advance, spacing included, passes the limit.
        // With advances of 6 and a limit of 12, two characters are drawn.
        if (next > width_limit) {
            break;
        }
        // Centres the glyph in its cell without the spacing: cell 9, spacing 1 and width 4 give an
        // inset of 2.
        const int inset = mono ? (cell - f->spacing - width) / 2 : 0;
        draw_glyph(f, *p, dst + pen + inset, pitch, colour);
        pen = next;
    }
    if ((colour_flags & 0x20000) && pen > 0) {
        std::memset(dst + static_cast<intptr_t>(f->height - 1) * pitch, colour, static_cast<size_t>(pen));
    }
}

// The values are positional and must follow the field order of FontManager.
const FontManager kBuiltinManager = {
    0,
    kFontBuiltinCount - 1,
    builtin_select,
    builtin_draw_text,
    builtin_height,
    builtin_text_width,
    builtin_char_width,
    builtin_text_width_mono,
    builtin_spacing,
    builtin_text_area,
    builtin_cell_width,
};

const FontManager* covering(int font)
{
    for (int i = 0; i < g_manager_count; ++i) {
        if (font >= g_managers[i].first && font <= g_managers[i].last) {
            return &g_managers[i];
        }
    }
    return nullptr;
}

}  // namespace

int font_load_builtin()
{
    int first = -1;
    for (int n = 0; n < kFontBuiltinCount; ++n) {
        // Freed first because load_font overwrites the pointers, so loading again does not leak
        // the earlier fonts.
        free_font(&g_fonts[n]);
        if (load_font(n, &g_fonts[n]) && first < 0) {
            first = n;
        }
    }
    if (first < 0) {
        return -1;
    }
    bool registered = false;
    // On a repeated load the manager is still in the table, and registering it again would be
    // refused as an overlap.
    for (int i = 0; i < g_manager_count; ++i) {
        registered = registered || g_managers[i].select == builtin_select;
    }
    if (!registered && font_register_manager(&kBuiltinManager) != 0) {
        return -1;
    }
    g_current_builtin = nullptr;
    font_select(first);
    return 0;
}

void font_free_builtin()
{
    for (auto& font : g_fonts) {
        free_font(&font);
    }
    g_current_builtin = nullptr;
}

int font_register_manager(const FontManager* manager)
{
    if (manager == nullptr || g_manager_count >= kFontMaxManagers || manager->first >= manager->last) {
        return -1;
    }
    // Ranges may not overlap, so a font number leads to at most one manager.
    for (int i = 0; i < g_manager_count; ++i) {
        if (manager->first <= g_managers[i].last && g_managers[i].first <= manager->last) {
            return -1;
        }
    }
    g_managers[g_manager_count++] = *manager;
    return 0;
}

int font_unregister_manager(int font)
{
    for (int i = 0; i < g_manager_count; ++i) {
        if (font >= g_managers[i].first && font <= g_managers[i].last) {
            // The manager of the current font cannot be removed, since g_slots still holds its
            // functions.
            if (g_current >= g_managers[i].first && g_current <= g_managers[i].last) {
                return -1;
            }
            for (int j = i; j + 1 < g_manager_count; ++j) {
                g_managers[j] = g_managers[j + 1];
            }
            --g_manager_count;
            return 0;
        }
    }
    return -1;
}

int font_select(int font)
{
    const FontManager* manager = covering(font);
    if (manager == nullptr) {
        // An uncovered number leaves the current selection untouched.
        return g_manager_count;
    }
    g_current = font;
    // The slots are set before select runs, so font calls made from inside it already reach the
    // new manager.
    g_slots = *manager;
    return manager->select != nullptr ? manager->select(font) : 0;
}

int font_get_current()
{
    return g_current;
}

void font_reset()
{
    font_free_builtin();
    g_manager_count = 0;
    g_current = -1;
    g_slots = FontManager{};
}

void font_draw_text(uint8_t* dst, const char* text, int width_limit, int pitch, int colour_flags)
{
    if (g_slots.draw_text != nullptr) {
        g_slots.draw_text(dst, text, width_limit, pitch, colour_flags);
    }
}

int font_height()
{
    return g_slots.height != nullptr ? g_slots.height() : 0;
}

int font_text_width(const char* text)
{
    return g_slots.text_width != nullptr ? g_slots.text_width(text) : 0;
}

int font_char_width(int character)
{
    return g_slots.char_width != nullptr ? g_slots.char_width(character) : 0;
}

int font_text_width_mono(const char* text)
{
    return g_slots.text_width_mono != nullptr ? g_slots.text_width_mono(text) : 0;
}

int font_spacing()
{
    return g_slots.spacing != nullptr ? g_slots.spacing() : 0;
}

int font_text_area(const char* text)
{
    return g_slots.text_area != nullptr ? g_slots.text_area(text) : 0;
}

int font_cell_width()
{
    return g_slots.cell_width != nullptr ? g_slots.cell_width() : 0;
}
