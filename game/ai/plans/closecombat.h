// Close-combat tactics: fight in place (hold and turn the best side to the target), face and
// follow (stay on the target's tail), and the two dive choices (full and half velocity), each a
// learned choice among dives to 1000, 2000, 3000 or 4000 of the target. All fire with every
// weapon and run for 12 to 17 seconds.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/plans/tactics.h"

class FightInPlacePlan : public TacticPlan {
public:
    FightInPlacePlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

class FaceAndFollowPlan : public TacticPlan {
public:
    FaceAndFollowPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// A dive to the distance of the target. Its plan name carries the distance and the speed kind
// ("DiveInToDistancePlan2000HalfVel").
class DiveInToDistancePlan : public TacticPlan {
public:
    DiveInToDistancePlan(RIA* agent, Ship* target, double distance, double speedFraction, const char* name);
    RProcess* CreateProcess() override;
    // Veto while closer than both radii + the dive distance + 2000.
    int VetoMandateOrChooseStatus() override;
    // The dive speed and run distance, drawn once and then kept; the speed scales with the fraction.
    void GetDiveSpeedAndRunDistance(double& speed, double& run);

    const double distance;
    const double speedFraction;

private:
    double cachedSpeed_ = -1.0;
    double cachedRun_ = -1.0;
};

// The choice over the four dives at full speed; vetoed when the power for weapons, full impulse,
// scanners and life support is not there, Impulse is not usable, or every dive vetoes itself.
class DiveFullVelPlan : public TacticPlan {
public:
    DiveFullVelPlan(RIA* agent, Ship* target);
    int VetoMandateOrChooseStatus() override;
};

// The same at half speed: half the impulse power between its low and high.
class DiveHalfVelPlan : public TacticPlan {
public:
    DiveHalfVelPlan(RIA* agent, Ship* target);
    int VetoMandateOrChooseStatus() override;
};

// The dive's run distance and speed for a ship at the given top speed: the turn radius at
// 1 + 0.2 r2 times that speed, H = both radii + R + 1000 r1 + distance, run = sqrt(H^2 - R^2).
void DiveRunAndSpeed(Ship* own, Ship* target, double topSpeed, double distance, double r1, double r2, double& run,
                     double& speed);
