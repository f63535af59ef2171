// Line stepping shared by the 8-bit and 16-bit software rasterisers.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/clip.h"

namespace rasterwalk {

// A float in 16.16, saturating: depths of points nearer than the projection's zero are negative
// and may lie far outside the 32-bit range.
inline int32_t toFixed(double v) {
    const double f = v * 65536.0;
    if (!(f > -2147483648.0)) {
        return INT32_MIN;
    }
    return f >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(f);
}

inline int32_t roundFixed(int32_t v) { return (v + 0x8000) >> 16; }

// Steps from a to b one pixel along the major axis, carrying depth and n values; both ends
// are reached exactly.
template <typename Plot>
inline void walkLine(const ScreenPoint& a, const ScreenPoint& b, const int32_t* va, const int32_t* vb, int n,
              Plot plot) {
    const int32_t x0 = roundFixed(a.x);
    const int32_t y0 = roundFixed(a.y);
    const int32_t x1 = roundFixed(b.x);
    const int32_t y1 = roundFixed(b.y);
    const int32_t steps = std::abs(x1 - x0) > std::abs(y1 - y0) ? std::abs(x1 - x0) : std::abs(y1 - y0);
    const int64_t den = steps > 0 ? steps : 1;
    // Half a step of rounding towards the nearer pixel on the minor axis.
    const int64_t half = den / 2;
    int32_t current[3] = {0, 0, 0};
    for (int32_t s = 0; s <= steps; ++s) {
        const int64_t dxs = (static_cast<int64_t>(x1) - x0) * s;
        const int64_t dys = (static_cast<int64_t>(y1) - y0) * s;
        const auto px = static_cast<int32_t>(x0 + (dxs >= 0 ? (dxs + half) / den : -((-dxs + half) / den)));
        const auto py = static_cast<int32_t>(y0 + (dys >= 0 ? (dys + half) / den : -((-dys + half) / den)));
        const auto depth = static_cast<int32_t>(a.depth + (static_cast<int64_t>(b.depth) - a.depth) * s / den);
        for (int i = 0; i < n; ++i) {
            current[i] = static_cast<int32_t>(va[i] + (static_cast<int64_t>(vb[i]) - va[i]) * s / den);
        }
        plot(px, py, depth, current);
    }
}

}  // namespace rasterwalk
