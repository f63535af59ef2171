// The tractor-and-pummel plans: close on a ship, keep firing, lock the tractor beam on it and
// keep pummelling. The order's plan runs until it is replaced; the two learning plans the fight
// plans offer end after 20 to 40 seconds (or at once when the own weapons or hull give out) and
// release the beam; the second turns the best-armed side toward the held ship. Every one of them
// switches the own Tractor Beam off when it is destroyed.
#pragma once

#include "game/ai/core/rshiplearning.h"

class RShipAI;
struct Ship;

// The veto of the learning plans (RPlan::kChoose or kVeto) for the agent against the target:
// choose only with a target, a working Tractor Beam at efficiency 0.6 or better, a target at most
// twice the own mass, closing at 0.2 of the own top speed while the target flies forward at 0.2 of
// its own, the generators above 80 % of their maximum, and the fight going the agent's way.
int TractorPummelVetoStatus(RShipAI* agent, Ship* target);
// Switches the ship's Tractor Beam off; nothing without one.
void SwitchTractorBeamOff(Ship* ship);

class TractorAndPummelPlan : public RPlan {
public:
    TractorAndPummelPlan(RIA* agent, Ship* target);
    ~TractorAndPummelPlan() override;
    RProcess* CreateProcess() override;

    Ship* const target;  // none: the agent's target at expansion
};

// What the two learning plans share: the ship field, the tractor veto and the beam switched off
// when the plan goes.
class TractorPummelLearningPlan : public ShipLearningPlan {
public:
    TractorPummelLearningPlan(const char* name, RIA* agent, Ship* target);
    ~TractorPummelLearningPlan() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const target;  // none: always vetoed, though the tree would take the agent's target
};

class TractorAndPummelSubPlan : public TractorPummelLearningPlan {
public:
    TractorAndPummelSubPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
};

class TractorAndPummelSubPlanB : public TractorPummelLearningPlan {
public:
    TractorAndPummelSubPlanB(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
};
