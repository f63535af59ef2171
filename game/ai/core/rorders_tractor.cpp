#include "game/ai/core/rorders_tractor.h"

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fighters.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Towing flies without fighting; the towed ship is the quiet target.
PlanOrder Towing(const char* line)
{
    PlanOrder order;
    order.line = line;
    order.refuseSelf = true;
    order.stance = PlanOrder::kStancePeaceful;
    order.target = PlanOrder::kTargetQuiet;
    return order;
}

PlanOrder AtOther(const char* line)
{
    PlanOrder order;
    order.line = line;
    order.refuseSelf = true;
    return order;
}

template <class Plan>
RPlan* Build(RShipAI* agent, Ship* other, const void*)
{
    return new Plan(agent, other);
}

}  // namespace

int OrderTractor(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Towing("%s ordered to tractor %s\n"), agent, other, Build<TractorPlan>);
}

int OrderTractorAndPummel(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Towing("%s ordered to tractor and pummel %s\n"), agent, other, Build<TractorAndPummelPlan>);
}

int OrderTractorAndGoToPoint(RShipAI* agent, Ship* other, const RVector& point)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to tractor %s and then goto (%f %f %f)\n", agent->ship->name,
                other != nullptr ? other->name : "(none)", point.x, point.y, point.z);
    return RunPlanOrder(Towing(nullptr), agent, other,
                        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
                            return new TractorAndGoToPointPlan(a, s, *static_cast<const RVector*>(p));
                        },
                        &point);
}

int OrderTractorFight1(RShipAI* agent, Ship* other)
{
    PlanOrder order = AtOther("%s ordered to tractor fight1 %s\n");
    order.enemyToKill = true;
    return RunPlanOrder(order, agent, other, Build<TractorFightPlan>);
}

int OrderStickTo(RShipAI* agent, Ship* other)
{
    PlanOrder order = AtOther("%s ordered to stick to %s\n");
    order.target = PlanOrder::kTargetSet;
    return RunPlanOrder(order, agent, other, Build<JustStickToTargetShipPlan>);
}

int OrderBoardShip(RShipAI* agent, Ship* other, const char* system, int flag)
{
    PlanOrder order = AtOther("%s ordered to board %s\n");
    order.needsShip = true;
    struct Arguments {
        const char* system;
        int flag;
    } const arguments{system, flag};
    return RunPlanOrder(order, agent, other,
                        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
                            const auto* b = static_cast<const Arguments*>(p);
                            return new BoardShipThenLoiterPlan(a, s, b->system, b->flag);
                        },
                        &arguments);
}

int OrderTransport(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(AtOther("%s ordered to transport crew to %s\n"), agent, other, Build<TransportToShipPlan>);
}

int OrderLaunchFighter(RShipAI* agent, int fighter, int code, Ship* target)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to launch fighter %d\n", agent->ship->name, fighter);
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
