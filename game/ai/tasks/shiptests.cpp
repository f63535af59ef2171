/*
 * Stateless checks on a ship's movement, damage and geometry, with a few numeric helpers for
 * learning features and timers. Most read the ship directly; IsShipClosingAndFacing instead judges
 * the other ship by what the agent perceives of it. The rest tests depend on the recorded motion
 * history, and the damage tests walk the resource tree to different depths and limits, so they are
 * not interchangeable.
 */
#include "game/ai/tasks/shiptests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/perceivedship.h"
#include "engine/object.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"

int IsShipSteered(Ship* ship)
{
    // The cheap tests come first, because GetShipAI makes an agent for a ship that lacks one; the
    // player's ship and ships flown by the AI never get that far.
    if (ship == shipGetPlayer() || (ship->aiFlags & kShipAIFlies) != 0) {
        return 1;
    }
    return GetShipAI(ship)->motionSync != nullptr ? 1 : 0;
}

double ShipCentreDistanceSquared(const Ship* a, const Ship* b)
{
    return RVector::LengthSquared(RVector::Difference(ShipPosition(b), ShipPosition(a)));
}

double ShipCentreDistance(const Ship* a, const Ship* b)
{
    return std::sqrt(ShipCentreDistanceSquared(a, b));
}

double ShipSurfaceDistance(const Ship* a, const Ship* b)
{
    const double d = ShipCentreDistance(a, b) - a->radius - b->radius;
    // Centres 10 apart with radii 4 and 7 give -1, which is reported as 0.
    return d < 0.0 ? 0.0 : d;
}

int IsFacingShieldUp(Ship* a, Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    // The argument order matters: the shield belongs to b and is the one turned toward a. A
    // charged shield that is switched off does not count as up.
    const Resource* facing = shipFacingShield(a, b);
    return facing != nullptr && (facing->flags & kResOnline) != 0 && facing->charge > 0.0f ? 1 : 0;
}

// The limits apply to the change between two recorded frames, not to a speed per second. Only the
// forward axis is compared, so a pure roll about it still counts as rest, unlike in
// ShipExactlyAtRest.
int ShipAtRest(const Ship* ship)
{
    const float* p0 = ship->historyPosition[1];
    const float* p1 = ship->historyPosition[2];
    const float* m0 = ship->historyOrientation[1];
    const float* m1 = ship->historyOrientation[2];
    // The forward axis is column 2 of the row-order matrix.
    const RVector moved(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]);
    const RVector turned(m1[2] - m0[2], m1[5] - m0[5], m1[8] - m0[8]);
    return RVector::Length(moved) < 0.00001 && RVector::Length(turned) < 0.00001 ? 1 : 0;
}

int ShipExactlyAtRest(const Ship* ship)
{
    // The comparison is by bytes over whole arrays, so any roll shows up, and 0.0 and -0.0 count
    // as different.
    return std::memcmp(ship->historyPosition[1], ship->historyPosition[2], sizeof ship->historyPosition[1]) == 0 &&
                   std::memcmp(ship->historyOrientation[1], ship->historyOrientation[2],
                               sizeof ship->historyOrientation[1]) == 0
               ? 1
               : 0;
}

// A timer of 1.0 with dt 0.5 goes to 0.5 and returns 0, then reaches 0 and returns 1. Later calls
// return 0, so the expiry is signalled once until the timer is set again.
int CountDownTimer(double& timer, double dt)
{
    if (!(timer > 0.0)) {
        return 0;
    }
    if (timer > dt) {
        timer -= dt;
        return 0;
    }
    timer = 0.0;
    return 1;
}

// The weighted sum grows whether or not features is given; pass null when only the score is
// wanted.
void AddFeature(const double* weights, double* features, double x, int index, double& sum)
{
    sum += x * weights[index];
    if (features != nullptr) {
        features[index] = x;
    }
}

void AddResourceFeature(const Resource* system, const double* weights, double* features, int index, double& sum)
{
    if (system == nullptr) {
        if (features != nullptr) {
            // Written explicitly so that a reused array does not keep the value of an earlier
            // call.
            features[index] = 0.0;
        }
        return;
    }
    AddFeature(weights, features, std::clamp(static_cast<double>(system->efficiency), 0.0, 1.5), index, sum);
}

int ClampedStepCount(double n, double x)
{
    // With x = 0.03125 the quotient is 192: n = 500 gives 192, n = 150 stays 150, and n = 50 is
    // raised to 96. The lower bound is applied last, so it wins over the quotient too.
    return static_cast<int>(std::ceil(std::max(96.0, std::min(n, 6.0 / x))));
}

int IsShipClosingAndFacing(Ship* ship, Ship* other)
{
    if (ship == nullptr || other == nullptr) {
        return 0;
    }
    RPerceivedShip* seen = GetShipAI(ship)->GetPerception(other);
    // Points from the other ship's perceived position to this ship, so a positive dot product
    // below means toward us.
    RVector toShip = RVector::Difference(ShipPosition(ship), seen->GetPosition());
    toShip.Normalize();
    const RVector closing = RVector::Difference(seen->GetVelocity(), ShipWorldVelocity(ship));
    const RVector bow = seen->GetOrientation().GetColumn(2);
    // The closing test needs only the sign, so the relative velocity is not normalised. The bow
    // test compares with a cosine, 0.5 for 60 degrees, and relies on toShip having unit length.
    return RVector::Dot(closing, toShip) > 0.0 && RVector::Dot(bow, toShip) > 0.5 ? 1 : 0;
}

int ShipHasCriticalDamage(const Ship* ship)
{
    if (ship == nullptr || ship->resources == nullptr) {
        return 0;
    }
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        const Resource* top = ship->resources[i];
        if (top == nullptr || (top->flags & kResCritical) == 0) {
            // Skipping a top-level system that is not critical skips its children too, even those
            // marked critical themselves.
            continue;
        }
        if (top->efficiency <= 0.1f) {
            return 1;
        }
        for (int32_t k = 0; k < top->numResources && top->subresources != nullptr; ++k) {
            const Resource* sub = top->subresources[k];
            // Subsystems have the looser limit: an efficiency of 0.12 counts here but not for the
            // top-level system above.
            if (sub != nullptr && (sub->flags & kResCritical) != 0 && sub->efficiency <= 0.15f) {
                return 1;
            }
        }
    }
    return 0;
}

namespace {

// Descends through systems that are not critical as well, so a marked system is found at any
// depth, which ShipHasCriticalDamage does not do.
bool HasFailedVitalSystem(const Resource* system)
{
    if (system == nullptr) {
        return false;
    }
    if ((system->flags & kResCritical) != 0 && system->efficiency < 0.1f) {
        return true;
    }
    for (int32_t k = 0; k < system->numResources && system->subresources != nullptr; ++k) {
        if (HasFailedVitalSystem(system->subresources[k])) {
            return true;
        }
    }
    return false;
}

}  // namespace

int IsShipNearDeath(const Ship* ship)
{
    // Tested before the dying flag, so an ignored ship is not near death even while it is dying.
    if (IsShipIgnoredByAI(ship) != 0) {
        return 0;
    }
    if ((ship->flags & kShipDying) != 0) {
        return 1;
    }
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        if (HasFailedVitalSystem(ship->resources[i])) {
            return 1;
        }
    }
    return 0;
}

void ShipWorldToLocal(const Ship* ship, const float point[3], float out[3])
{
    const Object3D* model = ship != nullptr ? ship->model : nullptr;
    if (model == nullptr) {
        std::memcpy(out, point, 3 * sizeof(float));
        return;
    }
    const float d[3] = {point[0] - model->position.x, point[1] - model->position.y, point[2] - model->position.z};
    for (int i = 0; i < 3; ++i) {
        // Column i of the orientation is the ship's axis i in the world.
        out[i] = model->orientation.m[0][i] * d[0] + model->orientation.m[1][i] * d[1] + model->orientation.m[2][i] * d[2];
    }
}

void ShipLocalToWorld(const Ship* ship, const float point[3], float out[3])
{
    const Object3D* model = ship != nullptr ? ship->model : nullptr;
    if (model == nullptr) {
        std::memcpy(out, point, 3 * sizeof(float));
        return;
    }
    // Copied before out is written, so the later rows still read the original point when both
    // arguments are the same array.
    const float p[3] = {point[0], point[1], point[2]};
    const float origin[3] = {model->position.x, model->position.y, model->position.z};
    for (int i = 0; i < 3; ++i) {
        out[i] = model->orientation.m[i][0] * p[0] + model->orientation.m[i][1] * p[1] +
                 model->orientation.m[i][2] * p[2] + origin[i];
    }
}

void ResetShipMotionSync(Ship* ship)
{
    if (ship != nullptr) {
        GetShipAI(ship)->ResetMotionSync();
    }
}

void DropShipMotionSync(Ship* ship)
{
    if (ship != nullptr) {
        GetShipAI(ship)->DeleteMotionSync();
    }
}
