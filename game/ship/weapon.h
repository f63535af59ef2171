// Weapon mounts, the firing points of a ship's weapon banks: the fire requests of the player, the
// AI and the network, the use step the state pass serves, and the five fire functions that make
// beams, shots, tractor locks, shells and fields. The ship loader builds the mounts.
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

// Attribute bits of a bank's flag word, as the ship file names them.
enum : uint32_t {
    kWeaponShieldWeapon = 0x1,
    kWeaponBrownOut = 0x2,
    kWeaponRadiation = 0x4,
    kWeaponBreakdownStress = 0x8,
    kWeaponNotBolt = 0x10,
    kWeaponSeeking = 0x20,
    kWeaponDissipating = 0x1000,
    kWeaponBleedThrough = 0x4000,
    kWeaponSubmunitions = 0x8000,
};

// One bank attribute and the bit a beam or shot keeps for it.
struct WeaponFlagMap {
    uint32_t bank;
    uint32_t own;
};
// The own bits of every attribute of the table that the bank's flag word has.
uint32_t weaponTranslateFlags(uint32_t bankFlags, const WeaponFlagMap* map, int count);

// A "ShieldWeapon" strike: the weakest facing (lowest strength, above 0 when positiveOnly) takes
// half the amount and every other facing a tenth (the Shields resource half when the ship has no
// facings). Returns the last facing's share; the weakest facing's index and what the facings
// failed to absorb go to the out values. take 0 computes the shares without draining.
float weaponShieldSplit(Ship* ship, float amount, int positiveOnly, int take, int* weakest, float* overflow);

// Fire requests. Each refuses a caged, cloaking or warping ship, counts one shot of the bank (0
// when none is left), sets the aim and asks the state pass to use the weapon: resourceUse's result.
// weaponMountFireAt: the mount the weapon resource carries, along its own axis.
int weaponMountFireAt(Resource* resource);
int weaponMountFire(WeaponMount* mount);
// aim null: the mount's axis; target null: fire to the bank's range along the aim. Bank 0..4.
int shipFireWeapon(Ship* ship, int mountIndex, int bankIndex, const float* aim, const float* target);
// As shipFireWeapon; a flight time above 0 (ms) is the pulse of this fire instead of the bank's:
// how long a projectile flies before it bursts.
int shipFireWeaponTimed(Ship* ship, int mountIndex, int bankIndex, const float* aim, const float* target,
                        int32_t flightMs);

// The weapon resource's use-step callback: any refusal bit gives 0; else the bank's fire function
// runs; 1 when it fired.
int weaponUseStep(Resource* resource, int refusalBits, int unused);

// A fire another machine reported for the mount (message 32): the ship takes that target (a ship,
// or none), and the bank's fire function runs without the charge test and with the sender's shell
// decision (mount bit 0x2). 1 when it fired.
int weaponPeerFire(WeaponMount* mount, Ship* target);

// Fire functions: testOnly nonzero tells whether the fire would happen and changes nothing.
int weaponFireBeam(WeaponMount* mount, int testOnly);
int weaponFireProjectile(WeaponMount* mount, int testOnly);
int weaponFireTractor(WeaponMount* mount, int testOnly);
int weaponFireGDDS(WeaponMount* mount, int testOnly);
int weaponFireAMFP(WeaponMount* mount, int testOnly);

void weaponPlayFireSound(WeaponMount* mount);
// The stress of a shot on the weapon's arc group when it runs above its plow.
void weaponOverloadStress(Resource* weapon);
// The weapon's strength: its parent's output times the system's weapon bonus (1 without one);
// without a parent, the bank's strength value.
float weaponGetStrength(Resource* weapon);
// The mount's position and axis in world coordinates.
void weaponMountWorldPosition(const WeaponMount* mount, float out[3]);
void weaponMountWorldAxis(const WeaponMount* mount, float out[3]);
// 1 when two (sector, system) triples name the same place after the weapons' masks.
int weaponSameSystem(const int32_t sectorA[3], const int32_t systemA[3], const int32_t sectorB[3],
                     const int32_t systemB[3]);

// The mount of that name in the bank, made (zeroed, array grown 16 at a time) when the bank has
// none; null when memory runs out.
WeaponMount* weaponBankMount(WeaponBank* bank, const char* name);
// Frees the mounts of every bank of the ship with their names.
void weaponFreeMounts(Ship* ship);
