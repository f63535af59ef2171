// The plan that makes a ship loiter in the asteroid belt of a body: it holds the body and the
// direction, from the belt's centre, in which the ship stays. Until its manoeuvre exists it holds
// the ship's course like the other placeholder plans.
#pragma once

#include "game/ai/plans/movementplans.h"

struct QVBody;

class LoiterInAsteroidBeltPlan : public HeldArgumentsPlan {
public:
    LoiterInAsteroidBeltPlan(RIA* agent, QVBody* belt, const RVector& direction)
        : HeldArgumentsPlan("LoiterInAsteroidBeltPlan", agent, nullptr, direction), body(belt)
    {
    }

    QVBody* const body;
};
