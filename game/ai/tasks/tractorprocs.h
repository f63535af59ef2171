// The processes through which tractor plans lock the ship's beam on another ship, wait for the
// lock, release it and watch that it holds. No state.
#pragma once

#include "game/ai/core/rreactive.h"

// Inputs 0 ship, 1 holding distance. Locks the beam when it can; SUCCEEDED on its first step.
class RTractorShip : public RProcess {
public:
    RTractorShip(RRSVar* ship, RRSVar* distance);
    int16_t Execute() override;
};

// Inputs 0 ship, 1 holding distance. SUCCEEDED once the beam holds the ship and is in use; FAILED
// when the ship is missing, dead or a hulk, or there is no beam; else it keeps trying to lock.
class TractorShipSucceedWhenTractored : public RProcess {
public:
    TractorShipSucceedWhenTractored(RRSVar* ship, RRSVar* distance);
    int16_t Execute() override;
};

// Releases the beam; SUCCEEDED. (The ship module's function of the same name releases a hold
// outside the AI; name the class with `class StopTractoringShip` where both are seen.)
class StopTractoringShip : public RProcess {
public:
    StopTractoringShip();
    int16_t Execute() override;
};

// Input 0 ship: SUCCEEDED while the beam holds it, else RUNNING.
class SucceedWhenShipTractored : public RProcess {
public:
    explicit SucceedWhenShipTractored(RRSVar* ship);
    int16_t Execute() override;
};

// Input 0 ship: RUNNING while the beam holds it, else FAILED.
class FailWhenShipNotTractored : public RProcess {
public:
    explicit FailWhenShipNotTractored(RRSVar* ship);
    int16_t Execute() override;
};
