/*
 * Predicts whether two ships, taken as moving spheres, are about to meet, and turns one of them
 * aside. AvoidShipEncounter gathers positions and velocities, SteerAwayFromEncounter decides and
 * blends the facing, and the former then derives a position step along that facing. The two
 * encounter checks wrap one prediction with different tolerances; the remaining functions are
 * independent vector and matrix helpers.
 */
#include "game/ai/tasks/encounter.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_contact.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"

namespace {

constexpr double kContactRadiusScale = 1.2;  // ships are dodged as spheres a fifth larger
constexpr double kBraceSeconds = 0.65;

// While the agent has offFlag set this reports no encounter and leaves time and distance
// unwritten. The tolerance grows with speed: at 1000 it is 2 for the tight check and 4 for the
// loose one.
int EncounterCheck(uint32_t offFlag, double toleranceScale, const RVector& P, const RVector& V, double r,
                   const RVector& T, const RVector& Tv, double tr, Ship* ship, double dt, double limit1,
                   double limit2, double& time, double& distance)
{
    if (ship->ai != nullptr && (ship->ai->flags & offFlag) != 0) {
        return 0;
    }
    const double tolerance = toleranceScale * RVector::Length(V);
    return TimeToSphereContactWithin(P, V, 500.0, r, T, Tv, tr, dt, tolerance, limit1, limit2, time, distance);
}

}  // namespace

int SteerAwayFromEncounter(const RVector& P, const RVector& V, double r, const RVector& T, const RVector& Tv,
                           double tr, Ship* ship, double dt, const RVector& forward, const RVector& wanted,
                           RVector& facing)
{
    facing = wanted;
    double gap = 0.0;
    double time = 0.0;
    if (TimeToSphereContact(P, V, r, T, Tv, tr, gap, time) == 0) {
        return 0;
    }
    const double R = r + tr;
    // Full weight at a gap of R, none at 2.5 R: with R 100, a gap of 175 gives 0.5.
    const double k1 = LerpClamped(R, 1.0, 2.5 * R, 0.0, gap);
    if (k1 <= 0.0) {
        return 0;
    }
    const double rate = ShipAverageMaxTurnRate(ship);
    // Time for a quarter turn. If it is 2 s, contact in 2.5 s gives k2 = 0.5; with k1 also 0.5 the
    // blend weight is 0.25.
    const double tTurn = kRHalfPi / rate;
    const double k2 = LerpClamped(tTurn, 1.0, 1.5 * tTurn, 0.0, time);
    if (k2 <= 0.0) {
        return 0;
    }
    const RVector otherDir = RVector::Normalized(Tv);
    const RVector e = PerpendicularUnit(otherDir, RVector::Normalized(RVector::Difference(T, P)));
    // The escape direction is square to the other ship's course, and taking the sign nearer the
    // nose keeps the turn within 90 degrees.
    RVector n = RVector::Cross(e, otherDir);
    if (RVector::Dot(n, forward) < 0.0) {
        n = RVector::Negated(n);
    }
    const RVector d = TurnDirectionTowardLimited(forward, n, rate, dt);
    facing = SlerpDirection(wanted, d, k1 * k2);
    if (time < kBraceSeconds) {
        shipSetHitTimer(ship);
    }
    return 1;
}

int AvoidShipEncounter(Ship* ship, Ship* other, const RVector& wanted, RVector& position, RVector& facing)
{
    const RVector P = ShipPosition(ship);
    const RVector Vw = ShipWorldVelocity(ship);
    const RVector forward = ShipAxisZ(ship);
    RVector T = ShipPosition(other);
    RVector Tv = ShipWorldVelocity(other);
    if (ship->ai != nullptr) {
        RPerceivedShip* seen = ship->ai->GetPerception(other);
        T = seen->GetPosition();
        Tv = seen->GetVelocity();
    }
    const double dt = SteeringFrameSeconds();
    RVector F;
    if (SteerAwayFromEncounter(P, Vw, kContactRadiusScale * ship->radius, T, Tv, kContactRadiusScale * other->radius,
                               ship, dt, forward, wanted, F) == 0) {
        // The position stays unwritten on this path, so the caller must supply its own step.
        facing = F;
        return 0;
    }
    const RVector toOther = RVector::Normalized(RVector::Difference(T, P));
    const double h = RVector::Dot(F, toOther);
    // The floor of 10 keeps g positive when the other ship recedes faster than this one can fly.
    const double g = std::max(ShipMaxVelocity(ship) - RVector::Dot(Tv, toOther), 10.0);
    const bool forwardMotion = ship->model != nullptr && ship->model->localVelocity.z > 0.0f;
    double along = 0.0;
    if (forwardMotion) {
        // The more F points at the other ship, the shorter the step: with dt 0.1 and g 200, h =
        // 0.25 gives 15, h = 1 gives 0 and h <= 0 the full 20. In reverse the step is negative and
        // shrinks as F turns directly away, because the tail then leads toward the other ship.
        along = h > 0.0 ? dt * g * (1.0 - h) : dt * g;
    } else {
        along = h >= 0.0 ? -dt * g : -dt * g * (h + 1.0);
    }
    position = RVector::Sum(P, RVector::Scaled(F, along));
    facing = F;
    return 1;
}

int EncounterCheckTight(const RVector& P, const RVector& V, double r, const RVector& T, const RVector& Tv, double tr,
                        Ship* ship, double dt, double limit1, double limit2, double& time, double& distance)
{
    return EncounterCheck(RShipAI::kEmergencyStopping, 0.002, P, V, r, T, Tv, tr, ship, dt, limit1, limit2, time,
                          distance);
}

int EncounterCheckLoose(const RVector& P, const RVector& V, double r, const RVector& T, const RVector& Tv, double tr,
                        Ship* ship, double dt, double limit1, double limit2, double& time, double& distance)
{
    return EncounterCheck(RShipAI::kEmergencyReversing, 0.004, P, V, r, T, Tv, tr, ship, dt, limit1, limit2, time,
                          distance);
}

RVector ChooseLoopSide(const RVector& reference, const RVector& separation, const RVector& c1, const RVector& c2)
{
    const RVector a = RVector::Dot(c1, separation) > 0.0 ? RVector::Negated(c1) : c1;
    const RVector b = RVector::Dot(c2, separation) > 0.0 ? RVector::Negated(c2) : c2;
    return RVector::Normalized(RVector::Dot(a, reference) > RVector::Dot(b, reference) ? a : b);
}

void KeepPointAheadAlong(const RVector& A, RVector& B, const RVector& n, double a, double b)
{
    const double c = RVector::Dot(RVector::Difference(B, A), n);
    const double m = a * b;
    // With a 20, b 2 and B 30 ahead, B moves 10 along n; at 40 or more it stays put. Its offset
    // across n is kept.
    if (c < m) {
        B = RVector::Sum(B, RVector::Scaled(n, m - c));
    }
}

// The angle is in radians; a quarter turn gives the first two rows (0, -1, 0) and (1, 0, 0).
RMatrix RotationAboutZ(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    RMatrix m;
    m.Set(c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0);
    return m;
}
