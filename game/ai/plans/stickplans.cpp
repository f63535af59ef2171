/*
 * Builds the process trees that hold a ship at a chosen distance from its target, to fight there,
 * to fight and then break away, or to beam troops across. Each tree draws its distance once, when
 * it is built, and stores it in a cell. The stick or escape process writes position and facing,
 * and the coordinate updater reads them with the collision avoidance flags. Children of a group
 * run in the order listed, so whatever writes a cell has to stand before its reader.
 */
#include "game/ai/plans/stickplans.h"

#include <algorithm>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/attackruns.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/boarding.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/evasive.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// The own ship, and the plan's ship: a null field takes the agent's target for good.
Ship* OwnAndTarget(RIA* agent, Ship*& field)
{
    // An unchecked cast: these plans must be given a ship's agent, since another kind would not be
    // detected here.
    RShipAI* ai = static_cast<RShipAI*>(agent);
    if (ai == nullptr || ai->ship == nullptr) {
        return nullptr;
    }
    if (field == nullptr) {
        // The agent may have no target either, so the field can still be null when the own ship is
        // returned.
        field = ai->target;
    }
    return ai->ship;
}

double Radii(const Ship* own, const Ship* target)
{
    return own->radius + (target != nullptr ? target->radius : 0.0);
}

}  // namespace

double JustStickDistance(double radii, double draw)
{
    // The first term wins for large ships. Radii of 1000 and a draw of 0.5 give max(2300, 3250) =
    // 3250; radii of 3000 and a draw of 0 give max(5900, 5000) = 5900.
    return std::max(1.8 * radii + 500.0, radii + 2000.0 + 500.0 * draw);
}

JustStickToTargetShipPlan::JustStickToTargetShipPlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("JustStickToTargetShipPlan", kLeaf, agent), target(targetShip)
{
}

RProcess* JustStickToTargetShipPlan::CreateProcess()
{
    Ship* own = OwnAndTarget(Agent(), target);
    if (own == nullptr) {
        return nullptr;
    }
    RRSVar* t = NewObjectCell(target);
    RRSVar* mask = NewIntCell(511);
    RRSVar* distance = NewDoubleCell(JustStickDistance(Radii(own, target), RandomUniform(0)));
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* flags = NewIntCell(3);
    debug_print("  Loading JustStickToTargetShipPlan for %s\n", own->name);
    RProcess* stick =
        new RDisabling(new RConcurrent(new RUncloakShip(), new RStickToTargetShip(t, distance, position, facing)),
                       new RUpdateShipCoords(t, position, facing, flags));
    // There is no timer in this tree, unlike StickToTargetShipPlan, so sticking is not limited to
    // a set time.
    return new RDisabling(new MonitorCloaking(), new AdjustCollisionAvoidanceFlags(t, flags), stick,
                          new RShootAtEnemies(mask), new PowerManagementWhileGoingTowardsEnemy(t));
}

StickToTargetShipPlan::StickToTargetShipPlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("StickToTargetShipPlan", kLeaf, agent), target(targetShip)
{
}

RProcess* StickToTargetShipPlan::CreateProcess()
{
    Ship* own = OwnAndTarget(Agent(), target);
    if (own == nullptr) {
        return nullptr;
    }
    RRSVar* t = NewObjectCell(target);
    RRSVar* mask = NewIntCell(511);
    // Own radius 200, target radius 300 and a draw of 0.5 give 500 + 400 + 500 = 1400, closer in
    // than JustStickDistance would keep the ship.
    RRSVar* distance = NewDoubleCell(Radii(own, target) + 2.0 * own->radius + 1000.0 * RandomUniform(0));
    RRSVar* stickTime = NewDoubleCell(20.0 + 4.0 * RandomUniform(0));
    RRSVar* escapeTime = NewDoubleCell(20.0 + 4.0 * RandomUniform(0));
    // EscapeDistance needs a target, so without one a fixed distance stands in.
    RRSVar* escape = NewDoubleCell(target != nullptr ? EscapeDistance(own, target) : own->radius + 6000.0);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* flags = NewIntCell(3);
    RRSVar* first = NewDoubleCell(2.0);
    RRSVar* second = NewDoubleCell(4.0);
    debug_print("  Loading StickToTargetShip for %s\n", own->name);
    // The close-and-slow word is written after the adjusting process and before the steering
    // reads it, so during both phases it is the one that counts.
    RProcess* stick = new RDisabling(
        new RConcurrent(new RUncloakShip(), new RStickToTargetShip(t, distance, position, facing)),
        new SucceedAfterWaitingNSeconds(stickTime), new TurnOffCollisionAvoidanceIfCloseAndSlow(t, flags),
        new RUpdateShipCoords(t, position, facing, flags), new PowerManagementWhileGoingTowardsEnemy(t));
    // Reuses the position and facing cells, now written by the escape process, so the updater
    // needs no new wiring. escapeTime caps this phase at 20 to 24 s.
    RProcess* run = new RDisabling(
        new TurnOffCollisionAvoidanceIfCloseAndSlow(t, flags),
        new REvasiveEscape(t, first, second, escape, position, facing), new SucceedAfterWaitingNSeconds(escapeTime),
        new RUpdateShipCoords(t, position, facing, flags), new PowerManagementWhileFlyingAwayFrom(t));
    // RSucceed stands last so that steering and power management get a step before it ends the
    // group. With no close-and-slow process here, the word from the adjusting process applies
    // again.
    RProcess* coast = new RDisabling(new RUpdateShipCoords(t, position, facing, flags),
                                     new PowerManagementWhileFlyingAwayFrom(t), new RSucceed());
    // Flag adjustment, shooting and the RCantGetAwayFrom watch sit outside the sequence, so they
    // carry on across the change from one phase to the next.
    return new RDisabling(new AdjustCollisionAvoidanceFlags(t, flags), new RShootAtEnemies(mask),
                          new RSequential(stick, run, coast), new RCantGetAwayFrom(t));
}

TransportToShipPlan::TransportToShipPlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("TransportToShipPlan", kLeaf, agent), target(targetShip)
{
}

RProcess* TransportToShipPlan::CreateProcess()
{
    RShipAI* ai = static_cast<RShipAI*>(Agent());
    // Does not go through OwnAndTarget, so a null target is not filled in from the agent. No ship
    // yields no process, while no target yields one that fails.
    if (ai == nullptr || ai->ship == nullptr) {
        return nullptr;
    }
    Ship* own = ai->ship;
    debug_print("  Loading TransportToShipProcess for %s\n", own->name);
    if (target == nullptr) {
        // Nothing to beam to: the plan ends at once rather than reading a missing ship.
        return new RFail();
    }
    RRSVar* t = NewObjectCell(target);
    RRSVar* distance = NewDoubleCell(Radii(own, target) + 1400.0 + 500.0 * RandomUniform(0));
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* flags = NewIntCell(3);
    // Beaming starts inside three quarters of the tractor range: a maximum of 4000 would give
    // 3000. The station distance drawn above has to fall within this, or the beam sequence never
    // gets past its first step.
    RRSVar* reach = NewDoubleCell(0.75 * ResourceTuning().MaxTractorRange);
    RProcess* station = new RConcurrent(new RStickToTargetShip(t, distance, position, facing),
                                        new RUpdateShipCoords(t, position, facing, flags),
                                        new PowerManagementWhileGoingTowardsEnemy(t));
    // Each step waits for the one before: in range, uncloaked, facing shield lowered, transport
    // possible, boarding done. The end of the inner sequence also ends the boarding power setting.
    RProcess* beam =
        new RSequential(new RWithinRange(t, reach), new RUncloakShip(),
                        new RDisabling(new RSequential(new LowerFacingShield(t), new SucceedWhenTransportable(t),
                                                       new SucceedWhenDoneBoarding(t)),
                                       new PowerManagementWhileBoarding(t)));
    // Station keeping runs beside the beam sequence, so the ship holds its distance throughout the
    // boarding. This tree has no shooting process, unlike those of the other two plans.
    return new RDisabling(new AdjustCollisionAvoidanceFlags(t, flags), new RConcurrent(station, beam));
}
