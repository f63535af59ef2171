// Line stepping shared by the 8-bit and 16-bit software rasterisers.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "engine/clip.h"

namespace rasterwalk {

// A float in 16.16, saturating: depths of points nearer than the projection's zero are negative
// and may lie far outside the 32-bit range.
inline int32_t toFixed(double v)
{
    const double f = v * 65536.0;
    if (!(f > -2147483648.0)) {
        return INT32_MIN;
    }
    return f >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(f);
}

inline int32_t roundFixed(int32_t v)
{
    return (v + 0x8000) >> 16;
}

// base + round(delta * s / den) (or truncated toward zero) for s = 0, 1, 2 ..., kept as a quotient
// and remainder so that no step divides.
class Stepper {
public:
    Stepper(int64_t base, int64_t delta, int64_t den, bool rounded) : base_(base), negative_(delta < 0), den_(den)
    {
        const int64_t magnitude = negative_ ? -delta : delta;
        stepQ_ = magnitude / den;
        stepR_ = magnitude % den;
        r_ = rounded ? den / 2 : 0;
    }
    int32_t value() const { return static_cast<int32_t>(negative_ ? base_ - q_ : base_ + q_); }
    void step()
    {
        q_ += stepQ_;
        r_ += stepR_;
        if (r_ >= den_) {
            ++q_;
            r_ -= den_;
        }
    }

private:
    int64_t base_;
    bool negative_;
    int64_t den_;
    int64_t q_ = 0;
    int64_t r_ = 0;
    int64_t stepQ_ = 0;
    int64_t stepR_ = 0;
};

// Steps from a to b one pixel along the major axis, carrying depth and n values (n <= 3); both
// ends are reached exactly. The minor axis rounds to the nearer pixel; depth and values are
// truncated toward zero.
template <typename Plot>
inline void walkLine(const ScreenPoint& a, const ScreenPoint& b, const int32_t* va, const int32_t* vb, int n, Plot plot)
{
    const int32_t x0 = roundFixed(a.x);
    const int32_t y0 = roundFixed(a.y);
    const int32_t x1 = roundFixed(b.x);
    const int32_t y1 = roundFixed(b.y);
    const int32_t steps = std::abs(x1 - x0) > std::abs(y1 - y0) ? std::abs(x1 - x0) : std::abs(y1 - y0);
    const int64_t den = steps > 0 ? steps : 1;
    Stepper x(x0, static_cast<int64_t>(x1) - x0, den, true);
    Stepper y(y0, static_cast<int64_t>(y1) - y0, den, true);
    Stepper depth(a.depth, static_cast<int64_t>(b.depth) - a.depth, den, false);
    Stepper values[3] = {Stepper(0, 0, den, false), Stepper(0, 0, den, false), Stepper(0, 0, den, false)};
    for (int i = 0; i < n; ++i) {
        values[i] = Stepper(va[i], static_cast<int64_t>(vb[i]) - va[i], den, false);
    }
    int32_t current[3] = {0, 0, 0};
    for (int32_t s = 0; s <= steps; ++s) {
        for (int i = 0; i < n; ++i) {
            current[i] = values[i].value();
            values[i].step();
        }
        plot(x.value(), y.value(), depth.value(), current);
        x.step();
        y.step();
        depth.step();
    }
}

}  // namespace rasterwalk
