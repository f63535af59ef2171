// Small tests and geometry on ships shared by the AI processes, the learning plans and the
// motion model. No state.
#pragma once

struct Resource;
struct Ship;

// 1 for the player's ship, a ship the AI flies, or one whose motion a network peer
// synchronises (its agent, made when missing, holds a motion record).
int IsShipSteered(Ship* ship);
double ShipCentreDistance(const Ship* a, const Ship* b);
double ShipCentreDistanceSquared(const Ship* a, const Ship* b);
// The centre distance less both radii; 0 for ships that overlap.
double ShipSurfaceDistance(const Ship* a, const Ship* b);
// 1 when b's shield facing toward a exists, is on and holds a charge above 0.
int IsFacingShieldUp(Ship* a, Ship* b);
// 1 when the last two recorded positions and forward axes each differ by less than 0.00001.
int ShipAtRest(const Ship* ship);
// 1 when the last two recorded positions and orientations are exactly equal.
int ShipExactlyAtRest(const Ship* ship);
// A positive timer counts down by dt; 1 on the step that takes it to 0, else 0.
int CountDownTimer(double& timer, double dt);
// One learning feature: x = the system's efficiency within [0, 1.5] (a missing system gives
// feature 0 and adds nothing); sum += x x weights[index]; features, when given, takes x.
void AddResourceFeature(const Resource* system, const double* weights, double* features, int index, double& sum);
void AddFeature(const double* weights, double* features, double x, int index, double& sum);
// Samples for a length of n at step x: ceil(max(96, min(n, 6 / x))).
int ClampedStepCount(double n, double x);

// 1 when, by the ship's perception of the other, the other closes on the ship (its velocity
// relative to the ship has a positive component toward it) with its bow within 60 degrees of it.
int IsShipClosingAndFacing(Ship* ship, Ship* other);
// 1 when a top-level system marked critical (status bit 0x200) is at efficiency 0.1 or less, or a
// direct subsystem of one, itself marked critical, is at 0.15 or less.
int ShipHasCriticalDamage(const Ship* ship);
// 1 for a ship the AI does not ignore that is dying, or whose resource tree (depth first) holds a
// system marked vital (status bit 0x200) below 0.1 efficiency; exactly 0.1 still counts as alive.
int IsShipNearDeath(const Ship* ship);
// A world point in the ship's own axes about its position, and back; in floats.
void ShipWorldToLocal(const Ship* ship, const float point[3], float out[3]);
void ShipLocalToWorld(const Ship* ship, const float point[3], float out[3]);
// The agent's network motion-sync record made anew, or dropped.
void ResetShipMotionSync(Ship* ship);
void DropShipMotionSync(Ship* ship);
