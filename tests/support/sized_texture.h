// An alpha image loader for tests and benchmarks that need textures without files: a colour map
// named "<anything>_WxH" is a W x H picture of one colour (pure red in the 16-bit texel form).
// Header-only so that benchmarks can use it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testtexture {

inline uint16_t* sizedLoader(const char* colour, const char*, int* w, int* h, int, int* kind)
{
    const char* size = std::strrchr(colour, '_');
    if (size == nullptr || std::sscanf(size + 1, "%dx%d", w, h) != 2) {
        return nullptr;
    }
    if (kind != nullptr) {
        *kind = 0;
    }
    auto* t = static_cast<uint16_t*>(std::malloc(static_cast<size_t>(*w * *h) * 2));
    for (int i = 0; i < *w * *h; ++i) {
        t[i] = 0xF800;
    }
    return t;
}

}  // namespace testtexture
