// Damage-control repair spread over a ship's damaged systems by their shares, the repair of one
// named system that scripts ask for, the gunnery view of the player's ship and the scan-range
// table. The per-frame ship update calls the repair and the gunnery view.
#pragma once

struct Resource;
struct Ship;

// One axis of the gunnery view: angle (radians), rate and commanded rate (radians a second).
struct GunneryAxis {
    float angle;
    float rate;
    float command;
};

// The sum of the damage-control shares of the listed systems and all their subsystems that are
// damaged (efficiency above 0 and below its maximum); each counted once.
float shipRepairWeightSum(Resource* const* list, int count);
// Repairs the resource and its subtree with its share of capacity over dt seconds (scale = 1 /
// the share sum); nothing unless capacity and dt are above 0. shipRepairList does so for each
// listed resource, last to first, each followed by its own subresources, so a system at depth d
// is repaired d + 1 times a frame.
void shipRepairTree(Resource* resource, float capacity, float dt, float scale);
void shipRepairList(Resource* const* list, int count, float capacity, float dt, float scale);
// Repairs the named system by amount (x its damage modifier) and shares it with its subsystems;
// nothing for a negative amount, an unknown name or a system of negative efficiency.
void shipRepairSingleResource(Ship* ship, const char* name, float amount);
// Steers the gunnery view of the player's ship (any other ship looks straight ahead).
void shipUpdateGunneryView(Ship* ship, float dt);
// One step of an axis: the rate moves toward the command at 1.241 a second squared, stays
// within +-0.838, the command is spent, and the angle advances.
void shipGunneryAxisStep(GunneryAxis& axis, float dt);
// 0 -> 7500, 1 -> 20000, 3 -> 500000, 4 -> 50000000, anything else (and no ship) 100000.
double shipGetScanRange(const Ship* ship);
