// The plans of the player's ship under its helm autopilot: evade enemies, or follow the selected
// target and then hold the course (holding the course alone is HelmsmanMaintainCoursePlan). The
// ship's guns fire at will throughout.
#pragma once

#include "game/ai/core/ria.h"

struct Ship;

// Away from the enemies, never ending; the external camera ship avoids nothing.
class HelmsmanEvasiveManeuversPlan : public RPlan {
public:
    explicit HelmsmanEvasiveManeuversPlan(RIA* agent);
    RProcess* CreateProcess() override;
};

// Behind the ship while it exists; FAILED once it is gone.
class HelmsmanFollowTargetAuxPlan : public RPlan {
public:
    HelmsmanFollowTargetAuxPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    Ship* const ship;
};

// A sequence: HelmsmanFollowTargetAuxPlan on the ship, then HelmsmanMaintainCoursePlan.
class HelmsmanFollowTargetPlan : public RPlan {
public:
    HelmsmanFollowTargetPlan(RIA* agent, Ship* target);
    Ship* const ship;
};
