// The process that flies a ship along a named curve: each tick it finds the curve point nearest
// the ship and the sphere of the ship's full-speed turning radius that touches the curve there.
#pragma once

#include "game/ai/core/rreactive.h"

class RCurvePoint;

// Input 0: the curve (an object cell holding an RNamedCurve). Outputs, both vector cells, written
// every tick: 0 the centre of the touching sphere, 1 the point where it touches the ship's line
// from the nearest curve point (the steering data of a flying process). It runs until it is
// removed.
class RFollowCurve : public RProcess {
public:
    RFollowCurve(RRSVarList* inputs, RRSVarList* outputs, RReactor* reactor);
    int16_t Execute() override;

    // The segment the process follows; set on the first tick from the curve's first point.
    RCurvePoint* Segment() const { return segment_; }

private:
    RCurvePoint* segment_ = nullptr;
};
