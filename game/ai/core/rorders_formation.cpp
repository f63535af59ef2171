/*
 * Builds squadrons and turns wingman orders into plans for the wingman's own agent. The entries
 * that take only a wingman look up its leader through the escort link, then go on through the
 * leader's or the wingman's agent to the matching agent order. The attack, capture and defend
 * orders read the target from the leader's ship at that moment and hand a new plan to GivePlan.
 * The escort link decides who counts as a wingman, so a ship must be attached before it can be
 * sent to its slot.
 */
#include "game/ai/core/rorders_formation.h"

#include <new>

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/squadron.h"
#include "game/qvnet/session.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Passes each slot of the array to AddMember in order, null slots included, so CreateSquadron
// called with two members still makes seven calls. The nothrow new turns a failed allocation into
// a 0 answer instead of an exception.
int MakeSquadron(Ship* leader, Ship* const* members, int count)
{
    if (leader == nullptr) {
        return 0;
    }
    auto* squadron = new (std::nothrow) RSquadronAI(leader);
    if (squadron == nullptr) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        squadron->AddMember(members[i]);
    }
    debug_print("Squadron created : leader %s\n", leader->name);
    return 1;
}

// The leader's target ship for a wingman order, after the order's line (leader, wingman, target);
// none refuses the order. Without a target ship no line is written.
Ship* WingmanOrderTarget(const RShipAI* leader, const Ship* wingman, const char* line)
{
    if (leader == nullptr || wingman == nullptr) {
        return nullptr;
    }
    const Ship* ship = leader->ship;
    // targetShip counts only while targetKind is 1; the second test covers a ship target whose
    // pointer is empty.
    if (ship->targetKind != 1 || ship->targetShip == nullptr) {
        return nullptr;
    }
    debug_print(line, ship->name, wingman->name, ship->targetShip->name);
    // The self test comes after the line, so a leader targeting its own wingman still logs the
    // order before it is refused.
    return ship->targetShip != wingman ? ship->targetShip : nullptr;
}

}  // namespace

int CreateSquadron(Ship* leader, Ship* m1, Ship* m2, Ship* m3, Ship* m4, Ship* m5, Ship* m6, Ship* m7)
{
    Ship* const members[] = {m1, m2, m3, m4, m5, m6, m7};
    return MakeSquadron(leader, members, 7);
}

int CreateSquadronOfFive(Ship* leader, Ship* m1, Ship* m2, Ship* m3, Ship* m4)
{
    Ship* const members[] = {m1, m2, m3, m4};
    return MakeSquadron(leader, members, 4);
}

int OrderAttackMyTarget(RShipAI* leader, Ship* wingman)
{
    Ship* target = WingmanOrderTarget(leader, wingman, "%s's wingman %s ordered to attack %s\n");
    if (target == nullptr) {
        return 0;
    }
    // The agent is fetched only once the target is accepted, so a refused order leaves the
    // wingman's stance, target and plan as they were.
    RShipAI* agent = GetShipAI(wingman);
    agent->flags |= RShipAI::kAttackStance;
    agent->SetTarget(target);
    return GivePlan(agent, new FightPlan(agent, target, nullptr));
}

int OrderCaptureMyTarget(RShipAI* leader, Ship* wingman)
{
    Ship* target = WingmanOrderTarget(leader, wingman, "%s's wingman %s ordered to capture %s\n");
    if (target == nullptr) {
        return 0;
    }
    RShipAI* agent = GetShipAI(wingman);
    agent->flags |= RShipAI::kAttackStance;
    agent->SetTarget(target);
    // Unlike the attack plan, this one also receives the leader's ship.
    return GivePlan(agent, new CaptureShipPlan(agent, target, leader->ship));
}

// Leaves the attack stance and the agent's target alone: the ship named here is to be protected,
// and SetTarget would aim the wingman at it.
int OrderDefendMyTarget(RShipAI* leader, Ship* wingman)
{
    Ship* target = WingmanOrderTarget(leader, wingman, "%s's wingman %s ordered to defend %s\n");
    if (target == nullptr) {
        return 0;
    }
    RShipAI* agent = GetShipAI(wingman);
    return GivePlan(agent, new DefendTargetPlan(agent, target, 20000.0, 40000.0));
}

int OrderRemainInFormation(RShipAI* agent, Ship* other, const RVector& offset)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to RemainInFormation with %s at location (%8.1f %8.1f %8.1f)\n", agent->ship->name,
                other != nullptr ? other->name : "(none)", offset.x, offset.y, offset.z);
    // The other ship is passed on for the refuseSelf check; the builder ignores it and the plan
    // gets the agent alone.
    PlanOrder order;
    order.refuseSelf = true;
    return RunPlanOrder(order, agent, other,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new FollowAsWingmanPlan(a); });
}

namespace {

// The wingman's leader when the wingman entries may act on it: a local wingman (or any wingman
// outside a network game); none otherwise.
Ship* LocalWingmansLeader(const Ship* wingman)
{
    if (wingman == nullptr || (netIsMultiplayer() != 0 && netIsRemoteShip(wingman) != 0)) {
        return nullptr;
    }
    return shipGetEscortLeader(wingman);
}

}  // namespace

int OrderMakeWingmanOfMine(RShipAI* leader, Ship* wingman)
{
    if (leader == nullptr) {
        return 0;
    }
    if (wingman != nullptr) {
        debug_print("Adding wingman %s to %s\n", wingman->name, leader->ship->name);
        // The attachment must come first: the formation order finds the leader through the escort
        // link and would refuse without it. Its answer is dropped, so 1 comes back even when no
        // plan was given.
        shipAttachEscort(leader->ship, wingman);
        OrderWingmanRemainInFormation(wingman);
    }
    return 1;
}

int OrderWingmanRemainInFormation(Ship* wingman)
{
    if (wingman == nullptr) {
        return 0;
    }
    RShipAI* agent = GetShipAI(wingman);
    const Ship* leader = LocalWingmansLeader(wingman);
    if (leader == nullptr) {
        debug_print("Wingman %s ordered to remain in formation but its not a wingman!\n", wingman->name);
        return 0;
    }
    debug_print("Wingman %s ordered to remain in formation with %s \n", wingman->name, leader->name);
    // Undoes the stance set by the attack and capture orders, so a recalled wingman does not keep
    // it in formation.
    agent->flags &= ~RShipAI::kAttackStance;
    return GivePlan(agent, new FollowAsWingmanPlan(agent));
}

int OrderDeleteWingman(RShipAI* agent)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* wingman = agent->ship;
    // The leader is looked up before the detachment, as the line needs its name. The wingman's
    // current plan is not replaced here.
    if (const Ship* leader = shipGetEscortLeader(wingman)) {
        debug_print("Deleting wingman %s of %s\n", wingman->name, leader->name);
        shipDetachEscort(wingman, 0);
    }
    return 1;
}

int OrderWingmanBreakAndAttack(RShipAI* wingman)
{
    // Checks the escort link but not who owns the ship in a network game; WingmanBreakAndAttack
    // adds that check before coming here.
    const Ship* leader = wingman != nullptr ? shipGetEscortLeader(wingman->ship) : nullptr;
    if (leader == nullptr) {
        return 0;
    }
    debug_print("%s's wingman %s ordered to break and attack\n", leader->name, wingman->ship->name);
    return GivePlan(wingman, new WingmanWaitInFormationForEnemyToAttackPlan(50000.0));
}

int WingmanBreakAndAttack(Ship* wingman)
{
    if (LocalWingmansLeader(wingman) == nullptr) {
        return 0;
    }
    return OrderWingmanBreakAndAttack(GetShipAI(wingman));
}

int WingmanAttackLeadersTarget(Ship* wingman)
{
    Ship* leader = LocalWingmansLeader(wingman);
    if (leader == nullptr) {
        return 0;
    }
    debug_print("Wingman %s ordered to attack target of %s", wingman->name, leader->name);
    // The leader's agent serves only to reach the leader's ship and its target; the plan goes to
    // the wingman's agent.
    return OrderAttackMyTarget(GetShipAI(leader), wingman);
}

int WingmanDefendLeadersTarget(Ship* wingman)
{
    Ship* leader = LocalWingmansLeader(wingman);
    if (leader == nullptr) {
        return 0;
    }
    debug_print("Wingman %s ordered to defend target of leader %s\n", wingman->name, leader->name);
    return OrderDefendMyTarget(GetShipAI(leader), wingman);
}

int WingmanCaptureLeadersTarget(Ship* wingman)
{
    Ship* leader = LocalWingmansLeader(wingman);
    // The crew check stands before the line and before GetShipAI, so a wingman with nobody to
    // board leaves no trace of the order.
    if (leader == nullptr || shipGetPeople(wingman, 1, 0) <= 0) {
        return 0;
    }
    debug_print("Wingman %s ordered to attack target of leader %s\n", wingman->name, leader->name);
    return OrderCaptureMyTarget(GetShipAI(leader), wingman);
}
