/*
 * Looks up ships and scene objects by name or list position, answers hostility and distance
 * questions, and runs the shared sequence that turns a PlanOrder row into a plan on an agent. An
 * order function fills in a row and passes a builder to RunPlanOrder, which logs, refuses, sets
 * stance and target, then builds and hands over the plan, with the ship's AI flags set last.
 * Look-ups walk the lists afresh on a call, so a number is a position that can shift as ships come
 * and go.
 */
#include "game/ai/core/rorders_api.h"

#include <strings.h>

#include <cstdio>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/scene/objmgr.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Ships the AI never picks as an enemy (the same bit hides them from the game).
constexpr uint32_t kShipInvulnerableBit = 0x400000;

}  // namespace

// When names repeat, the first match in list order wins.
Ship* FindShipByName(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (strcasecmp(ship->name, name) == 0) {
            return ship;
        }
    }
    return nullptr;
}

Ship* FindShipByNumber(int n)
{
    if (n < 1) {
        return nullptr;
    }
    Ship* ship = shipNext(nullptr);
    // For n = 3 the loop steps twice from the head, giving the third ship; a number past the end
    // runs into null.
    for (int i = 1; i < n && ship != nullptr; ++i) {
        ship = shipNext(ship);
    }
    return ship;
}

Ship* FindShipByWord(Ship* ship, const char* word)
{
    if (word == nullptr) {
        return nullptr;
    }
    int n = 0;
    // A leading number is enough: "12abc" picks ship 12, and "0" gives none instead of being tried
    // as a name.
    if (std::sscanf(word, " %d ", &n) == 1) {
        return FindShipByNumber(n);
    }
    // Without a target ship, "t" falls through and is looked up as a name.
    if (strcasecmp(word, "t") == 0 && ship != nullptr && ship->targetKind == 1 && ship->targetShip != nullptr) {
        return ship->targetShip;
    }
    return FindShipByName(word);
}

WorldObject* FindObjectByName(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    for (WorldObject* object = objmgrNext(nullptr); object != nullptr; object = objmgrNext(object)) {
        if (strcasecmp(object->name, name) == 0) {
            return object;
        }
    }
    return nullptr;
}

WorldObject* FindObjectByNumber(int n)
{
    if (n < 1) {
        return nullptr;
    }
    WorldObject* object = objmgrNext(nullptr);
    for (int i = 1; i < n && object != nullptr; ++i) {
        object = objmgrNext(object);
    }
    return object;
}

void UnderscoresToSpaces(char* text)
{
    for (; text != nullptr && *text != '\0'; ++text) {
        if (*text == '_') {
            *text = ' ';
        }
    }
}

// The answer is a's view, taken from a's agent; b's agent is not asked.
int ShipIsEnemyOf(Ship* a, Ship* b)
{
    if (a == nullptr) {
        return 0;
    }
    return GetShipAI(a)->IsHostile(b);
}

Ship* FindNearestEnemy(Ship* ship)
{
    if (ship == nullptr) {
        return nullptr;
    }
    const RShipAI* agent = GetShipAI(ship);
    const RVector here = ShipPosition(ship);
    Ship* camera = shipGetCameraShip();
    Ship* best = nullptr;
    double bestSquared = 0.0;
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        // A planet or star stands in the ship list with a team of its own, and a destroyed ship
        // stays there until it is freed: neither is an enemy to fight.
        if (other == ship || other == camera || (other->flags & kShipInvulnerableBit) != 0 ||
            (other->flags2 & kShip2Celestial) != 0 || shipIsAlive(other) == 0 || IsSameLocation(ship, other) == 0 ||
            agent->IsHostile(other) == 0) {
            continue;
        }
        const double squared = RVector::LengthSquared(RVector::Difference(ShipPosition(other), here));
        // Squared lengths sort like lengths, so no root is needed: 200 away (40000) beats 300 away
        // (90000). On a tie the ship earlier in the list stays.
        if (best == nullptr || squared < bestSquared) {
            best = other;
            bestSquared = squared;
        }
    }
    return best;
}

double DistanceBetweenShipsChecked(const Ship* a, const Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 1e30;
    }
    return RVector::Length(RVector::Difference(ShipPosition(b), ShipPosition(a)));
}

// Goes by the name the root plan reports, so renaming one of these plans means changing the table
// too. With the AI switched off the answer is 0 even if such a plan is still there.
int IsUnderGunnerOrHelmsmanPlan(const Ship* ship)
{
    if (ship == nullptr || (ship->aiFlags & kShipAIOn) == 0 || ship->ai == nullptr) {
        return 0;
    }
    const char* name = ship->ai->RootPlanName();
    if (name == nullptr) {
        return 0;
    }
    static const char* const kNames[] = {"AIGunnerPlan", "HelmsmanMaintainCoursePlan",
                                         "HelmsmanEvasiveManeuversPlan", "HelmsmanFollowTargetPlan"};
    for (const char* known : kNames) {
        if (strcasecmp(name, known) == 0) {
            return 1;
        }
    }
    return 0;
}

// The agent must not be null; RunPlanOrder checks that, this does not.
int GivePlan(RShipAI* agent, RPlan* plan)
{
    agent->AddPlan(plan);
    SetShipAIFlags(agent->ship, kShipAIOn | kShipAIFlies);
    return 1;
}

// The builder runs before this returns, so callers may point arguments at their own locals.
int RunPlanOrder(const PlanOrder& order, RShipAI* agent, Ship* other, PlanBuilder build, const void* arguments)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    const char* otherName = other != nullptr ? other->name : "(none)";
    // Written ahead of the refusals, so a refused order still leaves its line in the log.
    if (order.line != nullptr && !order.lineWhenAccepted) {
        debug_print(order.line, ship->name, otherName);
    }
    // A missing ship passes the refuseSelf test; needsShip is what stops it.
    if ((order.needsShip && other == nullptr) || (order.refuseSelf && other == ship)) {
        return 0;
    }
    if (order.line != nullptr && order.lineWhenAccepted) {
        debug_print(order.line, ship->name, otherName);
    }
    if (order.stance == PlanOrder::kStanceAttack) {
        agent->flags |= RShipAI::kAttackStance;
    } else if (order.stance == PlanOrder::kStancePeaceful) {
        agent->flags &= ~RShipAI::kAttackStance;
    }
    // Stance, target and enemy to kill are set before the builder runs, so a plan's constructor
    // already finds them on the agent. With no other ship, kTargetSet passes null on.
    if (order.target == PlanOrder::kTargetSet) {
        agent->SetTarget(other);
    } else if (order.target == PlanOrder::kTargetQuiet) {
        agent->SetTargetQuiet(other);
    }
    if (order.enemyToKill) {
        agent->enemyToKill = other;
    }
    // AddPlan queues the plan when the agent's reactor is mid-step, switches the AI on, clears
    // the plan-end flag and reports the hand-over.
    agent->AddPlan(build(agent, other, arguments));
    // Comes after AddPlan so that these flags have the last word, also on a ship the AI was flying
    // until now.
    if (order.gunsOnly) {
        SetShipAIFlags(ship, kShipAIOn);
        ClearShipAIFlags(ship, kShipAIFlies);
    } else {
        SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    }
    return 1;
}
