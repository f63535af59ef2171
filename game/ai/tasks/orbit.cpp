/*
 * Flies ships in circles about a ship, a point or a starting place. One step routine turns a
 * position, a centre and a travel direction into the next commanded position and a facing within
 * the ship's turn limits. The plain orbit feeds it straight from the plan's inputs. The wandering
 * ones go through a shared base, which first lets the circle's axis drift and derives the travel
 * direction from it. That drift lives in the process and is set up on its first step, so the base
 * relies on the process state to tell the first step from later ones.
 */
#include "game/ai/tasks/orbit.h"

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/base/frame.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// A fresh wander period, 2 to 4 seconds.
double WanderPeriod()
{
    return 2.0 * (1.0 + RandomUniform(0));
}

}  // namespace

// Works in the plane of the radial direction and the travel direction, and covers a whole frame's
// motion even when the ship reaches the circle partway through it.
void OrbitStep(Ship* ship, const RVector& p, double vmax, double acc, double radius, double speed, double dt,
               const RVector& travel, const RVector& centre, const RVector& /*centreVelocity*/, RVector& position,
               RVector& facing, RVector& facingCopy)
{
    const RVector r = RVector::Difference(p, centre);
    const double d = RVector::Length(r);
    // At the very centre there is no radial direction, so a fixed axis stands in and the division
    // by zero is avoided.
    const RVector rhat = d == 0.0 ? RVector(0.0, 0.0, 1.0) : RVector::Divided(r, d);
    const RVector n = PerpendicularUnit(rhat, travel);
    // Turning about the axis by a positive angle carries rhat toward n: the way round the circle.
    const RVector axis = RVector::Cross(rhat, n);
    RVector along;  // the direction to face, before the turn limits
    if (d >= radius) {
        // Outside: head for the tangent point on the travel side, arriving at the orbit speed.
        const RVector t = RotateDirectionTowardByAngle(rhat, n, SafeAcos(radius / d));
        const RVector q = RVector::Sum(centre, RVector::Scaled(t, radius));
        RVector g = RVector::Difference(q, p);
        const double length = g.Normalize();
        double s = 0.0;
        // Distance is counted along the tangent line with zero at the tangent point, so the ship
        // starts at -length and s is where it stands after dt.
        PositionTimeDtFromNow(-length, dt, speed, vmax, acc, s);
        if (s <= 0.0) {
            // Still short of the circle: with length 100 and s = -70 the ship moves 30 along the
            // line.
            position = RVector::Sum(p, RVector::Scaled(g, s + length));
            along = g;
        } else {
            // The part of the step beyond the tangent point is bent onto the circle: s = 50 at
            // radius 1000 turns 0.05 radians past it.
            const RVector u = RotateAboutAxis(t, axis, s / radius);
            position = RVector::Sum(centre, RVector::Scaled(u, radius));
            // A quarter turn of the radial direction about the axis gives the direction of travel.
            along = RotateAboutAxis(u, axis, kRHalfPi);
        }
    } else {
        // Inside: out along the half-size circle through the centre and the ship, which touches
        // the orbit from within.
        const double gamma = SafeAcos(d / radius);
        const RVector u2 = RotateAboutAxis(rhat, axis, gamma);
        const double half = 0.5 * radius;
        const RVector m = RVector::Sum(centre, RVector::Scaled(u2, half));
        const RVector w = RVector::Normalized(RVector::Difference(p, m));
        const double arc = speed * dt;
        if (arc <= radius * gamma) {
            // The same arc turns twice the angle here, as this circle has half the radius.
            const RVector w2 = RotateAboutAxis(w, axis, arc / half);
            position = RVector::Sum(m, RVector::Scaled(w2, half));
            along = RotateAboutAxis(w2, axis, kRHalfPi);
        } else {
            // What is left of the arc is flown on the orbit from the touching point: 1100 of arc
            // with 1047 to go leaves 53, or 0.053 radians.
            const RVector u = RotateAboutAxis(u2, axis, (arc - radius * gamma) / radius);
            position = RVector::Sum(centre, RVector::Scaled(u, radius));
            along = RotateAboutAxis(u, axis, kRHalfPi);
        }
    }
    // Only the facing is held to the turn limits; the position is commanded as computed.
    facing = ShipHeadingAfterTurnToward(ship, along, dt);
    facingCopy = facing;
}

RFlyToOrbit::RFlyToOrbit(RRSVar* centre, RRSVar* radius, RRSVar* speed, RRSVar* direction, RRSVar* position,
                         RRSVar* facing, RRSVar* facing2)
    : RProcess("RFlyToOrbit", nullptr, new RRSVarList(centre, radius, speed, direction),
               new RRSVarList(position, facing, facing2), nullptr)
{
}

int16_t RFlyToOrbit::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* centreShip = InputShip(this, 0);
    if (own == nullptr) {
        return RUNNING;
    }
    // With no centre ship, the extra facing output in slot 2 has to be filled here as well.
    if (centreShip == nullptr) {
        TaskHoldShip(this, own);
        TaskWriteVector(this, 2, ShipAxisZ(own));
        return RUNNING;
    }
    RShipAI* agent = ProcessAgent(this);
    RVector position;
    RVector facing;
    RVector facing2;
    // The own position is the true one, while the centre is where the agent perceives it. The
    // orbit speed is the plan's, unlike in the wandering circles, where it follows from the
    // radius.
    OrbitStep(own, ShipPosition(own), shipGetImpulseOutput(own), ShipArrivalBraking(own), InputDouble(this, 1),
              InputDouble(this, 2), SteeringFrameSeconds(), InputVector(this, 3),
              PerceivedPosition(agent, centreShip), PerceivedVelocity(agent, centreShip), position, facing, facing2);
    TaskWriteCommand(this, position, facing);
    TaskWriteVector(this, 2, facing2);
    return RUNNING;
}

RWanderingOrbit::RWanderingOrbit(const char* name, RRSVarList* inputs, RRSVarList* outputs)
    : RProcess(name, nullptr, inputs, outputs, nullptr)
{
}

void RWanderingOrbit::Circle(Ship* own, const RVector& centre, const RVector& radial, const RVector& first,
                             double radius)
{
    const double dt = SteeringFrameSeconds();
    if (State() == NOT_STARTED) {
        // Both axes start out equal, so the circle keeps its plane for the first period and begins
        // to drift after the first draw.
        wander_.period = WanderPeriod();
        wander_.timer = 0.0;
        wander_.target = first;
        wander_.previous = first;
    } else {
        wander_.timer += dt;
    }
    if (wander_.timer > wander_.period) {
        wander_.timer = 0.0;
        wander_.period = WanderPeriod();
        // The drift has reached the old target by now, so starting the next one from there avoids
        // a jump of the plane.
        wander_.previous = wander_.target;
        RVector& u = wander_.target;
        // Each component is nudged by up to a half, so the new axis stays related to the old one
        // instead of being drawn afresh.
        u.x += 0.5 - RandomUniform(0);
        u.y += 0.5 - RandomUniform(0);
        u.z += 0.5 - RandomUniform(0);
        // A zero vector has no direction to normalise.
        if (u.x == 0.0 && u.y == 0.0 && u.z == 0.0) {
            u = RVector(1.0, 0.0, 0.0);
        }
        u.Normalize();
    }
    // The circle's axis drifts from the last drawn axis to the new one over the period.
    const double f = LerpClamped(0.0, 0.0, wander_.period, 1.0, wander_.timer);
    // The axis is made perpendicular to the radial direction so that the circle's plane holds the
    // ship. Travel is then axis cross radial: axis Z and radial X give travel along Y, from which
    // the step routine gets the same axis Z back.
    const RVector axis = PerpendicularUnit(radial, SlerpDirection(wander_.previous, wander_.target, f));
    const RVector travel = RVector::Cross(axis, radial);
    RVector position;
    RVector facing;
    RVector facing2;
    OrbitStep(own, ShipPosition(own), shipGetImpulseOutput(own), ShipArrivalBraking(own), radius,
              ShipMaxSpeedForTurnRadius(own, radius), dt, travel, centre, RVector(), position, facing, facing2);
    TaskWriteCommand(this, position, facing);
}

RBuzzAroundShip::RBuzzAroundShip(RRSVar* ship, RRSVar* radius, RRSVar* position, RRSVar* facing)
    : RWanderingOrbit("RBuzzAroundShip", new RRSVarList(ship, radius), new RRSVarList(position, facing))
{
}

int16_t RBuzzAroundShip::Execute()
{
    Ship* own = nullptr;
    Ship* centreShip = nullptr;
    if (!TaskShipAndOther(this, own, centreShip)) {
        return RUNNING;
    }
    // Read on every step, so the circle moves along with the ship it surrounds.
    const RVector centre = PerceivedPosition(ProcessAgent(this), centreShip);
    const RVector radial = RVector::Normalized(RVector::Difference(ShipPosition(own), centre));
    // The perpendicular serves only as the starting axis; later steps ignore it.
    Circle(own, centre, radial, AnyPerpendicularUnit(radial), InputDouble(this, 1));
    return RUNNING;
}

RBuzzAroundPoint::RBuzzAroundPoint(RRSVar* point, RRSVar* radius, RRSVar* position, RRSVar* facing)
    : RWanderingOrbit("RBuzzAroundPoint", new RRSVarList(point, radius), new RRSVarList(position, facing))
{
}

int16_t RBuzzAroundPoint::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const RVector centre = InputVector(this, 0);
    const double radius = InputDouble(this, 1);
    if (State() == NOT_STARTED) {
        // Ships carry no terrain word until the body-influence pass keeps one.
        debug_print("%s Starting RBuzzAroundPoint (%7.1f %7.1f %7.1f) R %7.1f terrainTypeShipIsIn %x frame %d\n",
                    own->name, centre.x, centre.y, centre.z, radius, 0u, mainGetFrameCount());
    }
    const RVector radial = RVector::Normalized(RVector::Difference(ShipPosition(own), centre));
    Circle(own, centre, radial, AnyPerpendicularUnit(radial), radius);
    return RUNNING;
}

LoiterAroundCurrentLocation::LoiterAroundCurrentLocation(RRSVar* radius, RRSVar* position, RRSVar* facing)
    : RWanderingOrbit("LoiterAroundCurrentLocation", new RRSVarList(radius), new RRSVarList(position, facing))
{
}

int16_t LoiterAroundCurrentLocation::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const double radius = InputDouble(this, 0);
    RVector radial;
    if (State() == NOT_STARTED) {
        // The centre is fixed once, on the first step, and does not follow the ship afterwards.
        centre_ = ShipPosition(own);
        debug_print("Starting LoiterAroundCurrentLocation (%7.1f %7.1f %7.1f) R %7.1f\n", centre_.x, centre_.y,
                    centre_.z, radius);
        // The ship stands on the centre now, so the difference used on later steps would be zero;
        // its forward axis gives the direction instead.
        radial = ShipAxisZ(own);
    } else {
        radial = RVector::Normalized(RVector::Difference(ShipPosition(own), centre_));
    }
    Circle(own, centre_, radial, ShipAxisY(own), radius);
    return RUNNING;
}
