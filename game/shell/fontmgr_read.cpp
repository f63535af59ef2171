// The ".aaf" reader, kept apart from the drawing code so that it can be checked on its own.
#include "game/shell/fontmgr.h"

#include "zwk/debug.h"

#include <cstdlib>
#include <cstring>

namespace {

uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t be32(const uint8_t* p)
{
    // The top byte is widened before the shift because a value of 128 or more moved up 24 bits
    // would not fit a signed int. The bytes 0, 0, 1, 44 give 300.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

} // namespace

// Returns 0 or -1, and after a failure a non-null font is empty. font is overwritten without being
// freed, so a loaded one must go through fontFreeFont first.
int fontParseAaf(const uint8_t* bytes, size_t size, GameFont* font, const char* name)
{
    if (font == nullptr) {
        return -1;
    }
    *font = GameFont{};
    if (name == nullptr) {
        name = "?";
    }
    if (bytes == nullptr || size < static_cast<size_t>(kAafHeaderSize)) {
        debug_print("fontParseAaf: %s is too short\n", name);
        return -1;
    }
    if (std::memcmp(bytes, "AAFF", 4) != 0) {
        debug_print("fontParseAaf: %s is not a font\n", name);
        return -1;
    }
    font->ascent = be16(bytes + 4);
    font->spacing = be16(bytes + 6);
    font->spaceWidth = be16(bytes + 8);
    font->descent = be16(bytes + 10);
    const uint64_t dataSize = size - kAafHeaderSize;
    for (int c = 0; c < 256; ++c) {
        const uint8_t* entry = bytes + 12 + c * 8;
        AafGlyph g{be16(entry), be16(entry + 2), be32(entry + 4)};
        const uint64_t need = static_cast<uint64_t>(g.width) * g.height;
        // The offset is tested first so that the unsigned subtraction cannot wrap. With 1000 data
        // bytes, a 4 by 4 glyph at 990 needs 16 where 10 remain and is blanked; the rest of the
        // font still loads.
        if (need > 0 && (g.offset > dataSize || need > dataSize - g.offset)) {
            debug_print("fontParseAaf: glyph %d of %s runs past its data\n", c, name);
            g = AafGlyph{0, 0, 0};
        }
        font->glyphs[c] = g;
        // This follows the range check, so a blanked glyph cannot widen the font.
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

void fontFreeFont(GameFont* font)
{
    if (font != nullptr) {
        // The reset clears the data pointer, so freeing the same font twice does no harm.
        std::free(font->data);
        *font = GameFont{};
    }
}
