/*
 * Builds the autopilot plans of the helm, each flying the ship through shared position and facing
 * cells while a gunner process fires. Evasion and following are single trees; the full follow plan
 * has no tree of its own and only strings the follow and the course holding together as child
 * plans.
 */
#include "game/ai/plans/helmsmanplans.h"

#include <algorithm>
#include <new>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/targeting/gunner.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/simplemanoeuvres.h"
#include "game/ai/tasks/stationkeeping.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// The gunner of the helmsman plans fires every class of weapon in every arc.
constexpr int32_t kGunnerMask = 511;
constexpr int32_t kAvoidAll = kSteerAvoidShips | kSteerAvoidFire;

// Gives null both when the agent is not an RShipAI and when it has no ship, so callers must test
// the result.
Ship* AgentShip(const RPlan* plan)
{
    auto* agent = dynamic_cast<RShipAI*>(plan->Agent());
    return agent != nullptr ? agent->ship : nullptr;
}

}  // namespace

HelmsmanEvasiveManeuversPlan::HelmsmanEvasiveManeuversPlan(RIA* agent)
    : RPlan("HelmsmanEvasiveManeuversPlan", RPlan::kLeaf, agent)
{
}

RProcess* HelmsmanEvasiveManeuversPlan::CreateProcess()
{
    // The null test in the camera check matters: without it, a missing ship would equal a missing
    // camera ship and switch avoidance off.
    const Ship* own = AgentShip(this);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // The external camera flies through everything.
    const int32_t avoid = own != nullptr && own == shipGetCameraShip() ? 0 : kAvoidAll;
    return new (std::nothrow) RDisabling(new RFleeEnemies(position, facing),
                                         new RUpdateShipCoords(NewObjectCell(nullptr), position, facing,
                                                               NewIntCell(avoid)),
                                         new AIGunner(NewIntCell(kGunnerMask)));
}

HelmsmanFollowTargetAuxPlan::HelmsmanFollowTargetAuxPlan(RIA* agent, Ship* target)
    : RPlan("HelmsmanFollowTargetAuxPlan", RPlan::kLeaf, agent), ship(target)
{
}

RProcess* HelmsmanFollowTargetAuxPlan::CreateProcess()
{
    const Ship* own = AgentShip(this);
    debug_print("  Loading HelmsmanFollowTargetAuxPlan for %s\n", own != nullptr ? own->name : "");
    // A missing ship counts as radius 0, so the tree can still be built. Radii 60 and 90 give 300,
    // raised to 500; radii 100 and 200 give 600.
    const double rt = ship != nullptr ? ship->radius : 0.0;
    const double ro = own != nullptr ? own->radius : 0.0;
    RRSVar* target = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new (std::nothrow) RDisabling(
        new FailWhenShipNoLongerExists(target),
        new RFlyToPointBehind(target, NewDoubleCell(std::max(2.0 * (rt + ro), 500.0)), NewDoubleCell(0.5 * ro),
                              position, facing),
        new RUpdateShipCoords(target, position, facing, NewIntCell(kAvoidAll)), new AIGunner(NewIntCell(kGunnerMask)));
}

HelmsmanFollowTargetPlan::HelmsmanFollowTargetPlan(RIA* agent, Ship* target)
    : RPlan("HelmsmanFollowTargetPlan", RPlan::kSequence, agent), ship(target)
{
    // The order of the children is the order of the sequence, so following must come first. Both
    // plans are created here at once, with the same agent.
    AddChildren(new HelmsmanFollowTargetAuxPlan(agent, target), new HelmsmanMaintainCoursePlan(agent));
}
