// What the warp processes' files share and nobody else uses: the motion model's vector shorthands
// and two more.
#pragma once

#include "game/ai/motion/rmotion_internal.h"
#include "game/ai/motion/rvector.h"

namespace warpops {

using rmotion::Dot;
using rmotion::operator+;
using rmotion::operator-;
using rmotion::operator*;

inline double Length(const RVector& a)
{
    return RVector::Length(a);
}
inline RVector Unit(const RVector& a)
{
    return RVector::Normalized(a);
}

}  // namespace warpops
