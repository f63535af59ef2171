// High-speed pot shots: run in at full speed to firing distance, turn the side whose guns and
// shields promise most toward the target while passing, run out to a random distance and repeat,
// firing all the time. A tactic of the fight plans; lasts 3 to 5 seconds.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/tactics.h"

class HighSpeedPotShotsFromDistancePlan : public TacticPlan {
public:
    HighSpeedPotShotsFromDistancePlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    // Veto while the target moves forward faster than 500 or the own shortest weapon range passes
    // 20000; mandated while the target has been reversing for more than 10 s.
    int VetoMandateOrChooseStatus() override;
};

// Inputs 0 target, 1 firing distance, 2 run-out distance; outputs 0 position, 1 up, 2 facing,
// 3 steering flags. Never ends.
class HighSpeedPotShotsFromDistanceProcess : public RProcess {
public:
    static constexpr int kNoSide = 0;
    static constexpr int kPort = 2;
    static constexpr int kStarboard = 3;
    static constexpr int kBottom = 4;
    static constexpr int kTop = 5;

    HighSpeedPotShotsFromDistanceProcess(RRSVar* target, RRSVar* firing, RRSVar* runOut, RRSVar* position,
                                         RRSVar* up, RRSVar* facing, RRSVar* flags);
    int16_t Execute() override;

    int RunningOut() const { return runningOut_; }
    int SideCode() const { return side_; }

private:
    int runningOut_ = 0;
    int side_ = kNoSide;
    RVector runOutPoint_;
};

// The side to turn toward a target at distance d: starboard or port by weighted side firepower,
// else (no side gun can do anything) the best-rated of top, bottom, starboard, port shields.
int ChoosePotShotSide(Ship* ship, double d);
