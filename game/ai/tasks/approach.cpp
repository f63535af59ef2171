/*
 * Turns a point or another ship into one frame's commanded position and heading. Each Execute
 * measures the offset afresh, splits it into a unit direction and a distance, works out how far to
 * move this frame, and passes the result to TaskWriteCommand. The processes that take a ship input
 * first call TaskShipAndOther and return RUNNING at once when it fails. Nothing is kept in the
 * objects, so a step depends on the present inputs and ship positions alone.
 * FlyToShipThenSucceedProcess is the one that can end by itself.
 */
#include "game/ai/tasks/approach.h"

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"

RFlyToPoint::RFlyToPoint(RRSVar* point, RRSVar* direction, RRSVar* position, RRSVar* facing)
    : RProcess("RFlyToPoint", nullptr, new RRSVarList(point, direction), new RRSVarList(position, facing), nullptr)
{
}

int16_t RFlyToPoint::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const RVector point = InputVector(this, 0);
    const RVector arrival = InputVector(this, 1);
    const RVector p = ShipPosition(own);
    RVector u = RVector::Difference(point, p);
    const double dist = RVector::Length(u);
    // Exactly on the point there is no direction to divide out, so this case must come before the
    // division by dist. The ship holds here and turns toward the arrival direction, or keeps its
    // present nose when that input is zero.
    if (dist == 0.0) {
        const bool noArrival = arrival.x == 0.0 && arrival.y == 0.0 && arrival.z == 0.0;
        TaskWriteCommand(this, p, noArrival ? ShipAxisZ(own) : ShipHeadingAfterTurnToward(own, arrival, dt));
        return RUNNING;
    }
    u = RVector::Divided(u, dist);
    const double s = ArrivalStep(dist, dt, 0.0, shipGetImpulseOutput(own), ShipArrivalBraking(own));
    // Measured back from the point, this is the own position moved s along u. With dist 100 and s
    // 5 the command lies 95 short of the point.
    const RVector commanded = RVector::Sum(point, RVector::Scaled(u, s - dist));
    // Within four radii the nose swings from the point toward the wanted arrival direction.
    const double ratio = dist / (4.0 * own->radius);
    // For a radius of 10 the blend starts at distance 40. At distance 20 the ratio is 0.5, so the
    // wanted nose is halfway between the arrival direction and the line to the point.
    const RVector wanted = ratio > 1.0 ? u : SlerpDirection(arrival, u, ratio);
    TaskWriteCommand(this, commanded, ShipHeadingAfterTurnToward(own, wanted, dt));
    return RUNNING;
}

FlyToShipThenSucceedProcess::FlyToShipThenSucceedProcess(RRSVar* ship, RRSVar* distance, RRSVar* position,
                                                         RRSVar* facing)
    : RProcess("FlyToShipThenSucceedProcess", nullptr, new RRSVarList(ship, distance),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t FlyToShipThenSucceedProcess::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const double standOff = InputDouble(this, 1);
    const RVector p = ShipPosition(own);
    RVector u = RVector::Difference(PerceivedPosition(ProcessAgent(this), other), p);
    // Normalize returns the length u had before, so this one call yields both the direction and
    // the distance.
    const double dist = u.Normalize();
    const RVector h = ShipHeadingAfterTurnToward(own, u, dt);
    const double braking = ShipArrivalBraking(own);
    // The tolerance compares a speed step with a distance, as the arrival test always has.
    if (braking * dt > std::fabs(dist - standOff)) {
        // The hold is written before returning, so the finishing step also leaves a valid command.
        // With braking 10 and dt 0.1 the tolerance is 1, so a distance of 100.5 ends a stand-off
        // of 100.
        TaskWriteCommand(this, p, h);
        return SUCCEEDED;
    }
    const double vmax = shipGetImpulseOutput(own);
    const double s = ArrivalStep(std::fabs(dist - standOff), dt, 0.0, vmax, braking);
    // Closing steps forward along the new heading; too close backs off along it.
    const double along = dist >= standOff ? s : -s;
    // The move follows the limited heading h and not the direct line u, so the ship travels along
    // its nose while it is still turning.
    TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(h, along)), h);
    return RUNNING;
}

RFleeShip::RFleeShip(RRSVar* ship, RRSVar* extra, RRSVar* position, RRSVar* facing)
    : RProcess("RFleeShip", nullptr, new RRSVarList(ship, extra), new RRSVarList(position, facing), nullptr)
{
}

int16_t RFleeShip::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(this);
    // Where the other ship will be one frame from now, at its perceived velocity. Both the
    // direction and the distance below are taken from this point.
    const RVector predicted =
        RVector::Sum(PerceivedPosition(agent, other), RVector::Scaled(PerceivedVelocity(agent, other), dt));
    // With radii 3 and 2 and an extra distance of 50, the ship flees until the centres are 55
    // apart.
    const double fleeDistance = other->radius + own->radius + InputDouble(this, 1);
    const RVector p = ShipPosition(own);
    RVector away = RVector::Difference(p, predicted);
    const double dist = RVector::Length(away);
    // Coinciding centres give no direction, so a fixed world axis stands in and avoids dividing by
    // zero.
    away = dist == 0.0 ? RVector(1.0, 0.0, 0.0) : RVector::Divided(away, dist);
    const RVector h = ShipHeadingAfterTurnToward(own, away, dt);
    if (dist >= fleeDistance) {
        // Far enough away, the ship stops moving but goes on turning its nose away.
        TaskWriteCommand(this, p, h);
        return RUNNING;
    }
    // The profile always starts the full flee distance out, so each step runs at top speed
    // whenever that distance exceeds the braking distance.
    const double s = ArrivalStep(fleeDistance, dt, 0.0, shipGetImpulseOutput(own), ShipArrivalBraking(own));
    TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(h, s)), h);
    return RUNNING;
}

RFlyBeelineFrom::RFlyBeelineFrom(RRSVar* ship, RRSVar* fullSpeed, RRSVar* zeroSpeed, RRSVar* position,
                                 RRSVar* facing)
    : RProcess("RFlyBeelineFrom", nullptr, new RRSVarList(ship, fullSpeed, zeroSpeed),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t RFlyBeelineFrom::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const double full = InputDouble(this, 1);
    const double zero = InputDouble(this, 2);
    const RVector p = ShipPosition(own);
    RVector toward = RVector::Difference(PerceivedPosition(ProcessAgent(this), other), p);
    const double dist = RVector::Length(toward);
    toward = dist == 0.0 ? RVector(0.0, 0.0, 1.0) : RVector::Divided(toward, dist);
    const double vmax = shipGetImpulseOutput(own);
    double speed = 0.0;
    // Testing the full-speed distance first keeps the fade below from dividing by zero: it is
    // reached only when full < dist < zero, so zero - full is positive.
    if (dist <= full) {
        speed = vmax;
    } else if (dist < zero) {
        // With full 100, zero 300 and vmax 6, a distance of 200 gives 6 * (1 - 100 / 200) = 3.
        speed = vmax * (1.0 - (dist - full) / (zero - full));
    }
    // The facing is the exact opposite of the line to the ship, not a heading limited to one
    // frame's turn. Beyond the zero-speed distance the position stays put but this facing is still
    // commanded.
    TaskWriteCommand(this, RVector::Difference(p, RVector::Scaled(toward, speed * dt)), RVector::Negated(toward));
    return RUNNING;
}

RTurnToShip::RTurnToShip(RRSVar* ship, RRSVar* position, RRSVar* facing)
    : RProcess("RTurnToShip", nullptr, new RRSVarList(ship), new RRSVarList(position, facing), nullptr)
{
}

int16_t RTurnToShip::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    RVector d = UnitDirectionBetweenShips(own, other);
    // A zero direction gives nothing to turn toward, so the other ship's own forward axis is used
    // instead.
    if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) {
        d = ShipAxisZ(other);
    }
    TaskWriteCommand(this, ShipPosition(own), ShipHeadingAfterTurnToward(own, d, SteeringFrameSeconds()));
    return RUNNING;
}
