// The ship record and the global ship list, as far as the shell and the engine reach them: the
// fields those callers read, the ship's systems (resource.h), its damage areas and its models.
// The ship module fills the record when it loads a ship; the list lives in ship.cpp.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct SceneAnimation;
struct Viewport;

// First flag word.
enum : uint32_t {
    kShipCloaked = 0x4,
    kShipDecloaking = 0x8,
    kShipVisible = 0x10,
    kShipCloaking = 0x400,
};

constexpr int kJunkClasses = 9;
constexpr int kShipWeaponBanks = 5;

// The resources a damage area hits. Arrays are from the C heap (std::malloc).
struct DamageArea {
    Resource** resources;
    uint16_t count;
};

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
    char folder[32];  // folder under "ships" holding the ship's files
    SceneAnimation* animatedModel;  // or null
    SceneAnimation** modelLevels;   // level 0 is the one ship-edit mode edits
    int32_t modelLevelCount;
    Resource** resources;  // top resources
    int32_t resourceCount;
    // Direct resource pointers (null when the ship has none).
    Resource* shields;
    Resource* photons;
    Resource* medical;
    Resource* lifeSupport;
    Resource* damageControl;
    Resource* security;
    Resource* transporter;
    Resource* tractorBeam;
    Resource* weaponBanks[kShipWeaponBanks];
    DamageArea* damageAreas;
    int32_t damageAreaCount;
    Ship* next;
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

// Links a ship at the end of the global list, and takes it out again (not freed).
void shipLink(Ship* ship);
void shipUnlink(Ship* ship);

// Numbers every resource of the ship in pre-order (top resources in order, each followed depth
// first by its subresources) and sets their owner and parent.
void shipNumberResources(Ship* ship);
// The resource whose pre-order number is index, or null.
Resource* shipResourceByIndex(Ship* ship, int32_t index);

// Frees every damage area's resource array and the area array.
void shipFreeDamageAreas(Ship* ship);

// The ship whose model the view ray through the screen point (x, y) hits nearest, with the node
// and polygon hit (the viewport's camera must be the one the view was set up with); null when the
// viewport has no buffer or camera, the point lies outside it, or nothing is hit.
Ship* shipPickPolygonAtScreen(Viewport* viewport, int x, int y, Object3D** outNode, int* outPolygon);

// Writes the ship's damage-area file ("ships/<folder>/<folder>.dmg") with the given areas and the
// area number of every polygon of the first model level. 0, or -1 when it cannot be written.
int shipSaveDamageAreas(Ship* ship, const DamageArea* const* areas, int count);
