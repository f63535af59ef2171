// Targeting values: how much attackers want to hit each ship system, set per ship at load time
// from a fixed table (each value reaches the whole subtree of its system). No state.
#pragma once

struct Resource;
struct Ship;

// Called by the ship loader once the ship's systems exist.
void SetDefaultTargetValues(Ship* ship);
// Sets the value on the resource and every resource below it; nothing for null.
void SetTargetValueTree(Resource* resource, float value);
float GetTargetValue(const Resource* resource);
// Sum over the direct children; 0 for null or none.
float SumChildTargetValues(const Resource* resource);
