// Shields: the six facings' charge as hits take it and the glows a hit leaves on the model.
#pragma once

struct Resource;
struct Ship;

// Takes the amount from the facing's charge (not below 0).
void shieldTakeHit(Resource* facing, float amount);
// Fades the hit glows of the ship's shields; no glows are drawn yet.
void shieldUpdateGlows(Ship* ship);
