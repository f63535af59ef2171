// Keeping on the trail of a ship that may be lost: shadowing it while it is seen and circling where
// it was last seen while it is not, and the choice between that and warping after it.
#pragma once

#include "game/ai/core/rshiplearning.h"

struct Ship;

// Shadows the target from behind while the agent sees it; circles its last known place otherwise.
// Without a target the agent's current target is searched for at each expansion.
class SearchForCloakedShipPlan : public ShipLearningPlan {
public:
    SearchForCloakedShipPlan(RIA* agent, Ship* target, int mask);
    SearchForCloakedShipPlan(RIA* agent, int mask);
    RProcess* CreateProcess() override;

    Ship* const target;
    const int mask;
};

// A choice among searching, warping to where the target is and warping to where it warps to,
// watched by the monitor below and the cloaking monitor.
class JustSearchForCloakedShipPlan : public RPlan {
public:
    JustSearchForCloakedShipPlan(RIA* agent, Ship* target, int mask);
    RProcess* CreateProcess() override;

    Ship* const target;
    const int mask;
};

// Clears the agent's mode on its first step; afterwards, while the agent's target is dead or a hulk,
// sends the planner a plan circling the ship's present position. Never ends.
class MonitorJustSearchForCloakedShipPlanTarget : public RProcess {
public:
    MonitorJustSearchForCloakedShipPlanTarget();
    int16_t Execute() override;
};
