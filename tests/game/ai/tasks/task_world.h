// The manoeuvre processes' tests: small flyers of the steering tests (top speed 400), the two
// output cells a manoeuvre hands to the steering, and one step of a process on a ship's agent.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/shell/main.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/game/ai/tasks/steer_world.h"

namespace tasktest {

using motiontest::ExpectNear;
using motiontest::IsFinite;

inline RVector& VectorOf(RRSVar* cell)
{
    return *static_cast<RVector*>(cell->value.p);
}

// The two outputs a manoeuvre hands to the steering, marked so an unwritten one shows.
struct Command {
    RRSVar* position = NewVectorCell(RVector(-7.0, -7.0, -7.0));
    RRSVar* facing = NewVectorCell(RVector(-7.0, -7.0, -7.0));
    RVector Position() const { return VectorOf(position); }
    RVector Facing() const { return VectorOf(facing); }
};

// The three outputs of a manoeuvre for the roll-aware steering (position, up, facing), marked the
// same way.
struct UpCommand {
    RRSVar* position = NewVectorCell(RVector(-7.0, -7.0, -7.0));
    RRSVar* up = NewVectorCell(RVector(-7.0, -7.0, -7.0));
    RRSVar* facing = NewVectorCell(RVector(-7.0, -7.0, -7.0));
};

// An AI-flown ship with an engine, placed and facing +z: radius 10, thrust 50, turn limits 1 rad/s
// and 2 rad/s².
inline Ship* MakeShip(aiworld::World& world, const char* name, int team, const RVector& position)
{
    steertest::FlyerFigures figures;
    figures.radius = 10.0f;
    figures.thrust = 50.0f;
    Ship* ship = steertest::MakeFlyer(world, name, position, RVector(0, 0, 1), 0.0, figures);
    ship->team = team;
    ship->aiFlags |= kShipAIFlies;
    return ship;
}

inline int16_t StepOn(Ship* ship, RProcess& process)
{
    return steertest::StepFor(GetShipAI(ship), process);
}

inline double Distance(const RVector& a, const RVector& b)
{
    return RVector::Length(RVector::Difference(a, b));
}

// The distance of the point from the line through `from` along the unit direction.
inline double DistanceFromLine(const RVector& point, const RVector& from, const RVector& dir)
{
    const RVector d = RVector::Difference(point, from);
    return RVector::Length(RVector::Difference(d, RVector::Scaled(dir, RVector::Dot(d, dir))));
}

}  // namespace tasktest
