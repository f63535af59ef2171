// A weapon mount: one firing point of a bank, built by the ship loader from the model surfaces and
// linked to the weapon resource of its name. The bank owns its array of mounts.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct WeaponBank;

struct WeaponMount {
    uint32_t flags;  // 0x1 no target point, 0x2/0x4/0x8/0x10 replicated-fire bits
    float aimDirection[3];
    float targetPoint[3];
    double speed;
    int32_t pulseDuration;
    float position[3];   // in the axes of part
    float direction[3];  // firing axis, in the axes of part
    Object3D* part;      // null: the ship model's own axes
    float arc;           // half-angle, radians
    float arcCos;
    Resource* resource;
    WeaponBank* bank;
    int32_t index;
};
