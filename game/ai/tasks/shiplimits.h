// Speed limits the manoeuvres and the motion model plan with.
#pragma once

struct Ship;

// The ship's present maximum velocity: its Impulse output at the power it receives.
double ShipMaxVelocity(Ship* ship);
