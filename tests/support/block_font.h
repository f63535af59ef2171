// A font file for tests and benchmarks that start the window system: 128 solid glyphs of 5 x 7
// pixels, one pixel of spacing. Header-only so that benchmarks can use it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testfont {

constexpr uint32_t kBlockWidth = 5;
constexpr uint32_t kBlockHeight = 7;
constexpr uint32_t kBlockSpacing = 1;

inline void writeBlockFont(const std::string& path)
{
    std::vector<uint8_t> data;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    put32(128);
    put32(kBlockHeight);
    put32(kBlockSpacing);
    put32(0);
    put32(0);
    for (uint32_t i = 0; i < 128; ++i) {
        put32(kBlockWidth);
        put32(i * kBlockHeight);
    }
    data.insert(data.end(), 128 * kBlockHeight, 0xF8);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

}  // namespace testfont
