// The ship record and the global ship list: every ship, probe, station, celestial stand-in and
// the external camera is one Ship, linked at the tail of one doubly linked list by shipNew and
// retired to a freed list by shipFree (ship_list.cpp). Naming, scale, animation states, resource
// lookup, crew counts and the module switches are in ship.cpp.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct SceneAnimation;
struct Viewport;
struct Vec3;
struct PeopleGroup;
class AttackInfo;
class RConditionProgram;
struct Sound;
struct SoundFileIO;
struct ReportSet;
struct TimedEvent;
struct NavObjective;
class RShipAI;

// First flag word.
enum : uint32_t {
    kShipCloaked = 0x4,
    kShipDecloaking = 0x8,
    kShipVisible = 0x10,
    kShipDisabled = 0x100,
    kShipDying = 0x200,
    kShipCloaking = 0x400,
    kShipDestroyMarked = 0x1000,
    kShipBecomesHulk = 0x8000,
    kShipProbeLaunchPending = 0x10000,
    kShipDestroyed = 0x20000,
    kShipNoResourceDamage = 0x40000,
    kShipIdentified = 0x100000,
    kShipCaptured = 0x200000,
    kShipHidden = 0x400000,
    kShipWarpDrive = 0x800000 | 0x1000000 | 0x8000000,
    kShipDeletePending = 0x2000000,
    kShipDeathPending = 0x80000000u,
};
// Any stage of cloaking: cloaked, or going into or out of it.
constexpr uint32_t kShipCloakStates = kShipCloaked | kShipDecloaking | kShipCloaking;
// Ships the drawing leaves out: hidden, delete pending, or set aside by their owner.
constexpr uint32_t kShipNotDrawn = kShipHidden | kShipDeletePending | 0x4000000u;

// Second flag word.
enum : uint32_t {
    kShip2BrokenDown = 0x1,
    kShip2Suspended = 0x2,
    kShip2CloudEffect = 0x4,
    kShip2CloakBlinds = 0x10,  // the ship's own cloak blinds its scanners
    kShip2Caged = 0x20,
    kShip2HoldsCage = 0x40,
    kShip2WarpTransit = 0x80,
    kShip2GunneryView = 0x1000,
    kShip2Celestial = 0x2000,
    kShip2WarpHook = 0x4000,
    kShip2Hulk = 0x8000,
    kShip2Unboardable = 0x10000,
    kShip2WarpArrival = 0x40000,  // arrived by warp within the last 30 s
    kShip2Silent = 0x80000,
    kShip2Fighter = 0x100000,
};

// AI flag word.
enum : uint32_t {
    kShipAIOn = 0x1,
    kShipAIFlies = 0x2,
};

constexpr int kJunkClasses = 9;
constexpr int kShipWeaponBanks = 5;
constexpr int kShipGenerators = 3;
constexpr int kShieldFacings = 6;
constexpr int kShipMessages = 4;
constexpr int kShipEffectIds = 8;

// The resources a damage area hits. Arrays are from the C heap (std::malloc).
struct DamageArea {
    Resource** resources;
    uint16_t count;
};

struct Ship;
struct WeaponMount;
// Fires the mount (testOnly 0) or tells whether it would fire (testOnly nonzero): 1 yes, 0 no.
using WeaponFireFn = int (*)(WeaponMount* mount, int testOnly);

// One of the five weapon banks: Primary, Secondary, Heavy, Heavy2, Special.
struct WeaponBank {
    char name[32];      // the resource of this name is the bank's group system
    char kindName[32];  // beam texture, projectile graphic or tractor object name
    Ship* ship;
    Resource* arcSystems[4];  // fore, aft, port, starboard group systems
    float strength;
    uint32_t flags;  // kind and attribute bits
    Object3D* tractorObject;
    WeaponFireFn fire;
    int32_t pulseDuration;  // ms to cover the range
    float arc;              // half-angle, radians
    float arcCos;
    float initialSpeed;
    float maxSpeed;
    float acceleration;
    float turnLimit;
    float turnAcceleration;
    float range;
    float extra;
    float colour[3];
    int32_t fireSound;  // effect id, -1 none
    int32_t shotsLeft;  // 2147483647 = unlimited
    int32_t shotsMax;
    int32_t mountCount;
    WeaponMount* mounts;  // std::malloc'd
    void* beamTexture;
};

using GeneratorOutputFn = float (*)(struct Generator* generator);

struct Generator {
    char name[32];
    float output;
    float value1;
    float value2;
    Resource* drives;  // Warp, Impulse, Auxiliary
    float factor;
    GeneratorOutputFn outputFn;
    float tuning[3];
};

struct FighterPoint {
    float start[3];
    float direction[3];
    Object3D* part;
    uint32_t lastLaunchMs;  // game time of the last launch from here
};

// One interface frame of a ship: its bridge screens (BridgeScreen records), the current one, the
// managed window it draws into (-1 none) and its rectangle x, y, w, h. The base frame lives inside
// the ship record; full-screen interfaces push more on top of it.
struct BridgeScreenSet {
    void* current;
    void** screens;
    int32_t count;
    int32_t selection;
    int16_t rect[4];
    int32_t window;
};

// Frames a ship can hold above its base frame.
constexpr int kShipInterfaceFrames = 4;

// Sensor interference state of a viewer: end time (-1 none running, 0 until reset), kind, active.
struct SensorInterference {
    int64_t endTime;
    int32_t kind;
    int32_t active;
};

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
    const char* className;  // ships only
    uint32_t flags;         // ships only: the first flag word
};

// A script procedure the game calls back: {program, procedure}; no program means none.
// One of the four boarding teams of the security station (game/station/security.h): state 0 free,
// 1 formed and awaiting transport, 2 aboard the target, 3 transporting, 4 being retrieved; its
// marines, its objective (0..9 a ship system, -1 the bridge) and the ship it was sent to (null
// when none; cleared when that ship is freed).
struct SecurityTeam {
    int32_t state;
    int32_t marines;
    int32_t location;
    Ship* target;
};
constexpr int kSecurityTeams = 4;

struct ShipScriptPair {
    void* program;
    int32_t procedure;
};

constexpr int kShipAICallbackSlots = 3;

struct Ship {
    char name[32];
    char* index;  // script index text (std::malloc'd); survives freeing
    char className[32];
    char displayName[32];
    char folder[32];  // folder under "ships" holding the ship's files
    char fileName[40];
    BridgeScreenSet* screenSet;  // the top interface frame: ownScreens or the last pushed one
    BridgeScreenSet ownScreens;
    BridgeScreenSet pushedScreens[kShipInterfaceFrames];
    int32_t pushedCount;
    void* icon;
    // The ship that launched this one: a probe's launcher, or the ship that ejected this warp core.
    // Only a probe (launched by its launcher's Probe system) has isProbe set.
    Ship* launcher;
    int32_t isProbe;
    float armourFactor;
    float dcCapacityMax;
    float dcFactor1;
    float dcCapacity;
    float dcFactor2;
    int16_t forwardBeamMounts[2];
    int32_t effectIds[kShipEffectIds];
    int32_t soundsLoaded;  // 1 while the ship holds its preloaded effects
    uint32_t flags;
    uint32_t flags2;
    // What every walk over the ship list reads (avoidance, threat counts, the pass order, the
    // list links), kept in a few cache lines.
    Object3D* model;
    Resource* impulse;
    RShipAI* ai;
    Ship* tractorTarget;
    Ship* tractoredBy;
    Ship* prev;
    Ship* next;
    float radius;
    int32_t team;
    // Motion and death state.
    double lastUpdate;  // game-clock seconds: a float loses whole frame steps after a long game
    float deathElapsed;
    float deathDuration;
    float deathSinceBlast;
    uint32_t explosionSeed;
    float recentHit;
    int32_t quadrant[3];
    int32_t sector[3];
    int32_t system[3];
    float maxAngularVelocity[3];
    float localMotion[3];
    float maxAngularAcceleration[3];
    float maxVelocity;
    float maxAcceleration[3];
    float speed;
    float motion[2][3];
    // Screen rectangle of the last drawing: left, top, right, bottom.
    int32_t screenRect[4];
    Resource** resources;  // top resources, in definition order
    int32_t resourceCount;
    Generator* generators[kShipGenerators];
    float powerOutputFraction;
    // Named systems, filled by name at the end of loading (null when the ship has none).
    Resource* weaponBanks[kShipWeaponBanks];  // the group systems named like the five banks
    Resource* photons;
    Resource* auxiliary;
    Resource* warp;
    Resource* sensors;
    Resource* scanners;
    Resource* ecm;
    Resource* communications;
    Resource* comm;
    Resource* jamming;
    Resource* lifeSupport;
    Resource* hull;
    Resource* transporter;
    Resource* tractorBeam;
    Resource* probe;
    Resource* cloak;
    Resource* security;
    Resource* damageControl;
    Resource* medical;
    Resource* shuttle;
    Resource* workbees;
    Resource* shields;
    Resource* shieldFacings[kShieldFacings];  // fore, aft, starboard, port, top, bottom
    Resource* bridge;
    Resource* planetTargets;
    Resource** markers;
    int32_t markerCount;
    Resource* aiResources[2];
    Resource* focus;
    // What a helm warp order changed to power the Warp system, given back if the warp is refused:
    // the focus and Warp's desired output before it, and whether Warp was on (0: nothing lent).
    Resource* warpLoanFocus;
    float warpLoanOutput;
    int32_t warpLoan;       // 0 none, 1 Warp was off, 2 Warp was on
    float spareGeneration;  // generation left over by the last power pass
    DamageArea* damageAreas;
    int32_t damageAreaCount;
    Resource** shieldSections;
    int32_t shieldSectionCount;
    uint8_t* shieldSectionMap;
    float scale;
    // The type and subtype codes of the star-system bodies reaching the ship this frame, ORed.
    int32_t terrainMark;
    char textureFolder[40];
    // Animation states: parallel std::malloc'd arrays.
    char** animStateNames;
    char** animStateFiles;
    uint8_t* animNextState;
    uint8_t* animPlayMode;
    int32_t animStateCount;
    int32_t animState;              // current state, -1 none
    SceneAnimation* animatedModel;  // or null
    float animRateFactor;
    float animRateCap;
    SceneAnimation** modelLevels;  // model sets by distance; level 0 is the one ship-edit mode edits
    char** modelLevelNames;
    float* modelLevelDistances;
    uint32_t* modelLevelFlags;
    int32_t modelLevelCount;
    SensorInterference* interference;
    uint32_t aiFlags;
    int32_t fireMode;          // weapons station: 0 fire at will, 1 locked target only, 2 cease fire
    int32_t helmOrder;         // helm standing order: 0 evasive, 1 pursue, 2 maintain course
    AttackInfo* attackPoints;  // head of the type's attack points, cached by GetShipAttackInfo; not owned
    ShipScriptPair aiCallbacks[kShipAICallbackSlots];  // plan done, terrain entered, terrain left
    void* aiTarget;
    float personality[3];
    RConditionProgram* fleeWhen;    // owned; freed with the ship's AI
    RConditionProgram* attackWhen;  // owned
    uint32_t netId;
    float minRecloakTime;
    float maxAICloakedTime;
    float timeUncloaked;
    float timeCloaked;
    float cloakTime;
    float decloakTime;
    void* target;  // the target (see targetKind), or null
    // The target set aside while the sensors drop out: {kind, object, subtarget kind, system or
    // part}; kind 0 is none.
    int32_t savedTargetKind;
    void* savedTarget;
    int32_t savedSubtargetKind;
    void* savedSubtarget;
    int32_t savedSubtargetPart;
    void* subtarget;  // the subtarget system (kind 1), or null
    Ship* lockedTarget;
    Ship* wantedTarget;
    void* scanProgram;
    int32_t scanProcedure;
    ReportSet* messages[kShipMessages];
    void* warpDestination;
    float warpPosition[3];  // the arrival point in the destination system
    // Galactic positions (per axis quadrant x 10000 + sector x 100 + system) the warp cruise moves
    // between, the game time the cruise began and the seconds since the clear-direction turn began.
    float warpGalacticPosition[3];
    float warpGalacticDestination[3];
    float warpStartTime;
    double warpTurnTimer;
    Object3D* tractorObject;
    int32_t tractorSoundSet;
    float tractorEmitter[3];
    void* tractor;
    float tractorDistance;
    float cageTimer;
    void* objectives;
    NavObjective* navObjectives;  // the mission's navigation targets (station/nav.h), or null
    void* commMessages;
    void* radar;
    void* boardingParties;
    int32_t marineGroupSize;
    int32_t maxEnemies;
    float boardingDefenceBonus;
    char* warpCore;
    PeopleGroup* crew;
    PeopleGroup* crew2;
    int32_t maxLifeForms;
    int32_t maxCrew;
    int32_t maxMarines;
    float breakdownRisk;
    float mass;
    float diameter;
    double gravitationalConstant;  // of a body ship (flags2 0x2000); 0 when absent
    double gravitationalRange;     // in radii; 0 when absent
    int32_t probeCount;
    char* probeName;
    int32_t shuttleCount;
    int32_t maxMines;
    Resource** peripherals;
    int32_t peripheralCount;
    float aiming[3];
    float coreEnergy;
    Resource* tractorWeapon;
    float hitPoints;
    float maxRatedWarp;
    float maxCruisingSpeed;
    float eye[3];
    int32_t scanRange;  // 0 point blank, 1 short, 2 medium (the start), 3 long, 4 the system map
    int32_t radarStyle;
    int32_t targetingMode;
    int32_t alertLevel;
    int32_t previousAlertLevel;
    char race;
    int32_t stationValues[3];
    uint32_t legendary;
    float gunneryView[4];
    float maxGunneryAngle;
    float minGunneryAngle;
    float externalView[3];
    // Debris: per junk class an array of model copies and its count.
    Object3D*** junk;
    int32_t* junkCounts;
    void* gdds;
    void* amfp;
    float damageVisibility;
    Ship* lastAttacker;  // the ship that last dealt damage, or null
    // Values scripts read and set: the ship's own repair rate, its torpedoes' colour (r, g, b in
    // 0..1), a torpedo count kept for scripts only and a second counter nothing sets.
    float repairRate;
    float photonColour[3];
    int32_t scriptPhotonCount;
    int32_t photonCount2;
    // The death and disabled message records: per text its string-pool index + 1, 0 none
    // (ship_messages.h).
    int32_t messageRecords[2][3];
    WeaponBank banks[kShipWeaponBanks];
    void* escortSlot;
    void* escortsFirst;
    int32_t escortCount;
    float hullHitsCrewFactor;
    FighterPoint* fighterPoints;
    int32_t fighterPointCount;
    Ship** fighters;
    int32_t fighterCount;
    int32_t hudValues[2];
    int32_t aiValues[2];
    // The explosion sequences of a normal death and of a warp-core breach ("ExplosionGraphic",
    // "CoreBreachGraphic"); null for the final blast's own kind.
    struct SpriteAnim* explosionType;
    struct SpriteAnim* coreBreachType;
    // Belt rocks near the ship this frame (NearbyRock, game/space/belt.h): an array of
    // rockCapacity entries owned by the ship, of which rockCount are this frame's (stamp rockFrame).
    void* rocks;
    int32_t rockCount;
    int32_t rockFrame;
    int32_t rockCapacity;
    float collisionDamageScale;
    float hullClass;
    // Flight and view state the key functions reach.
    // The helm's and the AI's wishes, which the motion model flies toward: the desired velocity in
    // the ship's axes ([2] is the set speed) and the desired rates about the local axes 0 pitch,
    // 1 yaw, 2 roll (radians a second).
    float velocity[3];
    float angularVelocity[3];
    // The rates the ship turns at now, written by the motion model.
    float currentAngularVelocity[3];
    float hitTimer;                // emergency-turn seconds left
    double warpFactor;             // kept by the warp processes
    TimedEvent* lifeSupportEvent;  // the pending life-support check, or null
    TimedEvent* breakdownEvent;    // the pending warp-core breach, or null
    // The current target's kind (1 a ship), whether the player chose it, and when (system seconds).
    int32_t targetKind;
    int32_t targetManual;
    double targetTime;
    double lastAutoTarget;  // system seconds of the last automatic target search
    // The last three positions and orientations, oldest first, and the last two frame steps (ms).
    float historyPosition[3][3];
    float historyOrientation[3][9];
    uint32_t historyFrameMs[2];
    float towOffset[3];         // where the ship this one tows rides, in this ship's axes
    float rockProximityRadius;  // 6000 while the normal steering moved the ship this frame, else 0
    int32_t shakeNetState;      // shake state as sent to and received from the other machines
    Ship* targetShip;           // the current target when it is a ship, else null
    ShipCamera camera;
    float viewAngles[3];  // the gunnery view: yaw first
    float viewRates[3];
    float gunneryCommand[2];  // the commanded yaw and pitch rates, spent by each step
    // The target's lock, range bits and squared surface distance when last measured; the
    // subtarget's kind (0 none, 1 a system, 3 an object part) and part number.
    int32_t targetLocked;
    uint32_t targetRangeBits;
    float targetDistanceSq;
    int32_t subtargetKind;
    int32_t subtargetPart;
    int32_t sensorsScrambled;           // the player's target is away while damaged sensors drop out
    double sensorsRestoreTime;          // system-clock ms when it may come back
    struct ShipCommList* commList;      // the Comm system's list, made on first use
    char* cargo;                        // script cargo text (std::malloc'd), or null
    int32_t hudNameColour[2];           // the two colours of the ship's name on the HUD
    ShipScriptPair resourceEvent;       // told of system events (transporter refusals)
    struct ShieldRecord* shieldRecord;  // the shield mesh the weapons strike; null without one
    // Who is credited when the ship becomes a hulk, and the last enemy boarder found at its Life
    // Support when that system was damaged (the credit of a crew lost to failed life support).
    Ship* killCredit;
    Ship* lifeSupportAttacker;
    float hulkBurnMs;  // how long a burning hulk's model burns; its final blast waits 30 times this
    SecurityTeam securityTeams[kSecurityTeams];
};

// ---- The list and identity (ship_list.cpp) ----

// A new zero-filled record with every default, linked at the tail and given a script handle.
Ship* shipNew();
// The next ship; none gives the head. shipPrev: the previous one; none gives the tail.
Ship* shipNext(Ship* ship);
Ship* shipPrev(Ship* ship);
// The next ship after the given one that this machine owns. Given none, the walk starts at the
// head (the head counts like any other ship).
Ship* shipNextLocal(Ship* ship);
// As shipNextLocal, skipping ships whose network id is 0.
Ship* shipNextLocalWithNetId(Ship* ship);
// Takes a ship out of the list without freeing it (the shell's "nullobj").
void shipUnlink(Ship* ship);
// Moves a ship (listed or not) to the head of the list.
void shipMoveToFront(Ship* ship);
// Network ids: low 16 bits from this machine's counter (wrapping), top byte the machine prefix.
uint32_t shipNewNetId();
void shipSetNetIdPrefix(uint32_t prefix);
Ship* shipFindByNetId(uint32_t id);
void shipSetNetId(Ship* ship, uint32_t id);
// The ships standing for celestial bodies (flags2 kShip2Celestial), in list order; the array
// stays valid until the list changes. Gathered again after a ship is made, freed or moved, and at
// the start of each ship pass; shipBodiesChanged asks for it after a ship's flag changed.
Ship* const* shipCelestialBodies(int* count);
void shipBodiesChanged();
// The player's ship, or null when there is none.
Ship* shipGetPlayer();
void shipSetPlayer(Ship* ship);
// 1 for a ship that is not null and not destroyed.
int shipIsAlive(const Ship* ship);
// Removes the AI agent and requests the ship be freed by the next ship pass.
void shipMarkDeleted(Ship* ship);
// Frees what the ship owns and retires the record to the freed list (the ship pass only).
void shipFree(Ship* ship);
// The freed records, newest first (through their next links).
Ship* shipFreedList();
// Frees every ship in the list, then releases the freed records (module shut-down).
void shipFreeAll();
void shipReleaseFreed();
// The camera ship shipFree forgets; the camera code sets it.
void shipSetCameraShip(Ship* ship);
Ship* shipGetCameraShip();

// The pulse duration in ms of a bank: the time to cover its range at its motion values.
int32_t shipBankPulseDuration(const WeaponBank* bank);

// ---- Naming, scale, animation, lookup, crew (ship.cpp) ----

// The ship pass: team jamming, the ship updates, freeing of deleted ships, the crew report queue.
void shipUpdateAll();
// 1 while the ship updates of the pass run.
int shipInPass();
// The last object of the current render context's list: the one the camera belongs to; null
// while no ship scene exists.
Object3D* sceneGetLastObject();
// Switches the ship's cloak system off.
void shipDecloak(Ship* ship, int value);

// Copies at most 31 characters into the name and paints the hull decals.
void shipSetName(Ship* ship, const char* name);
// Paints the name decals (textures "<stem>top.pcx" and "<stem>bot.pcx" of the texture folder) on
// the decal surfaces of every model set; a missing texture leaves its surfaces as they are.
void shipPaintDecals(Ship* ship);
// Replaces a model part by a private copy: weapon mounts, fighter points and the systems' part
// entries follow it, its polygon callbacks move to it, and the old part is freed. The copy, or
// null (the part kept) without memory.
Object3D* shipClonePart(Ship* ship, Object3D* part);
// Unhooks every part of a model set from its parent, and hangs them back as the scene has them.
void shipDetachModelSet(SceneAnimation* anim);
void shipAttachModelSet(SceneAnimation* anim);
// The four characters naming a ship's decal textures: the name after a leading "TVS " (any case).
void shipDecalStem(const char* name, char out[5]);
void shipSetScale(Ship* ship, float scale);
void shipApplyScale(Ship* ship);
// Hangs the parts of the ship's highest-detail model below its model, in their last pose, so that
// ray tests against the model meet its full hull wherever the ship is drawn from; true when this
// call attached them (the caller then detaches them with shipDetachParts).
bool shipAttachParts(const Ship* ship);
void shipDetachParts(const Ship* ship);
// Recomputes the centre of every resource's model-part entries.
void shipComputePartCentres(Ship* ship);
int shipFindAnimState(const Ship* ship, const char* name);
int shipSetAnimState(Ship* ship, const char* name);
float shipGetAnimRadius(const Ship* ship);

using ResourceMatchFn = Resource* (*)(Resource* resource, const char* name);
// The first resource whose name matches without regard to case, each top resource then its
// subtree depth first.
Resource* shipFindResource(Ship* ship, const char* name);
Resource* shipFindResourceBy(Ship* ship, ResourceMatchFn match, const char* name);
Resource* resourceFindBy(Resource* resource, ResourceMatchFn match, const char* name);
Resource* shipFindResourceWithParent(Ship* ship, const char* name, const char* parentName);
Resource* shipFindResourceWithParentBy(Ship* ship, ResourceMatchFn match, const char* name, const char* parentName);

// Groups: 0 crew, 1 marines, 2 the second group, 3 the boarding parties aboard (get only).
int shipGetPeople(Ship* ship, int group, int category);
void shipSetPeople(Ship* ship, int value, int group, int category);
float shipGetCrewFactor(const Ship* ship);
float shipGetMaxCrewFactor();
void shipSetFriendlyCrewFactor(float factor);
float shipGetFriendlyCrewFactor();

uint32_t shipGetDisplayFlags();
void shipSetDisplayFlags(uint32_t flags);
void shipCollisionsOn();
void shipCollisionsOff();
int shipCollisionsEnabled();

// "%s.sfx" and 1 for the player's ship, else "%s.efx" and 0. out holds at least 260 bytes.
int shipSoundFileName(const Ship* ship, const char* base, char* out);

// What a caller may add to a ship's sound once it loaded: its own file callbacks, and for a sound
// freed when it ends (type flag 4) the routine told at the end (shipSoundEndClearsSlot with the
// slot as value keeps the slot from pointing at the freed sound).
struct ShipSoundHooks {
    const SoundFileIO* io;                      // null keeps the sound layer's
    void (*onEnd)(intptr_t value, int reason);  // null sets none
    intptr_t endValue;
};
// Frees the slot's old sound and loads "%s.sfx" (the player's ship: a plain sound, started at
// once) or "%s.efx" (others: positioned, mode flags | 6) into it. buffers and bufferSize set the
// stream's read blocks unless one is -1; hooks may be null. 1 on success; on failure "Couldn't find
// sound ..." is printed, the slot is left empty and the result is 0.
int shipLoadSound(Ship* ship, Sound** slot, const char* base, int typeFlags, int modeFlags, int buffers, int bufferSize,
                  const ShipSoundHooks* hooks);
// An end routine for shipLoadSound's hooks: value is the Sound** slot, emptied when its sound ends.
void shipSoundEndClearsSlot(intptr_t slot, int reason);

// Disturbs an 8-bit image when the ship's sensors are weak; 1 when the caller should present it.
int shipSensorInterference(Ship* ship, uint8_t* image, int rowLength, int rows, int pitch, SensorInterference** state,
                           int kinds, float factor, int duration);

// Lowers a hulk's hit points; at 0 or below the ship is destroyed at once.
void shipTakeHitPoints(Ship* ship, float amount);
// Starts the ship's death sequence (the dying flag; in a network game its launched fighters go
// first and the owner sends the seed); nothing for the external camera or a dying ship.
void shipDestroy(Ship* ship);

// Numbers every resource of the ship in pre-order (top resources in order, each followed depth
// first by its subresources) and sets their owner and parent.
void shipNumberResources(Ship* ship);
// The resource whose pre-order number is index, or null.
Resource* shipResourceByIndex(Ship* ship, int32_t index);

// Frees every damage area's resource array and the area array.
void shipFreeDamageAreas(Ship* ship);

// The ship whose model (with its animated parts) the view ray through the screen point (x, y)
// hits nearest, with the node and polygon hit; null when the viewport has no buffer or camera,
// the point lies outside it, or nothing is hit.
Ship* shipPickPolygonAtScreen(Viewport* viewport, int x, int y, Object3D** outNode, int* outPolygon);
// The nearest ship other than the player's whose animated model the ray through the screen pixel
// meets closer than 1e8, with the world point met and the polygon's index; null when none is met,
// the pixel is outside the viewport or the viewport has no camera. The outputs may be null and
// are left alone without a hit.
Ship* shipPickAtScreen(const Viewport* viewport, int x, int y, Vec3* outPoint, int* outPolygon);

// Writes the ship's damage-area file ("ships/<folder>/<file>.dmg", the one the loader reads) with the given areas and
// the area number of every polygon of the first model level. 0, or -1 when it cannot be written.
int shipSaveDamageAreas(Ship* ship, const DamageArea* const* areas, int count);

// ---- Least services of the key functions, grown by the flight, weapon and station code ----

// The observer ship made after the player's death (null while there is none); the ship pass
// updates it after every other ship.
Ship* shipGetObserver();
void shipSetObserver(Ship* ship);
// Gives the player the new ship; in a network game the other machines hear of the change first.
// Without a new ship only they hear of it (the previous one may be null too).
void shipTransferPlayer(Ship* ship, Ship* next);
// The camera look mode: 0 bridge view, 1 external camera, 2 chase camera.
int cameraGetLookMode();
void cameraSetLookMode(int mode);
// Adds each non-zero component times the frame's seconds to the velocity, clamped between the
// impulse reverse limit and the Impulse output at its present power (0 without Impulse); an axis
// given 0 keeps its velocity.
void shipAccelerate(Ship* ship, float a, float b, float c);
// Stores one angular velocity component, then clamps all three to the ship's maximum per axis.
void shipSetAngularVelocity(Ship* ship, int axis, float value);
// Emergency-turn timer to 4 seconds; nothing for null.
void shipSetHitTimer(Ship* ship);
// The fire keys' service: fires the classes of the mask in the view's arc through the service
// start-up sets (nothing until then).
void shipFireWeapons(Ship* ship, uint32_t mask);
using ShipFireService = void (*)(Ship* ship, uint32_t mask);
void shipSetFireService(ShipFireService service);
// Sets (on != 0) or clears the manual-fire bit of a weapon bank (0..4).
void shipSetBankManualFire(Ship* ship, int bank, int on);
// The player's ship targets the nearest ship it can see that its targeting mode accepts (none
// found clears its target); any other ship is left alone.
void shipTargetNearestEnemy(Ship* ship);
// Sensor range 0 -> 1 -> 2 -> 3 -> 0 (above 3 becomes 2); nothing for null.
void shipCycleSensorRange(Ship* ship);
// Like shipNext over every ship the world holds: the global list is all of them.
Ship* shipNextAll(Ship* ship);
// The player-invulnerability switch (off at start).
void shipSetInvulnerable(int on);
int shipIsInvulnerable();
// The texture listing of every loadable ship, "ships/ships.tex" (shipWriteTextureTable): each
// catalogue ship is loaded, measured and freed again. The "Load All Ships" debug key runs it.
void shipLoadAllReport();
// The name of the ship's current bridge screen; "" while ships have no bridge screens.
const char* shipGetScreenName(Ship* ship);
// The first region of the ship's current bridge screen with matching type bits, or null; resetting
// a region's drawing; giving the named region of the player's screen a state.
struct InterfaceRegion;
InterfaceRegion* shipFindInterfaceRegion(Ship* ship, uint32_t typeBits);
// The comm list of the ship's Comm resource (count, at most max entries), or -1 without one; the
// chosen entry's object becomes the list's selection (an object not in the list changes nothing).
int shipGetCommList(Ship* ship, ShipCommEntry* entries, int max);
void shipSetCommSelection(Ship* ship, void* object);
// The script handle of the selection (a ship's or a space object's), 0 while none is chosen; the
// Comm's use passes it to its use procedure. Clearing forgets the choice.
uint32_t shipGetCommSelectionHandle(const Ship* ship);
void shipClearCommSelection(Ship* ship);
// Kind 1 (a ship): the ship's target becomes that ship; any other kind clears it. Subtargets go.
void shipSetTarget(Ship* ship, void* target, int kind);
// 1 when this machine owns the ship.
int shipIsLocal(const Ship* ship);
// The Impulse system's output at its present power; 0 without one.
double shipGetImpulseOutput(const Ship* ship);
// Kind 1: a resource of the current target ship becomes the subtarget; any other kind clears it.
void shipSetSubtarget(Ship* ship, void* object, int kind);

// ---- Engine figures (ship_services.cpp) ----

// The Impulse output while it is online, 0 while offline; MaxVelocity without Impulse.
double shipGetSpeedCapacity(Ship* ship);
// The best output of Impulse; 0 without Impulse.
double shipGetTopSpeed(Ship* ship);
// A radiation dose: the ship's maximum crew x dose casualties in its crew, a sixth less for each
// shield facing still standing.
void shipApplyRadiation(Ship* ship, float dose);
