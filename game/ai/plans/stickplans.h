// Plans that keep an AI ship at a set distance from another ship: sticking to it while firing
// (for good, or for 20 to 24 seconds and then escaping), and closing on it to beam crew across.
#pragma once

#include "game/ai/core/rshiplearning.h"

struct Ship;

// The stick distance of the stick order's plan for radii, the sum of both ships' radii, and a draw
// in [0, 1): the larger of 1.8 x radii + 500 and radii + 2000 + 500 x draw.
double JustStickDistance(double radii, double draw);

// Sticks to the ship and fires at enemies until the agent gets another plan. Without a ship the
// first expansion takes the agent's target and keeps it.
class JustStickToTargetShipPlan : public ShipLearningPlan {
public:
    JustStickToTargetShipPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;

    Ship* target;
};

// Sticks to the ship for 20 to 24 seconds, then escapes from it for as long again, and ends.
// Without a ship the first expansion takes the agent's target and keeps it.
class StickToTargetShipPlan : public ShipLearningPlan {
public:
    StickToTargetShipPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;

    Ship* target;
};

// Keeps station on the ship and, within three quarters of the tractor range, uncloaks, lowers the
// own facing shield and beams the marines across until none is left; runs until replaced. Built
// without a ship its tree fails at once.
class TransportToShipPlan : public ShipLearningPlan {
public:
    TransportToShipPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;

    Ship* const target;
};
