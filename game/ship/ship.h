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

// Second flag word: the gunnery-chair mode (the view is attached to the gunnery view angles).
constexpr uint32_t kShipViewAttached = 0x1000;

// The player ship's camera when the view looks around it (external and chase cameras): angles in
// radians, the distance in world units.
struct ShipCamera {
    float yaw;
    float pitch;
    float pitchMin;
    float pitchMax;
    float distance;
};

// One entry of a Comm resource's list: kind 1 a ship, 2 an object, anything else other.
struct ShipCommEntry {
    int kind;
    void* object;
    const char* name;
    const char* className; // ships only
    uint32_t flags;        // ships only: the first flag word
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
    // Flight and view state the key functions reach. The limits come with the flight model; until
    // it loads them they are 0, so the ship neither speeds up nor turns.
    float speed[3];
    float angularVelocity[3];     // about the local axes 0 pitch, 1 yaw, 2 roll (radians a second)
    float maxAngularVelocity[3];
    float maxAngularAcceleration[3]; // radians a second squared
    float forwardAcceleration;    // speed units a second
    float hitTimer;               // emergency-turn seconds left
    int32_t sensorRange;          // 0..3
    int32_t targetingMode;
    Ship* targetShip;             // the current target when it is a ship, else null
    void* subtarget;              // a resource of the target ship, or another object; null for none
    ShipCamera camera;
    float viewAngles[3];          // the gunnery view: yaw first
    float viewRates[3];
    uint32_t aiFlags;             // bit 1: the ship is flown by its AI
    Ship* next;
};

// The player's ship, or null when there is none; set when a ship is made the player's.
Ship* shipGetPlayer();
void shipSetPlayer(Ship* ship);
// The observer ship made after the player's death; none is made yet.
Ship* shipGetObserver();
// Gives the player the new ship (the previous one may be null).
void shipTransferPlayer(Ship* ship, Ship* next);
// The camera look mode: 0 bridge view, 1 external camera, 2 chase camera.
int cameraGetLookMode();
void cameraSetLookMode(int mode);
// The resource of that name (letter case ignored) among the top resources and, depth first, their
// subresources; null when there is none.
Resource* shipFindResource(Ship* ship, const char* name);
// Adds each non-zero component times the frame's seconds to the speeds, within the impulse
// limits; the impulse model comes with the ship definitions, so nothing moves yet.
void shipAccelerate(Ship* ship, float a, float b, float c);
// Stores one angular velocity component, then clamps all three to the ship's maximum per axis.
void shipSetAngularVelocity(Ship* ship, int axis, float value);
float shipMaxAngularVelocityIgnoringEmergencyTurns(Ship* ship, int axis);
// Emergency-turn timer to 4 seconds; nothing for null.
void shipSetHitTimer(Ship* ship);
// Fires the weapons of the classes in the mask in the view's arc; no weapons are loaded yet.
void shipFireWeapons(Ship* ship, uint32_t mask);
// Sets (on != 0) or clears the manual-fire bit of a weapon bank (0..4).
void shipSetBankManualFire(Ship* ship, int bank, int on);
// Locks the tractor beam on the current ship target; no beam exists yet.
void tractorEngage(Ship* ship, int value);
// Targets the nearest visible hostile ship; no sensors exist yet.
void shipTargetNearestEnemy(Ship* ship);
// Sensor range 0 -> 1 -> 2 -> 3 -> 0 (above 3 becomes 2); nothing for null.
void shipCycleSensorRange(Ship* ship);
// Like shipNext over every ship the world holds (the global list is all of them for now).
Ship* shipNextAll(Ship* ship);
// The death sequence comes with the ship definitions; nothing is destroyed yet.
void shipDestroy(Ship* ship);
// Switches the animated model to the named state; ships carry no animation states yet.
void shipSetAnimState(Ship* ship, const char* name);
void shipSetTeam(Ship* ship, int team);
// The ship-collision switch (on at start) and the player-invulnerability switch (off at start).
void shipCollisionsOn();
void shipCollisionsOff();
int shipCollisionsEnabled();
void shipSetInvulnerable(int on);
int shipIsInvulnerable();
// The texture listing of every loadable ship; no ship definitions are read yet.
void shipLoadAllReport();
// Network ids: the next id of this machine (0 outside a network game) and storing one.
uint32_t shipNewNetId();
void shipSetNetId(Ship* ship, uint32_t id);
// The global bridge and HUD display-toggle bits (none are set yet).
uint32_t shipGetDisplayFlags();
// 1 when the object is in the camera's object list (the current scene); no scene exists yet.
int shipHasModel(Object3D* object);
// The name of the ship's current bridge screen; "" while ships have no bridge screens.
const char* shipGetScreenName(Ship* ship);
// The first region of the ship's current bridge screen with matching type bits, or null; resetting
// a region's drawing; giving the named region of the player's screen a state.
struct InterfaceRegion;
InterfaceRegion* shipFindInterfaceRegion(Ship* ship, uint32_t typeBits);
void interfaceRegionReset(InterfaceRegion* region);
void interfaceSetStateByName(const char* name, int state);
// The comm list of the ship's Comm resource (count, at most max entries), or -1 without one; the
// chosen entry's object becomes the list's selection.
int shipGetCommList(Ship* ship, ShipCommEntry* entries, int max);
void shipSetCommSelection(Ship* ship, void* object);
// Kind 1: a resource of the current target ship becomes the subtarget; any other kind clears it.
void shipSetSubtarget(Ship* ship, void* object, int kind);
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
