/*
 * Draws depth-tested lines, points and polygon outlines into the 8-bit view and clears it. A line
 * is clipped, then stepped by rasterwalk::walkLine, which hands each pixel with its interpolated
 * depth and values to a small plot function. That function asks depthPasses for the depth slot,
 * stores the new depth and writes a palette index. Smaller depths are nearer, and coordinates,
 * depths and intensities are 16.16 fixed point. Depth rows lie view.width entries apart, while
 * pixel rows lie view.pitch bytes apart.
 */
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "engine/raster.h"
#include "engine/raster_walk.h"
#include "zwk/color.h"

namespace {

// Shifted right by 9 this gives column 254 of a shade row.
constexpr int32_t kMaxIntensity8 = 0x1FD70;

int32_t clampIntensity(int32_t i)
{
    if (i < 0) {
        return 0;
    }
    return i >= 0x20000 ? kMaxIntensity8 : i;
}

// Writes a pixel where the depth test passes; the point is inside the view after clipping.
inline bool depthPasses(const PolyView& view, int32_t px, int32_t py, int32_t depth, int32_t** slot)
{
    // Lines are rounded to pixels after clipping, and polyDrawPoint8 does not clip at all, so the
    // bounds are tested here for each pixel.
    if (px < 0 || py < 0 || px >= view.width || py >= view.height) {
        return false;
    }
    int32_t* d = view.depth + static_cast<ptrdiff_t>(py) * view.width + px;
    // An equal depth fails, so of two pixels at the same depth the first one drawn stays.
    if (depth >= *d) {
        return false;
    }
    *slot = d;
    // Nothing is written here: the caller must store the depth through the slot along with its
    // pixel.
    return true;
}

}  // namespace

void polyDrawLine8(ScreenPoint a, int32_t intensityA, ScreenPoint b, int32_t intensityB, int colour)
{
    const PolyView& view = polyGetView();
    if (view.pixels == nullptr || view.depth == nullptr) {
        return;
    }
    if (polyClipLine2D(&a, &b, &intensityA, &intensityB) == 0) {
        return;
    }
    // One row of 256 shades per palette colour. Intensity 0x10000 selects column 0x10000 >> 9 =
    // 128, the middle of the row.
    const uint8_t* shade = color_intensity_table() + (colour & 255) * 256;
    rasterwalk::walkLine(
        a, b, &intensityA, &intensityB, 1, [&](int32_t px, int32_t py, int32_t depth, const int32_t* v) {
            int32_t* d = nullptr;
            if (depthPasses(view, px, py, depth, &d)) {
                *d = depth;
                view.pixels[static_cast<ptrdiff_t>(py) * view.pitch + px] = shade[clampIntensity(v[0]) >> 9];
            }
        });
}

void polyDrawGouraudLine8(ScreenPoint a, int colourA, ScreenPoint b, int colourB)
{
    const uint32_t ca = color_rgb555_of_index(colourA);
    const uint32_t cb = color_rgb555_of_index(colourB);
    // Each 5-bit channel becomes 16.16, so that it can be interpolated with a fraction.
    int32_t rgbA[3] = {static_cast<int32_t>((ca >> 10) & 31) << 16, static_cast<int32_t>((ca >> 5) & 31) << 16,
                       static_cast<int32_t>(ca & 31) << 16};
    int32_t rgbB[3] = {static_cast<int32_t>((cb >> 10) & 31) << 16, static_cast<int32_t>((cb >> 5) & 31) << 16,
                       static_cast<int32_t>(cb & 31) << 16};
    polyDrawGouraudLineRgb8(a, rgbA, b, rgbB);
}

void polyDrawGouraudLineRgb8(ScreenPoint a, int32_t rgbA[3], ScreenPoint b, int32_t rgbB[3])
{
    const PolyView& view = polyGetView();
    if (view.pixels == nullptr || view.depth == nullptr) {
        return;
    }
    // The clip gets the caller's own arrays, not copies, so callers should not count on their
    // contents afterwards.
    if (polyClipLine2DGouraud(&a, &b, rgbA, rgbB) == 0) {
        return;
    }
    const uint8_t* inverse = color_rgb555_table();
    rasterwalk::walkLine(a, b, rgbA, rgbB, 3, [&](int32_t px, int32_t py, int32_t depth, const int32_t* v) {
        int32_t* d = nullptr;
        if (depthPasses(view, px, py, depth, &d)) {
            uint32_t c[3];
            for (int i = 0; i < 3; ++i) {
                // Clamping to 0..31 keeps a channel from spilling into its neighbour when the
                // three are packed into the 15-bit table index.
                const int32_t ch = v[i] >> 16;
                c[i] = static_cast<uint32_t>(ch < 0 ? 0 : (ch > 31 ? 31 : ch));
            }
            *d = depth;
            view.pixels[static_cast<ptrdiff_t>(py) * view.pitch + px] = inverse[(c[0] << 10) | (c[1] << 5) | c[2]];
        }
    });
}

void polyDrawExactLine8(ScreenPoint a, ScreenPoint b, int colour)
{
    const PolyView& view = polyGetView();
    if (view.pixels == nullptr || view.depth == nullptr) {
        return;
    }
    // These intensities just fill the clipper's parameters; the walk below carries no values.
    int32_t ia = 0x10000;
    int32_t ib = 0x10000;
    if (polyClipLine2D(&a, &b, &ia, &ib) == 0) {
        return;
    }
    const auto index = static_cast<uint8_t>(colour);
    rasterwalk::walkLine(a, b, nullptr, nullptr, 0, [&](int32_t px, int32_t py, int32_t depth, const int32_t*) {
        int32_t* d = nullptr;
        if (depthPasses(view, px, py, depth, &d)) {
            *d = depth;
            view.pixels[static_cast<ptrdiff_t>(py) * view.pitch + px] = index;
        }
    });
}

void polyDrawPoint8(ScreenPoint p, int32_t intensity, int colour)
{
    const PolyView& view = polyGetView();
    if (view.pixels == nullptr || view.depth == nullptr) {
        return;
    }
    const int32_t px = rasterwalk::roundFixed(p.x);
    const int32_t py = rasterwalk::roundFixed(p.y);
    int32_t* d = nullptr;
    if (depthPasses(view, px, py, p.depth, &d)) {
        *d = p.depth;
        // Negative intensities use column 0, and 0x20000 or more uses column 255.
        const int32_t column = (intensity < 0 ? 0 : intensity) >> 9;
        view.pixels[static_cast<ptrdiff_t>(py) * view.pitch + px] =
            color_intensity_table()[(colour & 255) * 256 + (column > 255 ? 255 : column)];
    }
}

void polyWriteVertexDepths(const WorkPolygon* polygon)
{
    const PolyView& view = polyGetView();
    if (view.depth == nullptr) {
        return;
    }
    const VertexRecord* records = polyVertexRecords();
    for (int i = 0; i < polygon->count; ++i) {
        const VertexRecord& v = records[polygon->vertices[i]];
        const auto px = static_cast<int32_t>(std::lround(v.screenX));
        const auto py = static_cast<int32_t>(std::lround(v.screenY));
        if (px < 0 || py < 0 || px >= view.width || py >= view.height) {
            continue;
        }
        // Lowers the depth buffer at the polygon's corners without touching a pixel, so later
        // drawing there must be nearer than the corner.
        const int32_t depth = rasterwalk::toFixed(v.depth);
        int32_t& slot = view.depth[static_cast<ptrdiff_t>(py) * view.width + px];
        if (depth < slot) {
            slot = depth;
        }
    }
}

void polyDrawOutline8(const WorkPolygon* polygon, int exactColour)
{
    const VertexRecord* records = polyVertexRecords();
    const int n = polygon->count;
    for (int i = 0; i < n; ++i) {
        const VertexRecord* ra = &records[polygon->vertices[i]];
        const VertexRecord* rb = &records[polygon->vertices[(i + 1) % n]];
        // Starting from the upper end makes an edge shared by two polygons of opposite winding
        // step through the same pixels, unless both ends have the same y.
        if (ra->screenY > rb->screenY) {
            const VertexRecord* t = ra;
            ra = rb;
            rb = t;
        }
        const ScreenPoint a{rasterwalk::toFixed(ra->screenX), rasterwalk::toFixed(ra->screenY),
                            rasterwalk::toFixed(ra->depth)};
        const ScreenPoint b{rasterwalk::toFixed(rb->screenX), rasterwalk::toFixed(rb->screenY),
                            rasterwalk::toFixed(rb->depth)};
        if (exactColour != 0) {
            polyDrawExactLine8(a, b, polygon->colourIndex);
        } else {
            polyDrawLine8(a, 0x10000, b, 0x10000, polygon->colourIndex);
        }
    }
}

void polyClearView8(uint8_t colour)
{
    const PolyView& view = polyGetView();
    if (view.pixels == nullptr || view.depth == nullptr) {
        return;
    }
    for (int32_t y = 0; y < view.height; ++y) {
        uint8_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
        int32_t* depth = view.depth + static_cast<ptrdiff_t>(y) * view.width;
        for (int32_t x = 0; x < view.width; ++x) {
            row[x] = colour;
            // The farthest value. As the depth test is strict, a depth saturated to 0x7FFFFFFF
            // does not draw over a cleared pixel.
            depth[x] = 0x7FFFFFFF;
        }
    }
}
