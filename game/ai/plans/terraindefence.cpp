/*
 * Switches a defending ship between loitering in its terrain and attacking a ship that comes too
 * near. Each of the two modes is a root plan whose tree holds a watching process, and that process
 * loads the other mode's plan when its condition is met. The terrain, both distances and the
 * direction travel with every switch, copied from the plan into cells and read back from them, so
 * the defence outlasts the plan that carried it.
 */
#include "game/ai/plans/terraindefence.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/boardingplans.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/emergency.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/plans/loiter.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/plans/potshots.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/plans/tractorpummel.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/planets.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"

namespace {

QVBody* InputBody(const RProcess* process, int32_t i)
{
    // A missing list, an empty slot or a cell of another type gives null. The object tag does not
    // tell a body from a ship, so the slot must be one that was filled with a QVBody.
    const RRSVar* cell = process->Inputs() != nullptr ? process->Inputs()->Slot(i) : nullptr;
    return cell != nullptr && cell->type == RRSVar::kObject ? static_cast<QVBody*>(cell->value.p) : nullptr;
}

// The defence the process was given, from its inputs from `first` on.
DefendedTerrain InputDefence(const RProcess* process, int32_t first)
{
    // The four values must lie in this order from `first`: at 0 for the loitering watcher, and at
    // 1 for the attacking one, whose input 0 is the enemy.
    return {InputBody(process, first), InputDouble(process, first + 1), InputDouble(process, first + 2),
            InputVector(process, first + 3)};
}

// The last stand is built without an agent; the attack's graph has one from the start.
RPlan* LastStand(RIA* agent, Ship* target)
{
    RPlan* plan = new LastStandPlan(target);
    plan->SetAgent(agent);
    return plan;
}

// The loiter tree of a defending loiter plan: the ship marks itself loitering, then circles in the
// terrain while the reset process watches for a ship to attack.
RProcess* DefendingLoiterTree(RShipAI* ai, const DefendedTerrain& d, bool belt)
{
    // Escort and target are dropped while the tree is built, before any of its processes run.
    if (ai != nullptr) {
        ai->SetEscort(nullptr);
        ai->SetTargetQuiet(nullptr);
    }
    RRSVar* terrain = NewObjectCell(d.terrain);
    RRSVar* start = NewDoubleCell(d.start);
    RRSVar* breakOff = NewDoubleCell(d.breakOff);
    RRSVar* direction = NewVectorCell(d.direction);
    // One null target serves both the steering and the power management, as loitering is directed
    // at no ship.
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell({});
    RRSVar* up = NewVectorCell({});
    RRSVar* facing = NewVectorCell({});
    // The cast gives both branches the common type RProcess*, which the conditional operator
    // needs.
    RProcess* loiter = belt ? static_cast<RProcess*>(new LoiterInAsteroidBeltProcess(terrain, direction, position, up,
                                                                                    facing))
                            : new LoiterInAtmosphereProcess(terrain, direction, position, up, facing);
    return new RSequential(
        new SetLoiteringFlagProcess(),
        new RDisabling(new ResetAttackFromTerrainUnderAppropriateCircumstances(terrain, start, breakOff, direction),
                       loiter,
                       new UpdateShipCoordsPYZ(none, position, up, facing,
                                               NewIntCell(kSteerAvoidShips | kSteerAvoidFire)),
                       new PowerManagementWhileGoingTowardsEnemy(none)));
}

// Mandated while no hostile ship is within the break-off distance of the terrain's spot.
int DefendingLoiterRule(RIA* agent, const DefendedTerrain& d)
{
    auto* ai = dynamic_cast<RShipAI*>(agent);
    if (ai == nullptr || ai->ship == nullptr) {
        // Without a ship there is nothing to measure from, so the plan stays allowed but is not
        // forced.
        return RPlan::kChoose;
    }
    double distance = 0.0;
    const Ship* nearest = NearestHostileShipToTerrainSpot(ai->ship, d.terrain, d.direction, distance);
    // The null test must come first: with no hostile ship found, the distance may still be its
    // initial 0 and would look like a close enemy. At exactly the break-off distance the plan is
    // only a choice.
    return nearest == nullptr || distance > d.breakOff ? RPlan::kMandate : RPlan::kChoose;
}

}  // namespace

// ---- the defending loiter plans ----

RProcess* DefendTerrainLoiterPlan::CreateProcess()
{
    return DefendingLoiterTree(dynamic_cast<RShipAI*>(Agent()), {body, start, breakOff, direction}, belt_);
}

int DefendTerrainLoiterPlan::VetoMandateOrChooseStatus()
{
    return DefendingLoiterRule(Agent(), {body, start, breakOff, direction});
}

RPlan* NewDefendTerrainLoiterPlan(RShipAI* agent, const DefendedTerrain& d)
{
    // Callers must expect null, both for no terrain and for terrain that is neither a belt nor an
    // atmosphere.
    if (d.terrain == nullptr) {
        return nullptr;
    }
    if (d.terrain->type == kQVBodyBelt) {
        return new DefendAsteroidBeltLoiterPlan(agent, d.terrain, d.start, d.breakOff, d.direction);
    }
    if (IsTerrainAtmosphere(d.terrain) != 0) {
        return new DefendAtmosphereLoiterPlan(agent, d.terrain, d.start, d.breakOff, d.direction);
    }
    return nullptr;
}

// ---- the attack ----

DefendTerrainAttackPlan::DefendTerrainAttackPlan(RIA* agent, Ship* enemyShip, const DefendedTerrain& d)
    : ShipLearningPlan("DefendTerrainAttackPlan", kChoice, agent), enemy(enemyShip), defence(d)
{
    // The tactics are created with the plan itself, before CreateProcess runs, and those that take
    // a ship all get the same enemy.
    AddChildren(new TractorChooseTargetPlan(agent, enemy), new FaceAndShootPlan2(agent, enemy),
                new MainFightPlan(agent, enemy), new EmergencyReverseManeuverPlan1(agent, enemy),
                new EmergencyStopManeuverPlan1(agent, enemy), new WaitToSeeEnemyPlan(agent),
                new TractorAndPummelSubPlan(agent, enemy), new TractorAndPummelSubPlanB(agent, enemy),
                LastStand(agent, enemy), new BoardingPartyAttackResourcePlan(agent, enemy),
                new WebCannonAndPummelPlan(agent, enemy), new HighSpeedPotShotsFromDistancePlan(agent, enemy));
}

RProcess* DefendTerrainAttackPlan::CreateProcess()
{
    RShipAI* ai = static_cast<RShipAI*>(Agent());
    // Without an agent there is no tree; the calls below need one.
    if (ai == nullptr) {
        return nullptr;
    }
    ai->SetEscort(nullptr);
    ai->SetTargetQuiet(enemy);
    // The return to loitering is stepped beside the cloak monitor: unstepped, a defender would
    // never go back to its terrain.
    RProcess* reset = new ResetTerrainLoiterUnderAppropriateCircumstances(
        NewObjectCell(enemy), NewObjectCell(defence.terrain), NewDoubleCell(defence.start),
        NewDoubleCell(defence.breakOff), NewVectorCell(defence.direction));
    // The attacking flag is set first, then the cloak monitor and the watcher run side by side.
    RProcess* process =
        new RSequential(new SetAttackingFlagProcess(), new RConcurrent(new MonitorCloaking(), reset));
    ai->OpenLearningMemory(enemy);
    return process;
}

// ---- the switches ----

ResetAttackFromTerrainUnderAppropriateCircumstances::ResetAttackFromTerrainUnderAppropriateCircumstances(
    RRSVar* terrain, RRSVar* start, RRSVar* breakOff, RRSVar* direction)
    : RProcess("ResetAttackFromTerrainUnderAppropriateCircumstances", nullptr,
               new RRSVarList(terrain, start, breakOff, direction), nullptr, nullptr)
{
}

int16_t ResetAttackFromTerrainUnderAppropriateCircumstances::Execute()
{
    RShipAI* ai = ProcessAgent(this);
    Ship* own = ai != nullptr ? ai->ship : nullptr;
    if (own == nullptr) {
        // Even with no ship the watcher reports that it is running, so it never ends the group it
        // belongs to.
        return RUNNING;
    }
    const DefendedTerrain d = InputDefence(this, 0);
    Ship* holder = own->tractoredBy;
    // A hostile tractor beam is tested before any distance, so the holder is attacked even when
    // another hostile ship is nearer to the spot.
    if (holder != nullptr && ai->IsHostile(holder) != 0) {
        LoadRootPlan(ai, new DefendTerrainAttackPlan(ai, holder, d));
        // Returning here keeps the distance test below from loading a second root plan in the same
        // step.
        return RUNNING;
    }
    double distance = 0.0;
    Ship* nearest = NearestHostileShipToTerrainSpot(own, d.terrain, d.direction, distance);
    // The gap between the two distances steadies the switching. With a start of 3000 and a
    // break-off of 5000, a ship at 4000 sets off no attack, yet one already under attack at 4000
    // stays the enemy.
    if (nearest != nullptr && distance < d.start) {
        LoadRootPlan(ai, new DefendTerrainAttackPlan(ai, nearest, d));
    }
    return RUNNING;
}

ResetTerrainLoiterUnderAppropriateCircumstances::ResetTerrainLoiterUnderAppropriateCircumstances(
    RRSVar* enemy, RRSVar* terrain, RRSVar* start, RRSVar* breakOff, RRSVar* direction)
    : RProcess("ResetTerrainLoiterUnderAppropriateCircumstances", nullptr,
               new RRSVarList(enemy, terrain, start, breakOff, direction), nullptr, nullptr)
{
}

int16_t ResetTerrainLoiterUnderAppropriateCircumstances::Execute()
{
    RShipAI* ai = ProcessAgent(this);
    Ship* own = ai != nullptr ? ai->ship : nullptr;
    if (own == nullptr) {
        return RUNNING;
    }
    Ship* enemy = InputShip(this, 0);
    const DefendedTerrain d = InputDefence(this, 1);
    // An enemy that the AI ignores counts as gone, just like a null one.
    const bool enemyThere = enemy != nullptr && IsShipIgnoredByAI(enemy) == 0;
    if (Ship* holder = own->tractoredBy) {
        if (ai->IsHostile(holder) != 0) {
            LoadRootPlan(ai, new DefendTerrainAttackPlan(ai, holder, d));
            return RUNNING;
        }
        // Held by a ship that is not hostile, the defender keeps up its attack on a live enemy
        // without the distance test.
        if (enemyThere) {
            return RUNNING;
        }
    } else if (enemyThere) {
        const RVector spot = SpotOnTerrainToMeasureDistanceFrom(d.terrain, d.direction);
        // Measures from the enemy to the terrain's spot, not to the defender, so a chase that
        // leads away from the terrain ends. The bound is inclusive: with a break-off of 5000, an
        // enemy at exactly 5000 is still fought.
        if (RVector::Length(RVector::Difference(ShipPosition(enemy), spot)) <= d.breakOff) {
            return RUNNING;
        }
    }
    // Reached when the enemy is gone or too far away. If the terrain has no loiter plan, nothing
    // is loaded and the attack remains the root.
    if (RPlan* loiter = NewDefendTerrainLoiterPlan(ai, d)) {
        LoadRootPlan(ai, loiter);
    }
    return RUNNING;
}
