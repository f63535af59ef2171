// Gravity of body ships and tractor-beam forces, and the questions the beam and power code ask
// about them. Forces are in world axes and go into the agents' force accumulators.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;

// F less the counter-force of the ship's running impulse engine, in place.
void ReduceForceByEngine(Ship* ship, RVector& force);
// Impulse power needed to hold against the last gravity pull; 0 without an engine or pull.
double GravityHoldPower(Ship* ship);
// The forces of the link holder -> target on each of them.
void TractorForces(Ship* holder, Ship* target, double dt, RVector& holderForce, RVector& targetForce);
// Scales both forces by 0.6 when exactly one of the two ships belongs to another machine.
void ScaleNetTractorForces(Ship* holder, Ship* target, double dt, RVector& holderForce, RVector& targetForce);
// 1 when a's motion step computes the link between a and its holder b.
int ShipHandlesTractorPair(Ship* a, Ship* b);
// 1 when the ship's beam is mounted as a weapon (it then exerts no force).
int IsWeaponTractorBeam(Ship* ship);
double ShipTractorOutput(Ship* ship);
// 1 near, 0 beyond the maximum tractor range, linear over its last fifth.
double TractorRangeFactor(Ship* a, Ship* b);
// 0 when the holder's beam can lock on the target, else 19 (out of range) or 21.
int TractorLockFailure(Ship* target, Ship* holder);
double ShipImpulsePowerForSpeed(Ship* ship, double speed);
