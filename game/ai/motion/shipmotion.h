// A ship's turn limits and collision recovery as its motion model gives them: the limits the ship
// record holds (the ship definitions fill them), without emergency turns yet; no AI agent
// recovers from a collision yet.
#pragma once

struct Ship;

// Maximum angular acceleration about a local axis (0..2), radians a second squared.
float shipMaxAngularAccelerationIgnoringEmergencyTurns(Ship* ship, int axis);
// Non-zero while the ship's AI agent has collision-recovery time left.
int IsShipInCollisionRecovery(Ship* ship);
