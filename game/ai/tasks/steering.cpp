/*
 * Turns a commanded position and facing into the velocity and turn rates a ship is to fly this
 * frame. The path is fixed: gather the ship's state, let avoidance and the turn limit adjust
 * private copies of the command, then solve pitch and yaw, and from the orientation these give,
 * the velocity. Roll is found last, because it needs that solved orientation, and then both
 * commands are written to the ship. The solver works on its arguments alone, so what carries over
 * between frames is the ship itself. PlaceShipFacing goes round all this and sets the model
 * directly.
 */
#include "game/ai/tasks/steering.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/avoidance.h"
#include "game/ai/tasks/encounter.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ship/ship.h"

namespace {

// These are 18 and 7.2 degrees a second; between them the bank is blended in.
constexpr double kBankFull = 0.1 * kRPi;   // rad/s: fully banked above this turn rate
constexpr double kBankStart = 0.04 * kRPi;  // rad/s: no bank at or below this one

// Above hi gives hi, else below lo gives lo.
double ClampHiFirst(double v, double lo, double hi)
{
    // The limits can cross when a rate is already past its maximum, so the order matters. At rate
    // 2 with maximum 1 and a change of 0.1 allowed, hi is 1 and lo is 1.9: a request of 0 gives
    // 1.9, which is braking as hard as permitted.
    if (v > hi) {
        return hi;
    }
    if (v < lo) {
        return lo;
    }
    return v;
}

double Component(const RVector& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

void SetComponent(RVector& v, int axis, double value)
{
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

// The facing F in ship axes as the turn that brings the nose onto it: axis times angle.
RVector TurnToFacing(const RMatrix& orientation, const RVector& F)
{
    RVector u = orientation.RowTimes(F);
    // A zero facing counts as straight ahead, so it asks for no turn.
    if (u.Normalize() == 0.0 && u.x == 0.0 && u.y == 0.0 && u.z == 0.0) {
        u = RVector(0.0, 0.0, 1.0);
    }
    const double angle = SafeAcos(u.z);
    // Crossing with the nose axis leaves no z part, so the turn is made of pitch and yaw without
    // roll.
    RVector axis = RVector::Cross(RVector(0.0, 0.0, 1.0), u);
    // The cross product vanishes when the facing is dead ahead or dead astern. The up axis then
    // serves both: the angle is zero in the first case, and a half turn by yaw in the second.
    if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) {
        axis = RVector(0.0, 1.0, 0.0);
    } else {
        axis.Normalize();
    }
    return RVector::Scaled(axis, angle);
}

// The ship's present state and limits; the emergency doubling of the turn limits included.
SteeringState GatherState(Ship* ship)
{
    SteeringState s;
    // Both callers return early for a ship without a model, so the other branch only keeps the
    // state well defined.
    const Object3D* model = ship->model;
    if (model != nullptr) {
        s.position = RVector(model->position.x, model->position.y, model->position.z);
        s.velocity = RVector(model->localVelocity.x, model->localVelocity.y, model->localVelocity.z);
        s.orientation.FromFloats(&model->orientation.m[0][0]);
    } else {
        s.orientation = RMatrix::Identity();
    }
    s.angularVelocity = RVector::FromArray(ship->currentAngularVelocity);
    s.maxVelocity = ShipMaxVelocity(ship);
    s.thrustMax = RVector::FromArray(ship->maxAcceleration);
    // Thrust backward along the nose is half the forward thrust; the other two axes are symmetric.
    s.thrustMin = RVector(-ship->maxAcceleration[0], -ship->maxAcceleration[1], -0.5 * ship->maxAcceleration[2]);
    s.angVelMax = shipMaxAngularVelocities(ship);
    s.angAccMax = shipMaxAngularAccelerations(ship);
    return s;
}

void WriteCommands(Ship* ship, const RVector& A, const RVector& B)
{
    A.ToFloats(ship->velocity);
    B.ToFloats(ship->angularVelocity);
}

int WarpMotionThisFrame(const Ship* ship)
{
    return ship->ai != nullptr && (ship->ai->flags & RShipAI::kFastTurn) != 0 ? 1 : 0;
}

// Avoidance and the turn limit act on P and F, the step's private copies of the plan's cells; then
// the solve, unlimited during warp motion.
void SteerOnCopies(Ship* ship, Ship* other, RVector P, RVector F, int32_t flags, double dt, const SteeringState& s,
                   RVector& A, RVector& B, RMatrix& M)
{
    // Avoidance comes first because it may replace the facing, and the replacement must pass
    // through the turn limit too.
    if ((flags & (kSteerAvoidShips | kSteerAvoidFire)) != 0) {
        AvoidCollisions(ship, other, flags, P, F);
    }
    if ((flags & kSteerLimitTurn) != 0) {
        F = ShipHeadingAfterTurnToward(ship, F, dt);
    }
    SolveSteeringStep(s, dt, P, F, WarpMotionThisFrame(ship) == 0 ? 1 : 0, A, B, M);
}

}  // namespace

double SteeringFrameSeconds()
{
    return AIFrameSeconds();
}

// dt must be above zero, since both the turn and the distance are divided by it. The turn is
// solved before the velocity because the velocity is expressed in the axes the ship will have
// after turning.
void SolveSteeringStep(const SteeringState& s, double dt, const RVector& P, const RVector& F, int limitVelocity,
                       RVector& A, RVector& B, RMatrix& M)
{
    // The whole turn in one step, then held within what the turn limits allow from the present rates.
    const RVector w = RVector::Scaled(TurnToFacing(s.orientation, F), 1.0 / dt);
    B = RVector();
    // Only pitch and yaw are solved; B.z stays zero for the caller to fill with a roll rate.
    for (int axis = 0; axis < 2; ++axis) {
        const double wc = Component(s.angularVelocity, axis);
        const double hi = std::min(wc + dt * Component(s.angAccMax, axis), Component(s.angVelMax, axis));
        const double lo = std::max(wc - dt * Component(s.angAccMax, axis), -Component(s.angVelMax, axis));
        SetComponent(B, axis, ClampHiFirst(Component(w, axis), lo, hi));
    }
    // The motion model turns the ship in its own frame.
    M = RMatrix::Product(s.orientation, RotationMatrixFromVector(RVector::Scaled(B, dt)));

    // This is the velocity that would reach P in exactly one frame: a point 50 away with a frame
    // of 0.1 s asks for 500.
    const RVector v = M.RowTimes(RVector::Scaled(RVector::Difference(P, s.position), 1.0 / dt));
    // Just the velocity goes unlimited here; the turn above has already been held to its limits.
    if (limitVelocity == 0) {
        A = v;
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const double vc = Component(s.velocity, axis);
        // With a speed of 100 along the nose, a thrust of 20 and a frame of 0.1 s, the range is 99
        // to 102, as braking has half the thrust.
        const double hi = std::min(vc + dt * Component(s.thrustMax, axis), s.maxVelocity);
        const double lo = std::max(vc + dt * Component(s.thrustMin, axis), -s.maxVelocity);
        SetComponent(A, axis, ClampHiFirst(Component(v, axis), lo, hi));
    }
}

double RollRateTowardUp(Ship* ship, const RMatrix& M, double dt, const RVector& D)
{
    // psi is how far D leans from the ship's up toward its x axis, measured in the orientation
    // after the turn.
    const double psi = std::atan2(RVector::Dot(D, M.GetColumn(0)), RVector::Dot(D, M.GetColumn(1)));
    // Roll uses the limits without the emergency increase, unlike pitch and yaw, whose limits come
    // from GatherState.
    const double vmax = shipMaxAngularVelocityIgnoringEmergencyTurns(ship, 2);
    const double amax = shipMaxAngularAccelerationIgnoringEmergencyTurns(ship, 2);
    double remaining = 0.0;
    // The roll is planned to come to rest on the target, and remaining is the negative angle still
    // left after dt. With psi at 0.5, a result of -0.48 and a frame of 0.1 s, the rate is 0.2.
    PositionTimeDtFromNow(-std::fabs(psi), dt, 0.0, vmax, amax, remaining);
    double rate = (std::fabs(psi) + remaining) / dt;
    // A positive turn about z carries up away from the x axis, so a lean toward x needs a negative
    // rate.
    if (psi > 0.0) {
        rate = -rate;
    }
    const double wz = ship->currentAngularVelocity[2];
    const double lo = std::max(wz - amax * dt, -vmax);
    const double hi = std::min(wz + amax * dt, vmax);
    // A roll already faster than its limit can put lo above hi, and std::clamp needs them in
    // order, so they are swapped.
    return lo <= hi ? std::clamp(rate, lo, hi) : std::clamp(rate, hi, lo);
}

double BankingRollRate(Ship* ship, const RMatrix& present, const RMatrix& M, const Ship* other, double dt)
{
    const RVector f0 = present.GetColumn(2);
    const RVector f1 = M.GetColumn(2);
    // The turn rate is the angle the nose sweeps this frame divided by the frame time; roll plays
    // no part in it.
    const double rate = SafeAcos(RVector::Dot(f0, f1)) / dt;

    RVector U0;
    if (rate < kBankFull) {
        const Ship* player = shipGetPlayer();
        // In gentle flight a ship steering about the player levels itself to the player's up.
        // Otherwise its own up is the target, which asks for no roll angle and lets any present
        // roll die out.
        if (other != nullptr && other == player) {
            PerpendicularUnitToward(f1, ShipAxisY(player), U0);
        } else {
            U0 = M.GetColumn(1);
        }
    }
    RVector U1;
    if (rate > kBankStart) {
        RVector a = RVector::Cross(f0, f1);
        a.Normalize();
        // The turn axis is flipped to the ship's upper side so that banking does not roll the ship
        // onto its back. A turn rate of 0.4 rad/s then gives a bank of 0.2 rad, about 11 degrees.
        if (RVector::Dot(a, M.GetColumn(1)) < 0.0) {
            a = RVector::Negated(a);
        }
        // Half the turn rate in radians, at most a right angle, toward the centre of the turn.
        const double bank = std::min(rate * kRHalfPi / kRPi, kRHalfPi);
        // The old nose, taken square to the new one, points out of the turn, hence the negation.
        const RVector inward = RVector::Negated(PerpendicularUnit(f1, f0));
        U1 = RotateDirectionTowardByAngle(a, inward, bank);
    }
    RVector up;
    if (rate > kBankFull) {
        up = U1;
    } else if (rate > kBankStart) {
        // Blending avoids a jump in the wanted up at either threshold: a rate of 0.07 pi lies
        // halfway and mixes both equally.
        up = SlerpDirection(U0, U1, (rate - kBankStart) / (kBankFull - kBankStart));
    } else {
        up = U0;
    }
    return RollRateTowardUp(ship, M, dt, up);
}

void PlaceShipFacing(Ship* ship, const Ship* other, const RVector& position, const RVector& facing)
{
    SetShipAIFlags(ship, kShipAIFlies);
    Object3D* model = ship->model;
    if (model == nullptr) {
        return;
    }
    model->position = Vec3{static_cast<float>(position.x), static_cast<float>(position.y),
                           static_cast<float>(position.z)};
    // Present motion and pending commands are both cleared, so the ship does not drift or spin
    // away from where it was placed.
    model->localVelocity = Vec3{0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        ship->velocity[axis] = 0.0f;
        ship->angularVelocity[axis] = 0.0f;
        ship->currentAngularVelocity[axis] = 0.0f;
    }
    RMatrix N;
    N.FromFloats(&model->orientation.m[0][0]);
    // The turn is expressed in the ship's own axes, so it multiplies on the right.
    N = RMatrix::Product(N, RotationMatrixFromVector(TurnToFacing(N, facing)));
    if (other != nullptr) {
        const RVector forward = N.GetColumn(2);
        const RVector otherUp = ShipAxisY(other);
        RVector p = RVector::Difference(otherUp, RVector::Scaled(forward, RVector::Dot(otherUp, forward)));
        // If the other ship's up lies along the new nose there is nothing to align with, and the
        // roll stays as it is.
        if (p.x != 0.0 || p.y != 0.0 || p.z != 0.0) {
            p.Normalize();
            N = RMatrix::Product(
                N, RotationAboutZ(-std::atan2(RVector::Dot(p, N.GetColumn(0)), RVector::Dot(p, N.GetColumn(1)))));
        }
    }
    N.ToFloats(&model->orientation.m[0][0]);
}

// ---- RUpdateShipCoords ----

RUpdateShipCoords::RUpdateShipCoords(RRSVar* other, RRSVar* position, RRSVar* facing, RRSVar* flags)
    : RProcess("RUpdateShipCoords", nullptr, new RRSVarList(other, position, facing, flags), nullptr, nullptr)
{
}

RUpdateShipCoords::~RUpdateShipCoords() = default;

int16_t RUpdateShipCoords::Execute()
{
    Ship* ship = ProcessShip(this);
    if (ship == nullptr || ship->model == nullptr) {
        return RUNNING;
    }
    SetShipAIFlags(ship, kShipAIFlies);
    Ship* other = InputShip(this, 0);
    // A dead ship is treated as none, for avoidance as well as for matching the player's up.
    if (shipIsAlive(other) == 0) {
        other = nullptr;
    }
    const double dt = SteeringFrameSeconds();
    const SteeringState s = GatherState(ship);
    RVector A;
    RVector B;
    RMatrix M;
    SteerOnCopies(ship, other, InputVector(this, 1), InputVector(this, 2), InputInt(this, 3), dt, s, A, B, M);
    // The roll compares the orientation before the turn with the solved one, so it has to follow
    // the solve and come before the write.
    B.z = BankingRollRate(ship, s.orientation, M, other, dt);
    WriteCommands(ship, A, B);
    return RUNNING;
}

// ---- RUpdateShipCoordsX ----

RUpdateShipCoordsX::RUpdateShipCoordsX(RRSVar* other, RRSVar* position, RRSVar* facing)
    : RProcess("RUpdateShipCoordsX", nullptr, new RRSVarList(other, position, facing), nullptr, nullptr)
{
}

RUpdateShipCoordsX::~RUpdateShipCoordsX() = default;

int16_t RUpdateShipCoordsX::Execute()
{
    Ship* ship = ProcessShip(this);
    if (ship != nullptr) {
        // This sets the model outright on each step, so no speed, thrust or turn limit applies.
        PlaceShipFacing(ship, InputShip(this, 0), InputVector(this, 1), InputVector(this, 2));
    }
    return RUNNING;
}

// ---- UpdateShipCoordsPYZ ----

UpdateShipCoordsPYZ::UpdateShipCoordsPYZ(RRSVar* other, RRSVar* position, RRSVar* up, RRSVar* facing, RRSVar* flags)
    : RProcess("UpdateShipCoordsPYZ", nullptr, new RRSVarList(other, position, up, facing, flags), nullptr, nullptr)
{
}

UpdateShipCoordsPYZ::~UpdateShipCoordsPYZ() = default;

int16_t UpdateShipCoordsPYZ::Execute()
{
    Ship* ship = ProcessShip(this);
    if (ship == nullptr || ship->model == nullptr) {
        return RUNNING;
    }
    SetShipAIFlags(ship, kShipAIFlies);
    const RVector up = InputVector(this, 2);
    const double dt = SteeringFrameSeconds();
    const SteeringState s = GatherState(ship);
    RVector A;
    RVector B;
    RMatrix M;
    // No turn limit here: the avoidance bits only.
    SteerOnCopies(ship, InputShip(this, 0), InputVector(this, 1), InputVector(this, 3),
                  InputInt(this, 4) & (kSteerAvoidShips | kSteerAvoidFire), dt, s, A, B, M);
    B.z = 0.0;
    // A zero up vector means no roll is wanted; otherwise it is first made square to the solved
    // nose, because roll can only move up within that plane.
    if (up.x != 0.0 || up.y != 0.0 || up.z != 0.0) {
        B.z = RollRateTowardUp(ship, M, dt, PerpendicularUnit(M.GetColumn(2), up));
    }
    WriteCommands(ship, A, B);
    return RUNNING;
}
