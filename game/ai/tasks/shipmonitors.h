// Monitor and data leaf processes that plans set beside their manoeuvres: end the branch when a
// ship is gone or hulked or the own ship has stopped, see-tests, and a ship-position feed. Inputs
// are read anew on every step.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// FAILED once the own ship is a hulk.
class FailWhenShipHulked : public RProcess {
public:
    FailWhenShipHulked();
    int16_t Execute() override;
};

// RUNNING while at least one of the four firing arcs has weapons ready enough (a ready value of
// 0.2 over the next 10 seconds), else FAILED: weapons that exist but stay uncharged count as out.
class FailWhenWeaponsNotOperable : public RProcess {
public:
    FailWhenWeaponsNotOperable();
    int16_t Execute() override;
};

// Input 0: ship. Selects the learning memory for fights against that ship's class. SUCCEEDED.
class SetupShipAIMemory : public RProcess {
public:
    explicit SetupShipAIMemory(RRSVar* ship);
    int16_t Execute() override;
};

// RUNNING on the first step; then SUCCEEDED once the own ship is at rest.
class SucceedWhenStopped : public RProcess {
public:
    SucceedWhenStopped();
    int16_t Execute() override;
};

// Clears the ship's AI-on and AI-flies bits and reports the root plan as ended. SUCCEEDED.
class TurnShipAIOff : public RProcess {
public:
    TurnShipAIOff();
    int16_t Execute() override;
};

// Input 0: ship. FAILED once it is not alive or is a hulk.
class FailWhenShipNoLongerExists : public RProcess {
public:
    explicit FailWhenShipNoLongerExists(RRSVar* ship);
    int16_t Execute() override;
};

// Input 0: ship. SUCCEEDED once it is not alive or is a hulk.
class SucceedWhenShipNoLongerExists : public RProcess {
public:
    explicit SucceedWhenShipNoLongerExists(RRSVar* ship);
    int16_t Execute() override;
};

// SUCCEEDED once the own ship's escort leader is gone, dead or a hulk.
class SucceedWhenWingmanBossDies : public RProcess {
public:
    SucceedWhenWingmanBossDies();
    int16_t Execute() override;
};

// Input 0: ship; output 0: its position (vector). RUNNING.
class GetShipPosition : public RProcess {
public:
    GetShipPosition(RRSVar* ship, RRSVar* position);
    int16_t Execute() override;
};

// Input 0: ship. SUCCEEDED when the agent sees it now, else FAILED (also for no ship).
class IfSeesThenSucceedElseFail : public RProcess {
public:
    explicit IfSeesThenSucceedElseFail(RRSVar* ship);
    int16_t Execute() override;
};

// Inputs 0 loiter centre (vector), 1 inner and 2 outer radius; output 0 the loiter radius
// (double): the own distance to the centre kept within the band, following a ship that drifts
// outward by 5% of its speed a second. RUNNING.
class AdjustLoiterRadius : public RProcess {
public:
    AdjustLoiterRadius(RRSVar* centre, RRSVar* inner, RRSVar* outer, RRSVar* radius);
    int16_t Execute() override;
};

