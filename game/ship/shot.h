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
// Changes whenever a shot joins or leaves the live list and after every update: a copy of what
// shotNext walks, taken when it read a value, is current while it reads the same.
uint32_t shotListVersion();

// Registers the module's ship-died function (once, however often it is called).
void shotStart();
// Frees every shot of both lists.
void shotFreeAll();
// Frees the graphics registry (sprite sets and models); banks loaded later register theirs again.
void shotFreeGraphics();
// Frees every shot, the graphics registry and the file cache; forgets the died function.
void shotShutdown();

// Registers the bank graphic: 1 a sprite set "<name>NN.col", 2 a model "objects\<name>.lwo", 0 none.
int shotLoadGraphic(const char* name);
// Registers a model the module then owns as the graphic of that name; 0 when memory runs out.
int shotRegisterModel(const char* name, Object3D* model);
// A new shot of the mount, in the new-shots list until the running update ends; null when the
// bank's graphic is not registered.
Shot* shotCreate(WeaponMount* mount);
// Per frame: moves, lights and ages every live shot, then lets the new ones join.
void shotUpdateAll();
void shotDrawAll();
// The strike of a collision candidate: the hit polygon, 0 when a dissipation shell swallowed the
// shot, -1 no hit (the shot lives on). Any other result freed the shot.
int shotImpact(Ship* ship, Shot* shot, Object3D* hitObject);
// The polygon the shot's last step crossed (its point pulled back 4 % of the step), or -1.
int shotRayTest(Shot* shot, Object3D* hitObject, float outPoint[3], Object3D** outObject, int rayFlags);
// Area damage from a point (radius 0: only the shell and the damage callbacks act).
void shipBlastDamage(Ship* ship, const float point[3], float amount, float radius, Ship* attacker, Ship* shieldSkip,
                     int damageType, int flag);
// The same for every ship that is not dying, hidden or the excluded one.
void shipBlastDamageAll(const float point[3], float amount, float radius, Ship* attacker, Ship* shieldSkip,
                        Ship* excluded, int damageType, int flag);
// Unlinks and frees the shot with its light, graphic and guidance.
void shotFree(Shot* shot);
// Forgets the ship as owner or ignored ship of every shot.
void shotShipDied(Ship* ship);
using ShotCacheFn = void (*)(uint8_t* data, int32_t size);
// The whole file (name resolved through the path resolver), loaded on first use and kept by name
// (letter case ignored); the callback sees it once, after that load. Null and size 0 when the
// file is missing (remembered, not looked for again), cannot be read, or sound is switched off in
// the options (bit 0x1000).
uint8_t* shotFileCacheGet(const char* name, int32_t* size, ShotCacheFn callback);
void shotFreeCache();
int shotCacheCount();
// The light intensity of projectiles: 1.0 (on, the start) or 0.0.
void shotLightsOn();
void shotLightsOff();
double shotLightIntensity();
