// The motion steps one update chooses among: normal steering, coasting and collision recovery,
// the warp processes' fast turns and the two emergency manoeuvres, with their building blocks.
// Each starts from the ship's present state and writes the five outputs of the update.
#include <cmath>
#include <cstdint>

#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmath_nearest.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rmotion_internal.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ship/breakdwn.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"

using namespace rmotion;

namespace {

constexpr uint32_t kEmergencyStopping = RShipAI::kEmergencyStopping;
constexpr uint32_t kEmergencyReversing = RShipAI::kEmergencyReversing;
// Caps the velocity change of one step, which a near-zero mass would otherwise make enormous.
constexpr double kMaxStepDeltaV = 5000.0;
constexpr double kEmergencyBraking = 500.0;
constexpr double kEmergencyBreakdownRate = 0.0035;

double Larger(double a, double b)
{
    return a > b ? a : b;
}

double Smaller(double a, double b)
{
    return a < b ? a : b;
}

// D and C of a step from its new position and orientation.
void FinishStep(const RVector& P0, const RVector& V, double dt, const RVector& E, const RMatrix& B, RVector& D,
                RVector& C)
{
    // The mean velocity over the step, in the axes of the new orientation.
    D = ToLocal(B, (E - P0) * (1.0 / dt));
    // V is in the axes of the old orientation, so a turn shows up in C even when the world
    // velocity is unchanged.
    C = (D - V) * (1.0 / dt);
}

// The two emergency manoeuvres: brake at 500 a second squared toward the aimed speed.
struct Emergency {
    SoundSlot start;
    SoundSlot loop;
    SoundSlot end;
    int startEffect;
    int loopEffect;
    int endEffect;
};

constexpr Emergency kStop = {kStopStart, kStopLoop, kStopEnd, 15, 16, 17};
constexpr Emergency kReverse = {kReverseStart, kReverseLoop, kReverseEnd, 18, 19, 20};

void StartEmergencySounds(Ship* ship, const Emergency& e)
{
    if (ship != shipGetPlayer()) {
        return;
    }
    if (IsSlotPlaying(e.start) == 0) {
        PlayEffect(e.start, e.startEffect);
    } else if (IsSlotPlaying(e.loop) == 0) {
        PlayEffect(e.loop, e.loopEffect);
    }
}

// The end sound follows only a loop that was playing, so a manoeuvre cut off before its loop ends
// without one.
void EndEmergencySounds(Ship* ship, const Emergency& e)
{
    if (ship != shipGetPlayer()) {
        return;
    }
    if (IsSlotPlaying(e.loop) != 0) {
        sfxStop(Slot(e.loop), 100);
        PlayEffect(e.end, e.endEffect);
    }
}

// Steps 2 and 3 shared by both manoeuvres; returns the speed reached along the new nose.
double EmergencyMove(Ship* ship, const RVector& F, double dt, double aim, RVector& E, RVector& D, RVector& C,
                     RMatrix& B, RVector& A)
{
    const RVector P0 = ModelPosition(ship);
    const RMatrix M0 = ModelOrientation(ship);
    const RVector V = ModelLocalVelocity(ship);
    const RVector Pf = TranslateUnderForce(ship, P0, ToWorld(M0, V), F, dt);
    StepShipRotation(ship, M0, dt, A, B);
    const RVector f0 = M0.GetColumn(2);
    const RVector f1 = B.GetColumn(2);
    const double top = shipGetTopSpeed(ship);
    const RVector Pt = TurnForwardMotionWithNose(ship, P0, dt, top, f0, Pf, f1);
    const RVector Pd = DampSideSlip(ship, P0, dt, Pt, f1);
    const double fs = Dot((Pd - P0) * (1.0 / dt), f1);
    // The outer Larger and Smaller keep fs itself within the bounds, so a ship above top is not
    // forced down but cannot gain. With top 100, fs 120 and a step of 0.1 the range is 70 to 120,
    // and an aim of 0 gives 70.
    const double upper = Larger(fs, Smaller(fs + kEmergencyBraking * dt, top));
    const double lower = Smaller(fs, Larger(fs - kEmergencyBraking * dt, -top));
    const double s = ClampBetween(aim, lower, upper);
    // Only the change of speed is added, since Pd already contains the travel at fs.
    E = Pd + f1 * ((s - fs) * dt);
    FinishStep(P0, V, dt, E, B, D, C);
    return s;
}

}  // namespace

// The force changes the velocity first, and the whole step is then travelled at the new velocity.
RVector TranslateUnderForce(Ship* ship, const RVector& P0, const RVector& Vw, const RVector& F, double dt)
{
    RVector dv = F * (dt / ShipMass(ship));
    const double length = RVector::Length(dv);
    if (length > kMaxStepDeltaV) {
        dv = dv * (kMaxStepDeltaV / length);
    }
    return P0 + (Vw + dv) * dt;
}

// Turns toward the ship's desired spin within its angular limits. A is the spin in ship axes,
// which is why its rotation is multiplied onto M from the right.
void StepShipRotation(Ship* ship, const RMatrix& M, double dt, RVector& A, RMatrix& B)
{
    const RVector L = shipMaxAngularVelocities(ship);
    const RVector R = shipMaxAngularAccelerations(ship);
    RVector w = CurrentSpin(ship);
    // A rate beyond its limit (an emergency turn just ended) decays toward it; the whole spin
    // shrinks with it so the turn keeps its axis.
    for (int i = 0; i < 3; ++i) {
        const double wi = std::fabs(Component(w, i));
        const double li = Component(L, i);
        if (wi > li && wi > 0.0) {
            const double k = std::exp(-0.15 * dt);
            // The part above the limit decays and the whole vector is scaled by the same ratio.
            // With limit 1, rate 2 and a step of 1 second, k is 0.86 and the spin shrinks to 0.93
            // of itself. The loop stops at the first axis over its limit, so the scaling happens
            // once a step.
            w = w * ((li + k * (wi - li)) / wi);
            break;
        }
    }
    A = ClampRatesToward(DesiredSpin(ship), w, L, R, dt);
    B = RMatrix::Product(M, RotationMatrixFromVector(A * dt));
}

// Replaces the forward part of the step's travel along the old nose f0 by the same length along
// the new nose f1, so the ship flies where it points. It also updates speedAllowance, so call it
// once per step.
RVector TurnForwardMotionWithNose(Ship* ship, const RVector& P0, double dt, double limit, const RVector& f0,
                                  const RVector& Pf, const RVector& f1)
{
    RShipAI* ai = GetShipAI(ship);
    const double rising = Smaller(ShipMaxVelocity(ship), limit);
    // The allowance rises at once but falls at half the acceleration limit. From 200 with a new
    // cap of 100, an acceleration of 20 and a step of 0.5, it drops to 195.
    const double falling = Larger(ai->speedAllowance - 0.5 * AccelerationLimit(ship) * dt, 0.0);
    ai->speedAllowance = Larger(rising, falling);
    const double g = Dot(Pf - P0, f0) / dt;
    if (g == 0.0) {
        return Pf;
    }
    // Forward speed beyond the allowance is not turned and goes on along the old nose, where
    // DampSideSlip then meets it as slip.
    const double r = ClampBetween(g, -ai->speedAllowance, ai->speedAllowance);
    return Pf + (f1 - f0) * (r * dt);
}

// Reduces the velocity across the nose and leaves the part along it alone. The slip fades slowly
// by itself, and a running engine can remove it faster.
RVector DampSideSlip(Ship* ship, const RVector& P0, double dt, const RVector& Pt, const RVector& f1)
{
    const RVector v = (Pt - P0) * (1.0 / dt);
    const RVector s = v - f1 * Dot(v, f1);
    const double L = RVector::Length(s);
    if (L == 0.0) {
        return Pt;
    }
    double reduction = L * (1.0 - std::exp(-0.04 * dt));
    const Resource* engine = ship->impulse;
    if (engine != nullptr && (engine->flags & kResOnline) != 0) {
        double g = 0.2 * AccelerationLimit(ship);
        const double maxOutput = resourceGetBestOutput(engine, 0);
        if (maxOutput > 0.0) {
            g *= resourceGetOutput(engine) / maxOutput;
        }
        // The stronger effect counts, not the sum. A slip of 10, an acceleration of 20, full
        // output and a step of 0.1 give 0.04 by fading and 0.4 by engine, so 0.4 is removed.
        reduction = Larger(reduction, g * dt);
    }
    if (reduction < L) {
        return Pt - s * (reduction * dt / L);
    }
    // The reduction covers the whole slip, so exactly that is removed and the ship is not pushed
    // to the other side.
    return Pt - s * dt;
}

// Returns the spin that swings the nose toward the direction of travel. It plans the turn as an
// angle running from -phi up to 0, then limits the resulting rate per axis. A ship at rest keeps g
// at its nose, so the wish is zero and its spin is braked.
RVector RecoverShipHeading(Ship* ship, double dt)
{
    const RVector L = shipMaxAngularVelocities(ship);
    const RVector R = shipMaxAngularAccelerations(ship);
    const RMatrix M0 = ModelOrientation(ship);
    const RVector f = M0.GetColumn(2);
    const RVector Vw = ToWorld(M0, ModelLocalVelocity(ship));
    RVector g = f;
    if (Vw.DiffersFrom(0.0) != 0) {
        const RVector u = RVector::Normalized(Vw);
        const double rate = 0.6 * (L.x + L.y);
        const double acc = 0.6 * (R.x + R.y);
        const double phi = SafeAcos(Dot(f, u));
        double x = 0.0;
        PositionTimeDtFromNow(-phi, dt, 0.0, rate, acc, x);
        // x is the angle still left, as a negative number, so x + phi is this step's turn: from
        // phi 0.5 to x -0.45 it is 0.05. At 0 the travel direction itself is taken, which avoids
        // rounding.
        g = x != 0.0 ? RotateDirectionTowardByAngle(f, u, x + phi) : u;
    }
    RVector axis = RVector::Cross(f, g);
    axis.Normalize();
    // Parallel directions have no cross product, so the ship's own second axis stands in.
    if (axis.DiffersFrom(0.0) == 0) {
        axis = M0.GetColumn(1);
    }
    const RVector wish = ToLocal(M0, axis * (SafeAcos(Dot(f, g)) / dt));
    return ClampRatesToward(wish, CurrentSpin(ship), L, R, dt);
}

// Lets the ship drift and spin with no steering, after adding the pending velocity and spin
// impulses. Late in the recovery time it also turns the nose into the direction of travel.
void CoastShipStep(Ship* ship, const RVector& F, double dt, RVector& E, RVector& D, RVector& C, RMatrix& B,
                   RVector& A)
{
    RShipAI* ai = GetShipAI(ship);
    const RVector P0 = ModelPosition(ship);
    const RMatrix M0 = ModelOrientation(ship);
    const RVector Vc = ModelLocalVelocity(ship) + ai->velocityImpulse;
    const RVector wc = CurrentSpin(ship) + ai->spinImpulse;
    const RVector Vw = ToWorld(M0, Vc);
    E = TranslateUnderForce(ship, P0, Vw, F, dt) - Vw * (0.003 * dt);
    // While 3 seconds or more remain the ship just keeps its spin; the heading is corrected in the
    // last 3.
    const bool recovering =
        ai->recoveryTime > 0.0 && ai->recoveryTime < 3.0 && IsShipMovedByMotionModel(ship) != 0;
    A = recovering ? RecoverShipHeading(ship, dt) : wc;
    B = RMatrix::Product(M0, RotationMatrixFromVector(A * dt));
    D = ToLocal(B, (E - P0) * (1.0 / dt));
    // Measured against Vc, which already holds the impulse, so the impulse does not appear as
    // acceleration.
    C = (D - Vc) * (1.0 / dt);
    if (recovering) {
        const RVector motion = RVector::Normalized(E - P0);
        // Recovery ends early once the nose is within about 11 degrees of the motion and the spin
        // has almost stopped.
        if (Dot(motion, B.GetColumn(2)) > 0.98 && RVector::Length(A) < 0.01) {
            ai->recoveryTime = 0.0;
        }
    }
}

// Follows the same order as EmergencyMove, but aims at the speed that would reach Pn in this step
// and uses the ship's normal acceleration. N is not used: the turn comes from the desired spin
// that StepShipRotation reads.
void SteerShipStep(Ship* ship, const RVector& Pn, const RMatrix& N, const RVector& F, double dt, RVector& E,
                   RVector& D, RVector& C, RMatrix& B, RVector& A)
{
    (void)N;
    const RVector P0 = ModelPosition(ship);
    const RMatrix M0 = ModelOrientation(ship);
    const RVector V = ModelLocalVelocity(ship);
    const RVector Pf = TranslateUnderForce(ship, P0, ToWorld(M0, V), F, dt);
    StepShipRotation(ship, M0, dt, A, B);
    const RVector f0 = M0.GetColumn(2);
    const RVector f1 = B.GetColumn(2);
    const double cap = shipGetSpeedCapacity(ship);
    const RVector Pt = TurnForwardMotionWithNose(ship, P0, dt, cap, f0, Pf, f1);
    const RVector Pd = DampSideSlip(ship, P0, dt, Pt, f1);
    const double fs = Dot((Pd - P0) * (1.0 / dt), f1);
    const double ds = Dot((Pn - P0) * (1.0 / dt), f1);
    const double outputHigh = ship->impulse != nullptr ? resourceGetOutputHigh(ship->impulse) : 0.0;
    const double a = AccelerationLimit(ship);
    // Reverse speed is limited to a quarter of the engine's highest output. Without an engine this
    // is 0, so the ship cannot start moving backward by itself.
    const double rev = Larger(-cap, -0.25 * outputHigh);
    const double upper = Larger(fs, Smaller(fs + a * dt, cap));
    // Braking has half the strength of speeding up. With fs 10, a 20 and a step of 0.5, and the
    // caps far off, the speed may end between 5 and 20.
    const double lower = Smaller(fs, Larger(rev, fs - 0.5 * a * dt));
    const double s = ClampBetween(ds, lower, upper);
    E = Pd + f1 * ((s - fs) * dt);
    FinishStep(P0, V, dt, E, B, D, C);
}

// Turns straight toward N at the fast turn limits, the same on each axis, then moves along the new
// nose. No outside force acts here, and the old velocity serves just to work out C.
void FastTurnStep(Ship* ship, const RVector& Pn, const RMatrix& N, double dt, RVector& E, RVector& D, RVector& C,
                  RMatrix& B, RVector& A)
{
    const RVector P0 = ModelPosition(ship);
    const RMatrix M0 = ModelOrientation(ship);
    const double rate = ShipFastTurnRate(ship);
    const double accel = ShipFastTurnAcceleration(ship);
    const RVector L(rate, rate, rate);
    const RVector R(accel, accel, accel);
    const RVector wish = RelativeRotationVector(M0, N) * (1.0 / dt);
    A = ClampRatesToward(wish, CurrentSpin(ship), L, R, dt);
    B = RMatrix::Product(M0, RotationMatrixFromVector(A * dt));
    const RVector f = B.GetColumn(2);
    double d = Dot(Pn - P0, f);
    // A goal behind the new nose means standing still for this step, not backing up.
    d = d < 0.0 ? 0.0 : d;
    E = P0 + f * d;
    FinishStep(P0, ModelLocalVelocity(ship), dt, E, B, D, C);
}

// Brakes toward speed 0 until it is reached or the timer has fallen below -4, then ends the
// sounds, clears the flag and resets the timer. Each step adds breakdown risk, the last one
// included.
void EmergencyStopStep(Ship* ship, const RMatrix& N, const RVector& F, double dt, RVector& E, RVector& D,
                       RVector& C, RMatrix& B, RVector& A)
{
    (void)N;
    RShipAI* ai = GetShipAI(ship);
    StartEmergencySounds(ship, kStop);
    const double s = EmergencyMove(ship, F, dt, 0.0, E, D, C, B, A);
    ai->emergencyStopTimer -= dt;
    // The exact comparison works because the clamp yields the aim itself once 0 is within reach.
    if (s != 0.0 && ai->emergencyStopTimer >= -4.0) {
        ship->velocity[2] = 0.0f;
    } else {
        EndEmergencySounds(ship, kStop);
        ai->flags &= ~kEmergencyStopping;
        ai->emergencyStopTimer = 0.0;
    }
    shipAddBreakdownRisk(ship, chanceOverTime(kEmergencyBreakdownRate, dt));
}

// Like the stop, but toward emergencyReverseSpeed, and given up when the timer falls below -5.
void EmergencyReverseStep(Ship* ship, const RMatrix& N, const RVector& F, double dt, RVector& E, RVector& D,
                          RVector& C, RMatrix& B, RVector& A)
{
    (void)N;
    RShipAI* ai = GetShipAI(ship);
    StartEmergencySounds(ship, kReverse);
    const double t = ai->emergencyReverseSpeed;
    const double s = EmergencyMove(ship, F, dt, t, E, D, C, B, A);
    ai->emergencyReverseTimer -= dt;
    // Ends when the speed has reached or passed the aim on its own side of zero: with t -50, at
    // -50 or below. An aim of 0 ends in the first step.
    if ((t <= 0.0 && s <= t) || (t >= 0.0 && s >= t) || ai->emergencyReverseTimer < -5.0) {
        EndEmergencySounds(ship, kReverse);
        ai->flags &= ~kEmergencyReversing;
    } else {
        ship->velocity[2] = static_cast<float>(t);
    }
    shipAddBreakdownRisk(ship, chanceOverTime(kEmergencyBreakdownRate, dt));
}

// Turns the ship while it keeps flying along its old path. Motion is not carried round with the
// nose and slip is not damped, so only the outside force bends the course.
void BallisticTurnStep(Ship* ship, const RVector& F, double dt, RVector& E, RVector& D, RVector& C, RMatrix& B,
                       RVector& A)
{
    const RVector P0 = ModelPosition(ship);
    const RMatrix M0 = ModelOrientation(ship);
    const RVector V = ModelLocalVelocity(ship);
    E = TranslateUnderForce(ship, P0, ToWorld(M0, V), F, dt);
    StepShipRotation(ship, M0, dt, A, B);
    FinishStep(P0, V, dt, E, B, D, C);
}
