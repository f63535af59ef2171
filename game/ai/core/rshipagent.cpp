/*
 * Binds an AI agent to a ship, and supplies the ship queries and vector helpers that go with it.
 * GetShipAI creates the agent on first request, and the destructor removes the link from the ship.
 * Plan changes and messages run through the base class between a hold and a release, so that
 * script callbacks about ended plans are queued in one array shared by all agents and called once
 * the outermost hold ends. Designated ships are kept as a pointer plus a name, which the Refind
 * methods check against the current ship list. Motion is simulated and sent for local ships and
 * dead-reckoned for others.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/core/ria_memory.h"
#include "engine/object.h"
#include "game/qvnet/motionsync.h"
#include "game/qvnet/session.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

constexpr int kPlanDoneSlot = 0;
constexpr uint32_t kShipInvulnerable = 0x400000;

// The field must have room for kShipNameMax characters and a terminator. A null ship leaves it
// empty.
void CopyShipName(char* field, const Ship* ship)
{
    field[0] = '\0';
    if (ship != nullptr) {
        const size_t length = strnlen(ship->name, RShipAI::kShipNameMax);
        std::memcpy(field, ship->name, length);
        field[length] = '\0';
    }
}

bool SameNameIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        // The casts are needed because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // The loop ends at the shorter string, so this is true only if both ended together: "Ion" and
    // "ion" match, while "Ion" and "Ion2" compare a terminator with '2' and do not.
    return *a == *b;
}

// The held pointer may belong to a ship that no longer exists, so it is compared and never
// followed. The name check rejects a different ship that now sits at the same address.
Ship* Refind(const char* name, const Ship* held)
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (SameNameIgnoringCase(s->name, name) && s == held) {
            return s;
        }
    }
    return nullptr;
}

// A plan-end notification waits here until the deleting call has returned: the script may give
// the same ship a new plan, which must not touch the graph still being taken apart.
struct PendingPlanEnd {
    ScriptCallbackPair callback;
    // A copy of the name, since the plan itself is gone by the time the script is told.
    char plan[64];
};
constexpr int kPendingMax = 16;
PendingPlanEnd g_pending[kPendingMax];
int g_pendingCount = 0;
// Counts open holds and a running delivery alike; no new delivery starts while it is above zero.
int g_deliverDepth = 0;

RVector FloatColumn(const float* m, int j)
{
    // The matrix is stored row by row, so a column takes every third value: column 2 is m[2], m[5]
    // and m[8].
    return RVector(m[j], m[3 + j], m[6 + j]);
}

}  // namespace

void RShipAI::DeliverPlanEnds()
{
    // A script called below may get here again. It returns at once, and the outer loop delivers
    // whatever was added to the queue.
    if (g_deliverDepth > 0) {
        return;
    }
    ++g_deliverDepth;
    // Read the count afresh: a script may end another plan while it is told of this one.
    for (int i = 0; i < g_pendingCount; ++i) {
        // Copied out so that arg.text stays valid even if the script causes the queue to be
        // emptied and refilled.
        const PendingPlanEnd item = g_pending[i];
        ScriptCallArg arg{};
        arg.kind = 1;
        arg.text = item.plan;
        interpretCallWithArgs(item.callback.program, item.callback.procedure, &arg, 1);
    }
    g_pendingCount = 0;
    --g_deliverDepth;
}

// Each hold needs exactly one ReleasePlanEnds. Holds nest, and only the outermost release
// delivers.
void RShipAI::HoldPlanEnds()
{
    ++g_deliverDepth;
}

void RShipAI::ReleasePlanEnds()
{
    --g_deliverDepth;
    DeliverPlanEnds();
}

void RShipAI::DropPlanEnds()
{
    g_pendingCount = 0;
}

// ---- creation and destruction ----

RShipAI::RShipAI(Ship* s) : RIA(s != nullptr ? s->name : nullptr), ship(s)
{
    pathPositions = new (std::nothrow) RVector[kPathCount];
    pathForward = new (std::nothrow) RVector[kPathCount];
    pathLength = new (std::nothrow) double[kPathCount];
    // The destructor does not run when a constructor throws, so the arrays that were allocated are
    // freed here.
    if (pathPositions == nullptr || pathForward == nullptr || pathLength == nullptr) {
        delete[] pathPositions;
        delete[] pathForward;
        delete[] pathLength;
        throw MemoryExhausted();
    }
    const RVector position = ShipPosition(ship);
    const RVector forward = ShipAxisZ(ship);
    // The whole path starts at the ship's present position and heading, so code reading it early
    // finds no unset entry.
    for (int i = 0; i < kPathCount; ++i) {
        pathPositions[i] = position;
        pathForward[i] = forward;
        pathLength[i] = 0.0;
    }
    if (ship != nullptr) {
        SetWeights(ship->personality[0], ship->personality[1], ship->personality[2]);
    }
}

// Calls the base HandleMessage directly, because RShipAI's own version releases the hold at its
// end and could run scripts on a half-destroyed agent. Whoever deletes the agent must deliver the
// queued plan ends afterwards.
RShipAI::~RShipAI()
{
    // The plans go while the agent is still whole: their deletion reports the root's end.
    RIA::HandleMessage("Clear", 0, nullptr);
    if (perceptions != nullptr) {
        perceptions->DeleteChain();
        perceptions = nullptr;
        // The index is rebuilt empty so that it keeps no reference to the deleted perceptions.
        perceptionIndex.Rebuild(nullptr);
    }
    delete[] pathPositions;
    delete[] pathForward;
    delete[] pathLength;
    delete motionSync;
    motionSync = nullptr;
    if (ship != nullptr) {
        // The ship may already point to another agent, whose link must stay.
        if (ship->ai == this) {
            ship->ai = nullptr;
        }
        ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    }
    // The script hears of the root's end from whoever deleted the agent, once that is over.
}

// ---- virtual operations ----

void RShipAI::AddPlan(RPlan* plan)
{
    HoldPlanEnds();
    RIA::AddPlan(plan);
    if (plan != nullptr) {
        SetShipAIFlags(ship, kShipAIOn);
        // Cleared after the base call, so that if adding this plan ended an earlier root, the mark
        // left by that report does not silence the end of the new plan.
        flags &= ~kPlanEndReported;
        debug_print("%s given plan %s\n", ship != nullptr ? ship->name : "", plan->Name());
    }
    ReleasePlanEnds();
}

// Handling a message can delete plans, so their notices wait until the base class has finished.
int RShipAI::HandleMessage(const char* word, int32_t kind, void* argument)
{
    HoldPlanEnds();
    const int result = RIA::HandleMessage(word, kind, argument);
    ReleasePlanEnds();
    return result;
}

int RShipAI::HandleOtherMessage(const char* word, int32_t kind, void* argument)
{
    return Order(word, kind, argument);
}

const void* RShipAI::GetIdentity()
{
    return ship;
}

void RShipAI::OnPlanDeleted(RPlan* plan)
{
    // Only a plan without a parent is reported, and once: deleting further plans adds no notice
    // until AddPlan clears the flag.
    if (plan == nullptr || plan->Parent() != nullptr || (flags & kPlanEndReported) != 0) {
        return;
    }
    ScriptCallbackPair pair{};
    if (interpretGetShipCallback(ship, kPlanDoneSlot, &pair) == 0) {
        return;
    }
    // Set before the queue is checked, so an end dropped for lack of room still counts as
    // reported.
    flags |= kPlanEndReported;
    if (g_pendingCount == kPendingMax) {
        debug_print("RShipAI::OnPlanDeleted: too many plan ends waiting, %s dropped\n", plan->Name());
        return;
    }
    PendingPlanEnd& item = g_pending[g_pendingCount++];
    item.callback = pair;
    std::strncpy(item.plan, plan->Name(), sizeof item.plan - 1);
    // strncpy writes no terminator when the name fills the field, so names are cut to 63
    // characters and ended here.
    item.plan[sizeof item.plan - 1] = '\0';
}

// ---- designated ships ----

void RShipAI::SetTarget(Ship* other)
{
    // Choosing the same target again does nothing once its attack points exist; until then the
    // call goes through so they can be requested again.
    if (other == target && other != nullptr && other->attackPoints != nullptr) {
        return;
    }
    CopyShipName(targetName, other);
    target = other;
    if (other != nullptr) {
        shipSetTarget(ship, other, 1);
        if (other->attackPoints == nullptr) {
            GetShipAttackInfo(other);
        }
    }
}

// Records the target without calling shipSetTarget or asking for attack info.
void RShipAI::SetTargetQuiet(Ship* other)
{
    CopyShipName(targetName, other);
    target = other;
}

void RShipAI::SetEscort(Ship* other)
{
    CopyShipName(escortName, other);
    escort = other;
}

void RShipAI::SetAvoidShip(Ship* other)
{
    CopyShipName(avoidShipName, other);
    avoidShip = other;
}

void RShipAI::SetPreferredChoice(const char* text)
{
    preferredChoice[0] = '\0';
    if (text != nullptr) {
        std::strncpy(preferredChoice, text, kPreferredChoiceMax);
        // The buffer needs kPreferredChoiceMax + 1 characters, as strncpy leaves longer text
        // without a terminator.
        preferredChoice[kPreferredChoiceMax] = '\0';
    }
}

Ship* RShipAI::RefindTarget() const
{
    return Refind(targetName, target);
}

Ship* RShipAI::RefindAvoidShip() const
{
    return Refind(avoidShipName, avoidShip);
}

Ship* RShipAI::RefindEscort() const
{
    return Refind(escortName, escort);
}

// ---- relationships ----

int RShipAI::IsHostile(const Ship* other) const
{
    if (other == nullptr) {
        return 0;
    }
    // A relationship of 2 is hostile, 1 neutral and 0 friendly. The ship in enemyToKill counts as
    // hostile whatever its team, so it can be friendly or neutral at the same time.
    return teamGetRelationship(ship->team, other->team) == 2 || other == enemyToKill ? 1 : 0;
}

int RShipAI::IsFriendly(const Ship* other) const
{
    return other != nullptr && teamGetRelationship(ship->team, other->team) == 0 ? 1 : 0;
}

int RShipAI::IsNeutral(const Ship* other) const
{
    return other != nullptr && teamGetRelationship(ship->team, other->team) == 1 ? 1 : 0;
}

// Returns the first match in ship list order, not the nearest. The current target is skipped, so
// the result is always a different enemy.
Ship* RShipAI::FindEnemyInSystem() const
{
    const Ship* camera = shipGetCameraShip();
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s == target || s == ship || s == camera || IsSameLocation(s, ship) == 0) {
            continue;
        }
        if ((s->flags & (kShipInvulnerable | kShipCloaked)) != 0 || (s->flags2 & kShip2Celestial) != 0) {
            continue;
        }
        if (IsHostile(s) != 0) {
            return s;
        }
    }
    return nullptr;
}

// ---- learning memory and plans ----

void RShipAI::OpenLearningMemory(const Ship* opponent)
{
    char folder[80];
    std::snprintf(folder, sizeof folder, "%s\\%s", "ships", ship->folder);
    // The key: the first four letters of each ship's file name.
    char key[9] = {};
    const size_t own = strnlen(ship->fileName, 4);
    std::memcpy(key, ship->fileName, own);
    if (opponent != nullptr) {
        // The second part starts right after the first, leaving no gap: "ab" and "cdefg" give
        // "abcdef". Two parts of at most 4 letters fill 8 of the 9 bytes, and the zeroed array
        // supplies the terminator.
        std::memcpy(key + own, opponent->fileName, strnlen(opponent->fileName, 4));
    }
    RMemoryDirectory* directory = RMemoryDirectory::GetOrCreate(folder);
    if (directory == nullptr) {
        debug_print("RShipAI::OpenLearningMemory: no memory directory %s\n", folder);
        return;
    }
    SetMemoryFile(directory->GetOrCreateFile(key));
}

const char* RShipAI::RootPlanName() const
{
    const RPlan* root = Planner() != nullptr ? Planner()->Root() : nullptr;
    return root != nullptr ? root->Name() : nullptr;
}

const char* GetShipAIPlanName(Ship* ship)
{
    // The flag is tested first because GetShipAI would create an agent for a ship that has none.
    if (ship == nullptr || (ship->aiFlags & kShipAIOn) == 0) {
        return nullptr;
    }
    return GetShipAI(ship)->RootPlanName();
}

// ---- motion ----

void RShipAI::UpdateMotion()
{
    if (ship == nullptr) {
        return;
    }
    if (shipIsLocal(ship) != 0) {
        UpdateShipMotion(ship);
        if (motionSync != nullptr) {
            motionSync->Refresh(ship);
            if (MotionSyncShouldSend(motionSync, ship) != 0) {
                netSendShipMotion(ship);
                // Taken right after sending, so the next check compares the ship with what was
                // last sent.
                motionSync->Snapshot(ship);
            }
        }
        return;
    }
    if (motionSync != nullptr) {
        motionSync->DeadReckon(ship);
    }
}

void RShipAI::ReceiveMotionSync(const float* position, const float* velocity, const Quaternion& orientation,
                                const Quaternion& spin, uint32_t time)
{
    // The first motion received for a ship creates its record.
    if (motionSync == nullptr && ResetMotionSync() == nullptr) {
        return;
    }
    motionSync->ApplyReceived(ship, position, velocity, orientation, spin, time);
}

// Replaces any existing record with a fresh one; returns null if the agent has no ship.
MotionSyncRecord* RShipAI::ResetMotionSync()
{
    DeleteMotionSync();
    if (ship != nullptr) {
        motionSync = new MotionSyncRecord(ship);
    }
    return motionSync;
}

void RShipAI::DeleteMotionSync()
{
    delete motionSync;
    motionSync = nullptr;
}

// Sends without asking MotionSyncShouldSend, then takes the snapshot so that later checks count
// from this send.
void RShipAI::SendMotionNow()
{
    netSendShipMotion(ship);
    if (motionSync != nullptr) {
        motionSync->Snapshot(ship);
    }
}

void SendShipMotionNow(Ship* ship)
{
    GetShipAI(ship)->SendMotionNow();
}

int GetShipGunnerMode(Ship* ship)
{
    return GetShipAI(ship)->gunnerMode;
}

// ---- the agent of a ship ----

RShipAI* GetShipAI(Ship* ship)
{
    // The ship must not be null. A new agent starts with both AI flags off, and AddPlan turns
    // kShipAIOn on.
    if (ship->ai == nullptr) {
        ship->ai = new RShipAI(ship);
        ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    }
    return ship->ai;
}

// ---- ship helpers ----

int IsShipIgnoredByAI(const Ship* ship)
{
    return shipIsAlive(ship) == 0 || (ship->flags2 & kShip2Hulk) != 0 ? 1 : 0;
}

void SetShipAIFlags(Ship* ship, uint32_t bits)
{
    if (ship != nullptr) {
        ship->aiFlags |= bits;
    }
}

void ClearShipAIFlags(Ship* ship, uint32_t bits)
{
    if (ship != nullptr) {
        ship->aiFlags &= ~bits;
    }
}

int IsAIFlyingShip(const Ship* ship)
{
    // The player's ship never counts as flown by the AI, even with the flag set.
    return ship != nullptr && ship != shipGetPlayer() && (ship->aiFlags & kShipAIFlies) != 0 ? 1 : 0;
}

RVector ShipPosition(const Ship* ship)
{
    if (ship == nullptr || ship->model == nullptr) {
        return RVector();
    }
    const Vec3& p = ship->model->position;
    return RVector(p.x, p.y, p.z);
}

RMatrix ShipOrientation(const Ship* ship)
{
    if (ship == nullptr || ship->model == nullptr) {
        // Identity keeps the axis functions returning unit vectors for a ship without a model.
        return RMatrix::Identity();
    }
    RMatrix m;
    m.FromFloats(&ship->model->orientation.m[0][0]);
    return m;
}

RVector ShipAxisX(const Ship* ship)
{
    return ShipOrientation(ship).GetColumn(0);
}

RVector ShipAxisY(const Ship* ship)
{
    return ShipOrientation(ship).GetColumn(1);
}

RVector ShipAxisZ(const Ship* ship)
{
    return ShipOrientation(ship).GetColumn(2);
}

RVector ShipWorldVelocity(const Ship* ship)
{
    if (ship == nullptr || ship->model == nullptr) {
        return RVector();
    }
    // The model stores velocity along the ship's own axes, so it is turned by the orientation into
    // world axes.
    const Vec3& v = ship->model->localVelocity;
    return RMatrix::Transform(ShipOrientation(ship), RVector(v.x, v.y, v.z));
}

// The direction runs from a to b, and distance receives the length the vector had before it was
// normalized.
RVector DirectionAndDistanceBetweenShips(const Ship* a, const Ship* b, double& distance)
{
    RVector d = RVector::Difference(ShipPosition(b), ShipPosition(a));
    distance = d.Normalize();
    return d;
}

RVector UnitDirectionBetweenShips(const Ship* a, const Ship* b)
{
    double distance = 0.0;
    return DirectionAndDistanceBetweenShips(a, b, distance);
}

RVector OrbitRateVector(const RVector& a, const RVector& d, double r, const RVector& b, const RVector& axis, double s)
{
    if (s == 0.0) {
        return RVector();
    }
    const RVector turn = RVector::Cross(RVector::Difference(b, a), axis);
    // The sign makes the result follow the cross product whichever way d points. With a at the
    // origin, b (1,0,0) and axis (0,1,0), turn is (0,0,1); for s 10 and r 5, d (0,0,1) and d
    // (0,0,-1) both give (0,0,2). r must not be zero.
    const double rate = RVector::Dot(turn, d) >= 0.0 ? s / r : -s / r;
    return RVector::Scaled(d, rate);
}

RVector FloatMatrixAxisX(const float* m)
{
    return FloatColumn(m, 0);
}

RVector FloatMatrixAxisY(const float* m)
{
    return FloatColumn(m, 1);
}

RVector FloatMatrixAxisZ(const float* m)
{
    return FloatColumn(m, 2);
}

QVSystem* ShipStarSystem(const Ship* ship)
{
    if (shipIsAlive(ship) == 0) {
        return nullptr;
    }
    return spaceFindSystem(ship->sector, ship->system);
}

QVBody* FindSystemBodyByName(QVSystem* system, const char* name)
{
    if (system == nullptr || name == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < system->bodyCount; ++i) {
        QVBody* body = system->bodies[i];
        // Empty entries in the body table are skipped, and the first name that matches wins.
        if (body != nullptr && SameNameIgnoringCase(body->name, name)) {
            return body;
        }
    }
    return nullptr;
}

// ---- RDoubleArray ----

RDoubleArray::RDoubleArray(int32_t n) : count(n > 0 ? n : 0)
{
    // At least one element is allocated, even for a zero or negative n, and the trailing
    // parentheses set all values to zero.
    values = new (std::nothrow) double[count > 0 ? count : 1]();
    if (values == nullptr) {
        throw MemoryExhausted();
    }
}

RDoubleArray::~RDoubleArray()
{
    delete[] values;
}

void RDoubleArray::MinMax(double& min, double& max) const
{
    // An empty array leaves min and max as they were, so callers must set them beforehand if the
    // array may be empty.
    if (count <= 0) {
        return;
    }
    min = values[0];
    max = values[0];
    for (int32_t i = 1; i < count; ++i) {
        if (values[i] < min) {
            min = values[i];
        }
        if (values[i] > max) {
            max = values[i];
        }
    }
}

double RDoubleArray::Range() const
{
    // With fewer than two values there is no spread. For 3, -1 and 4 the result is 4 - (-1) = 5.
    if (count < 2) {
        return 0.0;
    }
    double min = 0.0;
    double max = 0.0;
    MinMax(min, max);
    return max - min;
}
