// Fire functions of the bank behaviours other than beams. Firing is not built yet: each fires
// nothing and returns 0.
#pragma once

struct Ship;
struct WeaponMount;

int weaponFireProjectile(Ship* ship, int bank, WeaponMount* mount);
int weaponFireTractor(Ship* ship, int bank, WeaponMount* mount);
int weaponFireGDDS(Ship* ship, int bank, WeaponMount* mount);
int weaponFireAMFP(Ship* ship, int bank, WeaponMount* mount);
