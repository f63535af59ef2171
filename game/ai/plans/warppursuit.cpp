/*
 * Decides when an AI ship may jump after a target and builds the process tree that carries out the
 * jump. The four plans share one builder, BuildWarpPursuitTree, and differ in goal, arrival
 * offset, steering flags and whether the tree may leave the star system. Their status methods turn
 * tests of distance, drive and retry delay into a veto, a mandate or, in one plan, a plain choice.
 * The steps of a tree pass values to each other through shared cells, so each call of
 * CreateProcess makes a new set of them.
 */
#include "game/ai/plans/warppursuit.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/warpprocs.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/freespace.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/tasks/steering.h"
#include "game/base/clock.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// The limit itself is treated differently by the tests: at exactly 70000 the follow test refuses
// the jump, while the combat test and WarpToWhereTargetShipIsAtPlan let it pass.
constexpr double kWarpReach = 70000.0;
constexpr double kWarpRetrySeconds = 20.0;
constexpr int32_t kLeaf = 2;

// The cast gives null for a null agent and for one that is not an RShipAI, so callers must handle
// null.
RShipAI* ShipAgentOf(RIA* agent)
{
    return dynamic_cast<RShipAI*>(agent);
}

Ship* AgentShip(RIA* agent)
{
    RShipAI* shipAgent = ShipAgentOf(agent);
    return shipAgent != nullptr ? shipAgent->ship : nullptr;
}

int Mandate(bool yes)
{
    return yes ? RPlan::kMandate : RPlan::kVeto;
}

}  // namespace

// A null agent gives 0, and ShouldFollowTargetInSystemWarp relies on that. The comparison is
// strict: with lastWarpTime at 100, time 120 is still refused and 120.5 is allowed.
int WarpRetryAllowed(const RShipAI* agent)
{
    return agent != nullptr && timeGetGameSeconds() - agent->lastWarpTime > kWarpRetrySeconds ? 1 : 0;
}

// Callers rule out null ships first. Example on one line: with the ship at 0, `from` at 100000 and
// a free point at 130000, the detour of 30000 is within 100000 and the jump of 130000 is long
// enough, so the result is 1. A free point at 60000 also passes the first test, but the jump would
// be under 70000 and the result is 0.
int RoomToArriveNear(const Ship* ship, const Ship* target, const RVector& from, const RVector& direction)
{
    const RVector s = ShipPosition(ship);
    const double d = RVector::Length(RVector::Difference(s, from));
    const RVector free = FindUnoccupiedSpaceNear(ship, GetShipStarSystem(target), from, direction);
    return RVector::Length(RVector::Difference(free, from)) <= d &&
                   RVector::Length(RVector::Difference(free, s)) >= kWarpReach
               ? 1
               : 0;
}

int ShouldFollowTargetInSystemWarp(Ship* ship, Ship* target)
{
    if (ship == nullptr || target == nullptr || HasWorkingWarp(ship) == 0 || IsShipInWarpSequence(ship) != 0) {
        return 0;
    }
    RShipAI* agent = GetShipAI(ship);
    // WarpRetryAllowed must stay first in this condition: it is 0 for a null agent, which stops
    // the evaluation before agent->flags is read.
    if (WarpRetryAllowed(agent) == 0 || SameSystemOrWarpDestination(ship, target) == 0 ||
        (agent->flags & RShipAI::kFollowIntoInSystemWarp) == 0 ||
        DistanceToShipWarpArrival(ship, target) <= kWarpReach) {
        return 0;
    }
    RVector destination;
    destination.FromFloats(target->warpPosition);
    // The search runs on from the destination, away from the ship.
    const RVector away = RVector::Normalized(RVector::Difference(destination, ShipPosition(ship)));
    return RoomToArriveNear(ship, target, destination, away);
}

int ShouldWarpToTargetDuringCombat(Ship* ship, Ship* target)
{
    if (ship == nullptr || target == nullptr || HasWorkingWarp(ship) == 0 || CanSeeShip(ship, target) == 0 ||
        IsShipInWarpSequence(ship) != 0 || IsShipInWarpSequence(target) != 0 || IsSameLocation(ship, target) == 0 ||
        WarpRetryAllowed(GetShipAI(ship)) == 0 || ShipCentreDistance(ship, target) < kWarpReach) {
        return 0;
    }
    // The search runs from the target back toward the ship.
    const RVector t = ShipPosition(target);
    // Because the search comes back toward the ship, it can shorten the jump below the limit. With
    // the target 80000 away and the first free point 20000 back from it, only 60000 remain and the
    // answer is 0.
    return RoomToArriveNear(ship, target, t, RVector::Normalized(RVector::Difference(ShipPosition(ship), t)));
}

// For draws from 0 to 1, x and y lie between 0 and 10000 and z between -15000 and -20000. Three
// draws of 0.5 give (5000, 5000, -17500). The first draw sets z and the third sets x.
RVector FollowArrivalOffset(double r1, double r2, double r3)
{
    return {10000.0 * r3, 10000.0 * r2, -15000.0 - 5000.0 * r1};
}

// Unlike the follow offset, x and y are centred on zero, from -7500 to 7500 for draws from 0 to 1,
// and z runs from -10000 to -20000. Three draws of 0.5 give (0, 0, -15000).
RVector CombatArrivalOffset(double r1, double r2, double r3)
{
    return {15000.0 * r3 - 7500.0, 15000.0 * r2 - 7500.0, -10000.0 * (1.0 + r1)};
}

RProcess* BuildWarpPursuitTree(Ship* target, const RVector& offset, WarpGoal goal, bool mayLeaveSystem,
                               int32_t steeringFlags)
{
    RRSVar* t = NewObjectCell(target);
    RRSVar* o = NewVectorCell(offset);
    RRSVar* destination = NewVectorCell({});
    RRSVar* position = NewVectorCell({});
    RRSVar* facing = NewVectorCell({0.0, 0.0, 1.0});
    RRSVar* flags = NewIntCell(steeringFlags);
    RRSVar* isPlayer = NewIntCell(0);
    // The cast gives both branches a common type, since pointers to the two set-up classes do not
    // convert to each other.
    RProcess* setup = goal == WarpGoal::kWhereTargetWarpsTo
                          ? static_cast<RProcess*>(new SetupWarpWhereTargetShipWarpingTo(t, o, destination))
                          : new SetupWarpWhereTargetShipAt(t, o, destination);
    RProcess* jump = new RWarpFromAToB(destination, NewObjectCell(nullptr));
    if (mayLeaveSystem) {
        // The in-system jump built above becomes the first branch here, because the new expression
        // is evaluated before jump is overwritten. The other branch leaves the system, cruises and
        // warps in, using the same destination cell.
        jump =
            new RIfThenElse(new SucceedIfTargetShipWarpsToSameSystem_ElseFail(t), jump,
                            new RConditional(new RWarpOut(), new ResetPlayerShip(isPlayer), new InterSystemWarpCruise(),
                                             new RWarpIn2(destination), new AfterWarpin()));
    }
    // WarpCleanup stands in the outer sequence and not in the conditional chain, so a failed
    // set-up, turn or jump does not skip it. Moving it inside would tie it to the success of the
    // steps before it.
    return new RSequential(
        new WarpAIInit(), new IsPlayerShip(isPlayer),
        new RDisabling(
            new MonitorPowerForNonPlayerOnly(isPlayer),
            new RConditional(
                setup,
                new RDisabling(new RTurnToClearDirection(position, facing),
                               new RUpdateShipCoords(t, position, facing, flags)),
                new RDisabling(new SetNonPlayerWarpPower(isPlayer),
                               new RConditional(
                                   new RDisabling(new AfterFindingClearDirectionPriorToWarp(isPlayer, position, facing),
                                                  new RUpdateShipCoords(t, position, facing, flags)),
                                   jump)))),
        new WarpCleanup(isPlayer, NewIntCell(0)));
}

FollowTargetShipDuringInSystemWarpPlan::FollowTargetShipDuringInSystemWarpPlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("FollowTargetShipDuringInSystemWarpPlan", kLeaf, agent), target(targetShip)
{
}

FollowTargetShipDuringInSystemWarpPlan::~FollowTargetShipDuringInSystemWarpPlan()
{
    // The agent is looked up for the log text, so it must still be alive when the plan is deleted.
    const Ship* own = AgentShip(Agent());
    debug_print("Plan FollowTargetShipDuringInSystemWarpPlan for %s deleted\n", own != nullptr ? own->name : "?");
}

RProcess* FollowTargetShipDuringInSystemWarpPlan::CreateProcess()
{
    const Ship* own = AgentShip(Agent());
    debug_print("Running FollowTargetShipDuringInSystemWarpPlan: %s following %s into warp\n",
                own != nullptr ? own->name : "?", target != nullptr ? target->name : "?");
    // Separate statements fix the order of the draws. As arguments of one call they could be
    // evaluated in any order.
    const double r1 = RandomUniform(0);
    const double r2 = RandomUniform(0);
    const double r3 = RandomUniform(0);
    return BuildWarpPursuitTree(target, FollowArrivalOffset(r1, r2, r3), WarpGoal::kWhereTargetWarpsTo, true,
                                kSteerAvoidShips);
}

int FollowTargetShipDuringInSystemWarpPlan::VetoMandateOrChooseStatus()
{
    return Mandate(ShouldFollowTargetInSystemWarp(AgentShip(Agent()), target) != 0);
}

namespace {

RVector CombatOffset()
{
    const double r1 = RandomUniform(0);
    const double r2 = RandomUniform(0);
    const double r3 = RandomUniform(0);
    return CombatArrivalOffset(r1, r2, r3);
}

}  // namespace

// The offset is drawn once, at construction, so every tree this plan creates aims at the same
// offset. FollowTargetShipDuringInSystemWarpPlan draws a new one for each tree.
WarpToTargetShipDuringCombat::WarpToTargetShipDuringCombat(RIA* agent, Ship* targetShip)
    : WarpToTargetShipDuringCombat(agent, targetShip, CombatOffset())
{
}

WarpToTargetShipDuringCombat::WarpToTargetShipDuringCombat(RIA* agent, Ship* targetShip, const RVector& arrival)
    : ShipLearningPlan("WarpToTargetShipDuringCombat", kLeaf, agent), target(targetShip), offset(arrival)
{
}

RProcess* WarpToTargetShipDuringCombat::CreateProcess()
{
    const Ship* own = AgentShip(Agent());
    debug_print("Running WarpToTargetShipDuringCombat %s following %s \n", own != nullptr ? own->name : "?",
                target != nullptr ? target->name : "?");
    return BuildWarpPursuitTree(target, offset, WarpGoal::kWhereTargetIs, false, kSteerAvoidShips);
}

int WarpToTargetShipDuringCombat::VetoMandateOrChooseStatus()
{
    return Mandate(ShouldWarpToTargetDuringCombat(AgentShip(Agent()), target) != 0);
}

WarpToWhereTargetShipIsWarpingToPlan::WarpToWhereTargetShipIsWarpingToPlan(RIA* agent, Ship* target,
                                                                           const RVector& offset)
    : ShipLearningPlan("WarpToWhereTargetShipIsWarpingToPlan", kLeaf, agent), ship(target), point(offset)
{
}

RProcess* WarpToWhereTargetShipIsWarpingToPlan::CreateProcess()
{
    return BuildWarpPursuitTree(ship, point, WarpGoal::kWhereTargetWarpsTo, true, kSteerAvoidShips | kSteerAvoidFire);
}

// The retry delay counts only for short jumps. Five seconds after a failed attempt, an arrival
// point 90000 away is still a mandate, but one 50000 away is a veto, and it becomes a choice once
// the delay has passed.
int WarpToWhereTargetShipIsWarpingToPlan::VetoMandateOrChooseStatus()
{
    Ship* own = AgentShip(Agent());
    if (HasWorkingWarp(own) == 0) {
        return RPlan::kVeto;
    }
    if (DistanceToShipWarpArrival(own, ship) > kWarpReach) {
        return RPlan::kMandate;
    }
    return WarpRetryAllowed(ShipAgentOf(Agent())) != 0 ? RPlan::kChoose : RPlan::kVeto;
}

WarpToWhereTargetShipIsAtPlan::WarpToWhereTargetShipIsAtPlan(RIA* agent, Ship* target, const RVector& offset)
    : ShipLearningPlan("WarpToWhereTargetShipIsAtPlan", kLeaf, agent), ship(target), point(offset)
{
}

RProcess* WarpToWhereTargetShipIsAtPlan::CreateProcess()
{
    return BuildWarpPursuitTree(ship, point, WarpGoal::kWhereTargetIs, false, kSteerAvoidShips | kSteerAvoidFire);
}

// Status is a mandate or a veto, never a plain choice. Unlike the combat test, it asks neither
// whether the target can be seen nor whether there is room to arrive.
int WarpToWhereTargetShipIsAtPlan::VetoMandateOrChooseStatus()
{
    Ship* own = AgentShip(Agent());
    if (own == nullptr || ship == nullptr || IsShipInWarpSequence(own) != 0 || IsShipInWarpSequence(ship) != 0 ||
        IsSameLocation(own, ship) == 0 || ShipCentreDistance(own, ship) < kWarpReach || HasWorkingWarp(own) == 0) {
        return RPlan::kVeto;
    }
    return Mandate(WarpRetryAllowed(ShipAgentOf(Agent())) != 0);
}
