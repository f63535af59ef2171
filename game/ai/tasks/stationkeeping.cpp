#include "game/ai/tasks/stationkeeping.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"

namespace {

// One step toward the station of the process's inputs (1 behind, 2 to the side), written to its
// outputs; the arrival flag.
int StepBehind(const RProcess* process, Ship* own, Ship* other)
{
    RVector position;
    RVector facing;
    int arrived = 0;
    PointBehindShipStep(own, other, InputDouble(process, 2), InputDouble(process, 1), position, facing, arrived);
    TaskWriteCommand(process, position, facing);
    return arrived;
}

}  // namespace

void PointBehindShipStep(Ship* own, Ship* other, double side, double behind, RVector& position, RVector& facing,
                         int& arrived)
{
    RShipAI* agent = GetShipAI(own);
    const double dt = SteeringFrameSeconds();
    const double vmax = shipGetImpulseOutput(own);
    const double slow = 0.02 * vmax;
    const double fast = 0.04 * vmax;
    const RVector p = ShipPosition(own);
    const RVector q = PerceivedPosition(agent, other);
    const RVector v = PerceivedVelocity(agent, other);
    const double offset = std::sqrt(side * side + behind * behind);
    const RVector los = RVector::Normalized(RVector::Difference(q, p));
    const RVector fromSide = RVector::Negated(los);
    const RVector near = RVector::Difference(q, RVector::Scaled(los, offset));
    const double speed = RVector::Length(v);

    RVector goal = near;
    if (speed > slow) {
        const RVector back = RVector::Negated(RVector::Divided(v, speed));
        const RVector sideDir = PerpendicularUnit(back, fromSide);
        const RVector o = RVector::Normalized(RVector::Sum(RVector::Scaled(back, behind), RVector::Scaled(sideDir, side)));
        if (RVector::Dot(o, fromSide) == 1.0 || speed >= fast) {
            goal = RVector::Sum(q, RVector::Scaled(o, offset));
        } else {
            // The goal swings from the near side to the station as the other ship gathers speed.
            const double f = (speed - slow) / (fast - slow);
            goal = RVector::Sum(q, RVector::Scaled(SlerpDirection(fromSide, o, f), offset));
        }
    }
    // A goal beyond the other ship becomes the point abeam of it, so the ship goes round, not through.
    const RVector fromQ = RVector::Difference(goal, q);
    if (RVector::Dot(fromQ, los) > 0.0) {
        goal = RVector::Sum(q, RVector::Scaled(PerpendicularUnit(los, RVector::Normalized(fromQ)), offset));
    }

    RVector toGoal = RVector::Difference(goal, p);
    const double length = toGoal.Normalize();
    // The station moves with the other ship: the ship arrives there at the speed the station
    // draws away at, not at rest, or a ship running at any speed would never be caught (the
    // pursuer would settle where its braking curve meets the other's speed, or fall behind).
    const double away = std::clamp(RVector::Dot(v, toGoal), 0.0, vmax);
    const double s = ArrivalStep(length, dt, away, vmax, ShipArrivalBraking(own));
    arrived = 0;
    const double nearLimit = 0.1 * offset;
    const double farLimit = 0.2 * offset;
    if (length <= nearLimit) {
        // At the station: keep pace with the other ship (at rest, hold).
        position = speed > slow ? RVector::Sum(p, RVector::Scaled(v, dt)) : p;
        facing = ShipHeadingAfterTurnToward(own, los, dt);
        arrived = ShipAtRest(own);
        return;
    }
    if (length < farLimit) {
        // Facing the other ship at the near limit, the goal at the far one, not turn-limited.
        facing = SlerpDirection(los, toGoal, (length - nearLimit) / (farLimit - nearLimit));
    } else {
        facing = ShipHeadingAfterTurnToward(own, toGoal, dt);
    }
    position = RVector::Sum(p, RVector::Scaled(facing, s));
}

RFlyToPointBehind::RFlyToPointBehind(RRSVar* ship, RRSVar* behind, RRSVar* side, RRSVar* position, RRSVar* facing)
    : RProcess("RFlyToPointBehind", nullptr, new RRSVarList(ship, behind, side), new RRSVarList(position, facing),
               nullptr)
{
}

int16_t RFlyToPointBehind::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    StepBehind(this, own, other);
    return RUNNING;
}

RFlyToPointBehindThenSucceed::RFlyToPointBehindThenSucceed(RRSVar* ship, RRSVar* behind, RRSVar* side,
                                                           RRSVar* position, RRSVar* facing)
    : RProcess("RFlyToPointBehindThenSucceed", nullptr, new RRSVarList(ship, behind, side),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t RFlyToPointBehindThenSucceed::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    if (shipIsAlive(other) == 0) {
        TaskHoldShip(this, own);
        return SUCCEEDED;
    }
    return StepBehind(this, own, other) == 1 ? SUCCEEDED : RUNNING;
}

RFlyToPointBehindX::RFlyToPointBehindX(RRSVar* ship, RRSVar* behind, RRSVar* side, RRSVar* position, RRSVar* facing)
    : RProcess("RFlyToPointBehindX", nullptr, new RRSVarList(ship, behind, side), new RRSVarList(position, facing),
               nullptr)
{
}

int16_t RFlyToPointBehindX::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    const RVector forward = ShipAxisZ(other);
    const RVector back = RVector::Negated(forward);
    const RVector sideDir = PerpendicularUnit(back, UnitDirectionBetweenShips(other, own));
    const RVector station = RVector::Sum(ShipPosition(other), RVector::Sum(RVector::Scaled(back, InputDouble(this, 1)),
                                                                         RVector::Scaled(sideDir, InputDouble(this, 2))));
    TaskWriteCommand(this, station, forward);
    return RUNNING;
}
