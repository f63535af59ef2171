// Two small plans: circling the place of a target lost from sight, out of its gun range and
// shooting at any enemy, a few seconds at a time; and the gunner orders' plan that runs the
// weapons officer for a set of weapon classes.
#pragma once

#include <cstdint>

#include "game/ai/core/rshiplearning.h"

class RShipAI;
struct Ship;

// Seconds unseen from which the loiter plan is forced.
constexpr double kLoiterUnseenSeconds = 1.5;

// The loiter radius around the target: its longest weapon reach + both radii + 2000, at least
// 20000.
double LoiterAroundShipRadius(const Ship* own, const Ship* target);
// RPlan::kMandate while the live target has been unseen for 1.5 s or more (or was never seen),
// else kVeto; kVeto without a live target.
int LoiterAroundShipStatus(RShipAI* agent, Ship* target);

class LoiterAroundShipPlan : public ShipLearningPlan {
public:
    LoiterAroundShipPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;

    Ship* const target;
};

// Runs AIGunner for the weapon classes of the mask (its arc bits are dropped).
class AIGunnerPlan : public RPlan {
public:
    static constexpr int32_t kArcBits = 0x1e0;

    AIGunnerPlan(RIA* agent, int32_t mask);
    RProcess* CreateProcess() override;

    const int32_t mask;
};
