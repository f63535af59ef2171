// Reads the 24-bit BMP pictures that playshot and the showcase leave behind, for tests that look at
// what the game showed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace shotbmp {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture, top row first; empty when the file is missing or not a whole 24-bit BMP.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> px;
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

inline Picture read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Picture p;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        return p;
    }
    const uint32_t offset = b[10] | b[11] << 8 | b[12] << 16 | static_cast<uint32_t>(b[13]) << 24;
    const int w = b[18] | b[19] << 8;
    const int h = b[22] | b[23] << 8;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    if (b.size() < offset + stride * h) {
        return p;
    }
    p.width = w;
    p.height = h;
    p.px.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = &b[offset + stride * (h - 1 - y)];
        for (int x = 0; x < w; ++x) {
            p.px[static_cast<size_t>(y) * w + x] = Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        }
    }
    return p;
}

}  // namespace shotbmp
