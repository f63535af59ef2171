#include "game/ai/core/rorders_formation.h"

#include <new>

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/squadron.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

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
    if (ship->targetKind != 1 || ship->targetShip == nullptr) {
        return nullptr;
    }
    debug_print(line, ship->name, wingman->name, ship->targetShip->name);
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
    return GivePlan(agent, new CaptureShipPlan(agent, target, leader->ship));
}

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
    PlanOrder order;
    order.refuseSelf = true;
    return RunPlanOrder(order, agent, other,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new FollowAsWingmanPlan(a); });
}
