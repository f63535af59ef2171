// Stopping: slowing to rest at a given deceleration, holding in place, and a circular break-away
// from another ship (an arc of given radius and angle, then straight on). Outputs: commanded
// position (0) and facing (1). None ends by itself.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

// Input 0 deceleration (units a second a second). Writes nothing while the ship is at rest.
class RSlowToStop : public RProcess {
public:
    RSlowToStop(RRSVar* deceleration, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Holds where it is, facing ahead.
class RStopX : public RProcess {
public:
    RStopX(RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 ship, 1 turn radius, 2 turn angle (radians). The turn centre lies the radius toward
// the ship, fixed with the directions on the first step.
class RCircularFlyAway : public RProcess {
public:
    RCircularFlyAway(RRSVar* ship, RRSVar* radius, RRSVar* angle, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    RVector travel_;   // Ut
    RVector outward_;  // Uo
    RVector centre_;   // C
};
