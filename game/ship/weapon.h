// Weapon mounts, the firing points of a ship's weapon banks, and the fire functions of the bank
// behaviours other than beams. The ship loader builds the mounts from named model surfaces;
// firing is not built yet: each fire function fires nothing and returns 0.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct Ship;
struct WeaponBank;

// One firing point of a bank. Position and axis are in the frame of the model part carrying it.
struct WeaponMount {
    uint32_t flags;    // 0x1 no target point, 0x2 the last shell fire dropped a shell, 0x4|0x8|0x10 peer fire
    float aim[3];      // world axes
    float target[3];   // world coordinates
    double speed;      // the bank's maximum speed, copied at each fire request
    int32_t pulseDuration;
    float position[3];
    float axis[3];     // the direction point until the load ends, then the unit axis
    Object3D* part;
    float arc;         // half-angle, radians
    float arcCos;
    char* name;        // the surface's mount name (std::malloc'd); names the weapon resource
    Resource* resource;
    WeaponBank* bank;
    int32_t index;
};

// The weapon resource's use-step callback: fires when the status has no refusal bit; 1 when it
// fired. Nothing fires yet.
int weaponUseStep(Resource* resource, int status, int unused);

int weaponFireProjectile(WeaponMount* mount, int testOnly);
int weaponFireTractor(WeaponMount* mount, int testOnly);
int weaponFireGDDS(WeaponMount* mount, int testOnly);
int weaponFireAMFP(WeaponMount* mount, int testOnly);

// The mount of that name in the bank, made (zeroed, array grown 16 at a time) when the bank has
// none; null when memory runs out.
WeaponMount* weaponBankMount(WeaponBank* bank, const char* name);
// Frees the mounts of every bank of the ship with their names.
void weaponFreeMounts(Ship* ship);
