/*
 * Holds one 16-bit picture in module state. It is built by looking up 8-bit pixels in a colour
 * table, and it is copied unscaled, row by row, into a buffer the caller has locked. A later
 * picture replaces the earlier one, and the pointer handed out is good only until that or until
 * the image is freed.
 */
#include "game/station/library.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

std::vector<uint16_t> g_image;
int g_width = 0;
int g_height = 0;

}  // namespace

void libraryMakeImage16(const uint8_t* pixels, const uint16_t* table, int width, int height)
{
    if (pixels == nullptr || table == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    g_image.resize(count);
    for (size_t i = 0; i < count; ++i) {
        g_image[i] = table[pixels[i]];
    }
    g_width = width;
    g_height = height;
}

const uint16_t* libraryImage16(int* width, int* height)
{
    const bool empty = g_image.empty();
    if (width != nullptr) {
        *width = empty ? 0 : g_width;
    }
    if (height != nullptr) {
        *height = empty ? 0 : g_height;
    }
    return empty ? nullptr : g_image.data();
}

void libraryFreeImage16()
{
    // Assigning a new vector gives the memory back, which clear() would not do.
    g_image = std::vector<uint16_t>();
    g_width = 0;
    g_height = 0;
}

int libraryCopyImage16(uint16_t* dest, int pitch, int destWidth, int destHeight, int x, int y, int areaWidth,
                       int areaHeight)
{
    if (dest == nullptr || g_image.empty()) {
        return 0;
    }
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // A 300-pixel-wide image at x 412 with an area of 210 ends at 622 in a 640-wide buffer.
    const int right = std::min({x + std::min(areaWidth, g_width), destWidth, pitch});
    const int bottom = std::min(y + std::min(areaHeight, g_height), destHeight);
    if (right <= left || bottom <= top) {
        return 0;
    }
    for (int row = top; row < bottom; ++row) {
        // When x is negative the copy starts inside the image: x of -5 skips five pixels of each
        // row.
        const uint16_t* from = g_image.data() + static_cast<size_t>(row - y) * static_cast<size_t>(g_width) + (left - x);
        std::memcpy(dest + static_cast<size_t>(row) * static_cast<size_t>(pitch) + left, from,
                    static_cast<size_t>(right - left) * sizeof(uint16_t));
    }
    return bottom - top;
}
