// The ".aaf" reader, kept apart from the drawing code so that it can be checked on its own.
#include "game/base/fontmgr.h"

#include "zwk/bytes.h"
#include "zwk/debug.h"

#include <cstdlib>
#include <cstring>

// Overwrites the font without freeing it, so one that holds data must go through fontFreeFont
// first. After a failure the font is empty with null data.
int fontParseAaf(const uint8_t* bytes, size_t size, GameFont* font, const char* name)
{
    if (font == nullptr) {
        return -1;
    }
    *font = GameFont{};
    if (name == nullptr) {
        name = "?";
    }
    // Must come before the tag and header are read: 4 bytes of tag, four 16-bit values and 256
    // glyph records of 8 bytes make 2060.
    if (bytes == nullptr || size < static_cast<size_t>(kAafHeaderSize)) {
        debug_print("fontParseAaf: %s is too short\n", name);
        return -1;
    }
    if (std::memcmp(bytes, "AAFF", 4) != 0) {
        debug_print("fontParseAaf: %s is not a font\n", name);
        return -1;
    }
    ByteReader header(bytes, kAafHeaderSize, 4);
    font->ascent = header.be16();
    font->spacing = header.be16();
    font->spaceWidth = header.be16();
    font->descent = header.be16();
    const uint64_t dataSize = size - kAafHeaderSize;
    for (int c = 0; c < 256; ++c) {
        AafGlyph g{};
        g.width = header.be16();
        g.height = header.be16();
        g.offset = header.be32();
        const uint64_t need = static_cast<uint64_t>(g.width) * g.height;
        // Subtracting instead of adding avoids a wrapped sum. With 100 data bytes, offset 90 and
        // 20 needed, 20 > 10 drops the glyph. Empty glyphs may carry any offset.
        if (need > 0 && (g.offset > dataSize || need > dataSize - g.offset)) {
            debug_print("fontParseAaf: glyph %d of %s runs past its data\n", c, name);
            g = AafGlyph{0, 0, 0};
        }
        font->glyphs[c] = g;
        // Taken after the check, so a dropped glyph does not widen the fixed-width cell.
        if (g.width > font->widest) {
            font->widest = g.width;
        }
    }
    // One spare byte so that an empty data block is still an allocation.
    font->data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(dataSize) + 1));
    if (font->data == nullptr) {
        debug_print("fontParseAaf: out of memory for %s\n", name);
        *font = GameFont{};
        return -1;
    }
    std::memcpy(font->data, bytes + kAafHeaderSize, static_cast<size_t>(dataSize));
    font->dataSize = static_cast<uint32_t>(dataSize);
    return 0;
}

// Resetting the font makes a repeated call do nothing.
void fontFreeFont(GameFont* font)
{
    if (font != nullptr) {
        std::free(font->data);
        *font = GameFont{};
    }
}
