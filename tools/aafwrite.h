// Anti-aliased font writer shared by the aafwrite tool and the tests: the "AAFF" layout, a
// 12-byte header (ascent, spacing, space width, descent), 256 glyph entries {width, height,
// data offset} and the glyph data (one coverage byte 0..7 a pixel, rows top down). Big-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/write_file.h"

namespace aaf {

struct Glyph {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> levels;  // width x height
};

struct Font {
    int ascent = 0;
    int spacing = 0;
    int spaceWidth = 0;
    int descent = 0;
    Glyph glyphs[256];
};

inline void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

inline std::vector<uint8_t> encode(const Font& font)
{
    std::vector<uint8_t> out{'A', 'A', 'F', 'F'};
    put16(out, static_cast<uint32_t>(font.ascent));
    put16(out, static_cast<uint32_t>(font.spacing));
    put16(out, static_cast<uint32_t>(font.spaceWidth));
    put16(out, static_cast<uint32_t>(font.descent));
    std::vector<uint8_t> data;
    for (const Glyph& g : font.glyphs) {
        put16(out, static_cast<uint32_t>(g.width));
        put16(out, static_cast<uint32_t>(g.height));
        put32(out, static_cast<uint32_t>(data.size()));
        data.insert(data.end(), g.levels.begin(), g.levels.end());
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

using tools::write_file;

}  // namespace aaf
