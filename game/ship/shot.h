// Projectiles: every shot in flight (one live list, plus the shots made during this frame's update,
// which join the live list when the update ends), their graphics registry filled by the ship
// loader, and the cache of whole files that projectiles and streamed sounds load their data from.
// The per-frame routine moves them; the collision passes walk them with shotNext.
#pragma once

#include <cstdint>

struct Light;
struct Object3D;
struct Ship;
struct SpriteAnim;
struct WeaponMount;
class RPhotonAI;

// Shot flag byte.
enum : uint8_t {
    kShotDissipating = 0x2,
    kShotSubmunitions = 0x8,
    kShotBleedThrough = 0x10,
    kShotModel = 0x20,
    kShotRadiation = 0x40,
    kShotShieldWeapon = 0x80,
};

struct Shot {
    Ship* owner;    // null once that ship died
    Ship* ignored;  // a ship whose facing was down and whose hull this shot missed
    int32_t quadrant[3];  // always 0
    int32_t sector[3];    // the owner's, masked to 0..3
    int32_t system[3];    // the owner's, masked to 0..31
    SpriteAnim* sprite;   // a clone of the bank's sprite set, or null
    Object3D* model;      // a built copy of the bank's model (flag kShotModel), or null
    Light* light;
    float position[3];
    float velocity[3];
    float zero[3];
    float aim[3];
    float speed;
    float maxSpeed;
    float acceleration;
    float turnLimit;
    float turnAcceleration;
    RPhotonAI* guidance;  // null unless the bank is "Seeking"
    float previous[3];
    float direction[3];  // unit direction of motion
    float step;          // distance moved in the last update
    uint8_t colourIndex;
    int32_t lifetime;  // ms
    uint32_t elapsed;  // ms
    uint8_t flags;
    uint16_t lightCounter;
    float strength;
    float initialStrength;
    float scale;
    int32_t submunitions;
    WeaponMount* mount;
    Shot* next;
    Shot* prev;
};

// The next live shot; null gives the head. Shots made during the running update are not walked.
Shot* shotNext(Shot* shot);
// The number of live shots (both lists).
int shotCount();

// Registers the module's ship-died function (once, however often it is called).
void shotStart();
// Frees every shot of both lists.
void shotFreeAll();
using ShotCacheFn = void (*)(uint8_t* data, int32_t size);
// The whole file (name resolved through the path resolver), loaded on first use and kept by name
// (letter case ignored); the callback sees it once, after that load. Null and size 0 when the
// file cannot be read.
uint8_t* shotLoadCachedFile(const char* name, int32_t* size, ShotCacheFn callback);
void shotFreeCache();
int shotCacheCount();
// The light intensity of projectiles: 1.0 (on, the start) or 0.0.
void shotLightsOn();
void shotLightsOff();
double shotLightIntensity();
