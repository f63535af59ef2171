// Formation flying: a ship keeps a point fixed in a moving leader's axes, rebuilding every step a
// path there (a straight leg, arcs about the leader, or both) and commanding where a limited motion
// along it would be a frame later. Near the point its facing blends into the leader's heading.
#pragma once

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

class RShipAI;
struct Ship;

struct FormationCommand {
    RVector position;
    RVector facing;
};

// One step toward the point `offset` (leader's axes: x right, y up, z forward) of the leader, as
// the agent perceives the leader.
FormationCommand FormationStep(RShipAI* agent, Ship* own, Ship* leader, const RVector& offset, double dt);

// Inputs 0 leader, 1 offset; outputs 0 position, 1 facing. Never ends.
class RFollowPattern : public RProcess {
public:
    RFollowPattern(RRSVar* leader, RRSVar* offset, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// The leader and offset of the ship's escort slot; outputs 0 position, 1 facing, 2 the leader
// (every step). A ship without a slot holds where it is. Never ends.
class FollowAsWingman : public RProcess {
public:
    FollowAsWingman(RRSVar* position, RRSVar* facing, RRSVar* leader);
    int16_t Execute() override;
};
