// Speed limits the manoeuvres and the motion model plan with.
#pragma once

struct Ship;

// The ship's present maximum velocity: its Impulse output at the power it receives.
double ShipMaxVelocity(Ship* ship);
// Seconds the ship needs to turn through the angle at its average maximum turn rate (pitch and
// yaw). Given a velocity for the angle it is the turning radius at that speed.
double ShipTurnTime(Ship* ship, double angle);
