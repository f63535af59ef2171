/*
 * Three manoeuvres that command a ship through its position and facing outputs: braking, holding
 * still and breaking away on an arc. Each step starts from the ship's present position and works
 * out where it should be when the step ends, which the steering then turns into motion. Braking
 * and holding carry nothing between steps. The break-away fixes two directions and a centre on its
 * first step and measures its progress against them from then on.
 */
#include "game/ai/tasks/stop.h"

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"

RSlowToStop::RSlowToStop(RRSVar* deceleration, RRSVar* position, RRSVar* facing)
    : RProcess("RSlowToStop", nullptr, new RRSVarList(deceleration), new RRSVarList(position, facing), nullptr)
{
}

int16_t RSlowToStop::Execute()
{
    const Ship* own = ProcessShip(this);
    if (own == nullptr || ShipExactlyAtRest(own) != 0) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RVector v = ShipWorldVelocity(own);
    const double speed = RVector::Length(v);
    const double cut = dt * InputDouble(this, 0);
    // Takes one step of deceleration off the speed and keeps the direction: at speed 100,
    // deceleration 50 and a step of 0.1 s, the cut is 5, the factor 0.95 and the commanded point
    // 9.5 ahead. A cut above the speed gives zero velocity rather than a reversal, and the zero
    // test avoids 0 / 0 when the cut is 0 as well.
    v = speed >= cut && speed != 0.0 ? RVector::Scaled(v, (speed - cut) / speed) : RVector();
    TaskWriteCommand(this, RVector::Sum(ShipPosition(own), RVector::Scaled(v, dt)), ShipAxisZ(own));
    return RUNNING;
}

RStopX::RStopX(RRSVar* position, RRSVar* facing)
    : RProcess("RStopX", nullptr, nullptr, new RRSVarList(position, facing), nullptr)
{
}

int16_t RStopX::Execute()
{
    const Ship* own = ProcessShip(this);
    if (own != nullptr) {
        TaskHoldShip(this, own);
    }
    return RUNNING;
}

RCircularFlyAway::RCircularFlyAway(RRSVar* ship, RRSVar* radius, RRSVar* angle, RRSVar* position, RRSVar* facing)
    : RProcess("RCircularFlyAway", nullptr, new RRSVarList(ship, radius, angle), new RRSVarList(position, facing),
               nullptr)
{
}

int16_t RCircularFlyAway::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    const double radius = InputDouble(this, 1);
    const double alpha = InputDouble(this, 2);
    const double step = shipGetImpulseOutput(own) * SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    if (State() == NOT_STARTED) {
        outward_ = RVector::Normalized(RVector::Difference(p, PerceivedPosition(ProcessAgent(this), other)));
        centre_ = RVector::Difference(p, RVector::Scaled(outward_, radius));
        PerpendicularUnitToward(outward_, RVector::Normalized(ShipWorldVelocity(own)), travel_);
    }
    const RVector exitDir = RVector::Difference(RVector::Scaled(travel_, std::cos(alpha)),
                                                RVector::Scaled(outward_, std::sin(alpha)));
    const double g = RVector::Dot(RVector::Difference(p, centre_), travel_);
    // g is the radius times the sine of the angle already turned, so radius 1000 and alpha 0.5 end
    // the arc at g of about 479. Testing this first also keeps g below the radius for the square
    // root further down.
    if (g >= radius * std::sin(alpha)) {
        TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(exitDir, step)), exitDir);
        return RUNNING;
    }
    if (g <= 0.0) {
        TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(travel_, step)), travel_);
        return RUNNING;
    }
    // On the arc: the centre is taken afresh so that the ship lies exactly on the circle.
    const double h = std::sqrt(radius * radius - g * g);
    const RVector centre =
        RVector::Difference(p, RVector::Sum(RVector::Scaled(travel_, g), RVector::Scaled(outward_, h)));
    const double theta = std::atan2(g, h);
    const RVector endOut = RVector::Sum(RVector::Scaled(travel_, std::sin(alpha)), RVector::Scaled(outward_, std::cos(alpha)));
    const double left = (alpha - theta) * radius;
    // With radius 1000, alpha 0.5 and g 300, theta is about 0.305 and some 195 of arc is left. A
    // step of 200 finishes it and spends the other 5 on the exit line, so no distance is lost at
    // the join.
    if (step >= left) {
        const RVector end = RVector::Sum(centre, RVector::Scaled(endOut, radius));
        TaskWriteCommand(this, RVector::Sum(end, RVector::Scaled(exitDir, step - left)), exitDir);
        return RUNNING;
    }
    // An arc as long as the step spans step / radius radians; as the step is shorter than what is
    // left, the rotation stops short of endOut.
    const RVector c = RotateDirectionTowardByAngle(RVector::Normalized(RVector::Difference(p, centre)), endOut,
                                                   step / radius);
    const RVector tangent = RVector::Difference(RVector::Scaled(travel_, RVector::Dot(c, outward_)),
                                                RVector::Scaled(outward_, RVector::Dot(c, travel_)));
    TaskWriteCommand(this, RVector::Sum(centre, RVector::Scaled(c, radius)), tangent);
    return RUNNING;
}
