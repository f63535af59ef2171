// The simplest manoeuvres: fly to a point, close to a stand-off distance from a ship, flee a ship,
// run straight away from one, turn to face one. Each step writes a commanded position (output 0)
// and a facing (output 1) for the steering process beside it; none keeps state between steps.
// A null ship input holds the ship where it is, keeping its heading.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// Inputs 0 point, 1 wanted direction of travel on arrival (zero: none). Never ends.
class RFlyToPoint : public RProcess {
public:
    RFlyToPoint(RRSVar* point, RRSVar* direction, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 ship, 1 stand-off distance. SUCCEEDED once the distance is within the step's
// tolerance (half the forward acceleration times the frame step) of the stand-off.
class FlyToShipThenSucceedProcess : public RProcess {
public:
    FlyToShipThenSucceedProcess(RRSVar* ship, RRSVar* distance, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 ship to flee, 1 extra distance beyond both radii. Holds once that far. Never ends.
class RFleeShip : public RProcess {
public:
    RFleeShip(RRSVar* ship, RRSVar* extra, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 ship, 1 full-speed distance, 2 zero-speed distance: runs straight away at a speed
// that fades linearly between the two. Never ends.
class RFlyBeelineFrom : public RProcess {
public:
    RFlyBeelineFrom(RRSVar* ship, RRSVar* fullSpeed, RRSVar* zeroSpeed, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Input 0 ship: holds position and turns toward its true position. Never ends.
class RTurnToShip : public RProcess {
public:
    RTurnToShip(RRSVar* ship, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};
