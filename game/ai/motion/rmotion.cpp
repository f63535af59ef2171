// The ship motion model: turn and speed limits, the emergency-turn strain, the buffet, the warp
// and contact queries, turn prediction and the per-frame motion update. The steering steps are
// in rmotion_steer.cpp, the collision response in rmotion_collide.cpp.
#include "game/ai/motion/rmotion.h"

#include <cmath>
#include <cstdint>

#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmath_nearest.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/ai/motion/rmotion_internal.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/targeting/rtarget.h"
#include "game/qvnet/netboard.h"
#include "game/base/eventq.h"
#include "game/base/frame.h"
#include "game/ship/breakdwn.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/sound/sound.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"

using namespace rmotion;

namespace {

// Moves a ship one frame at a time and answers questions about its turning ability, warp state and
// approach to other ships. UpdateShipMotion is the entry point: IntegrateShipMotion gathers forces
// and picks one kind of step, then ApplyShipMotion writes the result to the model and clears the
// one-frame inputs. Other code feeds the next update through the agent's deltaV, spinImpulse,
// flags and timers. The turn limits depend on engine state and are computed afresh on each call.
// The sound slots are shared by the whole module, not kept for each ship.
constexpr uint32_t kFastTurn = RShipAI::kFastTurn;
constexpr uint32_t kImmovable = RShipAI::kImmovable;
constexpr uint32_t kEmergencyStopping = RShipAI::kEmergencyStopping;
constexpr uint32_t kEmergencyReversing = RShipAI::kEmergencyReversing;

constexpr uint32_t kNotMovedByMotionModel = 0x100;
constexpr uint32_t kWarpFlags = 0x9800000;
// The same as kWarpFlags without the bit 0x800000.
constexpr uint32_t kWarpFlagsStrict = 0x9000000;
constexpr uint64_t kWarpEngaged = 0x2;

constexpr int kEffectEngineStress = 14;
constexpr int kEffectTumble = 21;
constexpr double kEmergencyPowerShare = 0.45;

Sound* g_slots[kSlotCount] = {};

bool HasModel(const Ship* ship)
{
    return ship != nullptr && ship->model != nullptr;
}

// The efficiency and speed scaling shared by the turn-rate and turn-acceleration limits.
double LimitScale(Ship* ship)
{
    double e = ship->impulse->efficiency;
    // A damaged engine still leaves a quarter of the turning limits, so a ship does not lose its
    // steering altogether.
    if (e <= 0.25) {
        e = 0.25;
    }
    return e * ShipTurnLimitSpeedFactor(ship);
}

double AxisLimit(Ship* ship, const float* base, int axis)
{
    const double b = base[axis];
    // Without an impulse engine there is no efficiency to scale by, so the base limit applies
    // unchanged.
    if (ship->impulse == nullptr) {
        return b;
    }
    return b * LimitScale(ship);
}

RVector AxisLimits(Ship* ship, const float* base)
{
    const double s = ship->impulse == nullptr ? 1.0 : LimitScale(ship);
    return {base[0] * s, base[1] * s, base[2] * s};
}

bool EmergencyDoubling(const Ship* ship)
{
    // Limits double only while hitTimer runs and the engine holds more than 45% of its high power
    // mark; losing either one ends the doubling at once.
    const Resource* engine = ship->impulse;
    return ship->hitTimer > 0.0f && engine != nullptr &&
           resourceGetCurrentPower(engine) > kEmergencyPowerShare * resourceGetPowerHigh(engine);
}

RVector Doubled(const Ship* ship, const RVector& v)
{
    return EmergencyDoubling(ship) ? v * 2.0 : v;
}

bool ValidAxis(int axis, const char* routine)
{
    if (axis < 0 || axis > 2) {
        debug_print("Error: Invalid index (%d) passed to %s\n", axis, routine);
        return false;
    }
    return true;
}

RVector WorldVelocity(const Ship* ship)
{
    return ToWorld(ModelOrientation(ship), ModelLocalVelocity(ship));
}

// The warp destination the warp code stores on a ship: quadrant, sector and system triples, then
// the planet number.
const int32_t* WarpDestinationTriples(const Ship* ship)
{
    return static_cast<const int32_t*>(ship->warpDestination);
}

bool SameLocation(const int32_t* triples, const Ship* ship)
{
    return IsSameLocationTriples(triples, triples + 3, triples + 6, ship->quadrant, ship->sector, ship->system) != 0;
}

bool WarpingWith(const Ship* ship, uint32_t mask)
{
    // An engaged warp drive alone is not enough: the ship must also carry one of the mask's flags
    // or be in warp transit.
    return ship != nullptr && ship->warp != nullptr && (ship->warp->flags & kWarpEngaged) != 0 &&
           ((ship->flags & mask) != 0 || (ship->flags2 & kShip2WarpTransit) != 0);
}

// The shared turning pattern: u turned toward v over dt as a one-dimensional approach of the
// remaining angle, arriving with speed vEnd.
RVector TurnPattern(const RVector& u, const RVector& v, double dt, double vEnd, double rate, double accel)
{
    // The remaining angle is treated as a position running from -phi up to 0. If phi is 1 and x
    // comes back as -0.4, the direction turns by 0.6. At x = 0 the turn is complete and v itself
    // is returned. u and v should be unit vectors, or their dot product is not a cosine.
    const double phi = SafeAcos(Dot(u, v));
    double x = 0.0;
    PositionTimeDtFromNow(-phi, dt, vEnd, rate, accel, x);
    if (x != 0.0) {
        return RotateDirectionTowardByAngle(u, v, phi + x);
    }
    return v;
}

RVector ArrivalSpinTurn(const RVector& u, const RVector& v, double rate, double accel, const RVector& W, double dt)
{
    double vEnd = 0.0;
    const double phi = SafeAcos(Dot(u, v));
    // For nearly parallel directions the cross product has no usable axis, so the arrival speed
    // stays 0.
    if (phi / dt > 0.001) {
        const RVector n = RVector::Normalized(RVector::Cross(u, v));
        // Only the part of W about the turn axis counts, capped at rate. Spin in the opposite
        // sense leaves the arrival speed at 0.
        const double s = Dot(W, n) < rate ? Dot(W, n) : rate;
        if (s > 0.0) {
            vEnd = s;
        }
    }
    return TurnPattern(u, v, dt, vEnd, rate, accel);
}

// Counts a timer down by dt, landing exactly on 0; true when it reached 0 now.
bool CountDown(double& timer, double dt)
{
    // A timer already at 0 gives false, so expiry is reported once. With 0.05 left and dt = 0.1
    // this call returns true and the next one false.
    if (timer > 0.0) {
        timer = timer > dt ? timer - dt : 0.0;
        return timer == 0.0;
    }
    return false;
}

}  // namespace

// ---- Shared helpers ----

double AIFrameSeconds()
{
    const double dt = mainGetFrameSeconds();
    // The floor keeps divisions by the frame time finite, as in ApplyAccumulatedDeltaV, when the
    // clock reports no elapsed time.
    return dt > 0.0 ? dt : 1e-6;
}

namespace rmotion {

double FrameStep()
{
    return AIFrameSeconds();
}

double ShipMass(const Ship* ship)
{
    // A mass of 0 or less becomes a tiny positive number so that dividing by it stays defined.
    return ship->mass > 0.0f ? ship->mass : 1e-30;
}

RVector ModelPosition(const Ship* ship)
{
    const Vec3& p = ship->model->position;
    return {p.x, p.y, p.z};
}

RVector ModelLocalVelocity(const Ship* ship)
{
    const Vec3& v = ship->model->localVelocity;
    return {v.x, v.y, v.z};
}

RMatrix ModelOrientation(const Ship* ship)
{
    RMatrix m;
    m.FromFloats(&ship->model->orientation.m[0][0]);
    return m;
}

RVector CurrentSpin(const Ship* ship)
{
    RVector w;
    w.FromFloats(ship->currentAngularVelocity);
    return w;
}

RVector DesiredSpin(const Ship* ship)
{
    RVector w;
    // This is the spin asked for; CurrentSpin is the spin reached, which ApplyShipMotion stores
    // after each step.
    w.FromFloats(ship->angularVelocity);
    return w;
}

double AccelerationLimit(const Ship* ship)
{
    return ship->maxAcceleration[2];
}

RVector ClampRatesToward(const RVector& wish, const RVector& w, const RVector& L, const RVector& R, double dt)
{
    RVector out;
    for (int i = 0; i < 3; ++i) {
        const double wi = Component(w, i);
        const double li = Component(L, i);
        const double step = Component(R, i) * dt;
        const double lo = wi - step;
        const double hi = wi + step;
        // The result may differ from w by at most step and should lie within ±li. When both cannot
        // hold, the step limit wins. For w = 3, li = 2 and step = 0.5, both bounds become 2.5, so
        // the spin brakes at full rate instead of jumping to 2.
        const double upper = hi < (lo > li ? lo : li) ? hi : (lo > li ? lo : li);
        const double lower = lo > (hi < -li ? hi : -li) ? lo : (hi < -li ? hi : -li);
        SetComponent(out, i, ClampBetween(Component(wish, i), lower, upper));
    }
    return out;
}

Sound*& Slot(SoundSlot slot)
{
    return g_slots[slot];
}

void PlayEffect(SoundSlot slot, int effect)
{
    sfxPlay(&g_slots[slot], effect, 1, 8, 1, 0, 0, 0);
}

int IsSlotPlaying(SoundSlot slot)
{
    return g_slots[slot] != nullptr && soundIsPlaying(g_slots[slot]) != 0 ? 1 : 0;
}

void FadeOutSlot(SoundSlot slot, int fade)
{
    // Callers ask for the fade on every update; the check keeps a fade already under way from
    // being started again.
    if (IsSlotPlaying(slot) != 0 && soundIsFading(g_slots[slot]) == 0) {
        sfxStop(g_slots[slot], fade);
    }
}

}  // namespace rmotion

void RMotionReset()
{
    // Iterates by reference so that the slots themselves are emptied, including those whose sound
    // has already ended.
    for (Sound*& s : g_slots) {
        if (s != nullptr && soundIsPlaying(s) != 0) {
            sfxStop(s, 0);
        }
        s = nullptr;
    }
}

// ---- Turn and speed limits ----

double ShipTurnLimitSpeedFactor(Ship* ship)
{
    // Ships flown by the AI turn equally well at any speed.
    if (IsAIFlyingShip(ship) != 0) {
        return 1.0;
    }
    const double s = HasModel(ship) ? ship->model->localVelocity.z : 0.0;
    const double k = 0.33 * (ship->impulse != nullptr ? resourceGetOutputHigh(ship->impulse) : 0.0);
    if (s > k) {
        return 1.0;
    }
    // Below a third of the engine's high output the factor falls off to one half at rest. With an
    // output of 6, k is 1.98 and a speed of 0.99 gives 0.75. Backward motion counts as rest.
    return LerpClamped(0.0, 0.5, k, 1.0, s);
}

double shipMaxAngularVelocityIgnoringEmergencyTurns(Ship* ship, int axis)
{
    if (!ValidAxis(axis, "shipMaxAngularVelocityIgnoringEmergencyTurns")) {
        // A bad axis yields a limit of 0, meaning no turning at all, rather than a read outside
        // the array.
        return 0.0;
    }
    return AxisLimit(ship, ship->maxAngularVelocity, axis);
}

// The last argument is not used; the result is that of the two-argument form.
double shipMaxAngularVelocityIgnoringEmergencyTurns(Ship* ship, int axis, double)
{
    return shipMaxAngularVelocityIgnoringEmergencyTurns(ship, axis);
}

double shipMaxAngularVelocity(Ship* ship, int axis)
{
    const double v = shipMaxAngularVelocityIgnoringEmergencyTurns(ship, axis);
    return EmergencyDoubling(ship) ? 2.0 * v : v;
}

double shipMaxAngularAccelerationIgnoringEmergencyTurns(Ship* ship, int axis)
{
    if (!ValidAxis(axis, "shipMaxAngularAccelerationIgnoringEmergencyTurns")) {
        return 0.0;
    }
    return AxisLimit(ship, ship->maxAngularAcceleration, axis);
}

double shipMaxAngularAcceleration(Ship* ship, int axis)
{
    const double v = shipMaxAngularAccelerationIgnoringEmergencyTurns(ship, axis);
    return EmergencyDoubling(ship) ? 2.0 * v : v;
}

RVector shipMaxAngularVelocitiesIgnoringEmergencyTurns(Ship* ship)
{
    return AxisLimits(ship, ship->maxAngularVelocity);
}

RVector shipMaxAngularVelocitiesIgnoringEmergencyTurns(Ship* ship, double)
{
    return shipMaxAngularVelocitiesIgnoringEmergencyTurns(ship);
}

RVector shipMaxAngularVelocities(Ship* ship)
{
    return Doubled(ship, AxisLimits(ship, ship->maxAngularVelocity));
}

RVector shipMaxAngularVelocities(Ship* ship, double)
{
    return shipMaxAngularVelocities(ship);
}

RVector shipMaxAngularAccelerationsIgnoringEmergencyTurns(Ship* ship)
{
    return AxisLimits(ship, ship->maxAngularAcceleration);
}

RVector shipMaxAngularAccelerations(Ship* ship)
{
    return Doubled(ship, AxisLimits(ship, ship->maxAngularAcceleration));
}

double ShipAverageMaxTurnRate(Ship* ship)
{
    const RVector l = shipMaxAngularVelocities(ship);
    // Averages the x and y axes, the two that swing the nose; z, the roll about it, is left out.
    return 0.5 * (l.x + l.y);
}

double ShipAverageMaxTurnAcceleration(Ship* ship)
{
    const RVector r = shipMaxAngularAccelerations(ship);
    return 0.5 * (r.x + r.y);
}

double ShipAverageMaxTurnRateIgnoringEmergencyTurns(Ship* ship)
{
    const RVector l = shipMaxAngularVelocitiesIgnoringEmergencyTurns(ship);
    return 0.5 * (l.x + l.y);
}

double ShipAverageMaxTurnRateIgnoringEmergencyTurns(Ship* ship, double)
{
    return ShipAverageMaxTurnRateIgnoringEmergencyTurns(ship);
}

double ShipMinMaxTurnAcceleration(Ship* ship)
{
    const RVector r = shipMaxAngularAccelerations(ship);
    // The weaker of the two axes, for callers that need a rate the ship can reach whichever way it
    // turns.
    return r.x < r.y ? r.x : r.y;
}

double ShipFastTurnRate(Ship* ship)
{
    // Four times the mean of the x and y base limits, taken without engine efficiency, speed
    // factor or emergency doubling. Limits of 0.3 and 0.1 give 0.8.
    return 2.0 * (static_cast<double>(ship->maxAngularVelocity[0]) + ship->maxAngularVelocity[1]);
}

double ShipFastTurnAcceleration(Ship* ship)
{
    // Eight times the mean of the two base accelerations, again unscaled.
    return 4.0 * (static_cast<double>(ship->maxAngularAcceleration[0]) + ship->maxAngularAcceleration[1]);
}

double ShipImpulseTopSpeed(Ship* ship)
{
    return ship->impulse != nullptr ? resourceGetOutputHigh(ship->impulse) : 0.0;
}

double ShipImpulseReverseLimit(Ship* ship)
{
    // Negative, since backward speeds are: a top speed of 8 gives -2.
    return -0.25 * ShipImpulseTopSpeed(ship);
}

void ShipSpeedRateLimits(Ship* ship, double& acceleration, double& braking)
{
    if (IsShipMovedByMotionModel(ship) != 0) {
        acceleration = AccelerationLimit(ship);
        // Slowing down gets half the rate of speeding up. Ships the model does not move get 0 for
        // both.
        braking = 0.5 * acceleration;
    } else {
        acceleration = 0.0;
        braking = 0.0;
    }
}

double ShipEmergencyTurnPowerThreshold(Ship* ship)
{
    return ship->impulse != nullptr ? kEmergencyPowerShare * resourceGetPowerHigh(ship->impulse) : 0.0;
}

int HasEmergencyTurnPower(Ship* ship)
{
    const Resource* engine = ship->impulse;
    // Checks the engine's power alone; whether the ship is in an emergency turn right now also
    // depends on hitTimer.
    return engine != nullptr && resourceGetCurrentPower(engine) > kEmergencyPowerShare * resourceGetPowerHigh(engine)
               ? 1
               : 0;
}

// ---- Emergency strain, buffet and queries ----

void UpdateEmergencyTurnStrain(Ship* ship)
{
    const bool player = ship == shipGetPlayer();
    if (!(ship->hitTimer > 0.0f)) {
        if (player) {
            FadeOutSlot(kEngineStress, 100);
        }
        return;
    }
    const RVector w = CurrentSpin(ship);
    const RVector n = shipMaxAngularVelocitiesIgnoringEmergencyTurns(ship);
    const RVector d = shipMaxAngularVelocities(ship);
    // Only the part of a turn beyond the normal limits counts; a share that is not a number (no
    // extra range at all) counts as none.
    double q1 = (std::fabs(w.y) - n.y) / (d.y - n.y);
    q1 = q1 > 1.0 ? 1.0 : q1;
    double q0 = (std::fabs(w.x) - n.x) / (d.x - n.x);
    q0 = q0 > 1.0 ? 1.0 : q0;
    // The worse axis sets the strain; the two are not added.
    double q = q0 > q1 ? q0 : q1;
    q = q > 0.0 ? q : 0.0;
    const double rate = 0.0035 * q;
    if (rate > 0.0) {
        if (player && IsSlotPlaying(kEngineStress) == 0) {
            PlayEffect(kEngineStress, kEffectEngineStress);
        }
        // The risk is weighted by the frame time, so the strain does not depend on the frame rate.
        // At q = 0.5 the rate is 0.00175.
        shipAddBreakdownRisk(ship, chanceOverTime(rate, FrameStep()));
    } else if (player) {
        FadeOutSlot(kEngineStress, 200);
    }
}

void BuffetShip(Ship* ship, double seconds)
{
    RShipAI* ai = GetShipAI(ship);
    // The draws are separate statements because C++ leaves the order in which function arguments
    // are evaluated open, and the random sequence should not depend on it.
    const double z = RandomUniform(0);
    const double y = RandomUniform(0);
    const double x = RandomUniform(0);
    const RVector direction = NormalizedFromComponents(x, y, z);
    const double u = RandomUniform(0);
    const double reach = static_cast<double>(ship->maxAngularVelocity[1]) + ship->maxAngularVelocity[0];
    // A draw of -1 gives no kick and a draw of 1 the full reach, the sum of the x and y spin
    // limits. Kicks add up until ApplyShipMotion clears them.
    ai->spinImpulse += direction * ((u + 1.0) * 0.5 * reach);
    const double time = seconds > 3.0 ? seconds : 3.0;
    // Replaces whatever recovery time was left. While it is not 0, IntegrateShipMotion lets the
    // ship coast instead of steering it.
    ai->recoveryTime = time;
    if (ship == shipGetPlayer() && IsSlotPlaying(kTumble) == 0) {
        PlayEffect(kTumble, kEffectTumble);
        // Whole seconds only: 4.7 becomes 4000 ms. The stop is scheduled only when the sound
        // starts here, so a second buffet during the sound adds no second event.
        const auto ms = static_cast<uint32_t>(std::trunc(time)) * 1000u;
        eventQueueAdd(StopBuffetSound, nullptr, ms, "RMotion", 319);
    }
}

void StopBuffetSound(void*)
{
    // The sound may have ended or been reset before the event fires, hence the check.
    if (IsSlotPlaying(kTumble) != 0) {
        sfxStop(Slot(kTumble), 100);
    }
}

int IsShipInCollisionRecovery(Ship* ship)
{
    // A ship without an agent has never been kicked: no agent is made just to say so.
    return ship->ai != nullptr && ship->ai->recoveryTime != 0.0 ? 1 : 0;
}

int IsShipWarping(Ship* ship)
{
    return WarpingWith(ship, kWarpFlags) ? 1 : 0;
}

int IsShipWarpingOnFlags(Ship* ship)
{
    return WarpingWith(ship, kWarpFlagsStrict) ? 1 : 0;
}

int IsShipWarpingElsewhere(Ship* a, Ship* b)
{
    // b is the warping ship and a the place compared with. Without a stored destination the answer
    // is no.
    if (IsShipWarping(b) == 0 || b->warpDestination == nullptr) {
        return 0;
    }
    return SameLocation(WarpDestinationTriples(b), a) ? 0 : 1;
}

int IsShipWarpingAwayFrom(Ship* a, Ship* b, double distance)
{
    if (IsShipWarping(b) == 0) {
        return 0;
    }
    // A destination in another place settles it. Otherwise, or with no destination stored, the
    // warp position decides by its distance from a.
    if (b->warpDestination != nullptr && !SameLocation(WarpDestinationTriples(b), a)) {
        return 1;
    }
    RVector point;
    point.FromFloats(b->warpPosition);
    return RVector::Length(point - ModelPosition(a)) > distance ? 1 : 0;
}

double RelativeBearingGeometry(Ship* a, Ship* b, RVector& direction, double& gap)
{
    direction = ModelPosition(b) - ModelPosition(a);
    const double d = direction.Normalize();
    // Distance between the hulls, negative when the two spheres overlap. Centres 100 apart with
    // radii 10 and 20 give 70.
    gap = d - (static_cast<double>(a->radius) + b->radius);
    // The speed of a relative to b along the line from a to b: positive while they approach,
    // negative while they separate.
    return Dot(WorldVelocity(a) - WorldVelocity(b), direction);
}

double ShipTimeToContact(Ship* a, Ship* b)
{
    RVector direction;
    double gap = 0.0;
    const double closing = RelativeBearingGeometry(a, b, direction, gap);
    // A gap of 70 closing at 35 takes 2 seconds. Ships that hold their distance or separate get
    // 1e30, so comparing for the soonest contact needs no special case.
    return closing > 0.0 ? gap / closing : 1e30;
}

// ---- Turn prediction ----

RVector TurnDirectionTowardWithinTime(const RVector& u, const RVector& v, double dt, double rate, double accel)
{
    // An end speed of 0 means the turn comes to rest on v.
    return TurnPattern(u, v, dt, 0.0, rate, accel);
}

void TurnDirectionTowardWithinTime(const RVector& u, const RVector& v, double dt, double rate, double accel,
                                   RVector& out)
{
    out = TurnPattern(u, v, dt, 0.0, rate, accel);
}

void ShipTurnLimitsToward(Ship* ship, const RVector& dir, double& rate, double& accel)
{
    const RVector l = shipMaxAngularVelocities(ship);
    const RVector r = shipMaxAngularAccelerations(ship);
    rate = 0.5 * (l.x + l.y);
    accel = 0.5 * (r.x + r.y);
    const RMatrix m = ModelOrientation(ship);
    // How far dir leans along the ship's own x and y axes; the sign does not matter for the
    // limits.
    const double a = std::fabs(Dot(m.GetColumn(0), dir));
    const double b = std::fabs(Dot(m.GetColumn(1), dir));
    double k = 0.0;
    if (a > b) {
        // Dividing the smaller by the larger keeps k between 0 and 1 and avoids division by 0.
        k = b / a;
    } else if (b > 0.0) {
        k = a / b;
    } else {
        // dir lies straight ahead or astern, so no axis is favoured and the plain averages stand.
        return;
    }
    // A diagonal turn uses both axes together. Along one axis k = 0 and the factor is 1; halfway
    // between them k = 1 and the factor is about 1.41.
    const double s = std::sqrt(1.0 + k * k);
    rate *= s;
    accel *= s;
}

RVector ShipHeadingAfterTurnToward(Ship* ship, const RVector& dir, double dt)
{
    RVector u = ModelOrientation(ship).GetColumn(2);
    u.Normalize();
    double rate = 0.0;
    double accel = 0.0;
    ShipTurnLimitsToward(ship, dir, rate, accel);
    return TurnPattern(u, dir, dt, 0.0, rate, accel);
}

RVector TurnDirectionTowardWithSpin(const RVector& u, const RVector& v, double rate, double accel, const RVector& W,
                                    double dt)
{
    return ArrivalSpinTurn(u, v, rate, accel, W, dt);
}

RVector ShipFacingAfterTurnToward(Ship* ship, const RVector& dir, const RVector& W, double dt)
{
    const RVector u = ModelOrientation(ship).GetColumn(2);
    double rate = 0.0;
    double accel = 0.0;
    ShipTurnLimitsToward(ship, dir, rate, accel);
    return ArrivalSpinTurn(u, dir, rate, accel, W, dt);
}

RVector TurnDirectionTowardLimited(const RVector& u, const RVector& v, double rate, double dt)
{
    const double phi = SafeAcos(Dot(u, v));
    const double step = rate * dt;
    // Turns at a constant rate with no acceleration phase, and stops on v instead of swinging past
    // it: for phi = 0.5, rate = 1 and dt = 0.1 the turn is 0.1.
    return RotateDirectionTowardByAngle(u, v, phi < step ? phi : step);
}

void SetShipOrientationFromEulerYXZ(Ship* ship, double a, double b, double c)
{
    MatrixFromHeadingPitchBank(a, b, c).ToFloats(&ship->model->orientation.m[0][0]);
}

RVector NormalizedFromComponents(double x, double y, double z)
{
    RVector v(x, y, z);
    v.Normalize();
    return v;
}

void SetShipTurbulence(Ship* ship, double level)
{
    if (ship != nullptr) {
        GetShipAI(ship)->turbulenceLevel = level;
    }
}

double GetShipTurbulence(Ship* ship)
{
    return ship != nullptr ? GetShipAI(ship)->turbulenceLevel : 0.0;
}

// ---- The motion update ----

int IsShipMovedByMotionModel(Ship* ship)
{
    return IsShipSteered(ship) != 0 && (ship->flags & kNotMovedByMotionModel) == 0 ? 1 : 0;
}

void UpdateShipMotion(Ship* ship)
{
    // A ship without a model (not yet loaded) has nothing to move.
    if (!HasModel(ship)) {
        return;
    }
    RShipAI* ai = GetShipAI(ship);
    RVector position;
    RVector velocity;
    RVector acceleration;
    RMatrix orientation;
    RVector spin;
    // The new state is collected in locals and written in one go by ApplyShipMotion, so the step
    // functions receive results to fill in rather than a half-updated model.
    IntegrateShipMotion(ship, position, velocity, acceleration, orientation, spin);
    ApplyShipMotion(ship, position, velocity, acceleration, orientation, spin);

    const double dt = FrameStep();
    // The timers run after the step, so this frame was still decided by their old values.
    CountDown(ai->recoveryTime, dt);
    if (CountDown(ai->emergencyStopTimer, dt)) {
        // The flag set on expiry takes effect in the next update, when IntegrateShipMotion chooses
        // the step.
        ai->flags |= kEmergencyStopping;
    }
    if (CountDown(ai->emergencyReverseTimer, dt)) {
        ai->flags |= kEmergencyReversing;
    }
    if (ship->shakeNetState > 1) {
        // A state of 2 becomes 0 and sends 1; a state of 3 becomes 1 and sends 0.
        ship->shakeNetState -= 2;
        netSendShipShaking(ship, ship->shakeNetState == 0 ? 1 : 0);
    }
    // Velocity changes added since the last update were turned into force during integration. They
    // must be cleared here or they would push again next frame.
    ai->deltaV = RVector();
    ai->spareVector = RVector();
    ai->flags2 &= ~RShipAI::kIncomingTorpedoSeen;
}

void IntegrateShipMotion(Ship* ship, RVector& position, RVector& velocity, RVector& acceleration,
                         RMatrix& orientation, RVector& angularVelocity)
{
    RShipAI* ai = GetShipAI(ship);
    const double dt = FrameStep();
    const RVector P0 = ModelPosition(ship);
    const RMatrix M0 = ModelOrientation(ship);
    const bool moved = IsShipMovedByMotionModel(ship) != 0;

    RVector Vd = ModelLocalVelocity(ship);
    if (moved) {
        if (ship == shipGetPlayer() && (ship->aiFlags & kShipAIFlies) == 0) {
            const double capacity = shipGetSpeedCapacity(ship);
            const double reverse = ShipImpulseReverseLimit(ship);
            // The stricter of the two reverse limits applies. With a top speed of 8 and a capacity
            // of 1 the floor is -1; with a capacity of 6 it is -2.
            const double low = -capacity > reverse ? -capacity : reverse;
            // The clamped value goes back into the ship, so the player's order itself is
            // corrected. A player ship flown by the AI is left alone.
            ship->velocity[2] = static_cast<float>(ClampBetween(ship->velocity[2], low, capacity));
        }
        // Ships moved by the model aim for the ordered velocity; the others keep the one they
        // have.
        Vd.FromFloats(ship->velocity);
    }
    // The rotation multiplies from the right, so the desired spin is taken about the ship's own
    // axes.
    const RMatrix N = RMatrix::Product(M0, RotationMatrixFromVector(DesiredSpin(ship) * dt));
    // Vd is in ship coordinates and is turned by the new orientation, giving the place the ship
    // would reach if it obeyed its orders perfectly.
    const RVector Pn = P0 + ToWorld(N, Vd * dt);

    RVector F;
    // The ship carrying the camera is spared gravity, tractor, turbulence and impact forces, and F
    // keeps its default.
    if (ship != shipGetCameraShip()) {
        ApplyGravityPull(ship);
        ApplyTractorForces(ship, dt);
        ShakeShipInTurbulence(ship, dt);
        ShakeShipInTractorBeam(ship, dt);
        ApplyAccumulatedDeltaV(ship, dt);
        // Read last, because ApplyAccumulatedDeltaV adds to ai->force.
        F = ai->force;
    }
    // Reset for every ship; only the steered branch below sets it again.
    ship->rockProximityRadius = 0.0f;

    Ship* holder = ship->tractoredBy;
    // The order of these branches is the order of priority: immovable, towed at warp, coasting,
    // then the steered steps. The first match decides all five outputs.
    if ((ai->flags & kImmovable) != 0) {
        position = P0;
        velocity = RVector();
        acceleration = RVector();
        orientation = M0;
        angularVelocity = RVector();
    } else if (holder != nullptr && HasModel(holder) && IsShipWarpingOnFlags(holder) != 0) {
        // Towed by a warping ship: ride along at the tow offset, keeping this ship's own heading.
        const RMatrix H = ModelOrientation(holder);
        RVector offset;
        offset.FromFloats(holder->towOffset);
        position = ModelPosition(holder) + ToWorld(H, offset);
        // Velocities are stored in each ship's own axes, so the holder's is taken to world space
        // and then into this ship's frame.
        velocity = ToLocal(M0, ToWorld(H, ModelLocalVelocity(holder)));
        acceleration = RVector();
        orientation = M0;
        angularVelocity = RVector();
    } else if (!moved || ai->recoveryTime != 0.0) {
        CoastShipStep(ship, F, dt, position, velocity, acceleration, orientation, angularVelocity);
    } else {
        ship->rockProximityRadius = 6000.0f;
        // A fast turn outranks both emergency manoeuvres and is the one steered step that is not
        // given F.
        if ((ai->flags & kFastTurn) != 0) {
            FastTurnStep(ship, Pn, N, dt, position, velocity, acceleration, orientation, angularVelocity);
        } else if ((ai->flags & kEmergencyReversing) != 0) {
            EmergencyReverseStep(ship, N, F, dt, position, velocity, acceleration, orientation, angularVelocity);
        } else if ((ai->flags & kEmergencyStopping) != 0) {
            EmergencyStopStep(ship, N, F, dt, position, velocity, acceleration, orientation, angularVelocity);
        } else {
            SteerShipStep(ship, Pn, N, F, dt, position, velocity, acceleration, orientation, angularVelocity);
        }
    }
}

void ApplyShipMotion(Ship* ship, const RVector& position, const RVector& velocity, const RVector& acceleration,
                     const RMatrix& orientation, const RVector& angularVelocity)
{
    if (!HasModel(ship)) {
        return;
    }
    RShipAI* ai = GetShipAI(ship);
    Object3D* model = ship->model;
    position.ToFloats(&model->position.x);
    velocity.ToFloats(&model->localVelocity.x);
    acceleration.ToFloats(&model->acceleration.x);
    // A magnitude, so it is positive in reverse as well; the sign of velocity.z tells the
    // direction.
    ship->speed = static_cast<float>(RVector::Length(velocity));
    orientation.ToFloats(&model->orientation.m[0][0]);
    angularVelocity.ToFloats(ship->currentAngularVelocity);
    // Removes the rounding error that would otherwise build up in a rotation applied again and
    // again.
    OrthonormalizeFloatMatrix(&model->stepRotation.m[0][0]);
    if (model->firstChild != nullptr) {
        objUpdateMotion(model->firstChild);
    }
    if (model->nextSibling != nullptr) {
        objUpdateMotion(model->nextSibling);
    }
    ai->SchedulePathPrediction();
    // A fast turn lasts one frame and must be requested again before each update.
    ai->flags &= ~kFastTurn;
    // The forces and impulses of this frame have been used; clearing them lets the next frame
    // start its sums from zero.
    ai->force = RVector();
    ai->velocityImpulse = RVector();
    ai->spinImpulse = RVector();
    // Must follow the write of currentAngularVelocity, since the strain is measured from that
    // spin.
    UpdateEmergencyTurnStrain(ship);
    if (velocity.z < 0.0) {
        // Counts unbroken reverse time; one frame without backward motion resets it.
        ai->reverseTime += FrameStep();
    } else {
        ai->reverseTime = 0.0;
    }
}

void PlaceShip(Ship* ship, const RVector& position, const double* orientation)
{
    // The caller must make sure the ship has a model, and orientation must point to nine values.
    Object3D* model = ship->model;
    position.ToFloats(&model->position.x);
    for (int i = 0; i < 9; ++i) {
        (&model->orientation.m[0][0])[i] = static_cast<float>(orientation[i]);
    }
    vecZero(model->localVelocity);
    for (int i = 0; i < 3; ++i) {
        // Both the ordered and the actual motion are cleared, so the ship stays where it is put
        // instead of resuming its old course.
        ship->velocity[i] = 0.0f;
        ship->currentAngularVelocity[i] = 0.0f;
        ship->angularVelocity[i] = 0.0f;
    }
}

void PushShipFromHitPoint(Ship* ship, Object3D* part, const float* point, double amount)
{
    RVector world;
    ModelPointToWorld(point, part, ship, world);
    RVector away = ModelPosition(ship) - world;
    away.Normalize();
    // Points from the hit towards the ship's centre. A mass of 100 and an amount of 50 add 0.15,
    // and several hits before the next update add up.
    GetShipAI(ship)->deltaV += away * (static_cast<double>(ship->mass) * amount * 0.00003);
}

void ApplyAccumulatedDeltaV(Ship* ship, double dt)
{
    RShipAI* ai = GetShipAI(ship);
    // The force that produces exactly deltaV over one step of dt. A change of 0.5 at mass 100 and
    // dt = 0.05 needs 1000. deltaV itself is cleared later, by UpdateShipMotion.
    ai->force += ai->deltaV * (ShipMass(ship) / dt);
}
