/*
 * Decides whether a ship may board another and builds the trees that send a boarding party over or
 * fetch it back. The veto status is computed by one shared function under a rule that differs per
 * plan, and both boarding plans pass a BoardingRun to BoardingTree, which closes in, waits for the
 * shield and the transporter, starts the boarding and waits for the party. Station keeping runs
 * around these stages and shares its cells with them. Expanding a boarding plan also changes the
 * agent's mode flags.
 */
#include "game/ai/plans/boardingplans.h"

#include <cstring>

#include "game/ai/core/ria_dataflow.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/tasks/attacksite.h"
#include "game/ai/tasks/boarding.h"
#include "game/ai/tasks/conditions.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/selfdestruct.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kMinSensorEfficiency = 0.75;
constexpr double kMinMarineRatio = 1.2;
constexpr double kMinPowerWithShieldUp = 0.75;
constexpr int kMarineGroup = 1;
constexpr int kMarinesHealthy = 0;

// Treats an agent without a ship like no agent, so callers need one null check before they use
// ai->ship. The cast is unchecked.
RShipAI* ShipAgent(RIA* agent)
{
    RShipAI* ai = static_cast<RShipAI*>(agent);
    return ai != nullptr && ai->ship != nullptr ? ai : nullptr;
}

// What one boarding tree is built from.
struct BoardingRun {
    Ship* own;
    Ship* target;
    Resource* system;  // to sabotage, or none
    int capture;
    double approachLimit;  // seconds the approach and shield wait may take; 0: no limit
    double powerWait;      // seconds the transporter may take to reach boarding strength
};

// Has a side effect on the agent: it enters boarding mode when the tree is built, not when the
// tree first runs. A null target is tolerated here and simply adds no radius.
RProcess* BoardingTree(RShipAI* ai, const BoardingRun& run)
{
    // The mode bits are cleared before kBoarding is set, so no earlier mode remains beside it.
    ai->flags = (ai->flags & ~RShipAI::kModeBits) | RShipAI::kBoarding;
    ai->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
    const double radii = run.own->radius + (run.target != nullptr ? run.target->radius : 0.0);
    RRSVar* t = NewObjectCell(run.target);
    RRSVar* mask = NewIntCell(511);
    RRSVar* range = NewDoubleCell(0.0);
    RRSVar* stick = NewDoubleCell(0.0);
    // Bounds for the stick distance derived from the transporter range. With radii of 800 in all
    // they are 1300 and 2300.
    RRSVar* low = NewDoubleCell(radii + 500.0);
    RRSVar* high = NewDoubleCell(radii + 1500.0);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* flags = NewIntCell(1);
    // Added to the stick distance to form the approach distance. A ship that settles at 1500 thus
    // counts as arrived at 1700 and need not reach the exact distance.
    RRSVar* margin = NewDoubleCell(200.0);
    RRSVar* approach = NewDoubleCell(0.0);
    RRSVar* strength = NewDoubleCell(0.75);
    RRSVar* powerWait = NewDoubleCell(run.powerWait);
    RRSVar* boardWait = NewDoubleCell(20.0 + 5.0 * RandomUniform(0));
    RRSVar* system = NewObjectCell(run.system);
    RRSVar* capture = NewIntCell(run.capture);
    RRSVar* closing = NewDoubleCell(8.0 + 4.0 * RandomUniform(0));
    debug_print("  Loading BoardShipProcess for %s\n", run.own->name);
    // Uncloak, close to the stick distance + 200, then hold and fire until the shield drops.
    RProcess* close =
        new RSequential(new RUncloakShip(),
                        new RDisabling(new AddProcess(stick, margin, approach),
                                       new PowerManagementWhileGoingTowardsEnemy(t), new RWithinRange(t, approach)),
                        new RDisabling(new PowerManagementWhileFightingInPlace(t), new SucceedWhenFacingShieldDown(t)));
    // Both variants fail if the ship stops closing in. The optional limit covers the shield wait
    // too, because that wait is part of close.
    RProcess* approachStage =
        run.approachLimit > 0.0
            ? new RDisabling(new RShootAtEnemies(mask), close, new FailWhenNotClosingDistanceTo(t, approach, closing),
                             new FailAfterWaitingNSeconds(NewDoubleCell(run.approachLimit)))
            : new RDisabling(new RShootAtEnemies(mask), close, new FailWhenNotClosingDistanceTo(t, approach, closing));
    // Here the timer fails: without enough transporter power in time, the boarding is not started.
    RProcess* powerStage =
        new RDisabling(new FailAfterWaitingNSeconds(powerWait), new SucceedWhenTransportersPowerfulEnough(t, strength),
                       new PowerManagementWhileBoarding(t));
    RProcess* startStage = new RDisabling(new StartBoarding(t, system, capture), new PowerManagementWhileBoarding(t));
    // Here the timer succeeds, so the stage ends well even if part of the party has not arrived
    // when the wait is over.
    RProcess* waitStage =
        new RDisabling(new RShootAtEnemies(mask), new PowerManagementWhileBoarding(t),
                       new SucceedAfterWaitingNSeconds(boardWait), new SucceedWhenAllOfBoardingPartyOnTargetShip(t));
    // Range, stick distance, flags and steering stand outside the stages, so the ship keeps
    // station from the approach until the wait for the party ends.
    return new RDisabling(new GetTransporterRange(t, range), new BoxedValueOfProcess(range, low, high, stick),
                          new RStickToTargetShip(t, stick, position, facing),
                          new AdjustCollisionAvoidanceFlags(t, flags),
                          new RUpdateShipCoords(t, position, facing, flags),
                          new RConditional(approachStage, powerStage, startStage, waitStage));
}

// Cuts the name at kSystemNameMax characters and then writes the terminator, so the destination
// needs room for one more. A null source leaves it unchanged.
void CopyName(char* to, const char* from)
{
    if (from != nullptr) {
        const size_t length = strnlen(from, BoardShipPlan::kSystemNameMax);
        std::memcpy(to, from, length);
        to[length] = '\0';
    }
}

}  // namespace

// Returns kChoose or kVeto. The tests common to both plans come first, then those that depend on
// the rule.
int BoardingVetoStatus(RShipAI* agent, Ship* target, int capture, const BoardingVetoRule& rule)
{
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr || agent->IsHostile(target) == 0) {
        return RPlan::kVeto;
    }
    if (target == nullptr || IsShipWarping(target) != 0) {
        return RPlan::kVeto;
    }
    if (rule.fightingOnly && own->transporter == nullptr) {
        return RPlan::kVeto;
    }
    // A ship without sensors passes this test; sensors below 0.75 efficiency do not.
    if (own->sensors != nullptr && own->sensors->efficiency < kMinSensorEfficiency) {
        return RPlan::kVeto;
    }
    const Resource* transporter = own->transporter;
    // A cloak state on either ship vetoes. Low power counts only while the facing shield is up: at
    // 0.6 output the ship may still board a target whose facing shield is down.
    if (transporter == nullptr || (transporter->flags & kResDestroyed) != 0 || (own->flags & kShipCloakStates) != 0 ||
        (target->flags & kShipCloakStates) != 0 || shipGetPeople(own, kMarineGroup, kMarinesHealthy) < rule.minMarines ||
        marinesRatio(own, target) < static_cast<float>(kMinMarineRatio) ||
        (GetPowerOutputFraction(own) < kMinPowerWithShieldUp && IsFacingShieldUp(own, target) != 0)) {
        return RPlan::kVeto;
    }
    const bool boardable = (target->flags2 & kShip2Unboardable) == 0;
    // This rule serves the plan that sabotages the target's medical system, hence the demand for
    // one.
    if (rule.fightingOnly) {
        if (!boardable || IsWinningAgainst(agent, target) == 0) {
            return RPlan::kVeto;
        }
        return target->medical != nullptr ? RPlan::kChoose : RPlan::kVeto;
    }
    // A capture needs a bridge on the target; a boarding without capture does not.
    return boardable && (capture == 0 || target->bridge != nullptr) ? RPlan::kChoose : RPlan::kVeto;
}

double BoardingPowerWaitSeconds(const Ship* ship)
{
    // The activation time counts milliseconds; read as seconds the wait would last for ages.
    const double activation = ship != nullptr && ship->transporter != nullptr ? ship->transporter->activateTime : 0;
    // An activation time of 4000 gives 5 seconds; without a transporter the wait is 1 second.
    return activation / 1000.0 + 1.0;
}

// ---- boarding ----

BoardShipPlan::BoardShipPlan(RIA* agent) : BoardShipPlan(agent, nullptr, static_cast<const char*>(nullptr), 0) {}

// Stores the system's name and ship instead of the pointer, and CreateProcess looks the system up
// again on the target.
BoardShipPlan::BoardShipPlan(RIA* agent, Ship* targetShip, Resource* system, int captureFlag)
    : ShipLearningPlan("BoardShipPlan", kLeaf, agent), target(targetShip), capture(captureFlag)
{
    if (system != nullptr) {
        CopyName(systemName, system->name);
        systemOwner = system->ship;
    }
}

BoardShipPlan::BoardShipPlan(RIA* agent, Ship* targetShip, const char* name, int captureFlag)
    : ShipLearningPlan("BoardShipPlan", kLeaf, agent), target(targetShip), systemOwner(targetShip), capture(captureFlag)
{
    CopyName(systemName, name);
}

int BoardShipPlan::VetoMandateOrChooseStatus()
{
    RShipAI* ai = ShipAgent(Agent());
    Ship* t = target != nullptr ? target : (ai != nullptr ? ai->target : nullptr);
    return BoardingVetoStatus(ai, t, capture, BoardingVetoRule{1, false});
}

RProcess* BoardShipPlan::CreateProcess()
{
    RShipAI* ai = ShipAgent(Agent());
    if (ai == nullptr) {
        return nullptr;
    }
    // The agent's target is stored in the plan at the first expansion, so later expansions keep it
    // even if the agent has turned to another ship.
    if (target == nullptr) {
        target = ai->target;
    }
    // A name given without a target ship has no owner and is kept: it is then looked up on the
    // ship the agent attacks.
    if (systemOwner != nullptr && systemOwner != target) {
        // The system was given on another ship; the party keeps its list.
        systemName[0] = '\0';
        systemOwner = nullptr;
    }
    Resource* system = systemName[0] != '\0' && target != nullptr ? shipFindResource(target, systemName) : nullptr;
    // The 0.0 means no approach limit, and the transporter gets 3 seconds.
    return BoardingTree(ai, BoardingRun{ai->ship, target, system, capture, 0.0, 3.0});
}

BoardingPartyAttackResourcePlan::BoardingPartyAttackResourcePlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("BoardingPartyAttackResourcePlan", kLeaf, agent), target(targetShip)
{
}

int BoardingPartyAttackResourcePlan::VetoMandateOrChooseStatus()
{
    RShipAI* ai = ShipAgent(Agent());
    Ship* t = target != nullptr ? target : (ai != nullptr ? ai->target : nullptr);
    // Asks for two marines where BoardShipPlan asks for one, and applies the fighting rule.
    return BoardingVetoStatus(ai, t, 0, BoardingVetoRule{2, true});
}

RProcess* BoardingPartyAttackResourcePlan::CreateProcess()
{
    RShipAI* ai = ShipAgent(Agent());
    if (ai == nullptr) {
        return nullptr;
    }
    if (target == nullptr) {
        target = ai->target;
    }
    Resource* medical = target != nullptr ? target->medical : nullptr;
    const double approachLimit = 20.0 + 10.0 * RandomUniform(0);
    return BoardingTree(ai,
                        BoardingRun{ai->ship, target, medical, 0, approachLimit, BoardingPowerWaitSeconds(ai->ship)});
}

BoardShipThenLoiterPlan::BoardShipThenLoiterPlan(RIA* agent, Ship* targetShip, const char* systemName, int capture)
    : RPlan("BoardShipThenLoiterPlan", kSequence, agent), target(targetShip),
      board(new BoardShipPlan(agent, targetShip, systemName, capture))
{
    // The same plan object is both the board member and the first child, so a change through board
    // affects what the sequence runs.
    AddChildren(board, new BuzzAroundShipPlan(agent, targetShip));
}

// ---- retrieval ----

RetrieveBoardingPartyPlan::RetrieveBoardingPartyPlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("RetrieveBoardingPartyPlan", kLeaf, agent), target(targetShip)
{
}

RProcess* RetrieveBoardingPartyPlan::CreateProcess()
{
    RShipAI* ai = ShipAgent(Agent());
    if (ai == nullptr) {
        return nullptr;
    }
    Ship* own = ai->ship;
    // A local that hides the member: unlike the boarding plans, this one does not store the
    // agent's target and picks it afresh at each expansion.
    Ship* target = this->target != nullptr ? this->target : ai->target;
    // Fixed at expansion and independent of the transporter range: with radii of 800 in all the
    // ship holds at 2300 and counts as arrived at 2500.
    const double stick = own->radius + (target != nullptr ? target->radius : 0.0) + 1500.0;
    RRSVar* t = NewObjectCell(target);
    RRSVar* mask = NewIntCell(511);
    RRSVar* distance = NewDoubleCell(stick);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector());
    RRSVar* flags = NewIntCell(3);
    RRSVar* approach = NewDoubleCell(stick + 200.0);
    debug_print("  Loading RetrieveBoardingPartyPlan for %s\n", own->name);
    RProcess* close = new RDisabling(
        new RShootAtEnemies(mask),
        new RSequential(new RUncloakShip(),
                        new RDisabling(new RWithinRange(t, approach), new PowerManagementWhileGoingTowardsEnemy(t)),
                        new RDisabling(new SucceedWhenFacingShieldDown(t), new PowerManagementWhileBoarding(t))));
    RProcess* fetch =
        new RDisabling(new RShootAtEnemies(mask), new RetrieveBoardingParty(t), new PowerManagementWhileBoarding(t));
    // The check for a killed party stands beside both stages, so losing the party ends the work
    // with success at any point instead of leaving the ship waiting for it.
    RProcess* work =
        new RDisabling(new RStickToTargetShip(t, distance, position, facing),
                       new AdjustCollisionAvoidanceFlags(t, flags), new RUpdateShipCoords(t, position, facing, flags),
                       new SucceedWhenBoardingPartyKilled(t), new RSequential(close, fetch));
    // The target is set before the work starts, so the agent is on the boarded ship when the
    // approach begins.
    return new RSequential(new SetTargetShip(t), work);
}
