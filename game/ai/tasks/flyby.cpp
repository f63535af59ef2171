/*
 * Plans one frame at a time for fly-by, dive and veer manoeuvres. Each Execute fetches the two
 * ships, lays out the whole remaining path from where the ship is now, asks a kinematics helper
 * how far along that path it will be after the frame, and turns that single number back into a
 * point and a heading. Since the path is rebuilt every step, hardly anything is carried over: a
 * pass latch in RFlyByRelativePosition, the approach and side directions in RVeerAway, and the
 * samples behind the estimate. FlybyLineUpStep holds the geometry shared by the two line-up
 * processes that take no turn radius. When TaskShipAndOther fails, a process returns RUNNING and
 * writes no command.
 */
#include "game/ai/tasks/flyby.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kConeAngle = 0.1 * kPi;

// Callers put the origin at the start of the slow stretch: x is minus the way left before it, hold
// its length and vLow its speed. The result is the position after dt on the same scale, so adding
// back the way before the stretch gives the distance from the ship's present place.
double TwoPhase(double x, double dt, double hold, double vLow, double vmax, double decel, double accel)
{
    double out = 0.0;
    PositionTimeDtFromNowTwoPhase(x, dt, hold, vLow, vmax, decel, accel, out);
    return out;
}

// Here the origin is the point of arrival and v the speed wanted there. A ship 500 short passes x
// = -500; a result of -420 means it flies 80 this frame and has 420 left, and a result of 0 or
// more means the point is reached within the frame.
double Arrival(double x, double dt, double v, double vmax, double rate)
{
    double out = 0.0;
    PositionTimeDtFromNow(x, dt, v, vmax, rate, out);
    return out;
}

// The other ship's perceived orientation turning a direction of its frame into world axes.
RVector TargetFrameDirection(RShipAI* agent, Ship* target, const RVector& local)
{
    return RMatrix::Transform(agent->GetPerception(target)->GetOrientation(), local);
}

// The tangent from p to the sphere of radius radius about q (dist = |q - p| > radius), on the
// side of w: its unit direction and its length.
RVector SphereTangent(const RVector& u, double dist, double radius, const RVector& w, double& length)
{
    // The ratio is the sine of the angle between the line to q and the tangent. With radius 600
    // and dist 1000 it is 0.6, the cosine 0.8 and the tangent 800 long. Clamping at 0 keeps a
    // rounding error near dist = radius from reaching the square root as a negative number.
    const double ratio = radius / dist;
    const double cosine = std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
    length = cosine * dist;
    return RVector::Sum(RVector::Scaled(u, cosine), RVector::Scaled(PerpendicularUnit(u, w), ratio));
}

}  // namespace

FlybyLineUp FlybyLineUpStep(Ship* own, const RVector& q, const RVector& dir, double dt)
{
    const double c = std::cos(kConeAngle);
    const double s = std::sin(kConeAngle);
    const double vmax = shipGetImpulseOutput(own);
    const double accel = own->maxAcceleration[2];
    const double brake = 0.5 * accel;
    const RVector p = ShipPosition(own);
    const RVector r = RVector::Difference(p, q);
    const double dist = RVector::Length(r);
    const RVector rhat = RVector::Normalized(r);
    // Normalised here, so callers may pass a direction of any non-zero length.
    const RVector dhat = RVector::Normalized(dir);
    const RVector n = PerpendicularUnit(dhat, rhat);
    // Turning about this axis carries n toward dhat, that is, from the ship's side of the line
    // onto the line. Both branches use it for the turns and, crossed with the radius direction,
    // for the heading.
    const RVector axis = RVector::Normalized(RVector::Cross(n, dhat));
    const double x = dist * RVector::Dot(n, rhat);
    const double y = dist * RVector::Dot(rhat, dhat);
    const RVector edge = RVector::Sum(RVector::Scaled(dhat, c), RVector::Scaled(n, s));
    const double beta = SafeAcos(RVector::Dot(rhat, dhat));
    FlybyLineUp out;
    double along = 0.0;  // position along the line from q, once on it
    double past = 0.0;   // the way flown beyond the start of the final run
    if (beta > kConeAngle) {
        // The turn circle has its centre on the cone edge, at dist - rho from q. It touches the
        // swing circle from inside and also the line, so (dist - rho) * s must equal rho. At dist
        // 1000, with s = 0.309, rho is 236; the centre is 764 out and 764 * 0.309 = 236 off the
        // line.
        const double rho = dist * s / (1.0 + s);
        const double arcLen = (beta - kConeAngle) * dist;
        // From the cone edge the radius direction turns through the cone angle to reach dhat, then
        // a further quarter circle to reach -n, where the circle touches the line and the heading
        // is -dhat.
        const double turnLen = (kPi / 2.0 + kConeAngle) * rho;
        const RVector rates = shipMaxAngularVelocitiesIgnoringEmergencyTurns(own);
        const double turnSpeed = std::min({vmax, 2.0 * rho * rates.x, 2.0 * rho * rates.y});
        const double s1 = TwoPhase(-arcLen, dt, turnLen, turnSpeed, vmax, brake, accel) + arcLen;
        // The way left is taken from the ship's present place, before this frame's movement is
        // subtracted.
        out.remaining = arcLen + turnLen;
        if (s1 < arcLen) {
            const RVector u = RotateAboutAxis(rhat, axis, s1 / dist);
            out.position = RVector::Sum(q, RVector::Scaled(u, dist));
            out.facing = RVector::Cross(axis, u);
            return out;
        }
        if (s1 < arcLen + turnLen) {
            const RVector u = RotateAboutAxis(edge, axis, (s1 - arcLen) / rho);
            out.position = RVector::Sum(RVector::Sum(q, RVector::Scaled(edge, dist - rho)), RVector::Scaled(u, rho));
            out.facing = RVector::Cross(axis, u);
            return out;
        }
        // Distance from q of the point where the turn circle touches the line. Whatever the frame
        // covers beyond the turn is flown from there toward q.
        along = (dist - rho) * c;
        past = s1 - arcLen - turnLen;
    } else {
        // Inside the cone the turn is planned again from the ship's own position every step: the
        // circle through the ship that touches the line has its centre on the cone edge.
        const double root = std::sqrt(std::max(0.0, x * (x * (s * s - c * c) + 2.0 * y * s * c)));
        // A circle centred k along the cone edge touches the line when its radius is k * s;
        // requiring it to pass through the ship gives a quadratic in k, of which this is the
        // smaller root. On the cone edge it comes to dist / (1 + s), the same centre as in the
        // branch above, so the path does not jump when the ship enters the cone. On the line
        // itself (x = 0) it is y / c, which makes the arc 0 and along equal to y.
        const double k = (x * s + y * c - root) / (c * c);
        const RVector m = RVector::Sum(q, RVector::Scaled(edge, k));
        RVector w = RVector::Difference(p, m);
        const double rad = RVector::Length(w);
        w = RVector::Normalized(w);
        // The turn ends where the radius direction is -n, so the angle left is the one between w
        // and -n.
        const double arc = rad * SafeAcos(RVector::Dot(RVector::Negated(w), n));
        const double turnSpeed = ShipMaxSpeedForTurnRadius(own, rad);
        const double s2 = TwoPhase(0.0, dt, arc, turnSpeed, vmax, brake, accel);
        out.remaining = arc;
        if (s2 < arc) {
            const RVector u = RotateAboutAxis(w, axis, s2 / rad);
            out.position = RVector::Sum(m, RVector::Scaled(u, rad));
            out.facing = RVector::Cross(axis, u);
            return out;
        }
        along = k * c;
        past = s2 - arc;
    }
    // along - past goes negative once the frame carries the ship through q, and the command then
    // simply lies on the far side of it.
    out.position = RVector::Sum(q, RVector::Scaled(dhat, along - past));
    out.facing = RVector::Negated(dhat);
    out.onLine = true;
    return out;
}

RPrepareFlybyApproachC::RPrepareFlybyApproachC(RRSVar* target, RRSVar* direction, RRSVar* position, RRSVar* facing,
                                               RRSVar* estimate)
    : RProcess("RPrepareFlybyApproachC", nullptr, new RRSVarList(target, direction),
               new RRSVarList(position, facing, estimate), nullptr)
{
}

int16_t RPrepareFlybyApproachC::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const FlybyLineUp step =
        FlybyLineUpStep(own, PerceivedPosition(ProcessAgent(this), target), InputVector(this, 1), dt);
    TaskWriteCommand(this, step.position, step.facing);
    // The remaining way is sampled on every step that has both ships, the finishing one included,
    // before the estimate is drawn from the samples.
    AddSample(step.remaining, dt);
    double seconds = 0.0;
    Estimate(seconds);
    OutputDouble(this, 2, seconds);
    return step.onLine ? SUCCEEDED : RUNNING;
}

RPrepareFlybyApproach::RPrepareFlybyApproach(RRSVar* target, RRSVar* direction, RRSVar* unused, RRSVar* position,
                                             RRSVar* facing)
    : RProcess("RPrepareFlybyApproach", nullptr, new RRSVarList(target, direction, unused),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t RPrepareFlybyApproach::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const FlybyLineUp step = FlybyLineUpStep(own, PerceivedPosition(ProcessAgent(this), target),
                                             InputVector(this, 1), SteeringFrameSeconds());
    TaskWriteCommand(this, step.position, step.facing);
    return step.onLine ? SUCCEEDED : RUNNING;
}

RFlyByRelativePosition::RFlyByRelativePosition(RRSVar* target, RRSVar* direction, RRSVar* distance, RRSVar* speed,
                                               RRSVar* position, RRSVar* facing)
    : RProcess("RFlyByRelativePosition", nullptr, new RRSVarList(target, direction, distance, speed),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t RFlyByRelativePosition::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    // The latch is cleared by the step that reaches or passes the goal. That step still returns
    // RUNNING with its command, and the failure follows on the next call. Nothing here sets the
    // latch again, so later calls on the same object keep coasting and failing.
    if (passing_ == 0) {
        TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(ShipWorldVelocity(own), dt)), RVector());
        return FAILED;
    }
    RShipAI* agent = ProcessAgent(this);
    const RVector q = PerceivedPosition(agent, target);
    const double passDistance = InputDouble(this, 2);
    const double passSpeed = InputDouble(this, 3);
    const double vmax = shipGetImpulseOutput(own);
    const double acc = 0.5 * own->maxAcceleration[2];
    const RVector toTarget = RVector::Difference(q, p);
    const double dist = RVector::Length(toTarget);
    const RVector u = RVector::Normalized(toTarget);
    // Used without normalising, so a direction that is not of unit length would put the goal at a
    // distance other than passDistance and distort b below.
    const RVector w = TargetFrameDirection(agent, target, InputVector(this, 1));
    const RVector goal = RVector::Sum(q, RVector::Scaled(w, passDistance));
    const RVector toGoal = RVector::Difference(goal, p);
    const double length = RVector::Length(toGoal);
    const RVector g = RVector::Normalized(toGoal);
    // Cosine between the course to the goal and the direction from the goal to the target. It
    // scales the arrival speed: at b = 1, flying straight at the target, the speed is 0; at b =
    // 0.5 the angle is 60 degrees and the speed two thirds of passSpeed; near b = 0 it approaches
    // passSpeed.
    const double b = -RVector::Dot(g, w);
    if (b > 0.0) {
        // The goal lies short of the target: arrive the faster the more squarely it is met.
        const double x = Arrival(-length, dt, SafeAcos(b) * passSpeed / (kPi / 2.0), vmax, acc);
        TaskWriteCommand(this, RVector::Sum(goal, RVector::Scaled(g, x)), g);
        // x is measured from the goal, so a value of 0 or more means this frame reaches it and the
        // pass is over.
        passing_ = x < 0.0 ? 1 : 0;
    } else if (dist > passDistance) {
        double d = 0.0;
        // The goal is on the far side of its tangent plane, so the straight way there could cut
        // through the sphere of passDistance about the target. The ship takes the tangent that
        // leans toward the goal's side instead.
        const RVector t = SphereTangent(u, dist, passDistance, w, d);
        const double x = Arrival(-d, dt, passSpeed, vmax, acc);
        TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(t, d + x)), t);
        // d + x is the way flown this frame along the tangent. The pass goes on while the goal,
        // projected on that course, still lies at least that far ahead.
        passing_ = RVector::Dot(t, g) * length >= d + x ? 1 : 0;
    } else {
        const double step = passSpeed * dt;
        // Already within passDistance. If the goal lies on the target's side of the ship, it moves
        // out at right angles to the target, toward the goal's side, and the latch stays set;
        // otherwise it heads straight for the goal and the latch clears when one step would
        // overshoot it.
        if (RVector::Dot(g, u) > 0.0) {
            const RVector side = PerpendicularUnit(u, w);
            TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(side, step)), side);
            passing_ = 1;
        } else {
            TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(g, step)), g);
            passing_ = step <= length ? 1 : 0;
        }
    }
    return RUNNING;
}

RFlyToRelativePosition::RFlyToRelativePosition(RRSVar* target, RRSVar* direction, RRSVar* distance,
                                               RRSVar* position, RRSVar* facing)
    : RProcess("RFlyToRelativePosition", nullptr, new RRSVarList(target, direction, distance),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t RFlyToRelativePosition::Execute()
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
    const double radius = InputDouble(this, 2);
    const double vmax = shipGetImpulseOutput(own);
    const double acc = 0.5 * own->maxAcceleration[2];
    const RVector toTarget = RVector::Difference(q, p);
    const double dist = RVector::Length(toTarget);
    const RVector u = RVector::Normalized(toTarget);
    // Normalised before and after the rotation, so the goal lies exactly radius from the target
    // whatever the length of the input.
    const RVector w =
        RVector::Normalized(TargetFrameDirection(agent, target, RVector::Normalized(InputVector(this, 1))));
    const RVector goal = RVector::Sum(q, RVector::Scaled(w, radius));
    const RVector toGoal = RVector::Difference(goal, p);
    const double length = RVector::Length(toGoal);
    const RVector g = RVector::Normalized(toGoal);
    RVector position;
    RVector facing;
    // The goal faces the ship, so the straight course to it stays outside the sphere. The arrival
    // speed is 0 in all the cases, because the ship is to stay at the goal.
    if (-RVector::Dot(g, w) > 0.0) {
        const double x = Arrival(-length, dt, 0.0, vmax, acc);
        position = RVector::Sum(goal, RVector::Scaled(g, x));
        facing = g;
    } else if (dist > radius) {
        // The tangent onto the sphere, then the great circle from the tangent point to the goal.
        double d = 0.0;
        const RVector t = SphereTangent(u, dist, radius, w, d);
        const RVector touch = RVector::Sum(p, RVector::Scaled(t, d));
        const RVector touchDir = RVector::Normalized(RVector::Difference(touch, q));
        const double angle = SafeAcos(RVector::Dot(touchDir, w));
        const double arc = radius * angle;
        // Following the great circle bends the course toward the target by the same angle as the
        // radius direction turns, so the heading at the goal is the tangent turned by that angle.
        const RVector endFacing = RotateDirectionTowardByAngle(t, u, angle);
        // Tangent and arc are treated as one way that ends at the goal. With d = 3000 and arc =
        // 1000, x = -2500 is still on the tangent, 1500 short of the touching point; x = -500 is
        // on the arc, at f = 0.5.
        const double x = Arrival(-(arc + d), dt, 0.0, vmax, acc);
        if (x < -arc) {
            position = RVector::Sum(touch, RVector::Scaled(t, arc + x));
            facing = t;
        } else if (x < 0.0) {
            const double f = arc > 0.0 ? (x + arc) / arc : 1.0;
            position = RVector::Sum(q, RVector::Scaled(SlerpDirection(touchDir, w, f), radius));
            facing = SlerpDirection(t, endFacing, f);
        } else {
            facing = endFacing;
            position = RVector::Sum(goal, RVector::Scaled(facing, x));
        }
    } else {
        const double x = Arrival(-length, dt, 0.0, vmax, acc);
        // From inside the sphere, with the goal on the target's side, the ship slides out sideways
        // by the distance it would have made toward the goal, x + length.
        if (RVector::Dot(u, g) > 0.0) {
            facing = PerpendicularUnit(u, w);
            position = RVector::Sum(p, RVector::Scaled(facing, x + length));
        } else {
            position = RVector::Sum(goal, RVector::Scaled(g, x));
            facing = g;
        }
    }
    // Near the goal the ship turns to face the target.
    if (length <= radius / 2.0) {
        facing = u;
    } else if (length < radius) {
        facing = SlerpDirection(u, facing, (length - radius / 2.0) / (radius / 2.0));
    }
    // Only the facing is held to the turn limits. The position was settled above, so the ship may
    // move along a course it is not yet facing.
    facing = TurnDirectionTowardWithinTime(ShipAxisZ(own), facing, dt, ShipAverageMaxTurnRate(own),
                                           ShipAverageMaxTurnAcceleration(own));
    TaskWriteCommand(this, position, facing);
    return RUNNING;
}

namespace {

// The circles of the line-up through the target: a point at angle phi on the circle about centre
// with radius rho lies at centre + rho (n cos phi + D sin phi) and travels along D cos phi -
// n sin phi, so every turn carries n toward D.
struct ApproachFrame {
    // d and n must be unit vectors at right angles, with n on the ship's side of the line;
    // otherwise Place would not trace a circle.
    RVector q;
    RVector d;
    RVector n;

    // phi = 0 is the point farthest out along n, heading along d; phi = pi is the opposite point,
    // heading along -d. For a circle centred at Along(rho), that second point is the target
    // itself.
    void Place(const RVector& centre, double rho, double phi, RVector& position, RVector& facing) const
    {
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        position = RVector::Sum(centre, RVector::Scaled(RVector::Sum(RVector::Scaled(n, c), RVector::Scaled(d, s)), rho));
        facing = RVector::Difference(RVector::Scaled(d, c), RVector::Scaled(n, s));
    }
    RVector Along(double a) const { return RVector::Sum(q, RVector::Scaled(n, a)); }
};

}  // namespace

RPrepareFlybyApproachB::RPrepareFlybyApproachB(RRSVar* target, RRSVar* direction, RRSVar* radius, RRSVar* position,
                                               RRSVar* facing)
    : RProcess("RPrepareFlybyApproachB", nullptr, new RRSVarList(target, direction, radius),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t RPrepareFlybyApproachB::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    ApproachFrame f;
    f.q = PerceivedPosition(ProcessAgent(this), target);
    f.d = RVector::Normalized(InputVector(this, 1));
    const double rad = InputDouble(this, 2);
    const RVector r = RVector::Difference(p, f.q);
    const double dist = RVector::Length(r);
    if (dist == 0.0) {
        // At the target's very position no circle gives a direction: hold.
        TaskWriteCommand(this, p, ShipAxisZ(own));
        return RUNNING;
    }
    const RVector rhat = RVector::Scaled(r, 1.0 / dist);
    f.n = PerpendicularUnit(f.d, rhat);
    const double u = RVector::Dot(r, f.n);
    const double w = RVector::Dot(r, f.d);
    const double accel = own->maxAcceleration[2];
    const double brake = 0.5 * accel;
    // Turn speeds come from the radius of each arc, so a tighter arc gets its own limit.
    auto speed = [own](double radius) { return ShipMaxSpeedForTurnRadius(own, radius); };
    const RVector finalCentre = f.Along(rad);
    RVector position;
    RVector facing;
    double overshoot = -1.0;  // set once the final run is reached
    bool besideTarget = false;
    // Sliding the final circle along the line until it meets the ship is useful only if the ship
    // is already at or past that circle's farthest point from the target; earlier on it the ship
    // would still be moving away. Up to rad off the line this holds by itself. Between rad and 2 *
    // rad, b is the ship's angle on the slid circle and the atan2 the angle of that farthest
    // point.
    if (w > 0.0 && u <= 2.0 * rad) {
        if (u <= rad) {
            besideTarget = true;
        } else {
            const double b = SafeAcos((u - rad) / rad);
            besideTarget = b >= std::atan2(w - rad * std::sin(b), rad);
        }
    }
    if (w < 0.0 && u * u + w * w < 4.0 * rad * rad) {
        // Behind the target and near: a circle through the ship touching the final circle.
        const double a = (u * u + w * w - 4.0 * rad * rad) / (2.0 * u - 4.0 * rad);
        const double rho = 2.0 * rad - a;
        const double big = SafeAcos((u - a) / rho);
        const double x = big * rho;
        const double q = kPi * rad;
        // If the first circle is the tighter one, its speed is held until its end and the ship may
        // then speed up. Otherwise the ship must be down to the final circle's speed by the time
        // it gets there.
        const double s = rho < rad ? TwoPhase(0.0, dt, x, speed(rho), speed(rad), brake, accel)
                                   : Arrival(-x, dt, speed(rad), speed(rho), brake) + x;
        if (s < x) {
            f.Place(f.Along(a), rho, -big * (1.0 - s / x), position, facing);
        } else if (s < x + q) {
            f.Place(finalCentre, rad, (s - x) / rad, position, facing);
        } else {
            overshoot = s - x - q;
        }
    } else if (w >= 0.0 && (u - rad) * (u - rad) + w * w <= rad * rad) {
        // Inside the final circle: the circle through the ship that touches the line at the target.
        const double a = (u * u + w * w) / (2.0 * u);
        const double big = kPi - SafeAcos((u - a) / a);
        const double x = big * a;
        const double e = speed(a) * dt;
        if (e >= x) {
            overshoot = e - x;
        } else {
            f.Place(f.Along(a), a, kPi - big * (1.0 - e / x), position, facing);
        }
    } else if (besideTarget) {
        // Beside the target on the approach side: the final circle slid along the line.
        const double gamma = SafeAcos((rad - u) / rad);
        const double h = w - rad * std::sin(gamma);
        const RVector centre = RVector::Sum(finalCentre, RVector::Scaled(f.d, h));
        const double x = gamma * rad;
        const double e = speed(rad) * dt;
        if (e >= x) {
            overshoot = e - x;
        } else {
            f.Place(centre, rad, kPi - gamma * (1.0 - e / x), position, facing);
        }
    } else {
        // Far: around the target at the present distance, then the turn onto the line. The turn
        // circle's centre lies rad off the line at dist - rad from the target, so its direction k
        // makes the angle whose sine is rad / (dist - rad) with the line.
        const double alpha = SafeAsin(rad / (dist - rad));
        // Ships that come to this branch are at least 2 * rad from the target, because nearer ones
        // were taken by the cases above, so the sine is at most 1. With rad 1000 and dist 3000 it
        // is 0.5: the centre lies 2000 out at 30 degrees, 1000 off the line, and the turn covers
        // 120 degrees.
        const RVector k = RVector::Sum(RVector::Scaled(f.d, std::cos(alpha)), RVector::Scaled(f.n, std::sin(alpha)));
        const RVector centre = RVector::Sum(f.q, RVector::Scaled(k, dist - rad));
        const double big = SafeAcos(RVector::Dot(k, rhat));
        const double x = big * dist;
        const double q = (alpha + kPi / 2.0) * rad;
        const double s = TwoPhase(-x, dt, q, speed(rad), speed(dist), brake, accel) + x;
        if (s <= x) {
            const double step = x > 0.0 ? s * big / x : 0.0;
            f.Place(f.q, dist, SafeAcos(RVector::Dot(rhat, f.n)) + step, position, facing);
        } else if (s < x + q) {
            f.Place(centre, rad, kPi - (alpha + kPi / 2.0) * (1.0 - (s - x) / q), position, facing);
        } else {
            overshoot = s - x - q;
        }
    }
    if (overshoot >= 0.0) {
        TaskWriteCommand(this, RVector::Difference(f.q, RVector::Scaled(f.d, overshoot)), RVector::Negated(f.d));
        return SUCCEEDED;
    }
    TaskWriteCommand(this, position, facing);
    return RUNNING;
}

RDiveDirectlyAt::RDiveDirectlyAt(RRSVar* target, RRSVar* stopDistance, RRSVar* arrivalSpeed, RRSVar* position,
                                 RRSVar* facing)
    : RProcess("RDiveDirectlyAt", nullptr, new RRSVarList(target, stopDistance, arrivalSpeed),
               new RRSVarList(position, facing), nullptr)
{
}

int16_t RDiveDirectlyAt::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const RVector p = ShipPosition(own);
    const RVector d = RVector::Difference(PerceivedPosition(ProcessAgent(this), target), p);
    const double dist = RVector::Length(d);
    const RVector dhat = RVector::Normalized(d);
    // Position on a scale whose zero is the stop distance, negative while outside it. With a stop
    // distance of 2000 and the target 5000 away it is -3000; if z comes out at -2900, the ship is
    // sent 100 along the line.
    const double start = InputDouble(this, 1) - dist;
    const double z = Arrival(start, SteeringFrameSeconds(), InputDouble(this, 2), ShipMaxVelocity(own),
                             ShipArrivalBraking(own));
    TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(dhat, z - start)), dhat);
    return z >= 0.0 ? SUCCEEDED : RUNNING;
}

RVeerAway::RVeerAway(RRSVar* target, RRSVar* radius, RRSVar* angle, RRSVar* speed, RRSVar* lead, RRSVar* position,
                     RRSVar* facing, RRSVar* side)
    : RProcess("RVeerAway", nullptr, new RRSVarList(target, radius, angle, speed, lead),
               new RRSVarList(position, facing, side), nullptr)
{
}

int16_t RVeerAway::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RPerceivedShip* seen = ProcessAgent(this)->GetPerception(target);
    const double r = InputDouble(this, 1);
    const double theta = InputDouble(this, 2);
    const double speed = InputDouble(this, 3);
    const double lead = InputDouble(this, 4);
    const double vmax = ShipMaxVelocity(own);
    const double accel = own->maxAcceleration[2];
    const RVector p = ShipPosition(own);
    const RVector q = seen->GetPosition();
    const RVector d = RVector::Difference(q, p);
    const double dist = RVector::Length(d);
    const RVector dhat = RVector::Normalized(d);
    RVector w0 = side_;
    // The approach direction is frozen on the first step and the side is first taken from the
    // reverse of the target's own z axis. Later steps start from the stored side, so the target's
    // turning does not swing the plane of the manoeuvre about.
    if (first_ != 0) {
        first_ = 0;
        approach_ = dhat;
        w0 = RVector::Negated(seen->GetOrientation().GetColumn(2));
    }
    const RVector& f = approach_;
    side_ = PerpendicularUnit(f, w0);
    const RVector& e = side_;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // ahead is the way along F to the start of the arc, which lies lead short of the target;
    // sideways is how far the ship already stands from the target toward E.
    const double ahead = dist * RVector::Dot(f, dhat) - lead;
    const double sideways = -dist * RVector::Dot(dhat, e);
    // The arc starts at phi = 0, lead short of the target and heading along F, and curves toward E
    // until the heading has turned by theta. There the radius direction is normal, the side offset
    // is rise and the heading is exitDir.
    const RVector centre = RVector::Sum(RVector::Difference(q, RVector::Scaled(f, lead)), RVector::Scaled(e, r));
    const RVector fromCentre = RVector::Difference(p, centre);
    const double g = RVector::Length(fromCentre);
    const RVector normal = RVector::Difference(RVector::Scaled(f, s), RVector::Scaled(e, c));
    const double rise = (1.0 - c) * r;
    const RVector exitDir = RVector::Sum(RVector::Scaled(f, c), RVector::Scaled(e, s));
    // Zero on this scale is the end of the arc: negative values are the way still to fly before
    // it, positive ones the way out along the exit.
    auto progress = [&](double from) {
        double out = 0.0;
        PositionTimeDtFromNowForStepUp(from, dt, speed, vmax, accel, out);
        return out;
    };
    // A point of the veer circle at angle phi, and the way a ship there travels.
    auto onArc = [&](double phi, RVector& position, RVector& facing) {
        position = RVector::Sum(centre, RVector::Scaled(RVector::Difference(RVector::Scaled(f, std::sin(phi)),
                                                                            RVector::Scaled(e, std::cos(phi))),
                                                        r));
        facing = RVector::Sum(RVector::Scaled(f, std::cos(phi)), RVector::Scaled(e, std::sin(phi)));
    };
    RVector position;
    RVector facing;
    // Past the arc, either by side offset or by having crossed the exit tangent. The ship flies
    // parallel to the exit line from where it is and is not pulled onto it. With r 1000 and theta
    // 60 degrees, rise is 500, so a sideways of 933 gives z0 = 433 / 0.866 = 500. Dividing by s is
    // why theta must stay strictly between 0 and pi.
    if (sideways >= rise || RVector::Dot(fromCentre, normal) >= r) {
        const double z0 = (sideways - rise) / s;
        position = RVector::Sum(p, RVector::Scaled(exitDir, progress(z0) - z0));
        facing = exitDir;
    } else if ((sideways < 0.0 || ahead > 0.0) && g > r) {
        const RVector ub = RVector::Scaled(fromCentre, 1.0 / g);
        const double k = SafeAcos(r / g) - (kPi / 2.0 - SafeAcos(RVector::Dot(f, ub)));
        const RVector touch = RVector::Sum(
            centre, RVector::Scaled(RVector::Difference(RVector::Scaled(f, std::sin(k)), RVector::Scaled(e, std::cos(k))),
                                    r));
        const RVector leg = RVector::Difference(touch, p);
        const double legLength = RVector::Length(leg);
        const RVector u = RVector::Normalized(leg);
        const double arc = (theta - k) * r;
        const double total = -(arc + legLength);
        const double z = progress(total);
        if (z < -arc) {
            position = RVector::Sum(p, RVector::Scaled(u, z - total));
            facing = u;
        } else if (z < 0.0) {
            // z / r is the angle still missing from theta, as a negative number. With r 1000 and
            // theta 1.047, z = -500 puts the ship at phi = 0.547.
            onArc(z / r + theta, position, facing);
        } else {
            position = RVector::Sum(RVector::Sum(centre, RVector::Scaled(normal, r)), RVector::Scaled(exitDir, z));
            facing = exitDir;
        }
    } else {
        // Inside the circle: the ship counts as standing on the arc.
        const double alpha = SafeAcos((r - sideways) / r);
        const double z = TwoPhase(alpha * r, dt, theta * r, speed, vmax, 0.5 * accel, accel);
        if (z >= theta * r) {
            const double w2 = z - theta * r;
            // Only the displacement between the two arc points is added to the ship's position, so
            // an offset from the arc along F is kept and not corrected by a jump.
            position = RVector::Sum(p, RVector::Sum(RVector::Scaled(f, w2 * c + s * r - r * std::sin(alpha)),
                                                    RVector::Scaled(e, w2 * s + rise - sideways)));
            facing = exitDir;
        } else {
            const double a = z / r;
            position = RVector::Sum(p, RVector::Sum(RVector::Scaled(f, r * std::sin(a) - r * std::sin(alpha)),
                                                    RVector::Scaled(e, r * (1.0 - std::cos(a)) - sideways)));
            facing = RVector::Sum(RVector::Scaled(f, std::cos(a)), RVector::Scaled(e, std::sin(a)));
        }
    }
    TaskWriteCommand(this, position, facing);
    TaskWriteVector(this, 2, e);
    // The distance is the one at the start of the frame, and this frame's command has already been
    // written when the process succeeds.
    return dist > target->radius + own->radius + 4000.0 ? SUCCEEDED : RUNNING;
}
