// Evasive manoeuvres of the dive and run plans: close on a target to a stop distance, timed to
// arrive when the own cloak is down; swing past a target on a circular arc and out along an exit
// line; run away from it. Each writes a commanded position (output 0) and a facing (output 1) for
// the steering beside it, and sees the target through the agent's perception. None fails.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

// Inputs 0 target, 1 stop distance, 2 speed wanted on arrival. SUCCEEDED on arrival, when the
// decloak-timed speed comes out at 0 or below, or at once when started within the stop distance
// + 1000; asks to uncloak while it runs.
class REvasiveDive : public RProcess {
public:
    REvasiveDive(RRSVar* target, RRSVar* stopDistance, RRSVar* arrivalSpeed, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 target, 1 veer radius (> 0), 2 veer angle (radians, strictly between 0 and pi), 3 speed
// along the approach and the arc, 4 lead distance. Output 2 is the side direction E. SUCCEEDED once
// farther from the target than both radii + 6000 (4000 without a cloak); cloaks when clear of its
// guns.
class REvasiveVeer : public RProcess {
public:
    REvasiveVeer(RRSVar* target, RRSVar* radius, RRSVar* angle, RRSVar* speed, RRSVar* lead, RRSVar* position,
                 RRSVar* facing, RRSVar* side);
    int16_t Execute() override;

private:
    RVector approach_;  // F, fixed on the first step
    RVector side_;      // E
    int exitLatch_ = 0;
};

// Inputs 0 target, 1 and 2 an interval (unused), 3 escape distance. SUCCEEDED once farther than
// the escape distance; cloaks when clear of the target's guns.
class REvasiveEscape : public RProcess {
public:
    REvasiveEscape(RRSVar* target, RRSVar* first, RRSVar* second, RRSVar* distance, RRSVar* position,
                   RRSVar* facing);
    int16_t Execute() override;
};

struct Ship;
class RShipAI;
// Asks the agent to cloak unless it already wants to, when its ship is clear of the other's guns.
void CloakWhenClearOf(RShipAI* agent, Ship* own, Ship* other);
// One step of running straight away from other at top speed (outputs 0 position, 1 facing),
// dodging it when a collision threatens and would not be harmless; then the cloak wish when clear
// of its guns. The distance from other's perceived position.
double RunAwayStep(const RProcess* process, Ship* own, Ship* other);
