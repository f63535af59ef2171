// Ship systems: the Resource record (one node of the tree a ship owns), its 64-bit flag word, its
// three response functions turning received power into output, charge rate and maximum charge,
// the four callback name tables the ship definitions name, creation, freeing and the accessors.
// The ship loader builds the trees; the power, state, damage and repair passes drive them.
#pragma once

#include <cstdint>

struct Object3D;
struct SceneAnimation;
struct Ship;
struct Resource;
struct ReportSet;
struct ResourceEvent;
struct ResourceReport;
struct ScriptProgram;

// Every behaviour callback takes the resource first; what the two values mean depends on the slot.
using ResourceCallback = int (*)(Resource* resource, int a, int b);
// Named callbacks: activation (resource, on) and use (resource, program allowed) return 0 to let
// the request proceed and 1 to refuse it; damage (resource, mode, amount); repair (resource).
using ResourceActFn = int (*)(Resource* resource, int on);
using ResourceUseFn = int (*)(Resource* resource, int allowed);
using ResourceDamageFn = int (*)(Resource* resource, int mode, float amount);
using ResourceRepairFn = int (*)(Resource* resource);

enum ResourceSlot : int {
    kResActivateRequest = 0,
    kResUseRequest,
    kResActivatePulse,  // (resource, starts now, status bits)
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
constexpr uint64_t kResOperational = 0x1;
constexpr uint64_t kResOnline = 0x2;
constexpr uint64_t kResResume = 0x8;
constexpr uint64_t kResCharging = 0x10;
constexpr uint64_t kResHiddenSystem = 0x20;
constexpr uint64_t kResHitThisBlast = 0x80;
constexpr uint64_t kResSingleHit = 0x100;
constexpr uint64_t kResCritical = 0x200;
constexpr uint64_t kResDestroyed = 0x400;
constexpr uint64_t kResStartsOn = 0x800;
constexpr uint64_t kResRestoreOperational = 0x1000;
constexpr uint64_t kResMarkedForDestruction = 0x4000;
constexpr uint64_t kResRedAlert = 0x8000;
constexpr uint64_t kResYellowAlert = 0x10000;
constexpr uint64_t kResGreenAlert = 0x20000;
constexpr uint64_t kResDisableWithShip = 0x40000;
constexpr uint64_t kResImmuneDirect = 0x80000;
constexpr uint64_t kResImmuneBeams = 0x100000;
constexpr uint64_t kResImmuneProjectiles = 0x200000;
constexpr uint64_t kResUnusable = 0x400000;
constexpr uint64_t kResNoCharging = 0x800000;
constexpr uint64_t kResCloakSensitive = 0x1000000;
constexpr uint64_t kResCreated = 0x4000000;
constexpr uint64_t kResShareLocked = 0x8000000;  // its repair share is kept when others are balanced
constexpr uint64_t kResInModelArea = 0x10000000;
constexpr uint64_t kResHeldOutput = 0x20000000;
constexpr uint64_t kResOn = 0x40000000ull;
constexpr uint64_t kResMarker = 0x80000000ull;
constexpr uint64_t kResReceivesHullDamage = 0x1ull << 32;
constexpr uint64_t kResPulseUse = 0x2ull << 32;
constexpr uint64_t kResUseStarted = 0x4ull << 32;
constexpr uint64_t kResPulseActivate = 0x8ull << 32;
constexpr uint64_t kResInUse = 0x10ull << 32;
constexpr uint64_t kResAlternateUseStart = 0x20ull << 32;
constexpr uint64_t kResHandicapped = 0x40ull << 32;
// Names the ship-edit panel uses for two of the bits above.
constexpr uint64_t kResourceHidden = kResMarker;  // hidden from the ship-edit panel, with all below it
constexpr uint64_t kResourceSubtarget = kResInModelArea;

constexpr int kResourceMaxPriority = 128;

// The polygons of one model object that belong to a system. While the object viewer is open,
// object points into the viewer's copy and saved holds the reference it had before.
struct ResourceModelPart {
    Object3D* object;
    Object3D* saved;
    int32_t* polygons;
    int32_t polygonCount;
};

// A response function: value at a received power. Below plow the value is ooff; from plow to
// phigh it rises (linearly, or in ln power) from olow to ohigh; damage scales it toward mdhigh and
// to 0 at dhigh.
struct ResourceFunction {
    float ooff;
    float plow;
    float olow;
    float phigh;
    float ohigh;
    float lgndry;
    float crew;
    float dhigh;
    float mdhigh;
    int32_t logFlag;  // bit 0: logarithmic
    // Derived by resourceFunctionPrepare.
    double logPlow;
    double slope;
    double inverseSlope;
};

enum : int { kResFunctionOutput = 0, kResFunctionChargeRate = 1, kResFunctionMaxCharge = 2, kResFunctions = 3 };

// Resources hurt when this one is destroyed.
struct ResourceLink {
    ResourceLink* next;
    Resource* resource;
    float fraction;
};

struct DamageParameters;
struct DebrisEmitter;

// The values of a system last sent to the other machines of a network game, by field id (0..10;
// 2 and 5 are kept apart). The start value matches no value a system takes, so every field
// differs from it.
constexpr uint32_t kResNetSentinelBits = 0x574B333Eu;
struct ResourceNetSent {
    float value[11];
    uint64_t flags;
    int32_t priorities;
};

struct Resource {
    // What the interference, power, state and charge steps read or write every frame, kept
    // together at the front so one frame touches few cache lines of each system.
    uint64_t flags;
    Resource** subresources;  // std::malloc'd
    int32_t numResources;
    float efficiency;
    float interference;
    float currentPower;
    float desiredOutput;
    float output;
    float charge;
    float maxCharge;
    float chargeRate;
    float chargeDelay;
    Ship* ship;
    void* pendingActivation;
    int32_t powerLowPriority;
    int32_t abovePowerLowPriority;
    uint32_t attributeMask;
    ResourceFunction functions[kResFunctions];
    // The rest is read when something happens to the system.
    char name[32];
    Object3D* anim;
    ResourceLink* destroyLinks;  // std::malloc'd entries
    Object3D** objs;
    int32_t numObjs;
    float maxEfficiency;
    const DamageParameters* damageParams;
    Resource* parent;
    ScriptProgram* useProgram;
    int32_t useOffset;
    ScriptProgram* activateProgram;
    int32_t activateOffset;
    ResourceCallback callbacks[kResSlotCount];
    ResourceDamageFn damageCallback;
    ResourceActFn activateCallback;
    ResourceUseFn useCallback;
    ResourceRepairFn repairCallback;
    float damageModifier;
    float repairRate;
    float lastRepair;
    float repairTime;
    float defaultRepairRate;
    int32_t activateTime;
    ReportSet* reports;
    int32_t priority;  // added to the report priority of this resource's crew reports
    int32_t specialValue;  // of a special weapon; read by the targeting's special-weapon value
    union {
        int32_t i;
        float f;
        void* p;
    } data;  // per-kind datum
    float dcProportion;
    DebrisEmitter* effectLocation;  // owned (std::malloc'd); where its destruction throws debris
    char* text;                     // owned text buffer, or null
    ResourceModelPart* modelParts;  // std::malloc'd, each polygon array too
    int32_t modelPartCount;
    float (*modelPartCentres)[3];     // per part: average of its polygons' vertices (std::malloc'd)
    int32_t index;                    // pre-order number within the ship, from 0
    SceneAnimation* cameraAnimation;  // first object is the camera; may be null
    // The crew reports of this system (the sound layer's record), and when (frame-clock seconds)
    // and which of its events was last reported.
    const ResourceReport* reportRecord;
    double reportTime;
    const ResourceEvent* reportEvent;
    float targetingValue;  // how much attackers want to hit it; set at ship load
    ResourceNetSent netSent;
};

// Every last-sent value back to its start value.
void resourceResetNetSent(Resource* r);

// Creation flags of resourceNew.
enum : int { kResNewOperational = 1, kResNewOn = 2 };

// A new resource with every default (std::calloc'd; null when memory runs out). The float is
// ignored. Flag 2 activates it at once with a full charge; flag 1 makes it operational.
Resource* resourceNew(const char* name, int creation, float ignored, float efficiency, ResourceActFn act,
                      ResourceUseFn use);
// Frees the resource, its subtree and everything it owns.
void resourceFree(Resource* resource);
// Appends a child (the array grows by one); sets its parent and ship. 0, or -1 without memory.
int resourceAddSubresource(Resource* parent, Resource* child);

// Response functions. powerLow and phigh always come from function 0.
float resourceFunctionValue(const Resource* resource, const ResourceFunction* function, float power);
// The three functions' values at one power (output, charge rate, maximum charge).
void resourceFunctionValues(const Resource* resource, float power, float out[kResFunctions]);
float resourceOutputAtPower(const Resource* resource, float power);
// The power giving the output on function 0; 0 for none or a negative value; -1 when damage makes
// the output unreachable.
float resourcePowerForOutput(const Resource* resource, float value);
void resourceFunctionPrepare(Resource* resource, ResourceFunction* function);
void resourcePrepareTree(Resource* resource);
void resourceReprepareAll();
// Recomputes every ship's power figures for the current AI difficulty level.
void powerApplyDifficulty();
void resourceHandicapWeapons(Ship* ship);

float resourceGetPowerLow(const Resource* resource);
float resourceGetPowerHigh(const Resource* resource);
float resourceGetOutputLow(const Resource* resource);
float resourceGetOutputHigh(const Resource* resource);
float resourceGetEffectiveOutput(const Resource* resource);
float resourceGetEffectiveness(const Resource* resource);
float resourceGetDamageFraction(const Resource* resource);
void resourceAddInterference(Resource* resource, float amount);
void resourceClearInterference(Resource* resource);
// Asks the memory for the per-frame fields of every system in the trees of the list, ahead of
// their use, in four steps that each read only what the step before asked for: 0 the systems of
// the list, 1 their lists of subsystems, 2 the subsystems, 3 all below those. Changes nothing.
void resourcePrefetchStage(Resource* const* list, int32_t count, int stage);
float resourceGetBestOutput(const Resource* resource, int function);
int resourceIsLeaf(const Resource* resource);
int resourceCountLeaves(const Resource* resource);

void resourceSetCharge(Resource* resource, float charge);
// Subtracts; 1 when still full.
int resourceConsumeCharge(Resource* resource, float amount);
float resourceGetChargeFraction(const Resource* resource);
int resourceIsCharged(const Resource* resource);
float resourceSecondsToFull(const Resource* resource);
float resourceTotalRechargeTime(const Resource* resource);

float resourceGetCurrentPower(const Resource* resource);
float resourceGetOutput(const Resource* resource);
float resourceGetDesiredOutput(const Resource* resource);
float resourceGetCharge(const Resource* resource);
float resourceGetMaxCharge(const Resource* resource);
float resourceGetChargeRate(const Resource* resource);
float resourceGetChargeRateLow(const Resource* resource);
float resourceGetDCProportion(const Resource* resource);
void resourceSetDCProportion(Resource* resource, float share);
int resourceGetPriority(const Resource* resource);
void resourceSetPowerLowPriority(Resource* resource, int priority);
void resourceSetAbovePowerLowPriority(Resource* resource, int priority);
void resourceSetPriorities(Resource* resource, int priority);
void resourceSetDesiredOutput(Resource* resource, float power);
void resourceSetDesiredOutputHeld(Resource* resource, float output);
void resourceSetOutputFraction(Resource* resource, float fraction);
void resourceSetPowerFraction(Resource* resource, float fraction);
// The inverse on the desired output: -1 below powerLow, else (desired - powerLow) / (phigh -
// powerLow); with equal levels 1 from powerLow (never NaN). -1 for no resource.
float resourceGetPowerFraction(const Resource* resource);
void shipSetFocusResource(Ship* ship, Resource* resource, int announce);
// 1 when powerLow exceeds olow of function 0.
int resourcePowerLowAboveOutputLow(const Resource* resource);
// efficiency += amount x damage modifier, not below 0; the new efficiency.
float resourceAddEfficiency(Resource* resource, float amount);
// A pointer to the first non-space character; trailing white space is cut in place.
char* strTrim(char* text);

// Online: switched on and powered by the last state pass.
inline bool resourceIsOnline(const Resource* resource)
{
    return (resource->flags & kResOnline) != 0;
}

// Lists the polygon of a model part under the resource, making the part's entry (zeroed) when the
// resource has none for it. The part centres are recomputed on the next shipComputePartCentres.
// 0, or -1 without memory.
int resourceAddPolygon(Resource* resource, Object3D* part, int polygon);

// Failed to operational: 1 when it was destroyed or already operational.
int resourceSetOperative(Resource* resource);

// The damage callback chosen when a definition names none (the bleed of the damage model).
int resourceBleedDamage(Resource* resource, int mode, float amount);
// Destroys the system: efficiency 0, destroyed and off, the losses passed along its destroy links
// and counted in the statistics. Nothing for a destroyed one.
void resourceDestroy(Resource* resource, int withEffect);

// The callback name tables: rows {function, name}, looked up without regard to case.
template <class Fn>
struct ResourceCallbackRow {
    Fn fn;
    char name[16];
};
extern const ResourceCallbackRow<ResourceActFn> act[22];
extern const ResourceCallbackRow<ResourceDamageFn> damRes[23];
extern const ResourceCallbackRow<ResourceUseFn> use[22];
extern const ResourceCallbackRow<ResourceRepairFn> repair[22];
// The named function, or the table's default when the name is not found ("default" too).
ResourceActFn resourceFindAct(const char* name);
ResourceUseFn resourceFindUse(const char* name);
// found (may be null) is set to 0 when the name fell back to the default.
ResourceDamageFn resourceFindDamage(const char* name, int* found);
ResourceRepairFn resourceFindRepair(const char* name);

// Damage through the resource's damage callback (kind, amount) and the divisor its amounts are
// scaled by (its damage modifier).
void resourceDamage(Resource* resource, int kind, float amount);
float resourceDamageDivisor(const Resource* resource);
