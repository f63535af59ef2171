// The ship motion model: turns a ship's wishes and the forces on it into movement within its
// limits, writing position, velocity, acceleration and orientation back into its model. The
// per-ship state lives in the ship's agent (RShipAI); RShipAI::UpdateMotion calls it.
#pragma once

struct Ship;

// One motion update of a ship owned by this machine.
void UpdateShipMotion(Ship* ship);
