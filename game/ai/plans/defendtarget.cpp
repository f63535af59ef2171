/*
 * Builds a two-way choice between flying station on a ship and fighting enemies near it, and runs
 * a monitor beside that choice. Both branches take their status from one measurement, the distance
 * from the defended ship to its nearest enemy. The monitor tells the running branch by the agent's
 * mode flags and judges the target that the branch set there. When the situation no longer fits,
 * it posts a planner message and keeps RUNNING, so a switch goes through the planner and not
 * through a process result.
 */
#include "game/ai/plans/defendtarget.h"

#include <algorithm>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/approachplans.h"
#include "game/ai/plans/boardingplans.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/emergency.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/plans/potshots.h"
#include "game/ai/plans/specialattacks.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/plans/tractorpummel.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/plans/wingmanplans.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/tasks/formation.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"

namespace {

constexpr int32_t kAvoidAll = 3;
constexpr int32_t kRestartChoice = 8;
// Seen longer ago than this, the defender's target is re-chosen.
constexpr double kTargetUnseenSeconds = 2.5;
// While attacking, another enemy must be this much nearer the defended ship to take over.
constexpr double kNearerByToSwitch = 4000.0;

RShipAI* AgentOf(const RPlan* plan)
{
    // The cast gives null both for a plan without an agent and for an agent of another kind, so
    // callers test the result before using it.
    return dynamic_cast<RShipAI*>(plan->Agent());
}

// The last stand is built without an agent; the attack's graph has one from the start.
RPlan* LastStand(RIA* agent, Ship* target)
{
    RPlan* plan = new LastStandPlan(target);
    plan->SetAgent(agent);
    return plan;
}

}  // namespace

DefendTargetPlan::DefendTargetPlan(RIA* agent, Ship* defended, double d1, double d2)
    : RPlan("DefendTargetPlan", kChoice, agent), ship(defended), attackDistance(d1), escortDistance(d2)
{
    if (RShipAI* ai = AgentOf(this)) {
        ai->OpenLearningMemory(nullptr);
    }
    // The attack branch gets no stored target, so it picks its opponent anew from the beam holder
    // or the nearest enemy each time it is asked.
    AddChildren(new DefendTargetEscortPlan(agent, defended, d1, d2),
                new DefendTargetAttackPlan(agent, nullptr, defended, d1, d2));
}

RProcess* DefendTargetPlan::CreateProcess()
{
    // Escort and target of an earlier plan are dropped here; the branch that starts next sets its
    // own target.
    if (RShipAI* ai = AgentOf(this)) {
        ai->SetEscort(nullptr);
        ai->SetTargetQuiet(nullptr);
    }
    return new RDisabling(new MonitorEnemiesForDefendTarget(NewObjectCell(ship), NewDoubleCell(attackDistance),
                                                            NewDoubleCell(escortDistance)),
                          new WatchForWingmanBossDoingOutOfSystemWarp());
}

int DefendTargetEscortPlan::VetoMandateOrChooseStatus()
{
    double distance = 0.0;
    const Ship* enemy = NearestEnemyOfShip(ship, distance);
    // Null is tested first because the distance means nothing without an enemy. With d1 = 5000 and
    // d2 = 8000, an enemy at 9000 mandates the escort, one at 6000 leaves both branches at
    // kChoose, and one at 4000 mandates the attack. d1 must not exceed d2, or an enemy between
    // them would mandate both.
    return enemy == nullptr || distance > escortDistance ? kMandate : kChoose;
}

RProcess* DefendTargetEscortPlan::CreateProcess()
{
    RShipAI* ai = AgentOf(this);
    Ship* own = ai != nullptr ? ai->ship : nullptr;
    if (ai != nullptr) {
        ai->SetEscort(nullptr);
        if (ship != nullptr) {
            ai->SetTargetQuiet(ship);
        }
        ai->OpenLearningMemory(nullptr);
    }
    // Read after the target was set above, so with a defended ship given this is meant to be that
    // ship, and its radius sizes the station.
    const Ship* followed = ai != nullptr ? ai->target : nullptr;
    // The sum of both radii, a missing ship counting 0. Radii of 150 and 100 give c = 250 and the
    // offset (250, 0, -500); 300 and 200 give (500, 0, -1000). Below c = 250 the floor of 500 sets
    // the distance behind.
    const double c = (followed != nullptr ? followed->radius : 0.0) + (own != nullptr ? own->radius : 0.0);
    RRSVar* defended = NewObjectCell(ship);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RSequential(
        new SetEscortingFlagProcess(),
        new RDisabling(new RFollowPattern(defended, NewVectorCell(RVector(c, 0.0, -std::max(2.0 * c, 500.0))),
                                          position, facing),
                       new RUpdateShipCoords(defended, position, facing, NewIntCell(kAvoidAll)),
                       new PowerManagementWhileFlyingAwayFrom(defended)));
}

DefendTargetAttackPlan::DefendTargetAttackPlan(RIA* agent, Ship* attackTarget, Ship* defended, double d1, double d2)
    : ShipLearningPlan("DefendTargetAttackPlan", kChoice, agent),
      target(attackTarget),
      ship(defended),
      attackDistance(d1),
      escortDistance(d2)
{
    BuildTactics(target);
}

void DefendTargetAttackPlan::BuildTactics(Ship* t)
{
    RIA* agent = Agent();
    // Recorded together with the children, because the status compares it with the current attack
    // target to decide whether they still fit.
    tacticsFor_ = t;
    AddChildren(new TractorChooseTargetPlan(agent, t), new FaceAndShootPlan2(agent, t), new MainFightPlan(agent, t),
                new EmergencyReverseManeuverPlan1(agent, t), new EmergencyStopManeuverPlan1(agent, t),
                new WaitToSeeEnemyPlan(agent), new TractorAndPummelSubPlan(agent, t),
                new TractorAndPummelSubPlanB(agent, t), LastStand(agent, t),
                new BoardingPartyAttackResourcePlan(agent, t), new WebCannonAndPummelPlan(agent, t),
                new GDDSRamAttackPlan(agent, t), new HighSpeedPotShotsFromDistancePlan(agent, t));
}

// Returns null when there is no holder, no stored target and no enemy near the defended ship; the
// tactics are then built for null.
Ship* DefendTargetAttackPlan::AttackTarget() const
{
    const RShipAI* ai = AgentOf(this);
    Ship* holder = ai != nullptr && ai->ship != nullptr ? ai->ship->tractoredBy : nullptr;
    if (holder != nullptr) {
        return holder;
    }
    if (target != nullptr) {
        return target;
    }
    double distance = 0.0;
    return NearestEnemyOfShip(ship, distance);
}

int DefendTargetAttackPlan::VetoMandateOrChooseStatus()
{
    // Children are replaced only while neither a process nor an active child exists, since
    // releasing them would pull a flying tactic out from under the planner. An unchanged target
    // keeps the existing children.
    if (Process() == nullptr && ActiveChild() == nullptr) {
        Ship* attacked = AttackTarget();
        if (attacked != tacticsFor_) {
            ReleaseChildren();
            BuildTactics(attacked);
        }
    }
    double distance = 0.0;
    const Ship* enemy = NearestEnemyOfShip(ship, distance);
    // The comparison is strict: an enemy at exactly d1 leaves the choice open.
    return enemy != nullptr && distance < attackDistance ? kMandate : kChoose;
}

RProcess* DefendTargetAttackPlan::CreateProcess()
{
    RShipAI* ai = AgentOf(this);
    if (ai == nullptr || ai->ship == nullptr) {
        return new SetAttackingFlagProcess();
    }
    ai->SetEscort(nullptr);
    Ship* holder = ai->ship->tractoredBy;
    Ship* attacked = AttackTarget();
    ai->SetTargetQuiet(attacked);
    // Cloaking is monitored only for a stored target with no beam on the own ship. Under
    // DefendTargetPlan the stored target is null, so the plain flag process is used.
    RProcess* process = holder == nullptr && target != nullptr
                            ? static_cast<RProcess*>(new RSequential(new SetAttackingFlagProcess(), new MonitorCloaking()))
                            : new SetAttackingFlagProcess();
    ai->OpenLearningMemory(attacked);
    return process;
}

MonitorEnemiesForDefendTarget::MonitorEnemiesForDefendTarget(RRSVar* defended, RRSVar* attackDistance,
                                                             RRSVar* escortDistance)
    : RProcess("MonitorEnemiesForDefendTarget", nullptr, new RRSVarList(defended, attackDistance, escortDistance),
               nullptr, nullptr)
{
}

int16_t MonitorEnemiesForDefendTarget::Execute()
{
    RShipAI* ai = ProcessAgent(this);
    Ship* own = ai != nullptr ? ai->ship : nullptr;
    if (own == nullptr) {
        return RUNNING;
    }
    Ship* defended = InputShip(this, 0);
    const double d1 = InputDouble(this, 1);
    const double d2 = InputDouble(this, 2);
    // The first step only takes the baseline: it clears mode bits left by an earlier plan, so they
    // cannot trigger the tests below, and notes the defended ship's team. Testing starts with the
    // second step.
    if (!started_) {
        started_ = true;
        ai->flags &= ~RShipAI::kModeBits;
        ai->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
        defendedTeam = defended != nullptr ? defended->team : 0;
        ai->enemyToKill = nullptr;
        return RUNNING;
    }
    // Returns RUNNING so that each test can hand its result straight back while the planner acts
    // on the message.
    const auto restart = [ai]() {
        ai->SendPlannerMessage(kRestartChoice, 0, nullptr);
        return RUNNING;
    };
    // A hostile team counts only if it differs from the one noted at the start, so a ship that was
    // already hostile then is still defended.
    if (IsShipIgnoredByAI(defended) != 0 || IsSameLocation(own, defended) == 0 ||
        (defended->team != defendedTeam && teamGetRelationship(own->team, defended->team) == kTeamHostile)) {
        LoadRootPlan(ai, NewWaitToAttackFromAfarPlan(ai));
        return RUNNING;
    }
    Ship* t = ai->target;
    Ship* holder = own->tractoredBy;
    // In this mode a beam from the target is expected, so what triggers the restart is losing it
    // or being held by another ship. In other modes a hostile holder does.
    if ((ai->flags & RShipAI::kFightingTractoring) != 0) {
        if (holder == nullptr || holder != t) {
            return restart();
        }
    } else if (holder != nullptr && ai->IsHostile(holder) != 0) {
        return restart();
    }
    if (t != nullptr && ai->PerceivedValueOf(t) > kTargetUnseenSeconds) {
        return restart();
    }
    double dist = 0.0;
    Ship* nearest = NearestEnemyOfShip(defended, dist);
    if ((ai->flags & RShipAI::kAttacking) != 0) {
        if (t == nullptr || IsShipIgnoredByAI(t) != 0) {
            return restart();
        }
        // If the target is itself the nearest enemy, x equals dist and no switch can follow. With
        // d1 = 5000 and d2 = 8000, a target at 9000 yields to an enemy at 4900 (4100 nearer), but
        // one at 8500 does not yield to an enemy at 4800 (3700 nearer). The margin stops the ship
        // from swinging between two similar enemies.
        const double x = t == nearest ? dist : DistanceBetweenShips(t, defended);
        if (nearest != nullptr && x > d2 && dist < d1 && x - dist > kNearerByToSwitch) {
            return restart();
        }
        return RUNNING;
    }
    // Uses the same d1 as the attack's status, so the new choice finds the attack mandated.
    if ((ai->flags & RShipAI::kEscorting) != 0 && nearest != nullptr && dist < d1) {
        return restart();
    }
    return RUNNING;
}
