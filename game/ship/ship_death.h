// Ship death, hulks and disabling: the death sequence's start, the final explosion, the hulk a
// ship becomes, and a disabled ship. The ship update drives the dying sequence itself.
#pragma once

struct Resource;
struct Ship;

// Starts the death sequence (1500 ms) and records the kill; nothing for the external camera or a
// dying ship.
void shipExplode(Ship* ship);
// The final explosion: the ship is deleted at the next ship pass.
void shipBlowUp(Ship* ship);
// The final explosion with a fresh seed sent to the other machines; a ship owned elsewhere waits
// for its owner's seed.
void shipBlowUpShared(Ship* ship);
// Makes the ship a hulk; p is the explosion probability (below 0 a permanent hulk). A ship of
// scale 1 or less, or the player's, explodes at once. Nothing for a hulk.
void shipHulkify(Ship* ship, float p);
// Disables the ship: its essential systems lose efficiency and fail, and the disable callbacks
// are told; a second call only writes its debug line.
void shipDisable(Ship* ship);
// Clears the disabled state and tells the disable callbacks.
void shipEnable(Ship* ship);
struct SpriteAnim;
// The sequence of the ship's final explosion: the core-breach one when it broke down and has
// one, else its own; null for the kind's own sequences.
SpriteAnim* shipExplosionSequence(const Ship* ship);
// The ship credited with the kill of a hulk; null for a ship that is not a hulk.
Ship* shipGetKillCredit(const Ship* ship);
// Destroys each system from the last to the first, each after its own subsystems.
void resourceListDestroy(Resource** resources, int count);
