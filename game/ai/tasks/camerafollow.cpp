/*
 * Computes where a camera ship should stand at the end of the current frame and which way it
 * should look. One process picks a path of straight lines and arcs round the followed ship and
 * advances along it by one frame. The other aims at a fixed offset, closes on it in a frame moving
 * with the followed ship, and passes the result through LimitCameraMotion, which bounds turn and
 * speed by the camera's recorded positions. Distances along a path are signed: 0 is the goal or a
 * join on the path, and negative values lie before it.
 */
#include "game/ai/tasks/camerafollow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

double FrameSeconds()
{
    // A frame time of 0 is replaced because LimitCameraMotion divides by it.
    const double dt = SteeringFrameSeconds();
    return dt > 0.0 ? dt : 1e-6;
}

// The centre of the circle through the three points; false when they lie on one line.
bool CircleThrough(const RVector& p, const RVector& q, const RVector& s, RVector& centre)
{
    // With p as origin, the centre is ((|a|^2 b - |b|^2 a) x n) / (2 |n|^2), where n = a x b. For
    // p (0,0,0), q (2,0,0) and s (0,2,0), n is (0,0,4), the product is (32,32,0) and the centre is
    // (1,1,0).
    const RVector a = RVector::Difference(q, p);
    const RVector b = RVector::Difference(s, p);
    const RVector n = RVector::Cross(a, b);
    const double n2 = RVector::Dot(n, n);
    // n is zero for points on one line or points that coincide; the division below would fail, and
    // centre is left untouched.
    if (n2 <= 0.0) {
        return false;
    }
    const RVector w = RVector::Difference(RVector::Scaled(b, RVector::Dot(a, a)), RVector::Scaled(a, RVector::Dot(b, b)));
    centre = PointAlong(p, RVector::Cross(w, n), 0.5 / n2);
    return true;
}

// Finds the next camera position on the way to K, the point at distance R from T and at angle a
// from the tail direction B. The cases depend on where the camera stands relative to two circles:
// the one of radius R about T, and the one that has the line from T to K as its diameter. The arcs
// keep the camera from cutting across the followed ship on its way to the tail.
RVector CameraFollowPoint(Ship* camera, const RVector& T, const RVector& B, double R, double a, double dt)
{
    const RVector P = ShipPosition(camera);
    const RVector D = RVector::Normalized(RVector::Difference(P, T));
    const double dist = RVector::Length(RVector::Difference(P, T));
    // hB points away from the tail line on the camera's side, so K lies on that side too. Turning
    // by a positive angle about axis leads from hB toward B, which is why the arcs below use
    // negative angles for points before K.
    const RVector hB = PerpendicularUnit(B, D);
    const RVector axis = RVector::Cross(hB, B);
    const RVector O = RVector::Sum(RVector::Scaled(B, std::cos(a)), RVector::Scaled(hB, std::sin(a)));
    const RVector K = PointAlong(T, O, R);
    const double vmax = ShipMaxVelocity(camera);
    const double accel = camera->maxAcceleration[2];
    // Braking is planned with half the acceleration the camera has.
    const double b = 0.5 * accel;
    auto direct = [&] {
        const double d = RVector::Length(RVector::Difference(K, P));
        const RVector g = RVector::Normalized(RVector::Difference(K, P));
        double s = 0.0;
        // s is the place after dt, measured from K: with d = 100 and s = -80 the camera has
        // covered 20 and stands 80 short of K.
        PositionTimeDtFromNow(-d, dt, 0.0, vmax, b, s);
        return PointAlong(K, g, s);
    };
    // Straight flight is fine in two cases: the camera is already closer to the tail line than
    // angle a, or it lies beyond the plane that touches the circle at K, so the line does not
    // cross the circle. With R = 100, a camera 200 away and 60 degrees off O projects to 100 and
    // just qualifies.
    if (RVector::Dot(D, B) > std::cos(a) || RVector::Dot(O, D) * dist >= R) {
        return direct();
    }
    if (dist >= R) {
        // Outside the circle the path is the tangent to it and then the arc to K. For R = 100 and
        // a distance of 200 the touching point is 60 degrees round from D and the straight part is
        // about 173 long.
        const RVector Tt = RotateAboutAxis(D, axis, SafeAcos(R / dist));
        const RVector X = PointAlong(T, Tt, R);
        const RVector k = RVector::Normalized(RVector::Difference(X, P));
        const double dT = RVector::Length(RVector::Difference(X, P));
        const double arc = R * (SafeAcos(RVector::Dot(Tt, B)) - a);
        const double start = -(arc + dT);
        double s = 0.0;
        // The speed limit steps down from vmax to the turning speed of radius R at -arc, where the
        // curve begins, and the path ends at rest.
        PositionTimeDtFromNowForStepDown2x(start, dt, -arc, 0.0, ShipMaxSpeedForTurnRadius(camera, R), vmax, b, s);
        if (s - start <= dT) {
            return PointAlong(P, k, s - start);
        }
        // s is negative on the arc and counts back from K: s = -50 with R = 100 is half a radian
        // before it.
        return PointAlong(T, RotateAboutAxis(O, axis, s / R), R);
    }
    const RVector G = PointAlong(T, O, R / 2.0);
    // Being outside the circle on the diameter from T to K ensures that the touching point found
    // below is not past K, so arc2 is not negative.
    if (RVector::Length(RVector::Difference(P, G)) >= R / 2.0) {
        // A circle of radius R/2 through T and the camera touches the big circle from inside at
        // direction Cd. The angle at its own centre is twice alpha, so the arc is 2 * alpha * R/2
        // = alpha * R: with R = 100 and a distance of 50, alpha is 1.047 and arc1 about 104.7.
        const double alpha = SafeAcos(dist / R);
        const RVector Cd = RotateAboutAxis(D, axis, alpha);
        const RVector C = PointAlong(T, Cd, R / 2.0);
        const double arc1 = alpha * R;
        const double arc2 = R * (SafeAcos(RVector::Dot(Cd, B)) - a);
        double s = 0.0;
        // Enters the small circle at its turning speed, speeds up to the big one's and stops at K.
        PositionTimeDtFromNowGeneral(-arc1, dt, arc2, ShipMaxSpeedForTurnRadius(camera, R / 2.0),
                                     ShipMaxSpeedForTurnRadius(camera, R), 0.0, b, accel, s);
        // s is 0 where the two circles touch, so the sign tells which of them the camera is on.
        if (s < 0.0) {
            return PointAlong(C, RotateAboutAxis(Cd, axis, s / (R / 2.0)), R / 2.0);
        }
        return PointAlong(T, RotateAboutAxis(Cd, axis, s / R), R);
    }
    RVector C3;
    // Close in, a single circle through T, K and the camera leads to K. When the three are in line
    // no such circle exists and the straight path is taken.
    if (!CircleThrough(T, K, P, C3)) {
        return direct();
    }
    const double rho = RVector::Length(RVector::Difference(P, C3));
    const RVector fromC = RVector::Normalized(RVector::Difference(P, C3));
    const RVector toK = RVector::Normalized(RVector::Difference(K, C3));
    const double arc = rho * SafeAcos(RVector::Dot(fromC, toK));
    double s = 0.0;
    PositionTimeDtFromNow(-arc, dt, 0.0, ShipMaxSpeedForTurnRadius(camera, rho), b, s);
    // Past K, or so close that the rounding of the sum hides the rest, the point is carried on
    // along the tangent at K.
    if (s + arc < arc) {
        return PointAlong(C3, RotateAboutAxis(fromC, axis, (s + arc) / rho), rho);
    }
    return PointAlong(K, RotateAboutAxis(toK, axis, kHalfPi), s);
}

}  // namespace

RCameraFollow::RCameraFollow(RRSVar* ship, RRSVar* distance, RRSVar* angle, RRSVar* position, RRSVar* facing)
    : RProcess("RCameraFollow", nullptr, new RRSVarList(ship, distance, angle), new RRSVarList(position, facing),
               nullptr)
{
}

int16_t RCameraFollow::Execute()
{
    Ship* camera = nullptr;
    Ship* followed = nullptr;
    if (!TaskShipAndOther(this, camera, followed)) {
        return RUNNING;
    }
    RPerceivedShip* seen = ProcessAgent(this)->GetPerception(followed);
    const RVector T = seen->GetPosition();
    // Column 2 is the ship's forward axis, so its negative points out of the tail.
    const RVector B = RVector::Negated(seen->GetOrientation().GetColumn(2));
    const RVector point = CameraFollowPoint(camera, T, B, InputDouble(this, 1), InputDouble(this, 2), FrameSeconds());
    // The facing is taken from the new point, so it fits the place where the camera will be and
    // not the one it leaves.
    TaskWriteCommand(this, point, RVector::Normalized(RVector::Difference(T, point)));
    return RUNNING;
}

RCameraFollow2::RCameraFollow2(RRSVar* ship, RRSVar* x, RRSVar* y, RRSVar* z, RRSVar* position, RRSVar* facing)
    : RProcess("RCameraFollow2", nullptr, new RRSVarList(ship, x, y, z), new RRSVarList(position, facing), nullptr)
{
}

int16_t RCameraFollow2::Execute()
{
    Ship* camera = nullptr;
    Ship* followed = nullptr;
    if (!TaskShipAndOther(this, camera, followed)) {
        return RUNNING;
    }
    const double dt = FrameSeconds();
    CameraLimits limits;
    // The margins over the followed ship's own limits let the camera catch up: a ship with a top
    // speed of 1000 gives 1200, one with 500 gives 600 and is raised to 800.
    limits.speed = std::max(kLeastSpeed, 1.2 * ShipMaxVelocity(followed));
    limits.accel = 1.2 * followed->maxAcceleration[2];
    limits.turnRate = 1.1 * std::max({followed->maxAngularVelocity[0], followed->maxAngularVelocity[1],
                                      followed->maxAngularVelocity[2]});
    limits.turnAccel = followed->maxAngularAcceleration[0];
    RPerceivedShip* seen = ProcessAgent(this)->GetPerception(followed);
    const RVector T = seen->GetPosition();
    const RVector Tv = seen->GetVelocity();
    const RVector offset(InputDouble(this, 1), InputDouble(this, 2), InputDouble(this, 3));
    const RVector G = RVector::Sum(T, RMatrix::Transform(seen->GetOrientation(), offset));
    // The placements jump straight to the station, with no limits applied. The counter is not
    // reset, so this happens once in the life of the process.
    if (steps_ < 3) {
        ++steps_;
        TaskWriteCommand(this, G, RVector::Normalized(RVector::Difference(T, G)));
        return RUNNING;
    }
    // Where the camera would be if it simply drifted along with the followed ship for this frame;
    // only the gap left after that has to be closed.
    const RVector X = PointAlong(ShipPosition(camera), Tv, dt);
    const RVector Wd = RVector::Normalized(RVector::Difference(G, X));
    const double r = RVector::Length(RVector::Difference(G, X));
    // The speed left for closing the gap. With a limit of 1200 and a ship moving at 1000 away
    // along Wd it is 200; the floor of 1 keeps it positive when the ship outruns the limit.
    const double Z = std::max(1.0, limits.speed - RVector::Dot(Tv, Wd));
    double s = 0.0;
    PositionTimeDtFromNow(-r, dt, 0.0, Z, limits.accel, s);
    // s runs from -r up to 0, so s + r is the part closed: r = 50 and s = -30 give 20.
    const RVector Q = PointAlong(X, Wd, s + r);
    RVector facing = RVector::Normalized(RVector::Difference(T, Q));
    // Standing on the followed ship there is no direction to look in, so the present one is kept.
    if (RVector::Length(facing) == 0.0) {
        facing = ShipAxisZ(camera);
    }
    RVector position;
    RVector facingOut;
    LimitCameraMotion(camera, limits, dt, Q, facing, position, facingOut);
    TaskWriteCommand(this, position, facingOut);
    return RUNNING;
}

void LimitCameraMotion(Ship* camera, const CameraLimits& limits, double dt, const RVector& Q, const RVector& facing,
                       RVector& position, RVector& facingOut)
{
    const RVector P = ShipPosition(camera);
    const RVector L1 = RVector::FromArray(camera->historyPosition[2]);
    const RVector L0 = RVector::FromArray(camera->historyPosition[1]);
    // Recorded milliseconds become seconds, and dt stands in when the record holds no time, so the
    // speed below is not divided by 0.
    const double interval = camera->historyFrameMs[1] > 0 ? camera->historyFrameMs[1] * 0.001 : dt;
    const RVector moved = RVector::Difference(P, L1);
    const double m = RVector::Length(moved);
    const RVector u = RVector::Normalized(moved);
    const double speed = m / interval;
    RVector omega;
    const RVector before = RVector::Difference(L1, L0);
    // The turn rate of the course is the angle between the last two recorded moves over the
    // interval. It needs two real moves; otherwise omega keeps its initial value.
    if (m > 0.0 && RVector::Length(before) > 0.0) {
        const RVector p = RVector::Normalized(before);
        const RVector n = RVector::Cross(p, u);
        if (RVector::Length(n) > 0.0) {
            omega = RVector::Scaled(RVector::Normalized(n), SafeAcos(RVector::Dot(p, u)) / interval);
        }
    }
    const double rateCap = 1.5 * limits.turnRate;
    RVector q = RVector::Normalized(RVector::Difference(Q, P));
    RVector sigma;
    // Without a past move or a distance to Q there is no course to turn from, and dir is simply q.
    const bool turning = m > 0.0 && RVector::Length(RVector::Difference(Q, P)) > 0.0;
    if (turning) {
        q = TurnDirectionTowardWithinTime(u, q, dt, rateCap, limits.turnAccel);
        const RVector n = RVector::Cross(u, q);
        if (RVector::Length(n) > 0.0) {
            sigma = RVector::Scaled(RVector::Normalized(n), SafeAcos(RVector::Dot(u, q)) / dt);
        }
    }
    double rate[3] = {sigma.x, sigma.y, sigma.z};
    const double was[3] = {omega.x, omega.y, omega.z};
    for (int i = 0; i < 3; ++i) {
        // Each component is held within the cap and within turnAccel * dt of its last value: at
        // 0.2 with an acceleration of 2 and dt = 0.05 it may become 0.1 to 0.3.
        const double lo = std::max(-rateCap, was[i] - limits.turnAccel * dt);
        const double hi = std::min(rateCap, was[i] + limits.turnAccel * dt);
        rate[i] = std::min(std::max(rate[i], lo), hi);
    }
    const RVector clamped(rate[0], rate[1], rate[2]);
    const double spin = RVector::Length(clamped);
    const RVector dir = turning && spin > 0.0 ? RotateAboutAxis(u, RVector::Normalized(clamped), spin * dt) : q;
    // Only the part of the way to Q that lies along the permitted course counts. It is negative
    // when Q lies behind, and the camera may then back up.
    const double needed = RVector::Dot(RVector::Difference(Q, P), dir) / dt;
    const double lo = std::max(-limits.speed, speed - limits.accel * dt);
    // At a speed of 1000 with a cap of 800, an acceleration of 2000 and dt = 0.05, lo is 900 and
    // hi is 800, and v becomes 800.
    const double hi = std::min(limits.speed, speed + limits.accel * dt);
    // The cap wins over the acceleration limit when a fast camera must slow more than it can.
    const double v = std::min(std::max(needed, lo), hi);
    position = PointAlong(P, dir, v * dt);
    facingOut = facing;
}
