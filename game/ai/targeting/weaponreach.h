// How far a ship's weapons reach, whether they bear on a point or a ship, whether an enemy could
// be shot at within two frames, and how fast one ship's firepower breaks another's facing. Plans,
// flight processes and the power AI ask these without firing. No state; reads the ship's banks,
// mounts and resources.
#pragma once

#include <cstdint>

class RShipAI;
struct Resource;
struct Ship;
struct WeaponBank;
struct WeaponMount;

// ---- Reach (world units) ----

// The largest range among the banks with ammunition left and at least one mount; 0 when none.
double GetMaxWeaponRange(const Ship* ship);
// The largest range among the banks with an arc group system; 0 for a dead or hidden ship.
double GetMaxArcWeaponRange(const Ship* ship);
// The distance the ship likes to fight at: 30000 at most, else the smallest over its armed banks
// of 0.75 x range, or the full range for a quick-charging weapon that does not dissipate.
double GetEngagementRange(const Ship* ship);
// Seconds to fully charge the bank's first weapon whose maximum-charge function rises above 0 at
// high power (ohigh of maximum charge over ohigh of charge rate); 0 when none, 1e30 when that
// weapon has no charge rate at high power.
double GetBankChargeTime(const WeaponBank* bank);
// Seconds the weapon takes to charge fully from empty: its maximum charge over the larger of its
// charge rate now and its charge rate at power low; 1e30 when neither rate is positive.
double WeaponFullChargeSeconds(const Resource* weapon);

// ---- Bearing (margin in radians widens the mount's half-angle) ----

// 1 when the world point lies in the mount's cone widened by margin; always 1 once the widened
// half-angle reaches pi/2.
int IsPointInWidenedCone(const Ship* ship, const double* point, const WeaponMount* mount, double margin);
// 1 when a live mount of an armed bank bears on the point, or on the other ship's centre.
int CanAnyMountBearOnPoint(const Ship* ship, const double* point, double margin);
int CanAnyMountBearOnShip(const Ship* ship, const Ship* other, double margin);
// 1 when an armed bank of threat reaches ship (range + both radii + 500) and one of its mounts
// bears on ship's centre.
int IsUnderWeaponCoverOf(const Ship* ship, const Ship* threat, double margin);

// ---- Readiness against enemies ----

// 1 when a class of the mask will be ready within two frames and could then fire at an enemy
// (special weapons of the tractor-like kinds do not count); 0 for mask 0.
int CanFireAtEnemySoon(Ship* ship, uint32_t mask);

// ---- Firepower ----

// Shield-and-hull points a second that the arc (0 fore, 1 aft, 2 port, 3 starboard) delivers at
// low power, summed over the live mounts of every bank.
double ArcFirepower(const Ship* ship, int arc);
// Seconds the attacker's arc needs to break the defender's shield facing (0 fore, 1 aft, 2 port,
// 3 starboard, 4 bottom, 5 top) and its hull; 1e30 when the arc has no firepower.
double TimeToBreakFacing(const Ship* attacker, int arc, const Ship* defender, int facing);
// 1 when other needs longer to break the agent's ship than the ship's fore arc needs to break
// other, both measured on the facing of other that turns toward the ship.
int HasFirepowerAdvantage(RShipAI* agent, Ship* other);
// The name the plan tests use for the same question.
int IsWinningAgainst(RShipAI* agent, Ship* other);
