// Towing: a ship holding another in its tractor beam flies to a goal point at a speed the tow can
// sustain, around any big sphere on the way, and holds position once there.
#pragma once

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// The acceleration and speed cap of the ship with what its beam holds: its own limits without a
// tow; with one, the beam's pull per unit mass (less the towed ship's own thrust when that ship is
// flown) as the acceleration, at least 1, and as the speed the towed ship's motion along the tug's
// travel plus a margin that fades to 0 as the separation nears the beam's reach.
void TowLimits(Ship* own, double& speed, double& acceleration);

// Input 0 goal; outputs 0 position, 1 facing. Never ends.
class GoToPointWhileTractoringAnotherShip : public RProcess {
public:
    GoToPointWhileTractoringAnotherShip(RRSVar* goal, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

    static constexpr double kArrivalDistance = 100.0;

private:
    int arrived_ = 0;
    RVector holdHeading_;
};
