// The ship motion model: every locally owned ship (the player's, the AI-flown and the rest) is
// moved here once per frame from its wishes, the forces on it and its collision kicks, within
// the turn and speed limits its definition, engine and speed allow. The per-ship state lives in
// the ship's agent (GetShipAI); the module keeps only the bridge sound slots of the tumble,
// engine stress, emergency stop and emergency reverse. Called by the ship update (through the
// agent), the collision passes, the AI processes and the helm.
//
// Ship fields used: base limits maxAngularVelocity and maxAngularAcceleration, the acceleration
// limit maxAcceleration[2], the emergency-turn timer hitTimer, the wishes velocity (desired
// velocity, ship axes) and angularVelocity (desired rates), the present rates
// currentAngularVelocity, the Impulse and Warp systems. Angles in radians, times in seconds,
// speeds in world units a second; velocities and spins of a ship are in its own axes.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;
struct Object3D;
struct WorldObject;

// ---- Turn and speed limits ----

// Maximum turn rate (radians a second) about a local axis 0..2; the forms without the emergency
// doubling ignore the emergency-turn timer. An invalid axis gives 0 and a debug line.
// The frame's step in seconds, never 0 or below: the AI divides by it.
double AIFrameSeconds();

double shipMaxAngularVelocityIgnoringEmergencyTurns(Ship* ship, int axis);
double shipMaxAngularVelocityIgnoringEmergencyTurns(Ship* ship, int axis, double powerLevel);
double shipMaxAngularVelocity(Ship* ship, int axis);
double shipMaxAngularAccelerationIgnoringEmergencyTurns(Ship* ship, int axis);
double shipMaxAngularAcceleration(Ship* ship, int axis);
RVector shipMaxAngularVelocitiesIgnoringEmergencyTurns(Ship* ship);
RVector shipMaxAngularVelocitiesIgnoringEmergencyTurns(Ship* ship, double powerLevel);
RVector shipMaxAngularVelocities(Ship* ship);
RVector shipMaxAngularVelocities(Ship* ship, double powerLevel);
RVector shipMaxAngularAccelerationsIgnoringEmergencyTurns(Ship* ship);
RVector shipMaxAngularAccelerations(Ship* ship);
// 1 for an AI-flown ship; for any other, 0.5 at rest or reversing rising to 1 at a third of top
// speed: a player's ship turns at half rate when stopped.
double ShipTurnLimitSpeedFactor(Ship* ship);
// Means of the pitch and yaw limits (axes 0 and 1).
double ShipAverageMaxTurnRate(Ship* ship);
double ShipAverageMaxTurnAcceleration(Ship* ship);
double ShipAverageMaxTurnRateIgnoringEmergencyTurns(Ship* ship);
double ShipAverageMaxTurnRateIgnoringEmergencyTurns(Ship* ship, double powerLevel);
double ShipMinMaxTurnAcceleration(Ship* ship);
// Limits of the warp processes' fast turns, from the base limits alone.
double ShipFastTurnRate(Ship* ship);
double ShipFastTurnAcceleration(Ship* ship);

// Impulse output at powerHigh; 0 without an engine.
double ShipImpulseTopSpeed(Ship* ship);
// The fastest a ship may move backwards: −0.25 × the top speed (a negative number).
double ShipImpulseReverseLimit(Ship* ship);
// The acceleration limit and half of it for a ship the motion model moves; else 0 and 0.
void ShipSpeedRateLimits(Ship* ship, double& acceleration, double& braking);
double ShipEmergencyTurnPowerThreshold(Ship* ship);
// 1 when the engine receives more than 0.45 × its powerHigh.
int HasEmergencyTurnPower(Ship* ship);

// ---- Emergency strain, buffet and queries ----

// Breakdown risk and the engine-stress sound of turning beyond the normal limits; once a frame.
void UpdateEmergencyTurnStrain(Ship* ship);
// Throws the ship into a random tumble for at least 3 seconds (a breakdown passes 5).
void BuffetShip(Ship* ship, double seconds);
// The timed event that ends the tumble sound; the data is unused.
void StopBuffetSound(void* data = nullptr);
int IsShipInCollisionRecovery(Ship* ship);
int IsShipWarping(Ship* ship);
int IsShipWarpingOnFlags(Ship* ship);
// 1 when b warps toward a place other than a's present location.
int IsShipWarpingElsewhere(Ship* a, Ship* b);
int IsShipWarpingAwayFrom(Ship* a, Ship* b, double distance);
// Unit direction from a to b and the gap between their spheres; returns the closing speed,
// positive while they approach.
double RelativeBearingGeometry(Ship* a, Ship* b, RVector& direction, double& gap);
// Seconds until the spheres touch at the present closing speed; 1e30 when not closing.
double ShipTimeToContact(Ship* a, Ship* b);

// ---- Turn prediction ----

// u turned toward v for dt at most at rate, braking at accel to arrive at rest: exactly v once
// the goal is reached within dt.
RVector TurnDirectionTowardWithinTime(const RVector& u, const RVector& v, double dt, double rate, double accel);
void TurnDirectionTowardWithinTime(const RVector& u, const RVector& v, double dt, double rate, double accel,
                                   RVector& out);
// The ship's turn rate and acceleration toward dir: the pitch-yaw means, up to √2 times them for
// a goal lying diagonally between the local axes 0 and 1.
void ShipTurnLimitsToward(Ship* ship, const RVector& dir, double& rate, double& accel);
// The ship's nose after turning toward dir for dt under its own limits.
RVector ShipHeadingAfterTurnToward(Ship* ship, const RVector& dir, double dt);
// As TurnDirectionTowardWithinTime, arriving with the goal's spin W about the turn axis (at most
// the rate), so the direction may pass v and keep turning.
RVector TurnDirectionTowardWithSpin(const RVector& u, const RVector& v, double rate, double accel, const RVector& W,
                                    double dt);
RVector ShipFacingAfterTurnToward(Ship* ship, const RVector& dir, const RVector& W, double dt);
// u turned toward v by at most rate × dt, with no acceleration phase.
RVector TurnDirectionTowardLimited(const RVector& u, const RVector& v, double rate, double dt);
// Turns the ship at once to Ry(a)·Rx(b)·Rz(c); nothing else of its motion changes.
void SetShipOrientationFromEulerYXZ(Ship* ship, double a, double b, double c);
RVector NormalizedFromComponents(double x, double y, double z);
// The agent's turbulence level (the agent is made when missing); no ship: nothing, or 0.
void SetShipTurbulence(Ship* ship, double level);
double GetShipTurbulence(Ship* ship);

// ---- The motion update ----

// One motion update of a locally owned ship.
void UpdateShipMotion(Ship* ship);
// The new motion state without writing it: position and orientation in world axes; velocity,
// acceleration and angular velocity in the ship's axes.
void IntegrateShipMotion(Ship* ship, RVector& position, RVector& velocity, RVector& acceleration,
                         RMatrix& orientation, RVector& angularVelocity);
// Writes a motion state into the ship and its model and does the per-update bookkeeping (also
// the network dead reckoning's write-back).
void ApplyShipMotion(Ship* ship, const RVector& position, const RVector& velocity, const RVector& acceleration,
                     const RMatrix& orientation, const RVector& angularVelocity);
// The player's ship, an AI-flown ship or a network-synchronised one, without flag 0x100.
int IsShipMovedByMotionModel(Ship* ship);
// Puts the model at the position with the orientation (nine doubles, row order) and stops it.
void PlaceShip(Ship* ship, const RVector& position, const double* orientation);
// A weapon hit's push from the point (three floats on the model part) toward the ship's centre.
void PushShipFromHitPoint(Ship* ship, Object3D* part, const float* point, double amount);
// The frame's requested velocity increments as force: force += deltaV × mass / dt.
void ApplyAccumulatedDeltaV(Ship* ship, double dt);

// The outside forces gathered into the agent's force before a step: gravity of the system's
// bodies, tractor beams, turbulence and tractor shake.
void ApplyGravityPull(Ship* ship);
void ApplyTractorForces(Ship* ship, double dt);
void ShakeShipInTurbulence(Ship* ship, double dt);
void ShakeShipInTractorBeam(Ship* ship, double dt);

// ---- Steering sub-steps (each writes the five outputs: E position, D velocity in B's axes,
// C acceleration, B orientation, A angular velocity) ----

RVector TranslateUnderForce(Ship* ship, const RVector& P0, const RVector& Vw, const RVector& F, double dt);
void StepShipRotation(Ship* ship, const RMatrix& M, double dt, RVector& A, RMatrix& B);
RVector TurnForwardMotionWithNose(Ship* ship, const RVector& P0, double dt, double limit, const RVector& f0,
                                  const RVector& Pf, const RVector& f1);
RVector DampSideSlip(Ship* ship, const RVector& P0, double dt, const RVector& Pt, const RVector& f1);
RVector RecoverShipHeading(Ship* ship, double dt);

void CoastShipStep(Ship* ship, const RVector& F, double dt, RVector& E, RVector& D, RVector& C, RMatrix& B,
                   RVector& A);
void SteerShipStep(Ship* ship, const RVector& Pn, const RMatrix& N, const RVector& F, double dt, RVector& E,
                   RVector& D, RVector& C, RMatrix& B, RVector& A);
void FastTurnStep(Ship* ship, const RVector& Pn, const RMatrix& N, double dt, RVector& E, RVector& D, RVector& C,
                  RMatrix& B, RVector& A);
void EmergencyReverseStep(Ship* ship, const RMatrix& N, const RVector& F, double dt, RVector& E, RVector& D,
                          RVector& C, RMatrix& B, RVector& A);
void EmergencyStopStep(Ship* ship, const RMatrix& N, const RVector& F, double dt, RVector& E, RVector& D,
                       RVector& C, RMatrix& B, RVector& A);
void BallisticTurnStep(Ship* ship, const RVector& F, double dt, RVector& E, RVector& D, RVector& C, RMatrix& B,
                       RVector& A);

// ---- Collision response ----

// Velocity and spin increments (each in its body's own axes) of two spheres in contact: P
// position, W world velocity, M orientation, r radius, m mass.
void CollisionImpulse(const RVector& PA, const RVector& WA, const RMatrix& MA, double rA, double mA,
                      const RVector& PB, const RVector& WB, const RMatrix& MB, double rB, double mB, RVector& dvA,
                      RVector& dwA, RVector& dvB, RVector& dwB);
// Kicks both agents and sets their recovery; a and b are the sizes of the velocity increments.
void ShipCollisionResponse(Ship* a, Ship* b, double& dvA, double& dvB);
// A ship against a rock (immovable: at least 1e30 in mass).
void ShipBodyCollisionResponse(Ship* ship, const float* rockPosition, const float* rockVelocity, double rockRadius,
                               double& dv);
// A ship against a world object, sized by its collision radius and mass.
void ShipObjectCollisionResponse(Ship* ship, WorldObject* object, double& dv);

// Stops the motion sounds and forgets their slots (start-up and tests).
void RMotionReset();
