// The per-ship AI agent: the agent base (planner, reactor, plan graph) plus what a ship needs — the
// designated ships, two flag words, perception records, the predicted path and the motion model's
// per-ship state. Made on first use by GetShipAI and owned through the ship's agent pointer; the
// ship pass, orders and the motion model reach it. Also the small ship helpers the whole AI uses.
#pragma once

#include <cstdint>

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"

struct Ship;
class AttackInfo;

// What the argument of an order word points at.
constexpr int32_t kOrderArgShip = 0;     // a Ship, or none
constexpr int32_t kOrderArgPoint = 2;    // an RVector
constexpr int32_t kOrderArgFlag = 3;     // an int32_t, 1 on and 0 off
constexpr int32_t kOrderArgDouble = 5;   // a double
constexpr int32_t kOrderArgText = 6;     // a NUL-terminated text
constexpr int32_t kOrderArgFloats = 7;   // three floats
struct QVBody;
struct QVSystem;
class RPerceivedShip;
class MotionSyncRecord;
struct Quaternion;

// The perception records by observed ship, beside their list (which keeps its order): an
// open-addressed table of the records, grown only when a record is added.
class PerceptionIndex {
public:
    PerceptionIndex() = default;
    PerceptionIndex(const PerceptionIndex&) = delete;
    PerceptionIndex& operator=(const PerceptionIndex&) = delete;
    ~PerceptionIndex();

    RPerceivedShip* Find(const Ship* observed) const;
    // Room for one more record; false when the memory cannot be had.
    bool Reserve();
    // A record whose ship has none yet, after Reserve.
    void Insert(RPerceivedShip* record);
    // The records of a list afresh (after one left it).
    void Rebuild(RPerceivedShip* first);
    // Hints for the cache, in two stages: the slot where a search for the ship starts, then
    // (once that slot had time to arrive) the record it holds when it is that ship's.
    inline void PrefetchSlot(const Ship* observed) const;
    inline void PrefetchRecord(const Ship* observed) const;

private:
    // A slot names its record's ship beside the record, so that a search passing over other
    // ships' slots reads the table alone and not their records.
    struct Slot {
        const Ship* observed;
        RPerceivedShip* record;
    };

    void Place(const Ship* observed, RPerceivedShip* record);

    Slot* slots_ = nullptr;
    uint32_t mask_ = 0;  // slot count - 1, 0 without slots
    uint32_t count_ = 0;
};

class RShipAI : public RIA {
public:
    // flags
    static constexpr uint32_t kAttackStance = 0x2;
    static constexpr uint32_t kPrintNodeUsage = 0x4;
    static constexpr uint32_t kAttacking = 0x8;
    static constexpr uint32_t kFleeing = 0x10;
    static constexpr uint32_t kFaking = 0x20;
    static constexpr uint32_t kLoitering = 0x40;
    static constexpr uint32_t kFightingTractoring = 0x80;
    static constexpr uint32_t kFacingAndShooting = 0x100;
    static constexpr uint32_t kEscorting = 0x200;
    static constexpr uint32_t kBoarding = 0x400;
    static constexpr uint32_t kModeBits = 0x7f8;  // with kLeavingTerrainToWarp of flags2
    static constexpr uint32_t kPreferredChoice = 0x800;
    static constexpr uint32_t kStayCloaked = 0x1000;
    static constexpr uint32_t kStayUncloaked = 0x2000;
    static constexpr uint32_t kCollisionAvoidanceOff = 0x4000;
    static constexpr uint32_t kShotCollisionAvoidanceOff = 0x8000;
    static constexpr uint32_t kExclusiveTarget = 0x10000;
    static constexpr uint32_t kFastTurn = 0x20000;
    static constexpr uint32_t kCloakRequested = 0x40000;
    static constexpr uint32_t kUncloakRequested = 0x80000;
    static constexpr uint32_t kImmovable = 0x100000;
    static constexpr uint32_t kEmergencyStopping = 0x200000;
    static constexpr uint32_t kEmergencyReversing = 0x400000;
    static constexpr uint32_t kRealPhysics = 0x800000;
    static constexpr uint32_t kTractorShakeActive = 0x1000000;
    static constexpr uint32_t kNoGravity = 0x2000000;
    static constexpr uint32_t kNoTractoring = 0x4000000;
    static constexpr uint32_t kTurbulenceShakeActive = 0x8000000;
    static constexpr uint32_t kFollowIntoInSystemWarp = 0x10000000;
    static constexpr uint32_t kPlanEndReported = 0x20000000;
    static constexpr uint32_t kShieldsDownWhileWaiting = 0x40000000;
    static constexpr uint32_t kSearchingForCloakedShip = 0x80000000u;
    // flags2
    static constexpr uint32_t kIncomingTorpedoSeen = 0x1;
    static constexpr uint32_t kLeavingTerrainToWarp = 0x2;

    static constexpr int kPathCount = 96;
    static constexpr int kShipNameMax = 31;
    static constexpr int kPreferredChoiceMax = 19;

    // Throws MemoryExhausted, leaving nothing allocated, when the path arrays cannot be had.
    explicit RShipAI(Ship* ship);
    ~RShipAI() override;

    // The base's plan change, then AI on, plan-end flag cleared and "%s given plan %s\n".
    void AddPlan(RPlan* plan) override;
    // The base's words; a plan end reported meanwhile reaches the script after the change.
    int HandleMessage(const char* word, int32_t kind, void* argument) override;
    int HandleOtherMessage(const char* word, int32_t kind, void* argument) override;
    // The ship record; it begins with the ship's name, so printing the identity prints the name.
    const void* GetIdentity() override;
    void OnPlanDeleted(RPlan* plan) override;

    // Tells the scripts of the plans that ended since the last call (once the deleting call is
    // over, so a script may give new plans). The agent calls it after its own plan changes.
    static void DeliverPlanEnds();
    // Between Hold and Release (nested) nothing is delivered; Release delivers what waits.
    static void HoldPlanEnds();
    static void ReleasePlanEnds();
    // Forgets what waits (AI shut-down: the scripts may be gone).
    static void DropPlanEnds();

    // Order words (rshipai_order.cpp): the word, matched whole and without regard to case, picks
    // an order or a setting; the kind says what the argument points at (0 a ship or none, 2 an
    // RVector, 3 an int flag, 5 a double, 6 a text, 7 three floats). The order's result (1 done,
    // 0 refused), the word's own result, or 0 for an unknown word or an argument that does not fit.
    int Order(const char* word, int32_t kind, void* argument);

    // Designated ships; each accepts none and then clears the field and its name.
    void SetTarget(Ship* other);
    void SetTargetQuiet(Ship* other);
    void SetEscort(Ship* other);
    void SetAvoidShip(Ship* other);
    void SetPreferredChoice(const char* text);
    // The designated ship when it is still in the ship list under its remembered name, else none.
    Ship* RefindTarget() const;
    Ship* RefindAvoidShip() const;
    Ship* RefindEscort() const;

    int IsHostile(const Ship* other) const;
    int IsFriendly(const Ship* other) const;
    int IsNeutral(const Ship* other) const;
    Ship* FindEnemyInSystem() const;

    // Cloak wishes, carried out by the cloak monitor (game/ai/plans/cloaking.cpp); each clears the
    // other wish. The values of the last form are kept but not read.
    void RequestCloak();
    void RequestUncloak();
    void RequestUncloakWithValues(double first, double second);

    // Selects the memory file of this ship's class against the opponent's class (none: alone).
    void OpenLearningMemory(const Ship* opponent);
    // The root plan's name, or none.
    const char* RootPlanName() const;

    // Motion: one frame of the ship's movement, and the network record's operations.
    void UpdateMotion();
    void ReceiveMotionSync(const float* position, const float* velocity, const Quaternion& orientation,
                           const Quaternion& spin, uint32_t time);
    MotionSyncRecord* ResetMotionSync();
    void DeleteMotionSync();
    void SendMotionNow();

    // The agent's Think prefetch (see RIA's) with, at each stage, the perception of its target,
    // the record its first queries read (and refresh) in a frame.
    void PrefetchThink(int stage) const;

    // Perception (rperception.cpp). GetPerception makes the record when missing.
    RPerceivedShip* GetPerception(Ship* object);
    void RemovePerceptionsOf(const Ship* other);
    void RemovePerception(const Ship* other, RPerceivedShip* previous, RPerceivedShip* record,
                          RPerceivedShip* successor);
    // Seconds since last seen: -1 for none, 0 for a plainly visible ship of this system.
    double PerceivedValueOf(Ship* other);
    int CanSeeNow(Ship* object);
    double FacingMePlusZ(Ship* other);
    double FacingMeMinusZ(Ship* other);
    double FacingMePlusY(Ship* other);
    double FacingMeMinusY(Ship* other);
    double FacingMePlusX(Ship* other);
    double FacingMeMinusX(Ship* other);
    double BearingPlusZ(Ship* other);
    double BearingMinusZ(Ship* other);
    double BearingPlusY(Ship* other);
    double BearingMinusY(Ship* other);
    double BearingPlusX(Ship* other);
    double BearingMinusX(Ship* other);
    double LogDistanceTo(Ship* other);
    // Side code 0 fore, 1 aft, 2 port, 3 starboard, 4 bottom, 5 top.
    int FacingSideTowardMe(Ship* other);
    AttackInfo* SelectAttackPoint(int n);
    AttackInfo* GetAttackPoint(int n) const;
    AttackInfo* NearestAttackPoint() const;
    // Works the path out now from the ship as it stands.
    void PredictPath();
    // The motion step's: notes what the path follows from, and the path is worked out from that
    // when first asked for (most paths are replaced before anything reads them).
    void SchedulePathPrediction();
    int GetPredictedPath(const RVector** positions, const RVector** forward, const double** lengths, int* count) const;

    // ---- fields, in their order; the motion model reads and writes them directly ----
    RVector force;  // world axes, cleared by each motion step
    double gravityPull = 0.0;
    Ship* const ship;
    Ship* target = nullptr;
    char targetName[kShipNameMax + 1] = {};
    Ship* escort = nullptr;
    char escortName[kShipNameMax + 1] = {};
    Ship* avoidShip = nullptr;
    char avoidShipName[kShipNameMax + 1] = {};
    double avoidShipDist = 10000.0;
    AttackInfo* attackPoint = nullptr;
    char preferredChoice[kPreferredChoiceMax + 1] = {};
    Ship* enemyToKill = nullptr;
    uint32_t flags = kFollowIntoInSystemWarp;
    uint32_t flags2 = 0;
    RPerceivedShip* perceptions = nullptr;  // owned
    PerceptionIndex perceptionIndex;        // the same records by observed ship
    Ship* ignoreCollisionsWith = nullptr;
    RVector* pathPositions = nullptr;  // owned, pathCount entries each
    RVector* pathForward = nullptr;
    double* pathLength = nullptr;
    int pathCount = kPathCount;
    // What a scheduled path follows from, as the motion step left the ship.
    struct PathBasis {
        float orientation[9];
        float position[3];
        float localVelocity[3];
        float acceleration[3];
        float spin[3];        // the ship's angular velocity
        double speed;         // the engine's output, the limit of each velocity component
        double dt;            // seconds a step
        bool notMoved;        // the motion model leaves the ship alone
        bool fastTurn;
    };
    mutable PathBasis pathBasis{};
    mutable bool pathPending = false;  // the path arrays are still to be worked out from pathBasis
    MotionSyncRecord* motionSync = nullptr;  // owned
    RVector velocityImpulse;                 // ship axes
    RVector spinImpulse;                     // ship axes
    double recoveryTime = 0.0;               // seconds
    double emergencyStopTimer = 0.0;         // seconds
    double emergencyReverseTimer = 0.0;      // seconds
    double emergencyReverseSpeed = 0.0;
    RVector tractorShakeOffset;
    RVector tractorShakeVelocity;
    double tractorShakeAmplitude = 0.0;
    RVector turbulenceOffset;
    RVector turbulenceVelocity;
    double turbulenceLevel = 0.0;
    double turbulenceAmplitude = 0.0;
    int gunnerMode = 2;  // 0 target only, 1 any enemy, 2 cease fire
    double speedAllowance = 0.0;
    double lastWarpTime = 0.0;  // game-clock seconds
    double reverseTime = 0.0;   // seconds
    RVector deltaV;             // cleared after every motion update
    RVector spareVector;
    double uncloakValues[2] = {0.0, 1e30};

    // Read-outs of the motion state.
    RVector GetDeltaV() const { return deltaV; }
    RVector GetVelocityImpulse() const { return velocityImpulse; }
    RVector GetSpinImpulse() const { return spinImpulse; }
    RVector GetTurbulenceOffset() const { return turbulenceOffset; }
    RVector GetTurbulenceVelocity() const { return turbulenceVelocity; }
    RVector GetTractorShakeOffset() const { return tractorShakeOffset; }
    RVector GetTractorShakeVelocity() const { return tractorShakeVelocity; }
};

// A counted array of doubles.
class RDoubleArray {
public:
    explicit RDoubleArray(int32_t n);
    ~RDoubleArray();
    RDoubleArray(const RDoubleArray&) = delete;
    RDoubleArray& operator=(const RDoubleArray&) = delete;

    void MinMax(double& min, double& max) const;
    // Largest minus smallest; 0 for fewer than two values.
    double Range() const;

    double* values = nullptr;
    int32_t count = 0;
};

// The ship's agent, created on first use with the ship's AI flags 1 and 2 cleared. Needs a ship.
RShipAI* GetShipAI(Ship* ship);
// The root plan's name when the ship's AI is on, else none.
const char* GetShipAIPlanName(Ship* ship);
void SendShipMotionNow(Ship* ship);
int GetShipGunnerMode(Ship* ship);

// Ship helpers. Positions and orientations are the model's floats as doubles; a ship without a
// model stands at the origin facing +z.
int IsShipIgnoredByAI(const Ship* ship);
void SetShipAIFlags(Ship* ship, uint32_t bits);
void ClearShipAIFlags(Ship* ship, uint32_t bits);
// 1 when the ship is not the player's and its AI flies it.
int IsAIFlyingShip(const Ship* ship);
RVector ShipPosition(const Ship* ship);
RMatrix ShipOrientation(const Ship* ship);
RVector ShipAxisX(const Ship* ship);
RVector ShipAxisY(const Ship* ship);
RVector ShipAxisZ(const Ship* ship);
RVector ShipWorldVelocity(const Ship* ship);
RVector UnitDirectionBetweenShips(const Ship* a, const Ship* b);
RVector DirectionAndDistanceBetweenShips(const Ship* a, const Ship* b, double& distance);
RVector OrbitRateVector(const RVector& a, const RVector& d, double r, const RVector& b, const RVector& axis, double s);
RVector FloatMatrixAxisX(const float* m);
RVector FloatMatrixAxisY(const float* m);
RVector FloatMatrixAxisZ(const float* m);
// The star system of a live ship's location; none otherwise.
QVSystem* ShipStarSystem(const Ship* ship);
// The first body of the system named so (any case); none without a system or a match.
QVBody* FindSystemBodyByName(QVSystem* system, const char* name);

// AI lifetime (rorders.cpp): see also game/ai/ship_ais.h.
// Deletes a live ship's agent, clears AI flags 1 and 2 and drops its condition programs.
void DeleteShipAI(Ship* ship);
// The AI's ship delete callback: drops the ship's agent and every other agent's view of it.
void ShipAIDeleteCallback(Ship* ship);
// 0, 1 or 2.
int GetAIDifficulty();
int GetMaxAIDifficulty();
// Clamps to 0..2; a new level re-prepares every ship's power figures.
void SetAIDifficulty(int level);
