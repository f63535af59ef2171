/*
 * Keeps a wingman with its boss, the ship that shipGetEscortLeader returns, and runs the capture
 * of a ship on the boss's behalf. FollowAsWingmanPlan offers four children: fly in formation, warp
 * to a distant boss, warp after a departing one, or loiter. The boss conditions below drive their
 * status, and MonitorFollowAsWingmanAuxPlan uses the same conditions to end formation flight when
 * they change. Both warp trees are assembled from WarpCells, whose cells link turning, steering
 * and drive. The watchers WatchForWingmanBossDoingOutOfSystemWarp and MonitorCaptureShip keep
 * running and act by loading a new root plan, or in the second case also by asking the planner to
 * choose again.
 */
#include "game/ai/plans/wingmanplans.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/approachplans.h"
#include "game/ai/plans/boardingplans.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/plans/followplans.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ai/targeting/enemychoice.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/warpprocs.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/formation.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/orbit.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ai/tasks/timedprocs.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "zwk/debug.h"

namespace {

constexpr int32_t kAvoidAll = 3;
constexpr int32_t kEveryWeapon = 511;
constexpr int32_t kRestartChoice = 8;
// Farther than this from its boss in the same system, a wingman warps to it.
constexpr double kFarInSystem = 60000.0;
// A boss arriving this near the wingman in its system is not warping away.
constexpr double kWarpingNear = 70000.0;

RShipAI* AgentOf(const RPlan* plan)
{
    return dynamic_cast<RShipAI*>(plan->Agent());
}

// Null when the agent is not an RShipAI or has no ship, so the callers must allow for it.
Ship* OwnShip(const RPlan* plan)
{
    RShipAI* agent = AgentOf(plan);
    return agent != nullptr ? agent->ship : nullptr;
}

bool HasWarpSystem(const Ship* ship)
{
    return ship != nullptr && ship->warp != nullptr;
}

// A ship of radius 200 gets 4300; without a ship the result is 4000.
double LoiterRadiusOf(const Ship* own)
{
    return 1.5 * (own != nullptr ? own->radius : 0.0) + 4000.0;
}

void RestartChoice(RShipAI* agent)
{
    agent->SendPlannerMessage(kRestartChoice, 0, nullptr);
}

// The modes are spread over two flag words, so both are cleared; all other bits keep their values.
void ClearModes(RShipAI* agent)
{
    agent->flags &= ~RShipAI::kModeBits;
    agent->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
}

// The pieces of the wingman's warp trees.
struct WarpCells {
    // Each WarpCells object creates its own cells, so one object serves one tree. A copy of the
    // object would point to the same cells.
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // Stays 0 in the warp trees, whereas formation and loitering normally pass kAvoidAll.
    RRSVar* steer = NewIntCell(0);
    RRSVar* isPlayer = NewIntCell(0);
    RRSVar* other;  // the ship the steering keeps in view

    explicit WarpCells(RRSVar* steeringOther) : other(steeringOther) {}

    // Builds a new process at each call, so Turn and Engage get separate steering processes that
    // work on the same position and facing cells.
    RProcess* Steering() const { return new RUpdateShipCoords(other, position, facing, steer); }
    RProcess* Turn(RProcess* turn) const { return new RDisabling(turn, Steering()); }
    // The warp power process runs beside the whole chain, both the ready test and the warp.
    // Steering accompanies only the ready test and is not part of the warp step.
    RProcess* Engage(RProcess* warp) const
    {
        return new RDisabling(
            new SetNonPlayerWarpPower(isPlayer),
            new RConditional(new RDisabling(new AfterFindingClearDirectionPriorToWarp(isPlayer, position, facing),
                                            Steering()),
                             warp));
    }
};

}  // namespace

// ---- the boss conditions ----

int IsWingmanBossFarInSystem(Ship* own, Ship* boss)
{
    // Both ships must be out of any warp sequence and in the same location, since the distance is
    // only compared within a system. At exactly 60000 the boss does not yet count as far.
    if (own == nullptr || IsShipIgnoredByAI(boss) != 0 || IsShipInWarpSequence(own) != 0 ||
        IsShipInWarpSequence(boss) != 0 || IsSameLocation(own, boss) == 0) {
        return 0;
    }
    return DistanceBetweenShips(own, boss) > kFarInSystem && HasWorkingWarp(own) != 0 ? 1 : 0;
}

int IsWingmanBossWarpingAway(Ship* own, Ship* boss)
{
    if (own == nullptr || boss == nullptr || IsShipInWarpSequence(own) != 0 || IsShipInWarp(boss) == 0 ||
        HasWorkingWarp(own) == 0) {
        return 0;
    }
    // A boss that will arrive within 70000 of the wingman gives 0 here, so the wingman does not
    // jump after it.
    return IsShipWarpingNear(own, boss, kWarpingNear) == 0 ? 1 : 0;
}

// Covers the cases a warp cannot solve: the boss is to be ignored, or it is in warp and the
// wingman's drive does not work. The first case is tested before own, so it gives 1 even without a
// ship.
int IsWingmanBossWarpingNoDriveOrGone(Ship* own, Ship* boss)
{
    if (IsShipIgnoredByAI(boss) != 0) {
        return 1;
    }
    return own != nullptr && IsShipInWarpSequence(own) == 0 && IsShipInWarp(boss) != 0 && HasWorkingWarp(own) == 0
               ? 1
               : 0;
}

// This is what remains when the other three conditions fail, not a test of closeness. A wingman
// already in a warp sequence counts as being with a boss that is not ignored, and so does one
// whose boss is warping to a point within 70000 of it.
int IsWingmanWithBoss(Ship* own, Ship* boss)
{
    return IsWingmanBossFarInSystem(own, boss) == 0 && IsWingmanBossWarpingAway(own, boss) == 0 &&
                   IsWingmanBossWarpingNoDriveOrGone(own, boss) == 0
               ? 1
               : 0;
}

// ---- the formation choice ----

FollowAsWingmanPlan::FollowAsWingmanPlan(RIA* agent) : RPlan("FollowAsWingmanPlan", kChoice, agent)
{
    AddChildren(new FollowAsWingmanAuxPlan(agent), new WingmanInSystemWarpToBossPlan(agent),
                new WingmanWarpToWhereBossIsWarpingToPlan(agent), new WingmanLoiterAroundPlan(agent));
    // Constructing the plan already changes the agent, because its learning memory is reopened and
    // its target set to null. Create the plan only when it is about to be used.
    if (RShipAI* ai = AgentOf(this)) {
        ai->OpenLearningMemory(nullptr);
        ai->SetTargetQuiet(nullptr);
    }
}

RProcess* FollowAsWingmanPlan::CreateProcess()
{
    // The cloaking monitor returns nothing but RUNNING, so it is never what completes this
    // process.
    return new RConcurrent(new MonitorWingmansBossForCloaking(), new SetupShipAIMemory(NewObjectCell(nullptr)));
}

int FollowAsWingmanAuxPlan::VetoMandateOrChooseStatus()
{
    // Never vetoed, so formation flight stays available as a choice even when one of the other
    // children is mandated.
    Ship* own = OwnShip(this);
    return IsWingmanWithBoss(own, shipGetEscortLeader(own)) != 0 ? kMandate : kChoose;
}

RProcess* FollowAsWingmanAuxPlan::CreateProcess()
{
    Ship* own = OwnShip(this);
    RRSVar* reference = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    // Decided once, when the tree is built: the camera ship flies with flags 0, and a later change
    // of camera ship has no effect until a new tree is created.
    const int32_t avoid = own != nullptr && own == shipGetCameraShip() ? 0 : kAvoidAll;
    // Two members end the formation: the one that waits for the boss to die, and the monitor that
    // succeeds once the boss is no longer with the wingman. The other members work on the shared
    // reference, position and facing cells.
    return new RDisabling(new SucceedWhenWingmanBossDies(), new FollowAsWingman(position, facing, reference),
                          new RUpdateShipCoords(reference, position, facing, NewIntCell(avoid)),
                          new RShootAtEnemies(NewIntCell(kEveryWeapon)),
                          new PowerManagementWhileGoingTowardsEnemy(reference), new MonitorFollowAsWingmanAuxPlan());
}

int WingmanInSystemWarpToBossPlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip(this);
    if (IsWingmanBossFarInSystem(own, shipGetEscortLeader(own)) != 0) {
        return kMandate;
    }
    // Only the presence of a warp system counts here. A damaged drive therefore still leaves the
    // plan open to choice, while the mandate above requires a working one.
    return HasWarpSystem(own) ? kChoose : kVeto;
}

RProcess* WingmanInSystemWarpToBossPlan::CreateProcess()
{
    const WarpCells c(NewObjectCell(nullptr));
    RRSVar* destination = NewVectorCell(RVector());
    RRSVar* direction = NewVectorCell(RVector());
    RRSVar* body = NewObjectCell(nullptr);
    // The order follows the cells: the set-up is given destination and direction, the script check
    // can stop the chain before the ship turns, and the turn and the jump then use what was set
    // up. The clean-up and RTurnAIOn stand outside the conditional chain so that a failed step
    // does not skip them.
    return new RSequential(
        new WarpAIInit(), new IsPlayerShip(c.isPlayer),
        new RDisabling(new MonitorPowerForNonPlayerOnly(c.isPlayer),
                       new RConditional(new SetupWingmanWarpToBossInSameSystem(destination, direction),
                                        new CheckWithScriptsBeforeWarping(),
                                        new SetupInitialWarpDirection(destination, body, direction),
                                        c.Turn(new RTurnToClearDirectionNear(direction, destination, c.position,
                                                                             c.facing)),
                                        c.Engage(new RWarpFromAToB(destination, body)), new AfterWarpin())),
        new WarpCleanup(c.isPlayer, NewIntCell(0)), new RTurnAIOn());
}

int WingmanWarpToWhereBossIsWarpingToPlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip(this);
    if (IsWingmanBossWarpingAway(own, shipGetEscortLeader(own)) != 0) {
        return kMandate;
    }
    return HasWarpSystem(own) ? kChoose : kVeto;
}

RProcess* WingmanWarpToWhereBossIsWarpingToPlan::CreateProcess()
{
    RRSVar* boss = NewObjectCell(nullptr);
    // The steering shares the boss cell, so it sees the boss as soon as GetWingmansBoss has
    // written it.
    const WarpCells c(boss);
    RRSVar* relative = NewVectorCell(RVector());
    RRSVar* destination = NewVectorCell(RVector());
    RRSVar* body = NewObjectCell(nullptr);
    RProcess* warp = new RIfThenElse(
        new SucceedIfTargetShipWarpsToSameSystem_ElseFail(boss), new RWarpFromAToB(destination, body),
        new RConditional(new RWarpOut(), new ResetPlayerShip(c.isPlayer), new InterSystemWarpCruise(),
                         new RWarpIn2(destination), new AfterWarpin()));
    // GetWingmansBoss must come first because the boss cell starts out null and the set-up, the
    // steering and the same-system test all use it. The relative position likewise has to be
    // written before the set-up that takes it.
    return new RSequential(
        new GetWingmansBoss(boss), new WarpAIInit(), new IsPlayerShip(c.isPlayer),
        new RDisabling(new MonitorPowerForNonPlayerOnly(c.isPlayer),
                       new RConditional(new GetWingmanRelativePositionForWarping(relative),
                                        new SetupWarpWhereTargetShipWarpingTo(boss, relative, destination),
                                        c.Turn(new RTurnToClearDirection(c.position, c.facing)), c.Engage(warp))),
        new WarpCleanup(c.isPlayer, NewIntCell(0)), new RTurnAIOn());
}

int WingmanLoiterAroundPlan::VetoMandateOrChooseStatus()
{
    Ship* own = OwnShip(this);
    // Mandated when the boss is gone or cannot be followed, and otherwise still open to choice, so
    // this child never vetoes itself.
    return IsWingmanBossWarpingNoDriveOrGone(own, shipGetEscortLeader(own)) != 0 ? kMandate : kChoose;
}

RProcess* WingmanLoiterAroundPlan::CreateProcess()
{
    Ship* own = OwnShip(this);
    // For a draw from 0 to 1 the wait lasts 6 to 11 seconds; 0.5 gives 8.5. The timer ends the
    // loitering, so the wingman does not circle indefinitely on an old decision.
    const double wait = 6.0 + 5.0 * RandomUniform(0);
    debug_print("Running LoiterAroundShip process for %7.2f sec for %s\n", wait, own != nullptr ? own->name : "");
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    return new RSequential(
        new SetLoiteringFlagProcess(),
        new RDisabling(new MonitorCloaking(),
                       new LoiterAroundCurrentLocation(NewDoubleCell(LoiterRadiusOf(own)), position, facing),
                       new RUpdateShipCoords(none, position, facing, NewIntCell(kAvoidAll)),
                       new PowerManagementWhileFlyingAwayFrom(none),
                       new SucceedAfterWaitingNSeconds(NewDoubleCell(wait))));
}

RProcess* WingmanWaitInFormationForEnemyToAttackPlan::CreateProcess()
{
    Ship* own = OwnShip(this);
    RRSVar* reference = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    RRSVar* outer = NewDoubleCell(range);
    // The inner range is half the outer one, so a range of 40000 gives 20000.
    RRSVar* inner = NewDoubleCell(range / 2.0);
    RRSVar* avoid = NewIntCell(kAvoidAll);
    RProcess* formation = new RDisabling(new SucceedWhenWingmanBossDies(), new MonitorCloaking(),
                                         new FollowAsWingman(position, facing, reference),
                                         new RUpdateShipCoords(reference, position, facing, avoid),
                                         new FindEnemyTarget(outer, inner, reference),
                                         new PowerManagementWhileFlyingAwayFrom(reference));
    // Takes over when the formation part ends, using the same position and facing cells. It has no
    // test for the boss's death, because it must be able to go on without a boss.
    RProcess* loiter = new RDisabling(
        new MonitorCloaking(), new LoiterAroundCurrentLocation(NewDoubleCell(LoiterRadiusOf(own)), position, facing),
        new RUpdateShipCoords(reference, position, facing, avoid), new FindEnemyTarget(outer, inner, reference),
        new PowerManagementWhileFlyingAwayFrom(reference));
    // The watcher spans both parts and never finishes by itself; it interrupts them by loading
    // another root plan.
    return new RDisabling(new WatchForWingmanBossDoingOutOfSystemWarp(), new RSequential(formation, loiter));
}

// ---- the capture ----

CaptureShipPlan::CaptureShipPlan(RIA* agent, Ship* target, Ship* boss)
    : ShipLearningPlan("CaptureShipPlan", kChoice, agent), ship(target), leader(boss)
{
    // Missing ships count as radius 0. With a boss of radius 300 and an own ship of 100, the two
    // follow distances are 400 and 1900. The follow and warp children are aimed at the boss, while
    // boarding and the tractor are aimed at the target.
    const double rb = boss != nullptr ? boss->radius : 0.0;
    const Ship* own = OwnShip(this);
    const double ro = own != nullptr ? own->radius : 0.0;
    AddChildren(new BoardShipPlan(agent, target, static_cast<Resource*>(nullptr), 1),
                new FollowShipPlan(agent, boss, rb + ro, rb + ro + 1500.0, kEveryWeapon),
                new WarpToWhereTargetShipIsAtPlan(agent, boss), new WarpToWhereTargetShipIsWarpingToPlan(agent, boss),
                new TractorChooseTargetPlan(agent, target));
}

RProcess* CaptureShipPlan::CreateProcess()
{
    return new WatchForWingmanBossDoingOutOfSystemWarp();
}

// ---- the processes ----

MonitorFollowAsWingmanAuxPlan::MonitorFollowAsWingmanAuxPlan()
    : RProcess("MonitorFollowAsWingmanAuxPlan", nullptr, nullptr, nullptr, nullptr)
{
}

int16_t MonitorFollowAsWingmanAuxPlan::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    // Success means that the wingman is no longer with its boss, which ends the formation so that
    // another child can be chosen.
    return IsWingmanWithBoss(own, shipGetEscortLeader(own)) != 0 ? RUNNING : SUCCEEDED;
}

MonitorWingmansBossForCloaking::MonitorWingmansBossForCloaking()
    : RProcess("MonitorWingmansBossForCloaking", nullptr, nullptr, nullptr, nullptr)
{
}

int16_t MonitorWingmansBossForCloaking::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* boss = shipGetEscortLeader(own);
    if (own == nullptr || boss == nullptr || own->cloak == nullptr) {
        return RUNNING;
    }
    const uint32_t cloakedOrCloaking = kShipCloaked | kShipCloaking;
    const bool ownCloaking = (own->flags & cloakedOrCloaking) != 0;
    // The pending activation is checked so that a cloak already on its way is not ordered again at
    // every run. Decloaking needs a boss that is decloaking or visible and a wingman that is
    // cloaked or cloaking, so a wingman in step with its boss gets no order.
    if ((boss->flags & cloakedOrCloaking) != 0 && !ownCloaking && own->cloak->pendingActivation == nullptr) {
        shipCloak(own);
    } else if ((boss->flags & (kShipDecloaking | kShipVisible)) != 0 && ownCloaking) {
        shipDecloak(own, 0);
    }
    return RUNNING;
}

WatchForWingmanBossDoingOutOfSystemWarp::WatchForWingmanBossDoingOutOfSystemWarp()
    : RProcess("WatchForWingmanBossDoingOutOfSystemWarp", nullptr, nullptr, nullptr, nullptr)
{
}

int16_t WatchForWingmanBossDoingOutOfSystemWarp::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    Ship* boss = shipGetEscortLeader(own);
    // Fighters, ships already in a warp sequence and ships without a working drive keep their
    // present plan, since a switch to following by warp would not suit them.
    if (boss == nullptr || (own->flags2 & kShip2Fighter) != 0 || IsShipInWarpSequence(own) != 0 ||
        HasWorkingWarp(own) == 0) {
        return RUNNING;
    }
    if (IsShipWarpingElsewhere(own, boss) != 0) {
        LoadRootPlan(agent, new FollowAsWingmanPlan(agent));
    }
    return RUNNING;
}

GetWingmansBoss::GetWingmansBoss(RRSVar* boss)
    : RProcess("GetWingmansBoss", nullptr, nullptr, new RRSVarList(boss), nullptr)
{
}

int16_t GetWingmansBoss::Execute()
{
    // Succeeds even when there is no boss and writes whatever the lookup returned, so later steps
    // have to cope with a null ship.
    OutputObject(this, 0, shipGetEscortLeader(ProcessShip(this)));
    return SUCCEEDED;
}

GetWingmanRelativePositionForWarping::GetWingmanRelativePositionForWarping(RRSVar* relative)
    : RProcess("GetWingmanRelativePositionForWarping", nullptr, nullptr, new RRSVarList(relative), nullptr)
{
}

int16_t GetWingmanRelativePositionForWarping::Execute()
{
    const EscortSlot* slot = shipGetEscortSlot(ProcessShip(this));
    if (slot == nullptr) {
        TaskWriteVector(this, 0, RVector(0.0, 0.0, -5000.0));
        return SUCCEEDED;
    }
    const RVector offset(slot->offset[0], slot->offset[1], slot->offset[2]);
    const double length = RVector::Length(offset);
    // A zero offset has no direction to be pushed out along.
    RVector out = offset;
    if (length > 0.0) {
        // Moves the slot 7000 farther out along its own direction, and the line below takes
        // another 7000 off z. The slot (3000, 0, -4000) has length 5000 and factor 1.4, becomes
        // (7200, 0, -9600) and ends as (7200, 0, -16600). A zero slot ends as (0, 0, -7000).
        out = RVector::Sum(out, RVector::Scaled(offset, 7000.0 / length));
    }
    out.z -= 7000.0;
    TaskWriteVector(this, 0, out);
    return SUCCEEDED;
}

MonitorCaptureShip::MonitorCaptureShip(RRSVar* target, RRSVar* second)
    : RProcess("MonitorCaptureShip", nullptr, new RRSVarList(target, second), nullptr, nullptr)
{
}

int16_t MonitorCaptureShip::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr) {
        return RUNNING;
    }
    // The first run only clears the mode flags left from earlier activity. The tests below read
    // some of those flags, so they wait until the next run.
    if (!started_) {
        started_ = true;
        ClearModes(agent);
        return RUNNING;
    }
    Ship* target = InputShip(this, 0);
    const bool boarding = (agent->flags & RShipAI::kBoarding) != 0;
    // Tested before everything else: once the target is on the wingman's own team there is nothing
    // left to capture, whatever the flags say.
    if (target != nullptr && own->team == target->team) {
        LoadRootPlan(agent, new FollowAsWingmanPlan(agent));
    } else if (boarding && (IsShipIgnoredByAI(target) != 0 || IsSameLocation(own, target) == 0 ||
                            IsShipWarping(target) != 0)) {
        // The second input decides what follows a lost target: if that ship is to be ignored, the
        // wingman waits to attack from afar; otherwise the planner chooses again.
        if (IsShipIgnoredByAI(InputShip(this, 1)) != 0) {
            LoadRootPlan(agent, NewWaitToAttackFromAfarPlan(agent));
        } else {
            RestartChoice(agent);
        }
    } else if (!boarding || agent->IsHostile(target) != 0) {
        Ship* holder = own->tractoredBy;
        // The choice is restarted only when the tractor situation has changed: while fighting a
        // tractor beam, when no ship holds the wingman any longer; otherwise, when a hostile ship
        // has taken hold of it.
        if ((agent->flags & RShipAI::kFightingTractoring) != 0) {
            if (holder == nullptr) {
                RestartChoice(agent);
            }
        } else if (holder != nullptr && agent->IsHostile(holder) != 0) {
            RestartChoice(agent);
        }
    } else {
        // Reached while boarding a target that is no longer hostile but has not joined the
        // wingman's team.
        RestartChoice(agent);
    }
    return RUNNING;
}
