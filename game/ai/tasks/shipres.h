// Ship-system addresses that survive as data: a system's index path from the ship's top-level
// systems down, and a shield section's index in the ship's section list. No state.
#pragma once

struct Resource;
struct Ship;

// Writes the path of resource (top-level index, then child indices) into indices; entries past
// the depth up to max become -1. The depth, or -1 when the resource is not in the ship's tree or
// lies deeper than max.
int ShipResourceIndices(const Ship* ship, const Resource* resource, int* indices, int max);
// The index of a shield section in the ship's section list; -1 for null or one not listed.
int ShipShieldIndex(const Ship* ship, const Resource* shield);
