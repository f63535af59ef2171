// The simple attacks of combatplans.h that skip the fight's choice: the ram, the dumb attack and
// the gunner that fires at what the player has targeted.
#include <new>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/attackruns.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/plans/loitership.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/orbitdive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// The same values stand in planagent.h under their own names; a change to one copy does not reach
// the other.
constexpr int32_t kAvoidAllOneStepTurn = 7;
constexpr int32_t kEveryWeapon = 511;
// The attack point the dumb attack dives at.
constexpr int32_t kDumbAttackPoint = 4;

const char* NameOf(const Ship* ship)
{
    return ship != nullptr ? ship->name : "";
}

}  // namespace

RProcess* RamAttackPlan::CreateProcess()
{
    auto* agent = dynamic_cast<RShipAI*>(Agent());
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    // The plan's own ship comes first and the agent's current target is the fallback. A fallback
    // that is not the ship tractoring this one only earns a warning; the ram goes ahead against
    // it.
    Ship* target = ship;
    if (target == nullptr && agent != nullptr) {
        target = agent->target;
        if (own != nullptr && target != own->tractoredBy) {
            debug_print("Warning - TargetShip differs from tractoring ship in RamAttackProcess process for %s!\n",
                        NameOf(own));
        }
    }
    debug_print("  Loading RamAttackProcess (%s fights tractoring ship %s)\n", NameOf(own), NameOf(target));
    // One target cell serves the dive, the steering and the power management, and the dive shares
    // its position and facing cells with the steering. Separate cells would cut the steering off
    // from the dive.
    RRSVar* targetCell = NewObjectCell(target);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RDisabling(new RDiveToHit(targetCell, position, facing),
                          new RUpdateShipCoords(targetCell, position, facing, NewIntCell(kAvoidAllOneStepTurn)),
                          new RShootAtEnemies(NewIntCell(kEveryWeapon)),
                          new PowerManagementWhileGoingTowardsEnemy(targetCell));
}

DumbAttackPlan::DumbAttackPlan(RIA* agent, Ship* other) : RPlan("DumbAttackPlan", kSequence, agent), ship(other)
{
    // The children run in sequence: loiter around the ship first, then approach, with the dive and
    // veer plan handed to the approach.
    AddChildren(new LoiterAroundShipPlan(agent, other),
                new AttackApproachPlan("A4", kDumbAttackPoint, agent, new DiveAttackSiteAndVeerPlanB(agent, other)));
}

RProcess* DumbAttackPlan::CreateProcess()
{
    // Stance and target are set before the monitor exists, because the monitor tests the agent's
    // target and not the plan's ship.
    if (auto* agent = dynamic_cast<RShipAI*>(Agent())) {
        agent->flags |= RShipAI::kAttackStance;
        agent->SetTarget(ship);
    }
    return new MonitorDumbAttackPlanTarget();
}

MonitorDumbAttackPlanTarget::MonitorDumbAttackPlanTarget()
    : RProcess("MonitorDumbAttackPlanTarget", nullptr, nullptr, nullptr, nullptr)
{
}

int16_t MonitorDumbAttackPlanTarget::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    if (agent == nullptr || agent->ship == nullptr) {
        return RUNNING;
    }
    // The first step only clears mode flags left on the agent; the target is tested from the
    // second step on.
    if (!started_) {
        started_ = true;
        agent->flags &= ~RShipAI::kModeBits;
        agent->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
        return RUNNING;
    }
    // Once the target is one the AI ignores, the whole attack gives way to buzzing around the
    // place where the ship is now. The monitor itself never reports an end.
    if (IsShipIgnoredByAI(agent->target) != 0) {
        LoadRootPlan(agent, new BuzzAroundPointPlan(agent, ShipPosition(agent->ship)));
    }
    return RUNNING;
}

RProcess* ShootAtWhatUserTargetedPlan::CreateProcess()
{
    // The mask gets a cell of its own when the process is created, so set it on the plan before
    // then.
    return new RShootAtWhatUserTargeted(NewIntCell(mask));
}
