// Tractor beams: the per-frame step of every beam that holds a ship.
#pragma once

struct Ship;
// Overflow damage (mode 1) to a random resource of the ship's overflow list, or its Hull.
void shipDamageRandomResource(Ship* ship, float amount);

// Moves every held ship toward its tower; no beam holds a ship yet.
void tractorUpdateAll();
