// Ship systems: the resource record as far as the engine effects reach it (name, flags, tree
// links, owning ship, behaviour callbacks, desired output and the model parts that show it), and
// switching a resource off. The ship module builds the tree when it loads a ship.
#pragma once

#include <cstdint>

struct Object3D;
struct SceneAnimation;
struct Ship;
struct Resource;

// Every behaviour callback takes the resource first; what the two values mean depends on the slot.
using ResourceCallback = int (*)(Resource* resource, int a, int b);

enum ResourceSlot : int {
    kResActivateRequest = 0,
    kResUseRequest,
    kResActivatePulse, // (resource, starts now, status bits)
    kResPowerUp,
    kResPowerUpResume,
    kResPowerLost,
    kResDeactivate,
    kResStopUse,
    kResInUseFrame,
    kResUseStep,
    kResUseStart,
    kResUseStartAlternate,
    kResSlotCount,
};

// Flag bits (64-bit word).
constexpr uint64_t kResOn = 0x40000000ull;
constexpr uint64_t kResInUse = 0x10ull << 32;
constexpr uint64_t kResourceHidden = 0x80000000ull;  // hidden from the ship-edit panel, with all below it
constexpr uint64_t kResourceSubtarget = 0x10000000ull;

// The polygons of one model object that belong to a system. While the object viewer is open,
// object points into the viewer's copy and saved holds the reference it had before.
struct ResourceModelPart {
    Object3D* object;
    Object3D* saved;
    int32_t* polygons;
    int32_t polygonCount;
};

struct Resource {
    char name[32];
    uint64_t flags;
    Resource** subresources;
    int32_t numResources;
    Resource* parent;
    Ship* ship;
    ResourceCallback callbacks[kResSlotCount];
    float desiredOutput;
    ResourceModelPart* modelParts;
    int32_t modelPartCount;
    int32_t index;                    // pre-order number within the ship, from 0
    SceneAnimation* cameraAnimation;  // first object is the camera; may be null
};

// Runs the deactivate callback with (resource, argument), sets the desired output to 0 and
// clears the on and in-use bits. Nothing for null.
void resourceDeactivate(Resource* resource, int argument);

// Uses (activates) the resource through its use sequence; the sequences come with the ship
// systems, so nothing happens yet.
void resourceUse(Resource* resource);
// Damage through the resource's damage callback (kind, amount) and the divisor its amounts are
// scaled by; no damage model is loaded yet: no damage is taken and the divisor is 0.
void resourceDamage(Resource* resource, int kind, float amount);
float resourceDamageDivisor(const Resource* resource);
