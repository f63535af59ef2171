// The demo's game palette (8-bit components): a 6 x 6 x 6 colour cube (index r x 36 + g x 6 + b),
// 24 greys from 8 in steps of 10, and a blue ramp from bright to dark. The colour table and every picture that must
// show without remapping are made on it.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

inline std::vector<uint8_t> game_palette()
{
    std::vector<uint8_t> palette(768);
    int n = 0;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b, ++n) {
                palette[n * 3] = static_cast<uint8_t>(r * 51);
                palette[n * 3 + 1] = static_cast<uint8_t>(g * 51);
                palette[n * 3 + 2] = static_cast<uint8_t>(b * 51);
            }
        }
    }
    for (int i = 0; n < 240; ++i, ++n) {
        const int v = 8 + i * 10;
        palette[n * 3] = palette[n * 3 + 1] = palette[n * 3 + 2] = static_cast<uint8_t>(v);
    }
    // The ramp runs from bright to dark: the stations' lists print in its first entry on black.
    for (int i = 15; n < 256; --i, ++n) {
        palette[n * 3] = static_cast<uint8_t>(i * 4);
        palette[n * 3 + 1] = static_cast<uint8_t>(i * 8);
        palette[n * 3 + 2] = static_cast<uint8_t>(96 + i * 10);
    }
    return palette;
}

}  // namespace tools
