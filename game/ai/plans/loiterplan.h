// The plan that makes a ship loiter in the asteroid belt of a body: it holds the body and the
// direction, from the belt's planet, in which the ship stays, circling the belt's middle line there.
#pragma once

#include "game/ai/plans/movementplans.h"

struct QVBody;

class LoiterInAsteroidBeltPlan : public HeldArgumentsPlan {
public:
    LoiterInAsteroidBeltPlan(RIA* agent, QVBody* belt, const RVector& direction)
        : HeldArgumentsPlan("LoiterInAsteroidBeltPlan", agent, nullptr, direction), body(belt)
    {
    }

    RProcess* CreateProcess() override;

    QVBody* const body;
};
