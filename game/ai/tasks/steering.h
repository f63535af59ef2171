// The steering processes: every AI-flown ship has one beside its manoeuvre. Each step turns the
// manoeuvre's wishes (a commanded position for the end of the step, a facing, flags) into the
// ship's two motion commands, a velocity and an angular velocity in its own axes, within its speed,
// thrust and turn limits; the wishes are first bent by collision avoidance and the ship banks in
// turns. No state: the input cells are read afresh on every step and never written.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// Steering flag word: avoid ships (with bodies and rocks), avoid weapons fire, and limit the facing
// to the heading the ship can reach within the step.
constexpr int32_t kSteerAvoidShips = 0x1;
constexpr int32_t kSteerAvoidFire = 0x2;
constexpr int32_t kSteerLimitTurn = 0x4;

// Inputs: 0 the other ship (used only while alive), 1 commanded position, 2 facing (zero keeps the
// heading), 3 the flag word. Always RUNNING.
class RUpdateShipCoords : public RProcess {
public:
    RUpdateShipCoords(RRSVar* other, RRSVar* position, RRSVar* facing, RRSVar* flags);
    ~RUpdateShipCoords() override;
    int16_t Execute() override;
};

// Inputs: 0 a ship whose up axis is copied, 1 position, 2 facing. Puts the ship there at once.
class RUpdateShipCoordsX : public RProcess {
public:
    RUpdateShipCoordsX(RRSVar* other, RRSVar* position, RRSVar* facing);
    ~RUpdateShipCoordsX() override;
    int16_t Execute() override;
};

// Inputs: 0 the other ship (as read), 1 commanded position, 2 desired up (zero: no roll command),
// 3 facing, 4 flags (avoidance bits only). Always RUNNING.
class UpdateShipCoordsPYZ : public RProcess {
public:
    UpdateShipCoordsPYZ(RRSVar* other, RRSVar* position, RRSVar* up, RRSVar* facing, RRSVar* flags);
    ~UpdateShipCoordsPYZ() override;
    int16_t Execute() override;
};

// The state and limits one steering step works from. Vectors in ship axes except position.
struct SteeringState {
    RVector position;         // world
    RVector velocity;         // ship axes
    RVector angularVelocity;  // rad/s about the ship's axes
    RMatrix orientation;      // columns: right, up, forward
    double maxVelocity = 0.0;
    RVector thrustMax;  // per axis, units/s^2
    RVector thrustMin;  // per axis, negative
    RVector angVelMax;
    RVector angAccMax;
};

// One step toward the commanded position P (world) with the facing F (world, zero keeps the nose):
// A the commanded local velocity (box-clamped per axis when limited), B the pitch and yaw rates
// (roll 0), M the orientation predicted for the end of the step.
void SolveSteeringStep(const SteeringState& s, double dt, const RVector& P, const RVector& F, int limitVelocity,
                       RVector& A, RVector& B, RMatrix& M);
// The roll rate (rad/s) that banks the ship into the turn from the present orientation to M; at
// low turn rates it keeps the roll, or matches the player's up when other is the player's ship.
double BankingRollRate(Ship* ship, const RMatrix& present, const RMatrix& M, const Ship* other, double dt);
// The roll rate (rad/s) that brings M's up axis toward the unit direction D under the ship's roll
// limits (without emergency doubling), windowed around the present roll rate.
double RollRateTowardUp(Ship* ship, const RMatrix& M, double dt, const RVector& D);
// Puts the ship at the position at once, nose along the facing and stopped; with another ship,
// rolled so its up lies along the other's up.
void PlaceShipFacing(Ship* ship, const Ship* other, const RVector& position, const RVector& facing);
// The frame step in seconds, 1e-6 when not positive.
double SteeringFrameSeconds();
