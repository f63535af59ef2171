// What a warp plan was built with, whichever of the four it is: the body index (0 for the point
// warps) and the offset or point. For tests of the orders that build them.
#pragma once

#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/warpplans.h"

struct WarpPlanArgs {
    double first = 0.0;
    RVector point;
};

inline WarpPlanArgs ArgsOfWarpPlan(const RPlan* plan)
{
    WarpPlanArgs args;
    if (const auto* p = dynamic_cast<const WarpToPlanetInAnotherSystemPlan*>(plan)) {
        args = {static_cast<double>(p->index), p->offset};
    } else if (const auto* l = dynamic_cast<const WarpToLocationInAnotherSystemPlan*>(plan)) {
        args.point = l->point;
    } else if (const auto* s = dynamic_cast<const WarpToPlanetInSameSystemPlan*>(plan)) {
        args = {static_cast<double>(s->index), s->offset};
    } else if (const auto* ls = dynamic_cast<const WarpToLocationInSameSystemPlan*>(plan)) {
        args.point = ls->point;
    }
    return args;
}
