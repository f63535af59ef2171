// Ships for the steering and avoidance tests: agile AI-flown ships made in code on the AI test world
// (an engine at full output, thrust and turn limits), and steering processes hung on their agents.
#pragma once

#include <gtest/gtest.h>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/support/ai_world.h"

namespace steertest {

struct FlyerFigures {
    double speed = 400.0;   // engine output: the top speed
    float radius = 100.0f;
    float thrust = 200.0f;  // every axis
    float turn = 1.0f;      // rad/s, every axis
    float turnAccel = 2.0f;
};

// A ship at the position with its nose along facing (unit), moving forward at start speed.
inline Ship* MakeFlyer(aiworld::World& world, const char* name, const RVector& at, const RVector& facing,
                       double startSpeed = 0.0, const FlyerFigures& f = {})
{
    Ship* ship = world.AddShip(name, 1, at);
    motiontest::EngineFigures engine;
    engine.outputHigh = static_cast<float>(f.speed);
    engine.output = static_cast<float>(f.speed);
    motiontest::GiveEngine(ship, engine);
    for (int i = 0; i < 3; ++i) {
        ship->maxAcceleration[i] = f.thrust;
        ship->maxAngularVelocity[i] = f.turn;
        ship->maxAngularAcceleration[i] = f.turnAccel;
    }
    ship->radius = f.radius;
    ship->model->radius = f.radius;
    ship->mass = 100.0f;
    PlaceShipFacing(ship, nullptr, at, facing);
    ship->model->localVelocity.z = static_cast<float>(startSpeed);
    GetShipAI(ship)->PredictPath();
    return ship;
}

// Hangs a steering process on the ship's agent: to the goal, nose along facing, with the flags.
inline RUpdateShipCoords* SteerTo(Ship* ship, const RVector& goal, const RVector& facing, int32_t flags)
{
    auto* p = new RUpdateShipCoords(NewObjectCell(nullptr), NewVectorCell(goal), NewVectorCell(facing),
                                    NewIntCell(flags));
    RShipAI* agent = GetShipAI(ship);
    agent->Planner()->Reactor()->Append(p);
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    return p;
}

// One step of a process as its agent's reactor would run it.
inline int16_t StepFor(RShipAI* agent, RProcess& process)
{
    process.SetReactor(agent->Planner()->Reactor());
    const int16_t result = process.Step();
    process.SetReactor(nullptr);
    return result;
}

inline RVector Commanded(const Ship* ship)
{
    return {ship->velocity[0], ship->velocity[1], ship->velocity[2]};
}

}  // namespace steertest
