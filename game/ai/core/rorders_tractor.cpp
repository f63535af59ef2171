/*
 * Turns close-quarters orders into plans for an agent. Most fill in a PlanOrder with the line, the
 * refusals and the target handling, then let RunPlanOrder apply it and call a builder for the
 * plan. Taking back a boarding party needs a search first, so it checks its own arguments and uses
 * GivePlan directly. The fighter orders give the agent no plan at all; they act on its ship at
 * once.
 */
#include "game/ai/core/rorders_tractor.h"

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/boardingplans.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fighters.h"
#include "game/ai/plans/stickplans.h"
#include "game/ai/plans/tractorpummel.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Towing flies without fighting; the towed ship is the quiet target.
PlanOrder Towing(const char* line)
{
    // The line may be null, for an order that prints its own.
    PlanOrder order;
    order.line = line;
    order.refuseSelf = true;
    order.stance = PlanOrder::kStancePeaceful;
    order.target = PlanOrder::kTargetQuiet;
    return order;
}

}  // namespace

int OrderTractor(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Towing("%s ordered to tractor %s\n"), agent, other, BuildWithShip<TractorPlan>);
}

int OrderTractorAndPummel(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Towing("%s ordered to tractor and pummel %s\n"), agent, other,
                        BuildWithShip<TractorAndPummelPlan>);
}

int OrderTractorAndGoToPoint(RShipAI* agent, Ship* other, const RVector& point)
{
    if (agent == nullptr) {
        return 0;
    }
    // The shared line has room for two names only, so the point is printed here. This comes before
    // RunPlanOrder decides, so a refused order leaves the line too.
    debug_print("%s ordered to tractor %s and then goto (%f %f %f)\n", agent->ship->name,
                other != nullptr ? other->name : "(none)", point.x, point.y, point.z);
    return RunPlanOrder(
        Towing(nullptr), agent, other,
        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
            // The point arrives as an untyped pointer, so this cast must match what is passed as
            // the last argument below.
            return new TractorAndGoToPointPlan(a, s, *static_cast<const RVector*>(p));
        },
        &point);
}

int OrderTractorFight1(RShipAI* agent, Ship* other)
{
    // Unlike the towing orders this one leaves the stance at its default, because the towed ship
    // is to be fought.
    PlanOrder order = RefusingSelf("%s ordered to tractor fight1 %s\n");
    order.enemyToKill = true;
    return RunPlanOrder(order, agent, other, BuildWithShip<TractorFightPlan>);
}

int OrderStickTo(RShipAI* agent, Ship* other)
{
    PlanOrder order = RefusingSelf("%s ordered to stick to %s\n");
    order.target = PlanOrder::kTargetSet;
    return RunPlanOrder(order, agent, other, BuildWithShip<JustStickToTargetShipPlan>);
}

int OrderBoardShip(RShipAI* agent, Ship* other, const char* system, int flag)
{
    PlanOrder order = RefusingSelf("%s ordered to board %s\n");
    order.needsShip = true;
    // The builder gets a single untyped pointer for its extra data, so both values are packed into
    // one struct that lives until RunPlanOrder returns.
    struct Arguments {
        const char* system;
        int flag;
    } const arguments{system, flag};
    return RunPlanOrder(
        order, agent, other,
        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
            const auto* b = static_cast<const Arguments*>(p);
            return new BoardShipThenLoiterPlan(a, s, b->system, b->flag);
        },
        &arguments);
}

int OrderGetBoardingParty(RShipAI* agent, Ship* other)
{
    if (agent == nullptr || other == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    debug_print("%s ordered to getboarding party off %s\n", ship->name, other->name);
    // The list can hold parties of several ships, so the search goes on past those that don't fit.
    // With one from another ship, then one of this ship with 0 wounded, then one of this ship with
    // 2, it stops at the third.
    const BoardingParty* party = shipGetBoardingParties(other);
    // The party is taken back only while it counts wounded members (the group's second count).
    while (party != nullptr && (party->ship != ship || party->group == nullptr || party->group->counts[1] <= 0)) {
        party = party->next;
    }
    if (party == nullptr) {
        return 0;
    }
    // The sequence puts the retrieval first; buzzing around the ship is what the agent goes on to
    // afterwards.
    return GivePlan(agent, new RPlan("GetBoardingPartyThenLoiter", RPlan::kSequence,
                                     new RetrieveBoardingPartyPlan(agent, other), new BuzzAroundShipPlan(agent, other),
                                     agent));
}

int OrderTransport(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(RefusingSelf("%s ordered to transport crew to %s\n"), agent, other,
                        BuildWithShip<TransportToShipPlan>);
}

int OrderLaunchFighter(RShipAI* agent, int fighter, int code, Ship* target)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to launch fighter %d\n", agent->ship->name, fighter);
    // The launch reports nothing back to the caller here, so the 1 below only says that there was
    // an agent.
    launchFighter(agent->ship, fighter, code, target);
    return 1;
}

int OrderRetrieveFighter(RShipAI* agent, int fighter)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to retrieve fighter %d\n", agent->ship->name, fighter);
    retrieveFighter(agent->ship, fighter);
    return 1;
}
