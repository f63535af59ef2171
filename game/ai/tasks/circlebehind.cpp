/*
 * Flies a ship round to a point behind an enemy so that it arrives on the enemy's track, heading
 * the same way and at about its speed. On each step the point behind is worked out from the
 * enemy's motion, and the ship's place relative to two circles that touch the track there selects
 * one of four paths. The position and facing one frame along that path are the result, unless a
 * collision threatens and the dodge replaces them. The same step also asks to uncloak when hiding
 * no longer pays.
 */
#include "game/ai/tasks/circlebehind.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/encounter.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// x is the negative distance still to go and v the speed wanted at the end. The result is the
// place after dt, so callers add the path length to get the distance covered: a path of 500 and a
// result of -460 give 40.
double Arrival(double x, double dt, double v, double vmax, double rate)
{
    double out = 0.0;
    PositionTimeDtFromNow(x, dt, v, vmax, rate, out);
    return out;
}

// Angle of the arc from the radial direction d round to the track, where the circle touches it.
double ArcToTrack(const RVector& d, const RVector& across, bool ahead)
{
    // The goal lies opposite to across as seen from the circle's centre, so the arc is what is
    // left to 180 degrees. From ahead of the goal the way leads round the far side: with 60
    // degrees between d and across it is 120 from behind and 240 from ahead.
    const double a = SafeAcos(RVector::Dot(d, across));
    return ahead ? a + kPi : kPi - a;
}

}  // namespace

void PointBehindOnTrack(const RVector& e, const RVector& fe, const RVector& spin, double forwardSpeed,
                        double spacing, RVector& pb, RVector& fb)
{
    const double spinRate = RVector::Length(spin);
    if (spinRate > 0.0) {
        const RVector axis = RVector::Scaled(spin, 1.0 / spinRate);
        // The enemy's path is a circle of radius speed over spin rate. The lower bound keeps theta
        // at 0.11 pi or less, so a tight spin does not wrap the point round the enemy. With a
        // spacing of 4000, a speed of 1000 and a spin of 0.05, track is 20000 and theta 0.2.
        const double track = std::max(spacing / (0.11 * kPi), forwardSpeed / spinRate);
        // A quarter turn of the heading points to the centre of the enemy's circle, so the point
        // behind is shifted to the inside of the turn.
        const RVector side = RotateAboutAxis(fe, axis, kPi / 2.0);
        const double theta = spacing / track;
        pb = RVector::Sum(RVector::Difference(e, RVector::Scaled(fe, track * std::sin(theta))),
                          RVector::Scaled(side, track * (1.0 - std::cos(theta))));
        fb = RotateAboutAxis(fe, axis, -theta);
    } else {
        // Without spin the track is a straight line and the point lies right astern.
        pb = RVector::Difference(e, RVector::Scaled(fe, spacing));
        fb = fe;
    }
}

int IsBehindAndFacing(RShipAI* agent, Ship* enemy)
{
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr || enemy == nullptr) {
        return 0;
    }
    RPerceivedShip* seen = agent->GetPerception(enemy);
    const RVector f = ShipAxisZ(own);
    const RVector toEnemy = RVector::Normalized(RVector::Difference(seen->GetPosition(), ShipPosition(own)));
    // The enemy must be within about 45 degrees of the own bow, and the two headings less than 90
    // degrees apart, so the own ship is looking at the enemy from its rear half.
    return RVector::Dot(f, toEnemy) > 0.707 && RVector::Dot(f, seen->GetOrientation().GetColumn(2)) > 0.0 ? 1 : 0;
}

CircleBehindEnemy::CircleBehindEnemy(RRSVar* enemy, RRSVar* position, RRSVar* up, RRSVar* facing)
    : RProcess("CircleBehindEnemy", nullptr, new RRSVarList(enemy), new RRSVarList(position, up, facing), nullptr)
{
}

int16_t CircleBehindEnemy::Execute()
{
    Ship* own = nullptr;
    Ship* enemy = nullptr;
    if (!TaskShipAndOther(this, own, enemy)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    RShipAI* agent = ProcessAgent(this);
    RPerceivedShip* seen = agent->GetPerception(enemy);
    // Both radii are added so that the 3000 is a gap between the hulls and not between the
    // centres.
    const double spacing = enemy->radius + own->radius + 3000.0;
    const double ah = 0.5 * own->maxAcceleration[2];
    const double vmax = ShipMaxVelocity(own);
    const RVector p = ShipPosition(own);
    const RVector f = ShipAxisZ(own);
    const RVector e = seen->GetPosition();
    const double dE = RVector::Length(RVector::Difference(e, p));
    const RVector r = RVector::Normalized(RVector::Difference(e, p));

    const RMatrix enemyAxes = ShipOrientation(enemy);
    // The angular velocity is held in the ship's own axes and has to be turned into world axes
    // before it is combined with the heading.
    const RVector spinLocal(enemy->currentAngularVelocity[0], enemy->currentAngularVelocity[1],
                            enemy->currentAngularVelocity[2]);
    const double enemySpeed = RVector::Dot(seen->GetVelocity(), seen->GetOrientation().GetColumn(2));
    RVector pb;
    RVector fb;
    PointBehindOnTrack(e, ShipAxisZ(enemy), RMatrix::Transform(enemyAxes, spinLocal), enemySpeed, spacing, pb, fb);

    const RVector fromPb = RVector::Difference(p, pb);
    const RVector c = RVector::Normalized(fromPb);
    const RVector across = PerpendicularUnit(fb, c);
    // With this axis a positive turn along the circle reaches pb heading along fb. All the arcs
    // below rely on that sense of turn.
    const RVector w = RVector::Normalized(RVector::Cross(fb, across));
    const double turnRadius = shipGetTopSpeed(own) /
                              ((own->maxAngularVelocity[1] + own->maxAngularVelocity[0]) * 1.414213562 * 0.5);
    const RVector centre = RVector::Sum(pb, RVector::Scaled(across, turnRadius));
    const double dq = RVector::Length(RVector::Difference(p, centre));
    const double half = 0.5 * turnRadius;
    // Centre of the half-size circle, which touches the track at pb just as the big one does.
    const RVector p4 = RVector::Sum(pb, RVector::Scaled(across, half));
    const double dh = RVector::Length(RVector::Difference(p, p4));
    const double rate = ShipAverageMaxTurnRate(own);
    const double accel = ShipAverageMaxTurnAcceleration(own);
    const double speed = std::fabs(enemySpeed);
    const double dd = RVector::Dot(fromPb, fb);
    const double dk = RVector::Dot(fromPb, across);

    RVector position;
    RVector facing;
    RVector travel;
    // Just ahead of the point behind there is no room to curve round, so the ship makes for the
    // spot at the right spacing on its direct line to the enemy.
    if (dd > 0.0 && (dh < half || (dd < half && dk < half))) {
        travel = r;
        position = RVector::Difference(e, RVector::Scaled(r, spacing));
        facing = ShipHeadingAfterTurnToward(own, r, dt);
    } else if (dq > turnRadius) {
        // The tangent from the ship onto the turning circle, then round it to the point behind.
        const double alpha = SafeAcos(turnRadius / dq);
        const RVector tdir = RotateAboutAxis(RVector::Normalized(RVector::Difference(p, centre)), w, alpha);
        const RVector tangent = RVector::Sum(centre, RVector::Scaled(tdir, turnRadius));
        const double lt = RVector::Length(RVector::Difference(tangent, p));
        travel = RVector::Normalized(RVector::Difference(tangent, p));
        const double path = lt + turnRadius * ArcToTrack(tdir, across, RVector::Dot(c, fb) > 0.0);
        // Arrives at the enemy's speed but below the own cap, and t is the distance covered along
        // tangent and arc.
        const double t = Arrival(-path, dt, std::min(speed, 0.95 * vmax), vmax, ah) + path;
        const RVector turnSpin = RVector::Scaled(w, rate);
        if (t < lt) {
            facing = ShipHeadingAfterTurnToward(own, travel, dt);
            // Moves along the heading the ship can actually reach this frame, not along the
            // tangent itself.
            position = RVector::Sum(p, RVector::Scaled(facing, t));
        } else if (t < path) {
            // Only the part past the tangent counts as arc: t = 500 with lt = 300 and a radius of
            // 1000 is 0.2 rad round.
            const RVector d = RotateAboutAxis(tdir, w, (t - lt) / turnRadius);
            position = RVector::Sum(centre, RVector::Scaled(d, turnRadius));
            facing = TurnDirectionTowardWithSpin(f, RotateAboutAxis(d, w, kPi / 2.0), rate, accel, turnSpin, dt);
        } else {
            position = pb;
            facing = TurnDirectionTowardWithSpin(f, fb, rate, accel, turnSpin, dt);
        }
    } else if (dh >= half) {
        // Inside the turning circle: the circle through the ship that touches the track behind.
        travel = f;
        const double gw = RVector::Dot(fromPb, fb);
        const double gx = RVector::Dot(fromPb, across);
        // Standing on the point behind itself (gx = 0), the ship is there already.
        const double r2 = gx != 0.0 ? (gx * gx + gw * gw) / (2.0 * gx) : 0.0;
        const RVector c2 = RVector::Sum(pb, RVector::Scaled(across, r2));
        const RVector p3 = RVector::Normalized(RVector::Difference(p, c2));
        const double arc = ArcToTrack(p3, across, RVector::Dot(p3, fb) > 0.0) * r2;
        // Leaves room for one frame of acceleration and uses at most 0.8 of the turn rate on this
        // circle; the floor of 10 keeps a tiny circle from stopping the ship.
        double limit = std::min(vmax - ah * dt, 0.8 * rate * r2);
        limit = std::max(limit, 10.0);
        const double t = Arrival(-arc, dt, std::min(speed, 0.95 * limit), limit, ah) + arc;
        // A radius of 0 ends here too, before the division by r2 below.
        if (r2 <= 0.0 || t >= arc) {
            position = pb;
            facing = fb;
        } else {
            const RVector d = RotateAboutAxis(p3, w, t / r2);
            position = RVector::Sum(c2, RVector::Scaled(d, r2));
            facing = TurnDirectionTowardWithSpin(f, RotateAboutAxis(d, w, kPi / 2.0), rate, accel,
                                                 RVector::Scaled(w, 0.8 * rate), dt);
        }
    } else {
        travel = f;
        // At the circle's very centre any radial direction serves.
        RVector radial = RVector::Difference(p, centre);
        radial = dq > 0.0 ? RVector::Scaled(radial, 1.0 / dq) : AnyPerpendicularUnit(w);
        const RVector p5 =
            RVector::Sum(centre, RVector::Scaled(RotateAboutAxis(radial, w, dq / turnRadius), half));
        // The highest speed at which a circle of radius half can be followed at the full turn
        // rate.
        const double limit = std::min(vmax, rate * half);
        const double t = Arrival(-dq, dt, std::min(speed, 0.95 * limit), limit, ah) + dq;
        const RVector d = RotateAboutAxis(RVector::Normalized(RVector::Difference(p, p5)), w, t / half);
        position = RVector::Sum(p5, RVector::Scaled(d, half));
        facing = RotateAboutAxis(d, w, kPi / 2.0);
    }
    if (IsCollisionHarmless(own, enemy) == 0) {
        RVector dodgePosition;
        RVector dodgeFacing;
        // The dodge replaces both position and facing, whichever path was chosen; travel tells it
        // the direction planned.
        if (AvoidShipEncounter(own, enemy, travel, dodgePosition, dodgeFacing) != 0) {
            position = dodgePosition;
            facing = dodgeFacing;
        }
    }
    // Considered only with the enemy within weapon range: the cloak is given up if the enemy can
    // see the ship anyway, or if the ship sits behind it and faces it.
    if ((own->flags & (kShipCloaked | kShipCloaking)) != 0 && GetMaxWeaponRange(own) >= dE) {
        if (CanSeeShip(enemy, own) != 0) {
            agent->RequestUncloak();
        }
        if (IsBehindAndFacing(agent, enemy) != 0) {
            agent->RequestUncloak();
        }
    }
    TaskWriteVector(this, 0, position);
    TaskWriteVector(this, 1, RVector());
    TaskWriteVector(this, 2, facing);
    return RUNNING;
}
