// What the warp processes' files share and nobody else uses: vector shorthands.
#pragma once

#include "game/ai/motion/rvector.h"

namespace warpops {

inline RVector operator+(const RVector& a, const RVector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline RVector operator-(const RVector& a, const RVector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline RVector operator-(const RVector& a)
{
    return {-a.x, -a.y, -a.z};
}
inline RVector operator*(const RVector& a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(const RVector& a, const RVector& b)
{
    return RVector::Dot(a, b);
}
inline double Length(const RVector& a)
{
    return RVector::Length(a);
}
inline RVector Unit(const RVector& a)
{
    return RVector::Normalized(a);
}

}  // namespace warpops
