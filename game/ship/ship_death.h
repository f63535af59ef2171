// Ship death, hulks and disabling: the death sequence's start, the hulk a ship becomes, and a
// disabled ship. The ship update drives the dying sequence itself.
#pragma once

struct Ship;

// Starts the death sequence (1500 ms); nothing for the external camera or a dying ship.
void shipExplode(Ship* ship);
// Makes the ship a hulk; p is the explosion probability (below 0 a permanent hulk). Nothing for
// a hulk.
void shipHulkify(Ship* ship, float p);
// Disables the ship and tells the disable callbacks; a second call only writes its debug line.
void shipDisable(Ship* ship);
