// Manual (barrel) fire: a bank switched to manual fire shoots one mount along the ship's gunnery
// aim line, to the point of that line at the weapon's reach from the mount, turned back into the
// mount's cone when needed. The fire command hands it the classes it finds in manual fire.
#pragma once

#include <cstdint>

struct Ship;
struct WeaponClassSet;
struct WeaponMount;

// Barrel-fires every requested class whose bank is in manual fire (middle classes, then primary,
// then special) and clears its request.
void FireManualClasses(Ship* ship, WeaponClassSet* set);
// Each fires at most one mount of the mask's class; 1 when a fire request was made.
int BarrelFirePrimary(Ship* ship, uint32_t mask);
int BarrelFireClass(Ship* ship, uint32_t mask);
int BarrelFireSpecial(Ship* ship, uint32_t mask);
// The direction (world, unit) and flight seconds of a projectile from the mount that best meets
// the world point Q, searched over 20 seconds of flight.
void ComputeBarrelProjectileShot(const Ship* ship, const WeaponMount* mount, const double* point, double* direction,
                                 double* seconds);
// 1 when the bank is in manual fire.
int IsBankManualFire(const Ship* ship, int bank);
