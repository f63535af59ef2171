// The outside forces on a ship: the gravity of ships standing for celestial bodies and the
// tractor beams between a holder and the ship it holds.
#include "game/ai/motion/rmotion_forces.h"

#include <cmath>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/qvnet/session.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "game/ship/weapon.h"

namespace {

// Stands in for a body's gravitationalConstant when that is zero or negative.
constexpr double kDefaultGravity = 0.002;
constexpr double kTractorSpeedMargin = 400.0;
// Used in two places: the share of the beam's acceleration that TractorForces spends on closing
// the distance error, and the point of the range where TractorRangeFactor starts to fall. Changing
// it moves both.
constexpr double kTractorCorrectionShare = 0.8;
constexpr double kTractorMassRatio = 64.0;
constexpr double kNetTractorScale = 0.6;
constexpr double kLeastLockSensorLevel = 0.01;

// A mass of zero or less becomes tiny but positive, because the callers here divide by it.
double MassOf(const Ship* ship)
{
    return ship->mass > 0.0f ? ship->mass : 1e-30;
}

bool EngineRunning(const Ship* ship)
{
    return ship->impulse != nullptr && (ship->impulse->flags & kResOnline) != 0;
}

// The direction of v, zero for a zero vector (coincident points must not make NaN).
RVector Direction(const RVector& v)
{
    const double len = RVector::Length(v);
    return len > 0.0 ? RVector::Divided(v, len) : RVector();
}

bool HasAgentFlag(const Ship* ship, uint32_t bit)
{
    return ship->ai != nullptr && (ship->ai->flags & bit) != 0;
}

// The accumulator lives in the agent, so a force on a ship without one is dropped. Forces add up,
// which lets gravity, tractor and shake steps each contribute without overwriting the others.
void AddForce(Ship* ship, const RVector& f)
{
    if (ship->ai != nullptr) {
        ship->ai->force = RVector::Sum(ship->ai->force, f);
    }
}

// A link needs a tractor, and a beam mounted as a weapon is ruled out because it holds nothing
// through these forces.
bool LinkUsable(Ship* projector)
{
    return projector->tractor != nullptr && IsWeaponTractorBeam(projector) == 0;
}

bool BeamOn(const Ship* ship)
{
    return ship->tractorBeam != nullptr && (ship->tractorBeam->flags & kResOnline) != 0;
}

}  // namespace

// Sums the pull of the celestial bodies in range, lets the running engine cancel what it can, and
// adds the rest to the agent's force. The size of that rest stays in gravityPull, which
// GravityHoldPower reads later, so exempt ships and ships outside each body's range must reset it
// to 0.
void ApplyGravityPull(Ship* ship)
{
    if (ship == nullptr || ship == shipGetCameraShip() || ship->ai == nullptr) {
        return;
    }
    RShipAI* ai = ship->ai;
    if ((ai->flags & RShipAI::kNoGravity) != 0 || (ship->flags2 & kShip2Celestial) != 0) {
        ai->gravityPull = 0.0;
        return;
    }
    const double m = MassOf(ship);
    const RVector here = ShipPosition(ship);
    RVector f;
    bool counted = false;
    int bodyCount = 0;
    Ship* const* bodies = shipCelestialBodies(&bodyCount);
    for (int i = 0; i < bodyCount; ++i) {
        Ship* b = bodies[i];
        if (b == ship || (b->flags2 & kShip2Celestial) == 0 || b->model == nullptr || !IsSameLocation(ship, b)) {
            continue;
        }
        // Without a positive gravitationalRange the pull reaches no farther than the body's own
        // radius. With radius 100 and a factor of 5 it reaches 500 from the centre.
        const double range = b->gravitationalRange > 0.0 ? b->radius * b->gravitationalRange : b->radius;
        const RVector d = RVector::Difference(ShipPosition(b), here);
        const double len = RVector::Length(d);
        // The per-axis tests reject far bodies, and the negated comparison also drops a range of 0
        // or a NaN distance, so the division by range below is sound.
        if (std::fabs(d.x) > range || std::fabs(d.y) > range || std::fabs(d.z) > range || !(len < range)) {
            continue;
        }
        counted = true;
        // Falls linearly from 1 at the centre to 0 at the edge and is squared in the force. At 250
        // of a range of 500 it is 0.5, which leaves a quarter of the full strength. At the exact
        // centre Direction is zero, so there is no pull.
        const double g = (range - len) / range;
        const double big_g = b->gravitationalConstant > 0.0 ? b->gravitationalConstant : kDefaultGravity;
        f = RVector::Sum(f, RVector::Scaled(Direction(d), m * g * g * MassOf(b) * big_g));
    }
    if (counted) {
        // The engine acts on the summed force, not on each body's pull, so opposite pulls cancel
        // first and its thrust is counted once.
        ReduceForceByEngine(ship, f);
        ai->gravityPull = RVector::Length(f);
    } else {
        ai->gravityPull = 0.0;
    }
    ai->force = RVector::Sum(ai->force, f);
}

// The engine is treated as pushing straight against the force, whatever way the ship points. Its
// counter-force is the forward acceleration limit times the mass, scaled by present output over
// highest output.
void ReduceForceByEngine(Ship* ship, RVector& force)
{
    if (!EngineRunning(ship)) {
        return;
    }
    const double maxOut = resourceGetOutputHigh(ship->impulse);
    // With no positive highest output there is no ratio to take, and the engine counts as giving
    // its full share.
    const double share = maxOut > 0.0 ? resourceGetOutput(ship->impulse) / maxOut : 1.0;
    const double c = ship->maxAcceleration[2] * share * MassOf(ship);
    const double len = RVector::Length(force);
    if (len <= c) {
        force = RVector();
    } else {
        // Shortens the force by c and keeps its direction. A force of 500 against a counter-force
        // of 200 is scaled by 0.6 to 300.
        force = RVector::Scaled(force, (len - c) / len);
    }
}

// Turns the stored pull back into an acceleration and asks the engine for the power of the
// matching fraction of its highest output. A need of 3 against a limit of 12 asks for a quarter of
// that output.
double GravityHoldPower(Ship* ship)
{
    if (ship->impulse == nullptr || ship->ai == nullptr || ship->ai->gravityPull == 0.0) {
        return 0.0;
    }
    const double need = ship->ai->gravityPull / MassOf(ship);
    const double limit = ship->maxAcceleration[2];
    // Catches a pull beyond the engine's limit, and a limit of 0 as well, which must not reach the
    // division below.
    if (limit <= need) {
        return resourceGetPowerHigh(ship->impulse);
    }
    return resourcePowerForOutput(ship->impulse,
                                  static_cast<float>(resourceGetOutputHigh(ship->impulse) * need / limit));
}

// Handles up to two links of the ship: the one to its holder and the one to the ship it holds. In
// local play a link is computed by one end, which adds the force to both ships; in a network game
// with a remote ship involved, the ship takes just its own side.
void ApplyTractorForces(Ship* ship, double dt)
{
    if (ship == nullptr) {
        return;
    }
    Ship* holder = ship->tractoredBy;
    Ship* held = ship->tractorTarget;
    RVector fh;
    RVector ft;
    if (netIsMultiplayer() &&
        (netIsRemoteShip(ship) || (held != nullptr && netIsRemoteShip(held)) ||
         (holder != nullptr && netIsRemoteShip(holder)))) {
        // Each machine computes both links of its own ship and keeps its own share.
        if (holder != nullptr && LinkUsable(holder)) {
            TractorForces(holder, ship, dt, fh, ft);
            AddForce(ship, ft);
        }
        if (held != nullptr && LinkUsable(ship)) {
            TractorForces(ship, held, dt, fh, ft);
            AddForce(ship, fh);
        }
        return;
    }
    // In the usual case the holder's tractorTarget is this ship, ShipHandlesTractorPair answers 0,
    // and the link is left to the second block when the holder itself is stepped. Computing it
    // here as well would add the forces twice.
    if (holder != nullptr && ShipHandlesTractorPair(ship, holder) == 1 && BeamOn(holder) && LinkUsable(holder)) {
        TractorForces(holder, ship, dt, fh, ft);
        AddForce(holder, fh);
        AddForce(ship, ft);
    }
    if (held != nullptr && BeamOn(ship) && LinkUsable(ship)) {
        TractorForces(ship, held, dt, fh, ft);
        AddForce(held, ft);
        AddForce(ship, fh);
    }
}

int ShipHandlesTractorPair(Ship* a, Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    if (a->tractorTarget == b) {
        return 1;
    }
    if (b->tractorTarget == a) {
        return 0;
    }
    // Neither ship names the other as its target, so the one that comes first in the ship list
    // takes the link. Asking with the ships swapped gives the opposite answer, provided the list
    // holds them.
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s == a) {
            return 1;
        }
        if (s == b) {
            return 0;
        }
    }
    return 0;
}

// Finds the velocity the target should have after this step, namely the holder's velocity plus a
// correction toward the wanted distance, and turns the difference into an acceleration the beam
// can afford. That acceleration times the target's mass is the target's force, and its part along
// the line between the ships acts back on the holder.
void TractorForces(Ship* holder, Ship* target, double dt, RVector& holderForce, RVector& targetForce)
{
    // Cleared before the early return, since the caller reuses the same two vectors for both
    // links.
    holderForce = RVector();
    targetForce = RVector();
    if (holder->tractorBeam == nullptr || IsShipWarpingOnFlags(holder) || IsShipWarpingOnFlags(target) ||
        !(dt > 0.0)) {
        return;
    }
    // The wanted distance between centres: tractorDistance is measured from hull to hull, so both
    // radii are added.
    const double gap = holder->tractorDistance + holder->radius + target->radius;
    const double mh = MassOf(holder);
    const double mt = MassOf(target);
    const RVector d = RVector::Difference(ShipPosition(target), ShipPosition(holder));
    const double dist = RVector::Length(d);
    // Coincident ships have no line between them: the direction stays zero rather than NaN.
    const RVector u = Direction(d);
    const RVector vh = ShipWorldVelocity(holder);
    const RVector vt = ShipWorldVelocity(target);
    // Limits the correction speed. A holder moving at 100 straight away from the target allows 100
    // + 400 + 100 = 600, one moving straight toward it 400.
    double vmax = RVector::Length(vh) + kTractorSpeedMargin - RVector::Dot(vh, u);
    if (!(vmax > 0.0)) {
        vmax = 0.0;
    }
    // The same output moves a heavy target more slowly, because it is divided by the target's
    // mass.
    const double at = ShipTractorOutput(holder) / mt;

    // The distance error becomes a negative coordinate that has to move up to 0, so one
    // calculation serves both too far and too near; the sign comes back with k. x2 starts at x,
    // which means no correction if it is left unchanged.
    const double x = -std::fabs(dist - gap);
    double x2 = x;
    PositionTimeDtFromNow(x, dt, 0.0, vmax, kTractorCorrectionShare * at, x2);
    // Mean correction speed over the step. With a wanted distance of 300, ships 350 apart and a
    // step of 0.1, x is -50; if x2 comes out as -48, c is 20 and the target is drawn in at 20.
    const double c = (x2 - x) / dt;
    const RVector k = RVector::Scaled(u, dist >= gap ? -c : c);

    // The acceleration that would bring the target to the wanted velocity in one step, before the
    // beam's limit applies.
    RVector need = RVector::Scaled(RVector::Difference(RVector::Sum(vh, k), vt), 1.0 / dt);
    const double ae = IsShipMovedByMotionModel(target) ? target->maxAcceleration[2] : 0.0;
    const RVector f = ShipAxisZ(target);
    // Shifts the need by the target's own engine limit, by half of it for a need toward the nose
    // and by all of it for one toward the stern. With ae at 10, a need of 12 forward becomes 7 and
    // one of 12 backward becomes 2. Ships the motion model does not move have ae 0.
    if (RVector::Dot(need, f) >= 0.0) {
        need = RVector::Difference(need, RVector::Scaled(f, ae / 2.0));
    } else {
        need = RVector::Sum(need, RVector::Scaled(f, ae));
    }
    const double needLen = RVector::Length(need);
    // Cuts the acceleration to what the beam can give and keeps its direction. With no output the
    // result is zero.
    if (needLen >= at && needLen > 0.0) {
        need = RVector::Scaled(need, at / needLen);
    }
    targetForce = RVector::Scaled(need, mt);
    // Taken before the flags below can clear targetForce, so a target that may not be moved still
    // pulls on its holder. Sideways parts of the force are not passed on.
    holderForce = RVector::Scaled(u, -RVector::Dot(targetForce, u));
    if (HasAgentFlag(target, RShipAI::kNoTractoring)) {
        targetForce = RVector();
    }
    if (HasAgentFlag(holder, RShipAI::kNoTractoring)) {
        holderForce = RVector();
    }
    // A target more than 64 times as heavy as the holder is not moved, while the holder still
    // feels the link: masses of 6500 and 100 give a ratio of 65.
    if (mt / mh > kTractorMassRatio) {
        targetForce = RVector();
    }
    ScaleNetTractorForces(holder, target, dt, holderForce, targetForce);
}

void ScaleNetTractorForces(Ship* holder, Ship* target, double, RVector& holderForce, RVector& targetForce)
{
    // Each answer is reduced to true or false first, so two different nonzero values still count
    // as the same side.
    if (netIsMultiplayer() && (netIsRemoteShip(holder) != 0) != (netIsRemoteShip(target) != 0)) {
        holderForce = RVector::Scaled(holderForce, kNetTractorScale);
        targetForce = RVector::Scaled(targetForce, kNetTractorScale);
    }
}

// A ship without a beam, mount or bank gives 0, the same answer as for a mount that lacks the
// flag.
int IsWeaponTractorBeam(Ship* ship)
{
    const TractorBeam* beam = tractorGetBeam(ship);
    const WeaponMount* mount = beam != nullptr ? beam->mount : nullptr;
    return mount != nullptr && mount->bank != nullptr && (mount->bank->flags & 0x40000) != 0 ? 1 : 0;
}

double ShipTractorOutput(Ship* ship)
{
    return ship->tractorBeam != nullptr ? resourceGetOutput(ship->tractorBeam) : 0.0;
}

// Range is counted between hulls, so both radii are added to each end of the ramp. With radii
// summing to 200 and a maximum of 1000, the factor is 1 up to 1000 between centres, 0.5 at 1100
// and 0 from 1200.
double TractorRangeFactor(Ship* a, Ship* b)
{
    const double dist = RVector::Length(RVector::Difference(ShipPosition(a), ShipPosition(b)));
    const double s = static_cast<double>(a->radius) + b->radius;
    const double r = ResourceTuning().MaxTractorRange;
    return RampFraction(dist, s + r, s + kTractorCorrectionShare * r);
}

int TractorLockFailure(Ship* target, Ship* holder)
{
    if (holder->tractorBeam == nullptr) {
        return 21;
    }
    if (!(TractorRangeFactor(target, holder) > 0.0)) {
        return 19;
    }
    if (GetSensorLevel(holder, target, 0) < kLeastLockSensorLevel) {
        return 21;
    }
    return 0;
}

// The speed is handed over directly as the engine output wanted. A negative or NaN answer becomes
// 0.
double ShipImpulsePowerForSpeed(Ship* ship, double speed)
{
    if (ship->impulse == nullptr) {
        return 0.0;
    }
    const double p = resourcePowerForOutput(ship->impulse, static_cast<float>(speed));
    return p > 0.0 ? p : 0.0;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
// 20 degrees, the farthest a new swing may stray to either side of straight back.
constexpr double kSwingTurn = kPi / 9.0;
constexpr double kStrongSwingChance = 0.2;
constexpr double kShakeVelocityScale = 4.0;
constexpr double kTractorShakeFactor = 2.5;
constexpr double kReturnSpeed = 100.0;
constexpr double kRestThreshold = 0.001;
constexpr uint32_t kShakingBeamKind = 0x10000;

constexpr uint32_t kAnyShake = RShipAI::kTurbulenceShakeActive | RShipAI::kTractorShakeActive;

// One swing machine shared by turbulence and the tractor shake; returns the force of the step.
// When the ship starts or stops being shaken at all, one update of the shake state is pending
// for the other machines.
RVector ShakeStep(Ship* ship, double dt, const RVector& a, bool present, double a0, RVector& d, RVector& v,
                  double& amplitude, uint32_t flag, bool turbulence)
{
    RShipAI* ai = ship->ai;
    const double m = ship->mass;
    RVector f;
    const bool shakenBefore = (ai->flags & kAnyShake) != 0;
    const bool running = (ai->flags & flag) != 0;
    if (present && !running) {
        // t and c span the plane across a, so phi picks a random sideways direction for the first
        // swing.
        const RVector t = AnyPerpendicularUnit(a);
        const RVector c = RVector::Cross(a, t);
        const double phi = RandomUniform(0) * 2.0 * kPi;
        amplitude = a0;
        const double s = 3.0 + 4.0 * RandomUniform(0);
        v = RVector::Scaled(RVector::Sum(RVector::Scaled(c, std::sin(phi)), RVector::Scaled(t, std::cos(phi))),
                            kShakeVelocityScale * s * a0);
        d = RVector::Scaled(v, dt);
        ai->flags |= flag;
        f = RVector::Scaled(v, m / dt);
    } else if (present) {
        const double len = RVector::Length(d);
        if (len <= amplitude) {
            d = RVector::Sum(d, RVector::Scaled(v, dt));
        } else {
            // Takes away the old swing's velocity before the new one is added below; otherwise the
            // swings would pile up as real speed.
            f = RVector::Scaled(v, -m / dt);
            const RVector t = PerpendicularUnit(a, RVector::Divided(d, len));
            const RVector c = RVector::Cross(a, t);
            const double phi = (2.0 * RandomUniform(0) - 1.0) * kSwingTurn;
            // Mostly against t, the sideways direction of the present offset, so the swing leads
            // back across the middle.
            const RVector w = RVector::Difference(RVector::Scaled(c, std::sin(phi)), RVector::Scaled(t, std::cos(phi)));
            amplitude = a0;
            double amp = a0;
            double s = 3.0 + 4.0 * RandomUniform(0);
            if (turbulence) {
                const double u = RandomUniform(0);
                if (u < kStrongSwingChance) {
                    s *= 1.0 + 0.5 * RandomUniform(0);
                    amp = a0 * (1.0 + 3.0 * RandomUniform(0));
                }
                ai->turbulenceLevel = amp;
            }
            // Tilts the swing so that it also removes the offset along a, which builds up when the
            // axis turns between steps. The aim is a point amp beyond the middle: an offset of 1
            // sideways and 0.2 along a with amp 1 gives atan(0.2 / 2), about 6 degrees.
            const double psi = std::atan2(RVector::Dot(a, d), RVector::Dot(t, d) + amp);
            v = RVector::Scaled(RVector::Difference(RVector::Scaled(w, std::cos(psi)), RVector::Scaled(a, std::sin(psi))),
                                kShakeVelocityScale * s * amp);
            d = RVector::Sum(d, RVector::Scaled(v, dt));
            f = RVector::Sum(f, RVector::Scaled(v, m / dt));
        }
    } else if (running) {
        const double len = RVector::Length(d);
        if (len < kRestThreshold && RVector::Length(v) < kRestThreshold) {
            ai->flags &= ~flag;
        } else {
            f = RVector::Scaled(v, -m / dt);
            // Goes home in one step if it can without overshooting, otherwise at 100. With a step
            // of 0.1, an offset of 5 needs 50 and is closed at once, while 25 shrinks by 10 a
            // step.
            const double r = std::fmin(len / dt, kReturnSpeed);
            v = len > 0.0 ? RVector::Scaled(d, -r / len) : RVector();
            d = RVector::Sum(d, RVector::Scaled(v, dt));
            f = RVector::Sum(f, RVector::Scaled(v, m / dt));
        }
    }
    if (shakenBefore != ((ai->flags & kAnyShake) != 0)) {
        ship->shakeNetState += 2;
    }
    return f;
}

// The output of the holder's beam weapon when its kind shakes the held ship; 0 otherwise (a hold
// through the resource alone has no mount).
double ShakingBeamOutput(Ship* holder)
{
    const TractorBeam* beam = tractorGetBeam(holder);
    const WeaponMount* mount = beam != nullptr ? beam->mount : nullptr;
    if (mount == nullptr || mount->bank == nullptr || (mount->bank->flags & kShakingBeamKind) == 0 ||
        mount->resource == nullptr) {
        return 0.0;
    }
    return resourceGetOutput(mount->resource);
}

}  // namespace

// Shakes across the ship's nose, with turbulenceLevel as both the trigger and the strength. A
// level of 0 still goes through ShakeStep so that a running shake can settle.
void ShakeShipInTurbulence(Ship* ship, double dt)
{
    if (ship == nullptr || ship->ai == nullptr || ship == shipGetCameraShip() || !(dt > 0.0)) {
        return;
    }
    RShipAI* ai = ship->ai;
    const double level = ai->turbulenceLevel;
    const RVector f = ShakeStep(ship, dt, ShipAxisZ(ship), level > 0.0, level, ai->turbulenceOffset,
                                ai->turbulenceVelocity, ai->turbulenceAmplitude, RShipAI::kTurbulenceShakeActive, true);
    ai->force = RVector::Sum(ai->force, f);
}

// Shakes across the line to the holder. When the holder is gone or its beam gives nothing, the
// axis stays zero, which is harmless because the settling phase does not use it.
void ShakeShipInTractorBeam(Ship* ship, double dt)
{
    if (ship == nullptr || ship->ai == nullptr || !(dt > 0.0)) {
        return;
    }
    RShipAI* ai = ship->ai;
    Ship* holder = ship->tractoredBy;
    const double output = holder != nullptr ? ShakingBeamOutput(holder) : 0.0;
    double a0 = 0.0;
    RVector a;
    if (output > 0.0) {
        a = Direction(RVector::Difference(ShipPosition(holder), ShipPosition(ship)));
        // Below a mass of e the logarithm would fall under 1 (or to zero and below): it counts as 1.
        const double m = ship->mass > 0.0f ? ship->mass : 1e-30;
        // Heavier ships shake less, but only by the logarithm of their mass: output 20 on a mass
        // of 1000 gives 50 / 6.9, about 7.2.
        a0 = output * kTractorShakeFactor / std::fmax(std::log(m), 1.0);
    }
    const RVector f = ShakeStep(ship, dt, a, output > 0.0, a0, ai->tractorShakeOffset, ai->tractorShakeVelocity,
                                ai->tractorShakeAmplitude, RShipAI::kTractorShakeActive, false);
    ai->force = RVector::Sum(ai->force, f);
}
