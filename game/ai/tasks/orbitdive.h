// A ramming or strafing run that charges a target at full speed, breaks away when too close or
// past it and comes round again; and two processes that put a ship on a fixed elliptical orbit
// about another ship as a function of the 20 Hz game tick, placing it directly (at most once a
// tick) instead of steering it.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// Input 0 target; outputs 0 commanded position, 1 facing. Never ends.
class RDiveToHit : public RProcess {
public:
    RDiveToHit(RRSVar* target, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    int retreating_ = 0;
    uint32_t retreatStartMs_ = 0;
    uint32_t retreatEndMs_ = 0;
};

// Inputs 0 ship to orbit, 1 first axis of the orbit, 2 second direction in its plane, 3 and 4
// semi-axes, 5 phase (radians), 6 period (ticks), 7 spin alignment direction, 8 spin period
// (ticks). A period that is not positive, or no ship, puts the ship at the origin. RUNNING.
class RShipOrbitShip : public RProcess {
public:
    RShipOrbitShip(RRSVar* ship, RRSVar* axis1, RRSVar* axis2, RRSVar* semiAxis1, RRSVar* semiAxis2, RRSVar* phase,
                   RRSVar* period, RRSVar* spinAxis, RRSVar* spinPeriod);
    int16_t Execute() override;

private:
    uint32_t lastTick_ = 0;
};

// Inputs 0 to 6 as RShipOrbitShip; the ship keeps facing the orbited ship. FAILED once the
// orbited ship is dead or missing.
class RShipOrbitAndFaceShip : public RProcess {
public:
    RShipOrbitAndFaceShip(RRSVar* ship, RRSVar* axis1, RRSVar* axis2, RRSVar* semiAxis1, RRSVar* semiAxis2,
                          RRSVar* phase, RRSVar* period);
    int16_t Execute() override;

private:
    uint32_t lastTick_ = 0;
};
