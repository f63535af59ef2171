// A carrier's fighters as the AI launches and recalls them: each fighter is a ship of its own in
// the carrier's fighter list, stowed (invulnerable bit 0x400000) while aboard. Launch and recall
// are plans given to the fighter's own agent. No state.
#pragma once

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// Leaves the carrier, then flies the plan of its order code (0 attack, 1 capture, 2 defend the
// target, 3 break and attack, 4 form up).
class FighterLaunchPlan : public RPlan {
public:
    FighterLaunchPlan(RIA* agent, Ship* carrier, int code, Ship* target, int fighter)
        : RPlan("FighterLaunchPlan", agent), carrier(carrier), code(code), target(target), fighter(fighter)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const carrier;
    const int code;
    Ship* const target;
    const int fighter;
};

// Flies back aboard the carrier, then switches the fighter's AI off.
class FighterRetrievalPlan : public RPlan {
public:
    FighterRetrievalPlan(RIA* agent, Ship* carrier, int fighter)
        : RPlan("FighterRetrievalPlan", agent), carrier(carrier), fighter(fighter)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const carrier;
    const int fighter;
};

// Inputs 0 carrier, 1 order code, 2 order target, 3 fighter number; outputs 0 position, 1 facing.
// Waits for a free launch location, puts the fighter out through it, flies it clear of the
// carrier and then hands it the plan of its order. FAILED when the carrier cannot launch it.
class FighterLaunchProcess : public RProcess {
public:
    FighterLaunchProcess(RRSVar* carrier, RRSVar* code, RRSVar* target, RRSVar* fighter, RRSVar* position,
                         RRSVar* facing);
    int16_t Execute() override;

private:
    int launched_ = 0;
    RVector launchVelocity_;
    RVector spread_;
};

// Inputs 0 carrier, 1 fighter number; outputs 0 position, 1 facing. Flies at the carrier's centre
// and SUCCEEDS once aboard; a carrier that cannot take the fighter turns it to waiting in formation.
class FighterRetrievalProcess : public RProcess {
public:
    FighterRetrievalProcess(RRSVar* carrier, RRSVar* fighter, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    int location_ = -1;
};

struct FighterPoint;

// 1 while the location's model part is shown.
int IsLaunchLocationUsable(const FighterPoint* location);
// The first usable launch location from the fighter's own number on, wrapping round; -1 for none
// (also for a carrier the AI ignores or a number outside its fighter list).
int FindLaunchLocation(Ship* carrier, int fighter);
// 1 when a launch location is found and none has launched from it in the last 3000 ms.
int IsFighterLaunchReady(int fighter, Ship* carrier);
// The launch speed from a carrier of the speed capacity: a quarter of it, at least 500.
double FighterLaunchSpeed(double speedCapacity);

// Nothing for a missing carrier, a number outside its fighter list, an order code outside 0..4
// (with a debug line), or a fighter that is gone or already out.
void launchFighter(Ship* carrier, int fighter, int code, Ship* target);
// Nothing for a missing carrier, a number outside its list, or a fighter that is gone or aboard.
void retrieveFighter(Ship* carrier, int fighter);
