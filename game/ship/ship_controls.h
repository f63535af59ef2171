// Control operations that steer a ship through its systems (accelerate, turn, place, cloak) and
// the per-frame upkeep of its target and saved target.
#pragma once

struct Ship;

// Stores the commanded turn rate of one axis, then clamps all three to the axes' limits.
void shipSetTurnRate(Ship* ship, int axis, float rate);
// Moves the model and fills the position and orientation history with the new place.
void shipSetPosition(Ship* ship, float x, float y, float z);
void shipCloak(Ship* ship);
// Checks the target (saved 0) or the saved target (saved 1): out of the system or out of play is
// replaced (the player) or dropped; the target's distance and range bits are measured again.
void shipValidateTarget(Ship* ship, int saved);
