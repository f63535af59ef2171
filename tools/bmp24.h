// Writes a captured display (0x00RRGGBB pixels, top row first) as a 24-bit BMP, the picture the
// demo tools leave behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/write_file.h"

namespace tools {

inline bool write_bmp24(const std::string& path, const uint32_t* pixels, int width, int height)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Rows are stored bottom up, blue, green, red, each padded to four bytes.
    const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    const size_t image = row * static_cast<size_t>(height);
    std::vector<uint8_t> bmp(54 + image, 0);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            bmp[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<uint32_t>(image), 4);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = bmp.data() + 54 + row * static_cast<size_t>(height - 1 - y);
        const uint32_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            out[x * 3] = static_cast<uint8_t>(in[x]);
            out[x * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
            out[x * 3 + 2] = static_cast<uint8_t>(in[x] >> 16);
        }
    }
    return write_file(path, bmp);
}

}  // namespace tools
