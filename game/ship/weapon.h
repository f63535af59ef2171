// Fire functions of the bank behaviours other than beams. Firing is not built yet: each fires
// nothing and returns 0.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct Ship;
struct WeaponBank;

// One firing point of a bank, linked to its weapon resource when the ship's systems connect.
struct WeaponMount {
    char name[32];  // the weapon resource's name
    uint32_t flags;
    float aim[3];
    float targetPoint[3];
    double speed;
    int32_t pulseDuration;
    float position[3];  // in the frame of the model part
    float axis[3];
    Object3D* part;
    float arc;
    float arcCos;
    Resource* resource;
    WeaponBank* bank;
    int32_t index;
};

// The weapon resource's use-step callback: fires when the status has no refusal bit; 1 when it
// fired. Nothing fires yet.
int weaponUseStep(Resource* resource, int status, int unused);

int weaponFireProjectile(Ship* ship, int bank, WeaponMount* mount);
int weaponFireTractor(Ship* ship, int bank, WeaponMount* mount);
int weaponFireGDDS(Ship* ship, int bank, WeaponMount* mount);
int weaponFireAMFP(Ship* ship, int bank, WeaponMount* mount);
