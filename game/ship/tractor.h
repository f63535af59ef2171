// Tractor beams: a ship's beam holds at most one other ship, and a ship is held by at most one
// beam; the two links (tractorTarget on the tower, tractoredBy on the held ship) always agree.
#pragma once

struct Ship;
struct WeaponMount;
// Overflow damage (mode 1) to a random resource of the ship's overflow list, or its Hull.
void shipDamageRandomResource(Ship* ship, float amount);

// Moves every held ship toward its tower.
void tractorUpdateAll();
// Locks the ship's beam on its current ship target, letting go of anything it held first;
// nothing without a ship target or for a target already held by another beam. mount: the
// Tractor bank's firing mount, or null.
void tractorEngage(Ship* ship, WeaponMount* mount);
// Lets go of the held ship (both links cleared); nothing when the beam holds none.
void tractorRelease(Ship* ship);
// 1 when the ship's beam holds a ship.
int tractorIsHeld(const Ship* ship);
