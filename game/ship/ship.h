// The ship record and the global ship list, as far as the shell and the engine effects reach
// them. The record holds only the fields that those callers read; the ship module fills it.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;

// First flag word.
enum : uint32_t {
    kShipCloaked = 0x4,
    kShipDecloaking = 0x8,
    kShipVisible = 0x10,
    kShipCloaking = 0x400,
};

constexpr int kJunkClasses = 9;

struct Ship {
    char name[32];
    char className[32];
    uint32_t flags;
    uint32_t flags2;
    Object3D* model;
    int32_t quadrant[3];
    int32_t sector[3];
    int32_t system[3];
    float scale;
    int32_t team;
    Resource* cloak;
    // Debris: per junk class an array of model copies and its count.
    Object3D*** junk;
    int32_t* junkCounts;
};

// The player's ship, or null when there is none.
Ship* shipGetPlayer();
// The first ship of the global list for null, else the next one; null after the last.
Ship* shipNext(Ship* ship);
// Per-frame update of every ship in the list.
void shipUpdateAll();
// The last object of the current render context's list: the one the camera belongs to; null
// while no ship scene exists.
Object3D* sceneGetLastObject();
// Switches the ship's cloak system off.
void shipDecloak(Ship* ship, int value);
// The next ship after ship (the first for null) that this machine owns; null at the end.
Ship* shipNextLocal(Ship* ship);
