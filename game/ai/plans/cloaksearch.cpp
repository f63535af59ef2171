/*
 * Keeps an agent near a ship that it may lose from sight. The search plan builds a process tree
 * whose parts talk through shared cells: one branch trails the visible target and records its
 * position, the other circles the position last recorded, and both hand their steering results to
 * the same ship update. The outer plan offers this search beside two warp pursuits and runs a
 * monitor that replaces the plan once the target is no longer worth following.
 */
#include "game/ai/plans/cloaksearch.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/stationkeeping.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr int32_t kLeaf = 2;
constexpr int32_t kChoiceNode = 0;
constexpr int32_t kLoadPlanMessage = 7;

}  // namespace

SearchForCloakedShipPlan::SearchForCloakedShipPlan(RIA* agent, Ship* targetShip, int weaponMask)
    : ShipLearningPlan("SearchForCloakedShipPlan", kLeaf, agent), target(targetShip), mask(weaponMask)
{
}

SearchForCloakedShipPlan::SearchForCloakedShipPlan(RIA* agent, int weaponMask)
    : SearchForCloakedShipPlan(agent, nullptr, weaponMask)
{
}

RProcess* SearchForCloakedShipPlan::CreateProcess()
{
    auto* agent = dynamic_cast<RShipAI*>(Agent());
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    // The target is resolved here and not in the constructor, so a plan built without one follows
    // whatever the agent has targeted when it expands. It may still be null, and then its radius
    // counts as 0.
    Ship* sought = target != nullptr ? target : agent != nullptr ? agent->target : nullptr;
    debug_print("  Loading SearchForCloakedShipProcess for %s\n", own != nullptr ? own->name : "?");
    const double r = (sought != nullptr ? sought->radius : 0.0) + (own != nullptr ? own->radius : 0.0);
    RRSVar* o = NewObjectCell(own);
    RRSVar* t = NewObjectCell(sought);
    // The last known place: written with the target's position in the branch that sees it, and
    // read as the centre of the circle in the other.
    RRSVar* q = NewVectorCell({});
    // Both branches write p and v and the ship update reads them, so the steering carries on
    // unchanged when the branch switches.
    RRSVar* p = NewVectorCell({});
    RRSVar* v = NewVectorCell({});
    // The circle starts at its upper limit. With radii adding up to 300 it starts at 3800, and
    // AdjustLoiterRadius is given 1300 and 3800 as its limits.
    RRSVar* radius = NewDoubleCell(r + 3500.0);
    // The first stage puts the own ship's position into q, so there is a centre to circle even if
    // the target has not been seen yet.
    return new RSequential(
        new RDisabling(new GetShipPosition(o, q), new RSucceed()),
        new RDisabling(
            new RecurrentIfThenElse(
                new IfSeesThenSucceedElseFail(t),
                new RConcurrent(new RFlyToPointBehind(t, NewDoubleCell(r + 1400.0 + 500.0 * RandomUniform(0)),
                                                      NewDoubleCell(0.0), p, v),
                                new GetShipPosition(t, q)),
                new RConcurrent(new AdjustLoiterRadius(q, NewDoubleCell(r + 1000.0), NewDoubleCell(r + 3500.0), radius),
                                new RBuzzAroundPoint(q, radius, p, v))),
            new RUpdateShipCoords(t, p, v, NewIntCell(kSteerAvoidShips | kSteerAvoidFire)),
            new RShootAtEnemies(NewIntCell(mask)), new PowerManagementWhileSearchingForCloakedShip(t)));
}

JustSearchForCloakedShipPlan::JustSearchForCloakedShipPlan(RIA* agent, Ship* targetShip, int weaponMask)
    : RPlan("JustSearchForCloakedShipPlan", kChoiceNode, agent), target(targetShip), mask(weaponMask)
{
    AddChildren(new SearchForCloakedShipPlan(agent, targetShip, weaponMask),
                new WarpToWhereTargetShipIsAtPlan(agent, targetShip),
                new WarpToWhereTargetShipIsWarpingToPlan(agent, targetShip));
}

RProcess* JustSearchForCloakedShipPlan::CreateProcess()
{
    if (auto* agent = dynamic_cast<RShipAI*>(Agent())) {
        // The agent's target is set before the monitor starts, because the monitor judges
        // agent->target and not the plan's own field.
        agent->SetEscort(nullptr);
        agent->SetTargetQuiet(target);
    }
    // Both children keep returning RUNNING, so neither brings this process to an end.
    return new RDisabling(new MonitorJustSearchForCloakedShipPlanTarget(), new MonitorCloaking());
}

MonitorJustSearchForCloakedShipPlanTarget::MonitorJustSearchForCloakedShipPlanTarget()
    : RProcess("MonitorJustSearchForCloakedShipPlanTarget", nullptr, nullptr, nullptr, nullptr)
{
}

int16_t MonitorJustSearchForCloakedShipPlanTarget::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    if (agent == nullptr) {
        return RUNNING;
    }
    // The first step only clears the flags; the target is judged from the second step on.
    if (State() == NOT_STARTED) {
        agent->flags &= ~RShipAI::kModeBits;
        agent->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
        return RUNNING;
    }
    if (IsShipIgnoredByAI(agent->target) != 0) {
        agent->SendPlannerMessage(kLoadPlanMessage, 0, new BuzzAroundPointPlan(agent, ShipPosition(agent->ship)));
    }
    return RUNNING;
}
