// Targets: the target descriptor of a ship, the player's targeting filter, target upkeep and the
// shield facing that looks toward another ship.
#pragma once

struct Resource;
struct Ship;

// Kind 1: the object is a ship and becomes the target ship; kind 0 (or none) clears the target.
// The manual flag is cleared; the caller stamps it.
void shipSetTarget(Ship* ship, void* object, int kind);
// 1 when the player's targeting mode accepts the candidate: every mode takes every ship for now.
int shipTargetFilter(Ship* ship, Ship* candidate);
// Sensor drop-outs and validation of the target: a target that is no longer alive is cleared.
void shipTargetUpkeep(Ship* ship);
// The ship's shield facing toward the other ship; the fore facing until facings are aimed.
Resource* shipFacingShield(Ship* ship, Ship* toward);
