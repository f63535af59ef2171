// Aiming and firing one mount: the lead computations that predict where a target will be when a
// beam or a projectile reaches it, the firing direction of a projectile whose origin moves with
// the ship, the cone and line-of-fire checks, the aim error, and the wrappers that pick the
// nearest bearing mount of a class. No state; the loops allocate nothing.
#pragma once

#include <cstdint>

struct RTargetInfo;
struct Ship;
struct WeaponMount;

// Where to aim the mask's single class at the ship's target and how far the shot travels (world
// units) in how many steps; 1 when a bearing mount got an aim point. Without a target aim holds
// the point at weapon range along the gunnery direction and the result is 0.
int WhereToAim(Ship* ship, uint32_t mask, float* aim, double* travel, int* steps, int* mountIndex);
int WhereToAimSimple(Ship* ship, uint32_t mask, float* aim);

// Fires the mount at a world point on the target, leading it; 1 when the mount was fired, 0 when
// refused (no mount, invisible ship, out of the cone, blocked, beyond reach, or a point at the
// mount itself).
int FireMountAtTarget(Ship* ship, WeaponMount* mount, Ship* target, const double* point, int obstruction, int reach);

// The unit direction d for which the shot, at Pk1 + rk1 d one step before and Pk + rk d now,
// sweeps through S; 0 (and the zero vector) when no direction does.
int SolveProjectileDirection(const double* S, const double* Pk, const double* Pk1, double rk, double rk1, double* d);
// 1 / (1 + the distance of S from the line the shot sweeps), in (0, 1].
double ScoreSweep(const double* S, const double* Pk, const double* Pk1, double rk, double rk1, const double* d);
// The bank's inaccuracy scaled by how well the ship senses the target.
double GetAimError(Ship* ship, const WeaponMount* mount, Ship* target);
void JitterAim(Ship* ship, const WeaponMount* mount, Ship* target, double* direction);

// The nearest bearing mount of the class group fired at the entry's spot (line of fire tested)...
int FirePrimaryAtSpot(Ship* ship, Ship* target, const RTargetInfo* entry, uint32_t mask);
int FireClassAtSpot(Ship* ship, Ship* target, const RTargetInfo* entry, uint32_t mask);
int FireSpecialAtSpot(Ship* ship, Ship* target, const RTargetInfo* entry, uint32_t mask);
// ...or at a point given in the target's axes.
int FirePrimaryAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, uint32_t mask);
int FireClassAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, uint32_t mask);
int FireSpecialAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, uint32_t mask);
// The offset form for class slot 0 (primary), 1..3 (middle) or 4 (special).
int FireClassSlotAtOffset(Ship* ship, Ship* target, const double* offset, int obstruction, int slot, uint32_t mask);
