/*
 * Steers a ship along a joining leg and a circular arc so that it crosses a point near a target
 * while heading at that target. Each step StartSiteStep rebuilds the geometry from the perceived
 * target: AttackCircle::Make lays out the circle and EnterCircle finds where the ship joins it.
 * The two attack-site processes then advance a signed path distance x and map it back to a point
 * and heading on the leg, the small circle, the arc or a closing straight. RFlyToAttackSite counts
 * x from the joining point, RStickToAttackSite from the site. RStickToTargetShip and
 * IsClearOfShipWeapons do not use the circle.
 */
#include "game/ai/tasks/attacksite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/encounter.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"

namespace {

constexpr double kPi = std::numbers::pi;

AttackCircle CircleFor(const RProcess* process, Ship* target, const RVector& own)
{
    RPerceivedShip* seen = ProcessAgent(process)->GetPerception(target);
    // Make takes the direction before the radius, so inputs 3 and 2 are passed in swapped order.
    return AttackCircle::Make(seen->GetPosition(), seen->GetOrientation(), own, InputDouble(process, 1),
                              InputVector(process, 3), InputDouble(process, 2));
}

// Where the ship joins the circle. Outside: the tangent point reached along a straight leg.
// Inside: the point where a half-size circle through the ship touches the big one.
struct CircleEntry {
    bool outside = false;
    RVector unit;   // s: from the centre to the joining point
    RVector start;  // outside: the tangent point T; inside: the small circle's centre H
    RVector line;   // outside: unit direction of the straight leg
    double lead = 0.0;  // outside: the straight leg's length; inside: the small arc's length
    // Bearing of unit about the centre, from -pi to pi. The site lies at pi, so pi minus this,
    // times the radius, is the arc left to it.
    double bearing = 0.0;
};

CircleEntry EnterCircle(const AttackCircle& c, const RVector& p)
{
    CircleEntry e;
    const RVector w = RVector::Difference(p, c.centre);
    const double d = RVector::Length(w);
    const RVector wUnit = RVector::Normalized(w);
    const double r = c.radius;
    if (d >= r) {
        e.outside = true;
        // The tangent point lies acos(r / d) further round in the travel sense, so the leg meets
        // the circle already heading along it. With r 100 and d 200 the turn is 60 degrees and the
        // leg is 173.2 long.
        e.unit = c.Rotated(wUnit, SafeAcos(r / d));
        e.start = RVector::Sum(c.centre, RVector::Scaled(e.unit, r));
        const RVector leg = RVector::Difference(e.start, p);
        e.lead = RVector::Length(leg);
        // On the circle the leg is empty: leave along the circle's own direction.
        e.line = e.lead > 0.0 ? RVector::Divided(leg, e.lead) : c.Tangent(e.unit);
    } else {
        // The half-size circle has the line from the centre to the joining point as its diameter,
        // so it passes through the ship when that point is acos(d / r) further round. The ship's
        // arc on it spans twice this angle at half the radius, hence the length r * turn: with r
        // 100 and d 50, about 104.7.
        const double turn = SafeAcos(d / r);
        e.unit = c.Rotated(wUnit, turn);
        e.start = RVector::Sum(c.centre, RVector::Scaled(e.unit, 0.5 * r));
        e.lead = r * turn;
    }
    e.bearing = c.Bearing(e.unit);
    return e;
}

// A point x along the small circle from its touching point (negative before it), with its tangent.
void SmallCirclePoint(const AttackCircle& c, const CircleEntry& e, double x, RVector& point, RVector& facing)
{
    // Arc length over the small radius gives the angle. With a big radius of 100, x = -50 lies one
    // radian before the touching point.
    const double half = 0.5 * c.radius;
    const RVector u = c.Rotated(e.unit, x / half);
    point = RVector::Sum(e.start, RVector::Scaled(u, half));
    facing = c.Tangent(u);
}

// A point arc along the big circle from the joining point, with the direction of travel there.
void ArcPoint(const AttackCircle& c, const CircleEntry& e, double arc, RVector& point, RVector& facing)
{
    point = c.PointAt(e.unit, arc);
    facing = c.Tangent(c.Rotated(e.unit, arc / c.radius));
}

// What both attack-site processes start a step from.
struct SiteStep {
    Ship* own = nullptr;
    double dt = 0.0;
    RVector p;
    AttackCircle c;
    CircleEntry e;
    // The top speed at which the ship can still hold the circle's radius.
    double vArc = 0.0;
};

// False when there is no own ship or no target (the ship then holds).
bool StartSiteStep(const RProcess* process, SiteStep& step)
{
    Ship* target = nullptr;
    if (!TaskShipAndOther(process, step.own, target)) {
        return false;
    }
    step.dt = SteeringFrameSeconds();
    step.p = ShipPosition(step.own);
    // The order matters: the entry needs the circle, and the arc speed needs its radius.
    step.c = CircleFor(process, target, step.p);
    step.e = EnterCircle(step.c, step.p);
    step.vArc = ShipMaxSpeedForTurnRadius(step.own, step.c.radius);
    return true;
}

// The commanded point of either attack-site process has passed the site's bearing.
int16_t PassedSite(const AttackCircle& c, const RVector& commanded, const RVector& own)
{
    // Bearings grow along the path and jump from pi to -pi at the site, so a drop between the ship
    // and its commanded point marks the crossing. From 3.1, a step of 0.1 radians gives about
    // -3.08, which is smaller, so the process succeeds.
    const double ahead = c.Bearing(RVector::Difference(commanded, c.centre));
    const double now = c.Bearing(RVector::Difference(own, c.centre));
    return ahead < now ? RProcess::SUCCEEDED : RProcess::RUNNING;
}

}  // namespace

AttackCircle AttackCircle::Make(const RVector& q, const RMatrix& m, const RVector& p, double siteDistance,
                                const RVector& direction, double radius)
{
    AttackCircle c;
    const RVector u = RVector::Normalized(RVector::Difference(p, q));
    // The direction is given in the target's frame, so the axis, and the site with it, turns as
    // the target turns.
    c.axis = RMatrix::Transform(m, RVector::Normalized(direction));
    // Removing the part along the axis leaves the sideways offset toward the ship. This puts the
    // ship in the circle's plane, which Bearing and Rotated rely on.
    RVector side = RVector::Difference(u, RVector::Scaled(c.axis, RVector::Dot(u, c.axis)));
    // A ship right on the axis has no sideways offset, so any perpendicular will do for the plane.
    if (side.Normalize() == 0.0) {
        side = AnyPerpendicularUnit(c.axis);
    }
    c.side = side;
    c.radius = radius;
    c.site = RVector::Sum(q, RVector::Scaled(c.axis, siteDistance));
    // With the target at the origin, axis (0, 0, 1), site distance 500, radius 100 and the ship at
    // (300, 0, 1000), side is (1, 0, 0), the site (0, 0, 500) and the centre (100, 0, 500). Seen
    // from the centre the site lies along -side, at bearing pi, where travel points along -axis at
    // the target.
    c.centre = RVector::Sum(c.site, RVector::Scaled(c.side, radius));
    return c;
}

double AttackCircle::Bearing(const RVector& v) const
{
    return std::atan2(RVector::Dot(v, axis), RVector::Dot(v, side));
}

RVector AttackCircle::Rotated(const RVector& v, double angle) const
{
    // Only the side and axis parts of v are kept; any part out of the plane is dropped.
    const double along = RVector::Dot(v, side);
    const double up = RVector::Dot(v, axis);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return RVector::Sum(RVector::Scaled(side, along * c - up * s), RVector::Scaled(axis, along * s + up * c));
}

RVector AttackCircle::PointAt(const RVector& unit, double arc) const
{
    return RVector::Sum(centre, RVector::Scaled(Rotated(unit, arc / radius), radius));
}

RFlyToAttackSite::RFlyToAttackSite(RRSVar* target, RRSVar* siteDistance, RRSVar* radius, RRSVar* direction,
                                   RRSVar* position, RRSVar* facing, RRSVar* eta)
    : RProcess("RFlyToAttackSite", nullptr, new RRSVarList(target, siteDistance, radius, direction),
               new RRSVarList(position, facing, eta), nullptr)
{
}

int16_t RFlyToAttackSite::Execute()
{
    SiteStep step;
    // On this early return output 2 is not written and no distance sample is added.
    if (!StartSiteStep(this, step)) {
        return RUNNING;
    }
    Ship* own = step.own;
    const double dt = step.dt;
    const RVector& p = step.p;
    const AttackCircle& c = step.c;
    const CircleEntry& e = step.e;
    const double r = c.radius;
    const double vArc = step.vArc;
    const double accel = own->maxAcceleration[2];
    // The point at bearing 1.5 pi, a quarter circle past the site, where travel runs along side.
    // The path leaves the circle here in a straight line.
    const RVector exitPoint = RVector::Difference(c.centre, RVector::Scaled(c.axis, r));
    double arc = 0.0;
    double toSite = 0.0;
    // Path distance from the joining point after this frame: negative on the way to it, 0 to arc
    // on the big circle, beyond arc on the exit line.
    double x = 0.0;
    if (e.outside) {
        arc = (1.5 * kPi - e.bearing) * r;
        toSite = e.lead + (kPi - e.bearing) * r;
        PositionTimeDtFromNowTwoPhase(-e.lead, dt, arc, vArc, ShipMaxVelocity(own), 0.5 * accel, accel, x);
    } else {
        arc = (1.5 * kPi - e.bearing) * r;
        // arc ends a quarter circle past the site, so that quarter is taken off again. With r 100
        // and bearing pi / 2, arc is about 314 and the site lies 157 along it.
        toSite = std::max(0.0, e.lead + arc - 0.5 * kPi * r);
        // Inside the circle the ship is moved at the constant arc speed, with no speeding up or
        // slowing down.
        x = vArc * dt - e.lead;
    }
    RVector commanded;
    RVector facing;
    if (x <= 0.0 && e.outside) {
        commanded = RVector::Sum(e.start, RVector::Scaled(e.line, x));
        facing = e.line;
    } else if (x < 0.0) {
        SmallCirclePoint(c, e, x, commanded, facing);
    } else if (x < arc) {
        ArcPoint(c, e, x, commanded, facing);
    } else {
        commanded = RVector::Sum(exitPoint, RVector::Scaled(c.side, x - arc));
        facing = c.side;
    }
    TaskWriteCommand(this, commanded, facing);
    // The present distance goes in before the estimate is read, so that the output takes this step
    // into account.
    AddSample(toSite, dt);
    double seconds = 0.0;
    Estimate(seconds);
    OutputDouble(this, 2, seconds);
    return PassedSite(c, commanded, p);
}

RStickToAttackSite::RStickToAttackSite(RRSVar* target, RRSVar* siteDistance, RRSVar* radius, RRSVar* direction,
                                       RRSVar* position, RRSVar* facing)
    : RProcess("RStickToAttackSite", nullptr, new RRSVarList(target, siteDistance, radius, direction),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t RStickToAttackSite::Execute()
{
    SiteStep step;
    if (!StartSiteStep(this, step)) {
        return RUNNING;
    }
    Ship* own = step.own;
    const double dt = step.dt;
    const RVector& p = step.p;
    const AttackCircle& c = step.c;
    const CircleEntry& e = step.e;
    const double r = c.radius;
    const double vArc = step.vArc;
    const double braking = ShipArrivalBraking(own);
    // Arc from the joining point to the site. Here x is counted from the site, so the joining
    // point lies at x = -toSite.
    const double toSite = (kPi - e.bearing) * r;
    RShipAI* agent = ProcessAgent(this);
    double x = 0.0;
    if (e.outside) {
        const double total = e.lead + toSite;
        // The 3500 is measured along the path, leg plus arc, not straight to the site. Inside the
        // circle the request is made at any distance.
        if (total <= 3500.0 && own->cloak != nullptr) {
            agent->RequestUncloak();
        }
        PositionTimeDtFromNowForStepDown2x(-total, dt, -toSite, 0.75, vArc, ShipMaxVelocity(own), braking, x);
    } else {
        if (own->cloak != nullptr) {
            agent->RequestUncloak();
        }
        PositionTimeDtFromNow(-(toSite + e.lead), dt, 0.0, vArc, braking, x);
    }
    RVector commanded;
    RVector facing;
    if (x >= 0.0) {
        // Past the site the ship leaves the circle and goes straight down the axis toward the
        // target.
        commanded = RVector::Difference(c.site, RVector::Scaled(c.axis, x));
        facing = RVector::Negated(c.axis);
    } else if (e.outside && x <= -toSite) {
        // x plus the whole path length is the distance covered this frame, laid off from the ship
        // along the leg.
        commanded = RVector::Sum(p, RVector::Scaled(e.line, x + e.lead + toSite));
        facing = e.line;
    } else if (!e.outside && x < -toSite) {
        // Adding toSite changes the origin from the site to the joining point, as the helper
        // expects. With toSite 300, x = -320 becomes -20, a point 20 before the touching point.
        SmallCirclePoint(c, e, x + toSite, commanded, facing);
    } else {
        ArcPoint(c, e, x + toSite, commanded, facing);
    }
    TaskWriteCommand(this, commanded, facing);
    return PassedSite(c, commanded, p);
}

RStickToTargetShip::RStickToTargetShip(RRSVar* target, RRSVar* distance, RRSVar* position, RRSVar* facing)
    : RProcess("RStickToTargetShip", nullptr, new RRSVarList(target, distance), new RRSVarList(position, facing),
               nullptr)
{
}

int16_t RStickToTargetShip::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(this);
    const RVector p = ShipPosition(own);
    const RVector q = PerceivedPosition(agent, target);
    const RVector drift = PerceivedVelocity(agent, target);
    const RVector toTarget = RVector::Normalized(RVector::Difference(q, p));
    const double dist = RVector::Length(RVector::Difference(q, p));
    const double keep = InputDouble(this, 1);
    RVector commanded;
    RVector facing;
    // The station-keeping below runs when a collision is harmless or no encounter needs handling.
    // Otherwise commanded and facing stay as AvoidShipEncounter left them.
    if (IsCollisionHarmless(own, target) != 0 || AvoidShipEncounter(own, target, toTarget, commanded, facing) == 0) {
        facing = ShipHeadingAfterTurnToward(own, toTarget, dt);
        const RVector carried = RVector::Sum(p, RVector::Scaled(drift, dt));
        // The target's drift already uses up part of the top speed: with a top speed of 100 and
        // the target moving 60 along the heading, 40 is left for closing. The floor of 10 keeps
        // this limit positive when the target is as fast or faster.
        const double closing = std::max(10.0, ShipMaxVelocity(own) - RVector::Dot(drift, facing));
        // Minus the gap to the wanted distance, whether the ship is too far or too close, so one
        // profile toward zero serves both cases.
        const double start = dist >= keep ? keep - dist : dist - keep;
        double x = 0.0;
        PositionTimeDtFromNow(start, dt, 0.0, closing, ShipArrivalBraking(own), x);
        // With keep 100 and x reaching -18 from a start of -20, the step is 2 at distance 120 and
        // -2 at distance 80.
        const double step = dist >= keep ? x - start : start - x;
        // While the nose still points away from the target the step is reversed, so that closing
        // does not carry the ship further off.
        const double sign = RVector::Dot(facing, toTarget) > 0.0 ? 1.0 : -1.0;
        // The step is added to a position already moved with the target's drift, so it changes the
        // gap and not the shared motion.
        commanded = RVector::Sum(carried, RVector::Scaled(facing, sign * step));
    }
    if ((own->flags & (kShipCloaked | kShipCloaking)) != 0 && GetMaxWeaponRange(own) >= dist) {
        agent->RequestUncloak();
    }
    TaskWriteCommand(this, commanded, facing);
    return RUNNING;
}

int IsClearOfShipWeapons(Ship* ship, Ship* other)
{
    // With radii of 200 and 300, centres more than 5500 apart count as clear without asking about
    // weapon cover.
    if (ShipCentreDistance(ship, other) > ship->radius + other->radius + 5000.0) {
        return 1;
    }
    return IsUnderWeaponCoverOf(ship, other, 0.6283185308) != 0 ? 0 : 1;
}
