// Attack runs: dives at a target (straight, to one side, or through an attack site on its
// model), a veer or escape once close, and a short coast, firing at any enemy in arc throughout.
// Each is a leaf that builds one process tree when expanded; all but DiveAttackSiteAndVeerPlanB
// attack the agent's target of the moment. Expanded without a target (or, for the site runs,
// without a chosen attack point), a plan builds a tree that fails at once.
#pragma once

#include "game/ai/plans/tactics.h"

// Dive straight to both radii + the dive distance, then veer away on a 1250 to 1750 turn.
// The plan name is the caller's.
class DiveNowPlan : public TacticPlan {
public:
    DiveNowPlan(const char* name, double diveDistance, RIA* agent);
    RProcess* CreateProcess() override;
    const double diveDistance;
};

// Line up for a pass along the attack point's direction, dive, veer; 30 to 50 s at most.
class DiveAndVeerPlan : public TacticPlan {
public:
    DiveAndVeerPlan(const char* name, double diveDistance, RIA* agent);
    RProcess* CreateProcess() override;
    const double diveDistance;
};

// Cloak, fly to the attack site, dive, veer; approach and dive share one 10 to 15 s limit.
class DiveAttackSiteAndVeerPlan : public TacticPlan {
public:
    explicit DiveAttackSiteAndVeerPlan(RIA* agent);
    RProcess* CreateProcess() override;
};

// Cloak and fly through the attack site on the plan's own target, then hold; 40 to 60 s.
class DiveAttackSiteAndVeerPlanB : public TacticPlan {
public:
    DiveAttackSiteAndVeerPlanB(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
};

// Uncloak while diving to one side of the target, then escape beyond its reach.
class DiveToSidePlan : public TacticPlan {
public:
    explicit DiveToSidePlan(RIA* agent);
    RProcess* CreateProcess() override;
};

// Hold at the attack site for 8 to 16 s, then veer until the 40 to 60 s limit.
class StickToAttackSiteAndVeerPlan : public TacticPlan {
public:
    explicit StickToAttackSiteAndVeerPlan(RIA* agent);
    RProcess* CreateProcess() override;
};

// Run beyond the target's reach for 4 to 7 s.
class EvasiveRunPlan : public TacticPlan {
public:
    explicit EvasiveRunPlan(RIA* agent);
    RProcess* CreateProcess() override;
};

// Both radii + the longer of the ship's longest weapon range and 5000, + 1000: where an escape
// from it ends.
double EscapeDistance(const Ship* own, const Ship* target);
