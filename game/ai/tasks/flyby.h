// Fly-by manoeuvres: lining a ship up for a pass at another ship along a chosen approach line,
// passing or reaching a point fixed in the other ship's frame, diving straight at it. Each writes
// a commanded position (output 0) and a facing (output 1) for the steering beside it and sees the
// other ship through the agent's perception.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/cloaking.h"

struct Ship;

// One step of the line-up onto the line through q along dir (unit), ending on dir's side flying
// toward q: swing around q at constant distance to within 18 degrees of the line, then turn onto
// it. remaining is the way left to the line; onLine is set once the step ends on the line.
struct FlybyLineUp {
    RVector position;
    RVector facing;
    double remaining = 0.0;
    bool onLine = false;
};
FlybyLineUp FlybyLineUpStep(Ship* own, const RVector& q, const RVector& dir, double dt);

// Inputs 0 target, 1 approach direction; outputs 0 position, 1 facing, 2 estimated seconds to
// finish the line-up (must exist). SUCCEEDED once on the final run.
class RPrepareFlybyApproachC : public RProcess, public ETA {
public:
    RPrepareFlybyApproachC(RRSVar* target, RRSVar* direction, RRSVar* position, RRSVar* facing, RRSVar* estimate);
    int16_t Execute() override;
};

// The same line-up without the estimate; input 2 is accepted and not read.
class RPrepareFlybyApproach : public RProcess {
public:
    RPrepareFlybyApproach(RRSVar* target, RRSVar* direction, RRSVar* unused, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 target, 1 direction in the target's frame (unit), 2 pass distance, 3 pass speed. Flies
// past the point that far along the direction; after the pass it coasts and FAILS.
class RFlyByRelativePosition : public RProcess {
public:
    RFlyByRelativePosition(RRSVar* target, RRSVar* direction, RRSVar* distance, RRSVar* speed, RRSVar* position,
                           RRSVar* facing);
    int16_t Execute() override;

private:
    int passing_ = 1;
};

// Inputs 0 target, 1 direction in the target's frame, 2 distance. Flies to that point, around
// the target's sphere when it lies beyond, and holds there; never ends. The facing is turn-limited.
class RFlyToRelativePosition : public RProcess {
public:
    RFlyToRelativePosition(RRSVar* target, RRSVar* direction, RRSVar* distance, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 target, 1 approach direction, 2 turn radius (> 0). Lines up on circular arcs for a
// pass through the target's position heading against the direction; SUCCEEDED on the step the
// rest of the way fits in.
class RPrepareFlybyApproachB : public RProcess {
public:
    RPrepareFlybyApproachB(RRSVar* target, RRSVar* direction, RRSVar* radius, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 target, 1 stop distance, 2 speed on arrival. Closes straight on the target, facing it
// untempered by the turn limits; SUCCEEDED at the stop distance.
class RDiveDirectlyAt : public RProcess {
public:
    RDiveDirectlyAt(RRSVar* target, RRSVar* stopDistance, RRSVar* arrivalSpeed, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 target, 1 veer radius (> 0), 2 veer angle (radians, strictly between 0 and pi), 3 speed
// along the approach and the arc, 4 lead distance; output 2 the side direction. Swings past the
// target on the veer circle and out along the exit line; SUCCEEDED once farther from it than both
// radii + 4000. Facings are not turn-limited.
class RVeerAway : public RProcess {
public:
    RVeerAway(RRSVar* target, RRSVar* radius, RRSVar* angle, RRSVar* speed, RRSVar* lead, RRSVar* position,
              RRSVar* facing, RRSVar* side);
    int16_t Execute() override;

private:
    int first_ = 1;
    RVector approach_;  // F, fixed on the first step
    RVector side_;      // E
};
