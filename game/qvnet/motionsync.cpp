#include "game/qvnet/motionsync.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rmotion_internal.h"
#include "game/qvnet/session.h"
#include "game/ship/ship.h"

double MotionBlendTime = 1.0;
double MotionMinSendInterval = 0.05;
double MotionMaxSendInterval = 10.0;
double MotionErrorThreshold = 30.0;

void motionSyncResetTuning()
{
    MotionBlendTime = 1.0;
    MotionMinSendInterval = 0.05;
    MotionMaxSendInterval = 10.0;
    MotionErrorThreshold = 30.0;
}

namespace {

constexpr double kQuarterTurn = 1.570796326795;

// Seconds from a to b on the wrapping millisecond clock.
double SecondsBetween(uint32_t a, uint32_t b)
{
    return static_cast<double>(b - a) * 0.001;
}

// Later on the wrapping millisecond clock.
bool IsLater(uint32_t t, uint32_t than)
{
    return t != than && static_cast<int32_t>(t - than) > 0;
}

bool IsZero(const RVector& v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// The gravity pull the ship would feel now, without disturbing the force the agent gathers.
RVector GravityForce(Ship* ship)
{
    RShipAI* ai = GetShipAI(ship);
    const RVector kept = ai->force;
    ai->force = RVector();
    ApplyGravityPull(ship);
    const RVector pull = ai->force;
    ai->force = kept;
    return pull;
}

}  // namespace

MotionState ShipMotionState(const Ship* ship, uint32_t time)
{
    MotionState s;
    s.position = rmotion::ModelPosition(ship);
    s.velocity = rmotion::ModelLocalVelocity(ship);
    s.orientation = Quaternion::FromMatrix(rmotion::ModelOrientation(ship));
    RVector axis;
    double angle = 0.0;
    AxisAngleOfRotationVector(rmotion::CurrentSpin(ship), axis, angle);
    if (angle != 0.0) {
        s.spin = Quaternion::FromAxisAngle(axis, angle);
    }
    s.time = time;
    return s;
}

MotionSyncRecord::MotionSyncRecord(Ship* ship)
{
    Snapshot(ship);
    latest = base;
    blendEnd = base.time;
}

void MotionSyncRecord::Snapshot(Ship* ship)
{
    base = ShipMotionState(ship, netGetTime());
    shown = base;
}

MotionState MotionSyncRecord::Extrapolate(const MotionState& s, Ship* ship, uint32_t t)
{
    return IsLater(t, s.time) ? ExtrapolateUnder(s, ship, t, GravityForce(ship)) : ExtrapolateUnder(s, ship, t, RVector());
}

MotionState MotionSyncRecord::ExtrapolateUnder(const MotionState& s, Ship* ship, uint32_t t, const RVector& pull)
{
    MotionState out = s;
    out.time = t;
    if (!IsLater(t, s.time)) {
        return out;
    }
    const double dt = SecondsBetween(s.time, t);
    Quaternion half = s.spin;
    const double c = half.ScaleAngle(dt / 2.0);
    Quaternion mid = s.orientation;
    Quaternion end = s.orientation;
    double k = dt;
    if (c != 0.0) {
        mid = Quaternion::Multiply(s.orientation, half);
        end = Quaternion::Multiply(mid, half);
        k = dt * std::sin(c) / c;
    }
    const RVector d = RVector::Sum(RVector::Scaled(s.velocity, k), GetShipAI(ship)->GetTractorShakeOffset());
    const RVector p = RVector::Sum(s.position, Quaternion::Rotate(mid, d));
    out.position = TranslateUnderForce(ship, p, RVector(), pull, dt);
    out.orientation = end;
    return out;
}

void MotionSyncRecord::Refresh(Ship* ship)
{
    latest = Extrapolate(base, ship, netGetTime());
}

double MotionSyncRecord::Error(Ship* ship) const
{
    const MotionState real = ShipMotionState(ship, latest.time);
    double e = RVector::Length(RVector::Difference(real.position, latest.position));
    if (IsZero(real.velocity) && !IsZero(latest.velocity)) {
        e += 30.0;
    } else {
        e += 0.4 * RVector::Length(RVector::Difference(latest.velocity, real.velocity));
    }
    e += 450.0 * (1.0 - Quaternion::Dot(latest.orientation, real.orientation));
    if (real.spin.w == 1.0 && latest.spin.w != 1.0) {
        e += 30.0;
    } else {
        e += 1000.0 * (1.0 - Quaternion::Dot(latest.spin, real.spin));
    }
    return e;
}

int MotionSyncShouldSend(MotionSyncRecord* record, Ship* ship)
{
    const double age = SecondsBetween(record->base.time, netGetTime());
    if (age < MotionMinSendInterval) {
        return 0;
    }
    if (age > MotionMaxSendInterval) {
        return 1;
    }
    return record->Error(ship) >= MotionErrorThreshold ? 1 : 0;
}

void MotionSyncRecord::ApplyReceived(Ship* ship, const float* position, const float* velocity,
                                     const Quaternion& orientation, const Quaternion& spin, uint32_t time)
{
    const uint32_t now = netGetTime();
    latest.position = RVector::FromArray(position);
    latest.velocity = RVector::FromArray(velocity);
    latest.orientation = orientation;
    latest.spin = spin;
    latest.time = IsLater(time, now) ? now : time;
    if (placeAtFirstState) {
        // Placed now, not at the next frame's dead reckoning: whatever looks at the ship before
        // then sees it where its owner put it.
        placeAtFirstState = false;
        base = latest;
        blendLength = 0;
        blendEnd = now;
        if (ship != nullptr) {
            DeadReckon(ship);
        }
        return;
    }
    base = shown;
    // A message in the middle of a blend does not start the whole blend again: a ship turning hard
    // sends every few frames, and each new whole blend would keep its copy mostly on the old
    // track (seen: raiders over 100 units from their owners' places). The blend still ends where
    // the running one would, in a quarter of the whole time at least.
    const uint32_t whole = static_cast<uint32_t>(MotionBlendTime * 1000.0);
    uint32_t length = whole;
    if (IsLater(blendEnd, now)) {
        length = std::max(blendEnd - now, whole / 4);
    }
    blendLength = length;
    blendEnd = now + length;
}

MotionState BlendMotionStates(const MotionState& a, const MotionState& b, double f)
{
    const double s = std::sin(f * kQuarterTurn);
    MotionState out;
    out.position = RVector::Sum(RVector::Scaled(a.position, s), RVector::Scaled(b.position, 1.0 - s));
    out.velocity = RVector::Sum(RVector::Scaled(a.velocity, f), RVector::Scaled(b.velocity, 1.0 - f));
    out.orientation = Quaternion::Slerp(a.orientation, b.orientation, 1.0 - f);
    out.spin = Quaternion::Slerp(a.spin, b.spin, 1.0 - f);
    out.time = a.time;
    return out;
}

void MotionSyncRecord::DeadReckon(Ship* ship)
{
    if (ship->model == nullptr) {
        return;
    }
    const uint32_t now = netGetTime();
    const uint32_t before = shown.time;
    // Both extrapolations feel the pull on the ship where it is now: it is measured once.
    const RVector pull = GravityForce(ship);
    const MotionState e2 = ExtrapolateUnder(latest, ship, now, pull);
    if (!IsLater(blendEnd, now)) {
        shown = e2;
    } else {
        const double f = blendLength > 0 ? static_cast<double>(blendEnd - now) / blendLength : 0.0;
        shown = BlendMotionStates(ExtrapolateUnder(base, ship, now, pull), e2, f);
        shown.time = now;
    }
    RVector acceleration;
    if (IsLater(now, before)) {
        acceleration = RVector::Scaled(RVector::Difference(shown.velocity, rmotion::ModelLocalVelocity(ship)),
                                       1.0 / SecondsBetween(before, now));
    }
    ApplyShipMotion(ship, shown.position, shown.velocity, acceleration, Quaternion::ToMatrix(shown.orientation),
                    RotationVectorFromQuaternion(shown.spin));
}
