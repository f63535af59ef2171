// What the console's jump to a subtarget asks of an attack point: whether it can be used, whether
// it lies on a given system, and where it is in the world. No module state.
#pragma once

class AttackInfo;
struct Resource;
struct Ship;

// 1 when the point cannot be used: it has no spot on the model, or its system is flagged 0x400.
int AttackPointIsDisabled(const AttackInfo* point, const Ship* ship);
// 1 when the system of the point's spot is the given system or lies under it.
int AttackPointIsOnResource(const AttackInfo* point, const Ship* ship, const Resource* system);
// Writes the point's world position (three doubles) and answers 1; 0 when it has no spot.
int AttackPointWorldPosition(const AttackInfo* point, const Ship* ship, double* out);
