/*
 * Circles the last target while it is out of sight, and runs a gunner for a chosen weapon mask.
 * The status function forces or vetoes the loiter plan by how long the target has gone unseen;
 * CreateProcess then builds a timed tree of steering, shooting, cloaking and power processes.
 * Those processes work together through shared cells, above all position and facing.
 */
#include "game/ai/plans/loitership.h"

#include <algorithm>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/targeting/gunner.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kMinLoiterRadius = 20000.0;

}  // namespace

double LoiterAroundShipRadius(const Ship* own, const Ship* target)
{
    // A reach of 30000 with radii of 500 and 300 gives 32800; a reach of 10000 gives 12800, which
    // is raised to 20000.
    const double radius = GetMaxWeaponRange(target) + (target != nullptr ? target->radius : 0.0) +
                          (own != nullptr ? own->radius : 0.0) + 2000.0;
    return radius <= kMinLoiterRadius ? kMinLoiterRadius : radius;
}

int LoiterAroundShipStatus(RShipAI* agent, Ship* target)
{
    if (agent == nullptr || target == nullptr || shipIsAlive(target) == 0) {
        return RPlan::kVeto;
    }
    const double unseen = agent->PerceivedValueOf(target);
    // A negative value means never seen and mandates the plan too. There is no middle answer: a
    // target unseen for 1.4 seconds vetoes, one unseen for 1.5 mandates.
    return unseen < 0.0 || unseen >= kLoiterUnseenSeconds ? RPlan::kMandate : RPlan::kVeto;
}

LoiterAroundShipPlan::LoiterAroundShipPlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("LoiterAroundShipPlan", kLeaf, agent), target(targetShip)
{
}

int LoiterAroundShipPlan::VetoMandateOrChooseStatus()
{
    return LoiterAroundShipStatus(static_cast<RShipAI*>(Agent()), target);
}

RProcess* LoiterAroundShipPlan::CreateProcess()
{
    // The cast is unchecked, so this plan must only be given to a ship agent.
    RShipAI* ai = static_cast<RShipAI*>(Agent());
    if (ai == nullptr || ai->ship == nullptr) {
        return nullptr;
    }
    Ship* own = ai->ship;
    RRSVar* t = NewObjectCell(target);
    RRSVar* radius = NewDoubleCell(LoiterAroundShipRadius(own, target));
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0.0, 0.0, 1.0));
    // The same steering word as kAvoidAll in movementplans.cpp.
    RRSVar* flags = NewIntCell(3);
    // A random draw of 0.4 gives 4 seconds; the wait at the end of the tree uses this to end the
    // circling.
    const double seconds = 2.0 + 5.0 * RandomUniform(0);
    RRSVar* duration = NewDoubleCell(seconds);
    RRSVar* mask = NewIntCell(511);
    debug_print("Running LoiterAroundShip process for %7.2f sec for %s\n", seconds, own->name);
    return new RSequential(new SetLoiteringFlagProcess(),
                           new RDisabling(new MonitorCloaking(), new RBuzzAroundShip(t, radius, position, facing),
                                          new RUpdateShipCoords(t, position, facing, flags), new RShootAtEnemies(mask),
                                          new PowerManagementWhileFlyingAwayFrom(t),
                                          new SucceedAfterWaitingNSeconds(duration)));
}

AIGunnerPlan::AIGunnerPlan(RIA* agent, int32_t weaponMask) : RPlan("AIGunnerPlan", kLeaf, agent), mask(weaponMask) {}

RProcess* AIGunnerPlan::CreateProcess()
{
    // Only the gunner's copy loses the arc bits, while the plan's mask keeps them: 511 is passed
    // on as 31.
    return new AIGunner(NewIntCell(mask & ~kArcBits));
}
