// Damage-control repair spread over a ship's systems by their shares, and the gunnery view of
// the player's ship.
#pragma once

struct Resource;
struct Ship;

// The sum of the damage-control shares of the listed systems (last to first).
float shipRepairWeightSum(Resource* const* list, int count);
// Repairs the system with its share of the capacity over dt seconds (scale = 1 / total share);
// shipRepairList does so for every listed system. No repair steps exist yet.
void shipRepairTree(Resource* resource, float capacity, float dt, float scale);
void shipRepairList(Resource* const* list, int count, float capacity, float dt, float scale);
// Turns the gunnery view of the player's ship; no gunnery view is attached yet.
void shipUpdateGunneryView(Ship* ship, float dt);
