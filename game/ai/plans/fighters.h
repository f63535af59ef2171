// A carrier's fighters as the AI launches and recalls them: each fighter is a ship of its own in
// the carrier's fighter list, stowed (invulnerable bit 0x400000) while aboard. Launch and recall
// are plans given to the fighter's own agent. No state.
#pragma once

#include "game/ai/plans/movementplans.h"

// Leaves the carrier, then flies the plan of its order code (0 attack, 1 capture, 2 defend the
// target, 3 break and attack, 4 form up). ship holds the carrier, first the code, second the
// fighter number.
class FighterLaunchPlan : public HeldArgumentsPlan {
public:
    FighterLaunchPlan(RIA* agent, Ship* carrier, int code, Ship* target, int fighter)
        : HeldArgumentsPlan("FighterLaunchPlan", agent, carrier, {}, code, fighter), orderTarget(target)
    {
    }
    Ship* const orderTarget;
};

// Flies back aboard the carrier (ship); first holds the fighter number.
class FighterRetrievalPlan : public HeldArgumentsPlan {
public:
    FighterRetrievalPlan(RIA* agent, Ship* carrier, int fighter)
        : HeldArgumentsPlan("FighterRetrievalPlan", agent, carrier, {}, fighter)
    {
    }
};

// Nothing for a missing carrier, a number outside its fighter list, an order code outside 0..4
// (with a debug line), or a fighter that is gone or already out.
void launchFighter(Ship* carrier, int fighter, int code, Ship* target);
// Nothing for a missing carrier, a number outside its list, or a fighter that is gone or aboard.
void retrieveFighter(Ship* carrier, int fighter);
