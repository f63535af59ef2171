// Writes a 1-bit bitmap font file ("font%d.fon" layout) from the built-in 5 x 7 glyph set:
// 128 characters, 8 rows (the last one clear for underlines), one pixel of spacing.
// Usage: fontwrite OUT.fon
#include "tools/glyphs5x7.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Turns glyphs held as five column bytes each into a font of row bytes. For each code, main gets
// the columns from columns_of, appends a width and an offset to one buffer and eight row bytes to
// another, then joins both behind a five-word header. Offsets count from the start of the bitmap
// bytes, not of the file.
constexpr uint8_t kArrowUp[5] = {0x04, 0x02, 0x7F, 0x02, 0x04};
constexpr uint8_t kArrowDown[5] = {0x10, 0x20, 0x7F, 0x20, 0x10};
constexpr int kHeight = 8;
constexpr int kCount = 128;

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

const uint8_t* columns_of(int c)
{
    if (c == 24) {
        return kArrowUp;
    }
    if (c == 25) {
        return kArrowDown;
    }
    if (c >= 32 && c <= 126) {
        return kGlyphs[c - 32];
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontwrite OUT.fon\n");
        return 2;
    }
    std::vector<uint8_t> table;
    std::vector<uint8_t> bitmap;
    for (int c = 0; c < kCount; ++c) {
        const uint8_t* cols = columns_of(c);
        const int width = cols == nullptr ? 0 : (c == ' ' ? 3 : 5);
        put32(table, static_cast<uint32_t>(width));
        // A code without a glyph adds no bitmap bytes, so its offset is that of the next glyph:
        // code 24 gets 0, 25 gets 8, 26 to 32 get 16.
        put32(table, static_cast<uint32_t>(bitmap.size()));
        if (width == 0) {
            continue;
        }
        for (int row = 0; row < kHeight; ++row) {
            uint8_t bits = 0;
            for (int x = 0; x < width; ++x) {
                // Bit 0 of a column is the top row; bit 7 of an output byte is the leftmost pixel.
                // Row 1 of the up arrow gives 0x40 | 0x20 | 0x10 = 0x70.
                if (cols[x] & (1 << row)) {
                    bits |= static_cast<uint8_t>(0x80 >> x);
                }
            }
            bitmap.push_back(bits);
        }
    }
    std::vector<uint8_t> out;
    put32(out, kCount);
    put32(out, kHeight);
    put32(out, 1);
    put32(out, 0);
    put32(out, 0);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), bitmap.begin(), bitmap.end());
    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
        std::fprintf(stderr, "fontwrite: cannot write %s\n", argv[1]);
        if (f != nullptr) {
            std::fclose(f);
        }
        return 1;
    }
    std::fclose(f);
    return 0;
}
