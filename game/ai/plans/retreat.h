// Retreat tactics: break away from the target for 3 to 5 seconds while the weapons keep firing,
// straight away (dodging it when a collision threatens) or on an arc onto the target's own axis
// and out along it. Both cloak whenever clear of the target's guns.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/plans/tactics.h"

// Offered while Impulse is usable and the target is within both radii + max(its longest weapon
// range, 8000) + 2000.
class SimpleRetreatPlan : public TacticPlan {
public:
    SimpleRetreatPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// Offered while Impulse is usable and the target is within both radii + max(half its longest
// weapon range, 4000).
class PolarRetreatPlan : public TacticPlan {
public:
    PolarRetreatPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};

// Input 0 target; outputs 0 position, 1 facing. Never ends.
class SimpleRetreatProcess : public RProcess {
public:
    SimpleRetreatProcess(RRSVar* target, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Input 0 target; outputs 0 position, 1 up (zero: no roll), 2 facing. Never ends.
class PolarRetreatProcess : public RProcess {
public:
    PolarRetreatProcess(RRSVar* target, RRSVar* position, RRSVar* up, RRSVar* facing);
    int16_t Execute() override;
};
