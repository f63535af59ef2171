// The manoeuvre and task processes' tests: ships of the motion tests (an Impulse engine with top
// speed 400, turn limits 1 rad/s and 2 rad/s², acceleration limit 50, radius 10), value cells
// for process variables, and one step of a process on a ship's agent outside any plan.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive.h"
#include "game/ai/core/rshipai.h"
#include "game/shell/main.h"
#include "tests/game/ai/motion/motion_world.h"

namespace tasktest {

using motiontest::ExpectNear;
using motiontest::IsFinite;

inline RRSVar* ObjectCell(void* p)
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kObject;
    cell->value.p = p;
    return cell;
}

inline RRSVar* DoubleCell(double d)
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kDouble;
    cell->value.d = d;
    return cell;
}

// A vector cell owning its vector, as plans make them.
inline RRSVar* VectorCell(const RVector& v = RVector())
{
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kVector;
    cell->value.p = new RVector(v);
    return cell;
}

inline RVector& VectorOf(RRSVar* cell)
{
    return *static_cast<RVector*>(cell->value.p);
}

// The two outputs a manoeuvre hands to the steering, marked so an unwritten one shows.
struct Command {
    RRSVar* position = VectorCell(RVector(-7.0, -7.0, -7.0));
    RRSVar* facing = VectorCell(RVector(-7.0, -7.0, -7.0));
    RVector Position() const { return VectorOf(position); }
    RVector Facing() const { return VectorOf(facing); }
};

inline int16_t StepOn(Ship* ship, RProcess& process)
{
    process.SetReactor(GetShipAI(ship)->Planner()->Reactor());
    const int16_t result = process.Step();
    process.SetReactor(nullptr);
    return result;
}

// An AI-flown ship with an engine, placed and facing +z.
inline Ship* MakeShip(aiworld::World& world, const char* name, int team, const RVector& position)
{
    Ship* ship = world.AddShip(name, team, position);
    for (int i = 0; i < 3; ++i) {
        ship->maxAngularVelocity[i] = 1.0f;
        ship->maxAngularAcceleration[i] = 2.0f;
    }
    ship->maxAcceleration[2] = 50.0f;
    ship->mass = 100.0f;
    ship->radius = 10.0f;
    GetShipAI(ship);
    ship->aiFlags |= kShipAIFlies;
    motiontest::GiveEngine(ship);
    return ship;
}

inline double Distance(const RVector& a, const RVector& b)
{
    return RVector::Length(RVector::Difference(a, b));
}

}  // namespace tasktest
