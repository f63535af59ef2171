// The damage model: the damage parameters of a resource (how much of its damage moves to its
// parent and to its children, and its share of repairs; records read from ship definitions are
// owned here until the module's shut-down), damage dealt to a ship's areas and model polygons and
// spread through its systems, and the failure, destruction and restoration of systems.
#pragma once

#include <cstdint>

struct Resource;
struct Ship;

struct DamageParameters {
    int32_t flags;  // bit 0: read from a file
    float toParent;
    float toChildren;
    float repairShare;
};

// "DamageParameters": resource ":" three fractions gives that resource of the ship its own record.
// A resource that is not found or a line short of its fractions is reported and dropped.
void damageParamsReadShip(Ship* ship, const char* line);
// The shared all-zero record: no damage moves up or down.
const DamageParameters* damageParamsDefault();
// Gives every resource of the trees still on the shared default the named default of its name
// (the resource-parameter defaults); a name without one keeps the shared default.
void damageParamsResolve(Resource** resources, int count);
// Frees the records read from ship definitions (after the ships are freed).
void damageParamsFreeAll();

// Damage to one area of the ship (numbered from 1; 0 none) by attacker, of type (1 projectile,
// 2 beam) and mode (0 and 2 direct); with runCallbacks the ship's damage callbacks hear of it.
// An area number outside the ship's areas is refused.
void shipDamageArea(Ship* ship, int area, float amount, Ship* attacker, int type, int mode, int runCallbacks);
// The difficulty's damage factor (1.0 at start): damage between the player's ship and a ship
// hostile to it is multiplied by it in shipDamageArea. The option map's Difficulty row sets it.
void shipSetDifficultyDamageFactor(float factor);
float shipGetDifficultyDamageFactor();
// The downward share of amount into a subtree.
void resourceSpreadDamageDown(Resource* resource, float amount);
// Lowers the efficiency by amount x damageModifier; 1 when it is 0 afterwards. Hull hits wound
// the crew; the end of a critical system starts the ship's death.
int resourceTakeDamage(Resource* resource, float amount);
// Operational to failed: 1 when it was not operational.
int resourceFail(Resource* resource, int argument);
// Destruction without its visible effects; 1 when it was destroyed already.
int resourceDestroyCore(Resource* resource);
// Undoes destruction. In a network game only the ship's owner repairs it and tells everyone;
// resourceRestoreLocal repairs this machine's copy alone.
void resourceRestore(Resource* resource);
void resourceRestoreLocal(Resource* resource);

struct Object3D;
// A hit on a polygon of a model piece: its primary area with the damage callbacks, or its
// secondary area without them when it has no primary one. A ship owned by another machine is
// not damaged here.
void shipDamageAtPolygon(Ship* ship, int polygon, float amount, Object3D* piece, Ship* attacker, int type, int mode);
// The primary area with the callbacks, then the secondary area without them (shield leaks).
void shipDamageAtPolygonBoth(Ship* ship, int polygon, float amount, Object3D* piece, Ship* attacker, int type,
                             int mode);
// Both areas, neither with the callbacks (projectiles).
void shipDamageAtPolygonQuiet(Ship* ship, int polygon, float amount, Object3D* piece, Ship* attacker, int type,
                              int mode);
// The polygon's primary and secondary area numbers (0 for none or a polygon out of range).
void shipPolygonAreas(const Object3D* piece, int polygon, int* primary, int* secondary);
