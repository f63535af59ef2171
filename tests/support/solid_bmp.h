#pragma once

#include <cstdint>
#include <string>

// The bytes of an uncompressed 24-bit BMP file of w x h pixels, all of one colour.
inline std::string solidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::string out = "BM";
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<char>(v >> (8 * i)));
        }
    };
    const auto size = static_cast<uint32_t>(w * h * 3);
    for (const uint32_t v : {54 + size, 0u, 54u, 40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)}) {
        le(v, 4);
    }
    le(1, 2);
    le(24, 2);
    le(0, 4);
    le(size, 4);
    out.append(16, '\0');
    for (int i = 0; i < w * h; ++i) {
        out.push_back(static_cast<char>(b));
        out.push_back(static_cast<char>(g));
        out.push_back(static_cast<char>(r));
    }
    return out;
}
