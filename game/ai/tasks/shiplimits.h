// Speed and turn limits the manoeuvres and the motion model plan with.
#pragma once

struct Ship;

// The ship's present maximum velocity: its Impulse output at the power it receives.
double ShipMaxVelocity(Ship* ship);
// The fastest speed at which the ship can still fly a circle of the radius: the maximum velocity,
// capped by 2 x radius x each of the pitch and yaw rate limits (without emergency doubling).
double ShipMaxSpeedForTurnRadius(Ship* ship, double radius);
// Seconds the ship needs to turn through the angle at its average maximum turn rate (pitch and
// yaw). Given a velocity for the angle it is the turning radius at that speed.
double ShipTurnTime(Ship* ship, double angle);
