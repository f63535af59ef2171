/*
 * Flies three moves against or away from a target: a straight dive to a stop distance, a veer
 * along a circular arc onto a new course, and a run directly away. Each Execute works out where
 * the ship should be one frame ahead, writes that position and a facing as its command, and then
 * tests whether the move is over. The dive asks for the cloak to come down, while the veer and the
 * run ask for it once the ship is clear of the target's weapons. Only the veer carries its
 * geometry from run to run: approach direction, side and exit latch.
 */
#include "game/ai/tasks/evasive.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/encounter.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

// The flag is tested first, so a request already pending is not repeated and the weapons check is
// skipped.
void CloakWhenClearOf(RShipAI* agent, Ship* own, Ship* other)
{
    if ((agent->flags & RShipAI::kCloakRequested) == 0 && IsClearOfShipWeapons(own, other) != 0) {
        agent->RequestCloak();
    }
}

REvasiveDive::REvasiveDive(RRSVar* target, RRSVar* stopDistance, RRSVar* arrivalSpeed, RRSVar* position,
                           RRSVar* facing)
    : RProcess("REvasiveDive", nullptr, new RRSVarList(target, stopDistance, arrivalSpeed),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t REvasiveDive::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(this);
    const double stop = InputDouble(this, 1);
    const double braking = ShipArrivalBraking(own);
    double v = ShipMaxVelocity(own);
    const RVector p = ShipPosition(own);
    const RVector d = RVector::Difference(PerceivedPosition(agent, target), p);
    const double dist = RVector::Length(d);
    const RVector dhat = RVector::Normalized(d);
    // Only the first run can end the move for being within 1000 of the stop distance; later runs
    // must reach it. The step is still commanded before the move ends.
    bool done = State() == NOT_STARTED && stop + 1000.0 > dist;
    const double decloak = ShipTimeToDecloak(own);
    if (decloak > 0.0 && dist > stop) {
        // The speed that brings the ship to the stop distance one second after its cloak is down.
        double s = RVector::Dot(PerceivedVelocity(agent, target), dhat) + (dist - stop) / (decloak + 1.0);
        // With the target receding at 50, 3000 away, stop 1000 and 3 s to decloak, s is 50 + 2000
        // / 4 = 550. At zero or below, the target closes the distance by itself in that time, so
        // the dive ends.
        if (s <= 0.0) {
            done = true;
            s = 0.0;
        }
        v = std::min(v, s);
    }
    double x = 0.0;
    // Positions run along the line to the target with 0 at the stop distance. At distance 1500 and
    // stop 500 the ship starts at -1000; an x of -990 moves it 10 forward, and x >= 0 means
    // arrival.
    PositionTimeDtFromNow(stop - dist, dt, InputDouble(this, 2), v, braking, x);
    TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(dhat, x - (stop - dist))),
                     ShipHeadingAfterTurnToward(own, dhat, dt));
    if (x >= 0.0 || dist < stop || done) {
        debug_print("REvasiveDive SUCCEEDED TDecloak %f dmo %f DClose %f", decloak, dist, stop);
        return SUCCEEDED;
    }
    agent->RequestUncloak();
    return RUNNING;
}

REvasiveVeer::REvasiveVeer(RRSVar* target, RRSVar* radius, RRSVar* angle, RRSVar* speed, RRSVar* lead,
                           RRSVar* position, RRSVar* facing, RRSVar* side)
    : RProcess("REvasiveVeer", nullptr, new RRSVarList(target, radius, angle, speed, lead),
               new RRSVarList(position, facing, side), nullptr)
{
}

int16_t REvasiveVeer::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(this);
    RPerceivedShip* seen = agent->GetPerception(target);
    const double r = InputDouble(this, 1);
    const double theta = InputDouble(this, 2);
    const double speed = InputDouble(this, 3);
    const double m = InputDouble(this, 4);
    const double vmax = ShipMaxVelocity(own);
    const double accel = own->maxAcceleration[2];
    const RVector p = ShipPosition(own);
    const RVector t = seen->GetPosition();
    const RVector d = RVector::Difference(t, p);
    const double dist = RVector::Length(d);
    const RVector dhat = RVector::Normalized(d);
    RVector q;
    if (State() == NOT_STARTED) {
        debug_print("REvasiveVeer started \n");
        approach_ = dhat;
        // The first side is the one away from the target's z axis. Later runs pass the stored side
        // back in, so the target turning cannot swap the side halfway.
        q = RVector::Negated(seen->GetOrientation().GetColumn(2));
    } else {
        q = side_;
    }
    const RVector& f = approach_;
    PerpendicularUnitToward(f, q, side_);
    const RVector& e = side_;
    const RVector g = RVector::Cross(f, e);
    // How far the ship is past the arc's start along f, negative before it; sideways is its offset
    // from the target toward e.
    const double ahead = m - RVector::Dot(f, dhat) * dist;
    const double sideways = -dist * RVector::Dot(dhat, e);
    // The arc starts m short of the target, tangent to f, and its centre b lies r to the side. At
    // turn angle phi the arc point is b + r (f sin phi - e cos phi), so it ends at b + r n, where
    // the course is exitDir.
    const RVector b = RVector::Sum(RVector::Difference(t, RVector::Scaled(f, m)), RVector::Scaled(e, r));
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const RVector exitDir = RVector::Sum(RVector::Scaled(f, c), RVector::Scaled(e, s));
    const RVector n = RVector::Difference(RVector::Scaled(f, s), RVector::Scaled(e, c));
    // Sideways offset at the arc's end: r 1000 and a 60 degree turn give 500.
    const double u = (1.0 - c) * r;
    const RVector fromCentre = RVector::Difference(p, b);
    const bool beyondExit = RVector::Dot(fromCentre, n) >= r;
    // Takes and returns path positions counted from the arc's end, negative before it.
    auto profile = [&](double from) {
        double out = 0.0;
        PositionTimeDtFromNowForStepUp(from, dt, speed, vmax, accel, out);
        return out;
    };
    RVector commanded;
    RVector facing;
    if (sideways >= u || exitLatch_ != 0 || beyondExit) {
        // Once set, the ship stays on the exit course even if its sideways offset later drops
        // below u.
        exitLatch_ = 1;
        // Sideways offset grows by s per unit flown along exitDir, so this is the distance past
        // the arc's end. The sine of the angle must not be zero.
        const double along = (sideways - u) / s;
        const double z = beyondExit ? vmax * dt + along : profile(along);
        commanded = RVector::Sum(p, RVector::Scaled(exitDir, z - along));
        facing = ShipHeadingAfterTurnToward(own, exitDir, dt);
    } else if ((sideways < 0.0 || ahead > 0.0) && RVector::Length(fromCentre) > r) {
        // Angle at the centre between the ship and the tangent point: r 1000 and a centre 2000
        // away give 60 degrees and a leg of about 1732. The branch condition keeps the ship
        // outside the circle, where a tangent exists.
        const double w = SafeAcos(r / RVector::Length(fromCentre));
        const RVector tangent =
            RVector::Sum(b, RVector::Scaled(RotateAboutAxis(RVector::Normalized(fromCentre), g, w), r));
        const RVector leg = RVector::Difference(tangent, p);
        const double legLength = RVector::Length(leg);
        // The arc still to fly from the tangent point, found by subtracting the turn angle already
        // reached there from theta.
        const double arc =
            (theta - SafeAcos(RVector::Dot(RVector::Scaled(RVector::Difference(tangent, b), -1.0 / r), e))) * r;
        const double total = -(arc + legLength);
        const double z = profile(total);
        // Short of -arc the step ends on the straight leg, from 0 on it is past the arc, and
        // between the two it lies on the curve.
        if (z < -arc) {
            const RVector dir = RVector::Normalized(leg);
            commanded = RVector::Sum(p, RVector::Scaled(dir, z - total));
            facing = ShipHeadingAfterTurnToward(own, dir, dt);
        } else if (z >= 0.0) {
            commanded = RVector::Sum(RVector::Sum(b, RVector::Scaled(n, r)), RVector::Scaled(exitDir, z));
            facing = exitDir;
        } else {
            // z = 0 gives theta, the arc's end. With r 1000, theta 60 degrees and z = -524, phi is
            // about 30 degrees.
            const double phi = z / r + theta;
            commanded = RVector::Difference(RVector::Sum(b, RVector::Scaled(f, r * std::sin(phi))),
                                            RVector::Scaled(e, r * std::cos(phi)));
            facing = RVector::Sum(RVector::Scaled(e, std::sin(phi)), RVector::Scaled(f, std::cos(phi)));
        }
    } else {
        // Inside the circle: the ship counts as standing on the arc.
        const double alpha = SafeAcos((r - sideways) / r);
        // Here positions count from the arc's start, unlike profile. alpha comes from the sideways
        // offset alone: r 1000 and 500 sideways give 60 degrees.
        double z = 0.0;
        PositionTimeDtFromNowTwoPhase(alpha * r, dt, theta * r, speed, vmax, 0.5 * accel, accel, z);
        if (z >= theta * r) {
            const double w2 = z - theta * r;
            // The command is the ship's position plus the difference between two path points, the
            // new one and the one at alpha, so an offset along f is carried over, not corrected.
            commanded = RVector::Sum(p, RVector::Sum(RVector::Scaled(f, w2 * c + s * r - r * std::sin(alpha)),
                                                     RVector::Scaled(e, w2 * s + u - sideways)));
            facing = ShipHeadingAfterTurnToward(own, exitDir, dt);
        } else {
            commanded = RVector::Sum(p, RVector::Sum(RVector::Scaled(f, r * std::sin(z / r) - r * std::sin(alpha)),
                                                     RVector::Scaled(e, r * (1.0 - std::cos(z / r)) - sideways)));
            facing = RVector::Sum(RVector::Scaled(e, std::sin(z / r)), RVector::Scaled(f, std::cos(z / r)));
        }
    }
    TaskWriteCommand(this, commanded, facing);
    TaskWriteVector(this, 2, e);
    // Radii 100 and 300 give 6400 with a cloak and 4400 without, to be exceeded by the distance
    // before this step.
    const double safety = target->radius + own->radius + (own->cloak != nullptr ? 6000.0 : 4000.0);
    CloakWhenClearOf(agent, own, target);
    if (dist > safety) {
        debug_print("REvasiveVeer succeeded at dist %8.1f\n", dist);
        return SUCCEEDED;
    }
    return RUNNING;
}

REvasiveEscape::REvasiveEscape(RRSVar* target, RRSVar* first, RRSVar* second, RRSVar* distance, RRSVar* position,
                               RRSVar* facing)
    : RProcess("REvasiveEscape", nullptr, new RRSVarList(target, first, second, distance),
               new RRSVarList(position, facing), nullptr)
{
}

double RunAwayStep(const RProcess* process, Ship* own, Ship* other)
{
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(process);
    const RVector p = ShipPosition(own);
    const RVector fromOther = RVector::Difference(p, PerceivedPosition(agent, other));
    const RVector away = RVector::Normalized(fromOther);
    RVector commanded;
    RVector facing;
    // When the encounter check returns 0 it leaves the position unwritten, so both outputs are set
    // here. The step follows the turned heading rather than away, so the ship flies where it
    // points while still coming round.
    if (IsCollisionHarmless(own, other) != 0 || AvoidShipEncounter(own, other, away, commanded, facing) == 0) {
        facing = ShipHeadingAfterTurnToward(own, away, dt);
        commanded = RVector::Sum(p, RVector::Scaled(facing, ShipMaxVelocity(own) * dt));
    }
    TaskWriteCommand(process, commanded, facing);
    CloakWhenClearOf(agent, own, other);
    return RVector::Length(fromOther);
}

int16_t REvasiveEscape::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    // The step comes first, so the run that ends the escape also writes a command; the distance
    // compared is the one before that step.
    return RunAwayStep(this, own, target) > InputDouble(this, 3) ? SUCCEEDED : RUNNING;
}
