/*
 * Keeps one ship's picture of another: pose and motion are copied from the real ship while it is
 * seen and carried forward by dead reckoning while it is not. Refresh decides between the two at
 * most once a frame. The pose and motion getters call Update first, which works out a sensor level
 * and refreshes if that has not yet happened in the frame, so reading a value can change the
 * record. GetEffectiveSensorLevel can also trigger the refresh, with its own level.
 */
#include "game/ai/plans/perceivedship.h"

#include <climits>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/motionest.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/shiptests.h"
#include "game/base/frame.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/space/space.h"

namespace {

constexpr uint32_t kShipInvulnerable = 0x400000;
// Ships not cloaking are seen up to this centre distance whatever the sensor level.
constexpr double kPlainSightDistance = 30000.0;

double FrameStep()
{
    const double dt = mainGetFrameSeconds();
    return dt > 0.0 ? dt : 1e-6;
}

// The chance per frame of a chance per second p over dt seconds.
double FrameChance(double p, double dt)
{
    if (p >= 1.0) {
        return 1.0;
    }
    // Compounding makes the chance independent of the frame rate: p = 0.5 over 0.5 s gives 1 -
    // 0.5^0.5 = 0.293, and two such frames together give 0.5 again.
    return p > 0.0 ? 1.0 - std::pow(1.0 - p, dt) : 0.0;
}

}  // namespace

// INT_MIN stands for no refresh yet, so the first query runs one; the value of seen set here is
// the state that refresh starts from.
RPerceivedShip::RPerceivedShip(Ship* observerShip, Ship* observedShip)
    : lastRefreshFrame(INT_MIN), observer(observerShip), observed(observedShip)
{
    Snapshot(FrameStep());
    seen = observed != nullptr && (observed->flags & (kShipCloaked | kShipInvulnerable)) == 0 ? 1 : 0;
}

void RPerceivedShip::Snapshot(double dt)
{
    position = ShipPosition(observed);
    orientation = ShipOrientation(observed);
    if (observed == nullptr) {
        worldVelocity = localVelocity = localAcceleration = angularVelocity = RVector();
        return;
    }
    GetShipMotionVectors(observed, &worldVelocity, &localVelocity, &localAcceleration, &angularVelocity);
    // An observer updated first in the frame finds the other ship not yet moved on, so the copy is
    // advanced one step.
    if (IsShipUpdatedBefore(observer, observed) != 0) {
        Extrapolate(dt);
    }
}

// The first call in a frame settles the outcome; a later one with another level changes nothing.
// The order of the tests matters: the camera ship is dealt with before the invulnerable flag, so
// it sees such ships too, while a different location hides a ship even from it.
void RPerceivedShip::Refresh(double level)
{
    const double dt = FrameStep();
    const int frame = mainGetFrameCount();
    if (lastRefreshFrame == frame) {
        return;
    }
    // Stamped first, so that the queries below return at once.
    lastRefreshFrame = frame;
    const RResourceTuning& t = ResourceTuning();
    if (observed == nullptr || IsSameLocation(observer, observed) == 0) {
        seen = 0;
    } else if (observer == shipGetCameraShip()) {
        seen = 1;
    } else if ((observed->flags & kShipInvulnerable) != 0) {
        seen = 0;
    } else if (level >= t.MinimumSensorLevelForSeeingShips) {
        seen = 1;
    } else if ((observed->flags & kShipCloakStates) == 0 && ShipCentreDistance(observer, observed) <= kPlainSightDistance) {
        seen = 1;
    } else {
        const bool ai = IsAIFlyingShip(observer) != 0;
        const double x = GetSensorLevel(observer, observed, 0);
        // p is the chance per second of changing state: of losing a ship now seen, or of glimpsing
        // one now unseen.
        double p;
        if (seen != 0) {
            p = ai ? LerpClamped(t.SensorPrecision1, t.AIProbGlimpseOfShipLostIn1SecAtSensorPrecision1,
                                 t.SensorPrecision2, t.AIProbGlimpseOfShipLostIn1SecAtSensorPrecision2, x)
                   : LerpClamped(t.SensorPrecision1, t.ProbGlimpseOfShipLostIn1SecAtSensorPrecision1,
                                 t.SensorPrecision2, t.ProbGlimpseOfShipLostIn1SecAtSensorPrecision2, x);
        } else {
            p = ai ? LerpClamped(t.SensorPrecision1, t.AIProbShipSeenIn1SecAtSensorPrecision1, t.SensorPrecision2,
                                 t.AIProbShipSeenIn1SecAtSensorPrecision2, x)
                   : LerpClamped(t.SensorPrecision1, t.ProbShipSeenIn1SecAtSensorPrecision1, t.SensorPrecision2,
                                 t.ProbShipSeenIn1SecAtSensorPrecision2, x);
        }
        if (RandomUniform(0) <= FrameChance(p, dt)) {
            seen = seen != 0 ? 0 : 1;
        }
    }
    if (seen != 0) {
        secondsUnseen = 0.0;
        Snapshot(dt);
    } else {
        secondsUnseen += dt;
        Extrapolate(dt);
    }
}

void RPerceivedShip::Update()
{
    if (lastRefreshFrame != mainGetFrameCount()) {
        Refresh(GetRawSensorLevel(false));
    }
}

double RPerceivedShip::GetTimeSinceSeen()
{
    Update();
    return secondsUnseen;
}

RVector RPerceivedShip::GetPosition()
{
    Update();
    return position;
}

RVector RPerceivedShip::GetVelocity()
{
    Update();
    return worldVelocity;
}

RVector RPerceivedShip::GetLocalVelocity()
{
    Update();
    return localVelocity;
}

RMatrix RPerceivedShip::GetOrientation()
{
    Update();
    return orientation;
}

RVector RPerceivedShip::GetXAxis()
{
    Update();
    return orientation.GetColumn(0);
}

RVector RPerceivedShip::GetYAxis()
{
    Update();
    return orientation.GetColumn(1);
}

RVector RPerceivedShip::GetZAxis()
{
    Update();
    return orientation.GetColumn(2);
}

double RPerceivedShip::GetRawSensorLevel(bool skipCloak) const
{
    const Resource* scanners = observer != nullptr ? observer->scanners : nullptr;
    if (scanners == nullptr || observed == nullptr || (scanners->flags & kResOnline) == 0 ||
        ((observer->flags & kShipCloaked) != 0 && (observer->flags2 & kShip2CloakBlinds) != 0)) {
        return 0.0;
    }
    const RResourceTuning& t = ResourceTuning();
    // Penalties come off after the falloff and nothing clamps the result: output 100 at falloff
    // 0.5 with penalties of 20, 10 and 30 gives 50 - 60 = -10.
    double level = resourceGetOutput(scanners) * SensorFalloff(t, SensorDistance(observer, observed)) -
                   (spaceGetTerrainEffectValue(observer, nullptr, kTerrainSensorPenalty) +
                    spaceGetTerrainEffectValue(observed, nullptr, kTerrainECM) +
                    (observed->ecm != nullptr ? resourceGetOutput(observed->ecm) : 0.0));
    const Resource* cloak = observed->cloak;
    // Both bits must be set before the cloak counts; testing the mask for non-zero would accept
    // either one.
    if (!skipCloak && cloak != nullptr &&
        (cloak->flags & (kResOperational | kResOnline)) == (kResOperational | kResOnline)) {
        level -= CloakSensorPenalty(observed->timeCloaked);
    }
    if (observed->tractorTarget != nullptr || observed->tractoredBy != nullptr) {
        level += t.SensorBoostForSeeingTractoredShips;
    }
    if (observed->damageVisibility > 0.0f) {
        level += observed->damageVisibility;
    }
    return level;
}

double RPerceivedShip::GetEffectiveSensorLevel(bool skipCloak)
{
    const double level = GetRawSensorLevel(skipCloak);
    const double least = ResourceTuning().MinimumSensorLevelForSeeingShips;
    if (level >= least) {
        return level;
    }
    // A ship that is seen counts for at least the threshold: with a threshold of 10, a level of 4
    // becomes 10 when seen and stays 4 otherwise.
    Refresh(level);
    return seen != 0 ? least : level;
}

// The order matters: turn, then accelerate, then move by the new velocity in the new orientation.
// The rotation is multiplied on the right because the angular velocity is taken in the ship's own
// frame. A local speed of 100 with acceleration 10 over 0.1 s becomes 101 and moves the ship 10.1.
void RPerceivedShip::Extrapolate(double dt)
{
    orientation.PostMultiply(RotationMatrixFromVector(RVector::Scaled(angularVelocity, dt)));
    localVelocity = RVector::Sum(localVelocity, RVector::Scaled(localAcceleration, dt));
    worldVelocity = RMatrix::Transform(orientation, localVelocity);
    position = RVector::Sum(position, RMatrix::Transform(orientation, RVector::Scaled(localVelocity, dt)));
}

// Frees this record as well, so the caller must drop its pointer. next is read before the delete
// because the record is gone afterwards.
void RPerceivedShip::DeleteChain()
{
    RPerceivedShip* record = this;
    while (record != nullptr) {
        RPerceivedShip* following = record->next;
        delete record;
        record = following;
    }
}
