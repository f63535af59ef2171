// The weapon-class fire command: one call fires, per weapon class of a fire mask, at most one
// mount per step, barrel-fired by hand, blind along the mount, or aimed at a spot of the target
// ship chosen through its attack points. The fire keys and the AI shooters call it. No state.
#pragma once

#include <cstdint>

class AttackInfo;
struct MountSpotChoice;
struct Ship;
struct WeaponMount;

// Class slots of a fire mask: 0 primary, 1..3 the middle classes (secondary, heavy, heavy2),
// 4 special; slot i is bank i.
constexpr int kClassSlots = 5;

struct WeaponClassSet {
    int requested[kClassSlots];  // the mask holds the class bit
    uint32_t mask[kClassSlots];  // the class bit with the mask's arc bits
    int ready[kClassSlots];
};

// Fills the set; 1 when any class is ready now. Middle and special classes need ammunition.
int GetReadyWeaponClasses(const Ship* ship, uint32_t mask, WeaponClassSet* set);
// The same, counting a class ready when an in-arc mount will be ready within the seconds.
int GetWeaponClassesReadyWithin(const Ship* ship, uint32_t mask, double seconds, WeaponClassSet* set);
// Fires the mask's classes in its arcs. A null ship does nothing.
void FireWeaponClasses(Ship* ship, uint32_t mask);
// Fires the slot's chosen mount at its chosen entry's spot (reach unchecked), or, without a
// usable entry, the class at the attack point's offset (the target's centre without attack
// point). 1 when a shot was accepted.
int FireClassAtChoice(Ship* ship, Ship* target, int slot, uint32_t classMask, const MountSpotChoice& choice,
                      const AttackInfo* point, int obstruction);
// One blind shot per requested class of the set, as the fire command fires without a target.
void BlindFireClasses(Ship* ship, const WeaponClassSet& set);

// Blind fire, along the mount's own direction; each fires at most one mount.
void BlindFirePrimary(Ship* ship, uint32_t mask);
void BlindFireBank(Ship* ship, int bankIndex, uint32_t mask);
void BlindFireSpecial(Ship* ship, uint32_t mask);
// 1 when special mount index is ready and was fired.
int FireSpecialMountIfReady(Ship* ship, int index);
