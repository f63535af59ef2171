// Which mount of a weapon class fires, and at which target entry of the target's attack points:
// the mount whose cone best holds an eligible spot (one on the subtarget system or below it) of
// the nearest attack point wins over mounts that only reach spots of other attack points. No state.
#pragma once

#include <cstdint>

class AttackInfo;
struct Resource;
struct RTargetInfo;
struct Ship;
struct WeaponClassSet;
struct WeaponMount;

// Per class slot (0 primary, 1..3 middle, 4 special): the mount and the entry, or null.
struct MountSpotChoice {
    RTargetInfo* entry[5];
    WeaponMount* mount[5];
};

// The subtarget the choice honours: the ship's subtarget system when its target is this target
// and the subtarget is not destroyed, else the target's Hull.
Resource* ChoiceSubtarget(const Ship* ship, const Ship* target);
// Chooses for every ready class of the set; all outputs are cleared first. The last inner result.
int ChooseMountsAndSpots(Ship* ship, Ship* target, const WeaponClassSet& set, MountSpotChoice* choice);
// 0 when ship or target is null, else 1 (also when nothing was found: mount null, index -1).
int ChooseMountAndSpotForClass(Ship* ship, Ship* target, const AttackInfo* attackPoint, const Resource* subtarget,
                               uint32_t classMask, int* mountIndex, WeaponMount** mount, RTargetInfo** entry);
// 1 when the mount's cone holds an eligible entry of the attack point (the best cosine wins);
// else 0, with the best entry of the type's other attack points, if any.
int FindBestEntryForMount(Ship* ship, const WeaponMount* mount, Ship* target, const AttackInfo* attackPoint,
                          const Resource* subtarget, RTargetInfo** entry, double* cosine);
