/*
 * Builds the tree of plans with which a ship fights one target, and watches that target while the
 * fight runs. FightPlan offers special manoeuvres beside MainFightPlan, which picks a system of
 * the target to aim at and then a tactic. FightPlan's process stores the target in the agent, and
 * MonitorFightPlanTarget reads it from there on each run. The monitor never steers: it changes
 * course by messages to the planner, either loading a new root plan or having the choice made
 * again, when the plans' veto and mandate rules decide.
 */
#include "game/ai/plans/fightplan.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "game/ai/core/rconditions.h"
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/cloaking.h"
#include "game/ai/plans/boardingplans.h"
#include "game/ai/plans/fightchildren.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ai/plans/orbitattack.h"
#include "game/ai/plans/closecombat.h"
#include "game/ai/plans/approachplans.h"
#include "game/ai/plans/specialattacks.h"
#include "game/ai/plans/wingmanplans.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/plans/emergency.h"
#include "game/ai/plans/potshots.h"
#include "game/ai/plans/retreat.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/plans/tractorpummel.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/selfdestruct.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

// Planner message codes: 7 comes with the plan to load, 8 carries nothing and has the choice made
// again.
constexpr int32_t kLoadPlan = 7;
constexpr int32_t kRestartChoice = 8;
// Unseen this long, a cloaked target is given up for another enemy.
constexpr double kGiveUpCloakedSeconds = 60.0;

// The last stand is built without an agent; the fight's graph has one from the start.
RPlan* LastStand(RIA* agent, Ship* target)
{
    RPlan* plan = new LastStandPlan(target);
    plan->SetAgent(agent);
    return plan;
}

template <class P>
RPlan* Tactic(RIA* agent, Ship* target)
{
    return new P(agent, target);
}

}  // namespace

// ---- the fight ----

FightPlan::FightPlan(RIA* agent, Ship* targetShip, const char* preferredTargetName)
    : RPlan("FightPlan", kChoice, agent), target(targetShip)
{
    RShipAI* ai = static_cast<RShipAI*>(agent);
    // This is only logged; the plan is built all the same.
    if (target != nullptr && target == shipGetCameraShip()) {
        debug_print("%s told to fight external camera!\n", ai != nullptr && ai->ship != nullptr ? ai->ship->name : "");
    }
    // Without a name preferredTarget stays empty, which CreateProcess takes as no preference.
    if (preferredTargetName != nullptr) {
        std::strncpy(preferredTarget, preferredTargetName, kPreferredTargetMax);
    }
    if (ai != nullptr && ai->ship != nullptr) {
        ai->OpenLearningMemory(target);
    }
    // Twenty at a time: the last child goes in first.
    AddChildren(Tactic<CircleBehindEnemyPlan>(agent, target));
    AddChildren(new GDDSRamAttackPlan(agent, target), new UseGHRCPlan(agent, target),
                new UseGHRCPlan2(agent, target), new LeaveTerrainBeforeWarpingPlan(agent, target),
                new TractorChooseTargetPlan(agent, target),
                new FaceAndShootPlan2(agent, target), new MainFightPlan(agent, target),
                new EvadePlan(agent, "Evade"), Tactic<EmergencyReverseManeuverPlan1>(agent, target),
                Tactic<EmergencyStopManeuverPlan1>(agent, target), new WaitToSeeEnemyPlan(agent),
                Tactic<TractorAndPummelSubPlan>(agent, target), Tactic<TractorAndPummelSubPlanB>(agent, target),
                LastStand(agent, target), Tactic<BoardingPartyAttackResourcePlan>(agent, target),
                new WebCannonAndPummelPlan(agent, target),
                Tactic<HighSpeedPotShotsFromDistancePlan>(agent, target),
                new FollowTargetShipDuringInSystemWarpPlan(agent, target),
                new WarpToTargetShipDuringCombat(agent, target),
                new SearchForCloakedShipWhileFightingPlan(agent, target));
}

RProcess* FightPlan::CreateProcess()
{
    RShipAI* ai = static_cast<RShipAI*>(Agent());
    if (ai == nullptr) {
        return nullptr;
    }
    // The agent's target has to be in place before the monitors run, since MonitorFightPlanTarget
    // looks at the agent and not at this plan. A null target ends the fight on the monitor's
    // second run.
    RRSVar* targetCell = NewObjectCell(target);
    ai->SetEscort(nullptr);
    ai->SetTargetQuiet(target);
    RProcess* monitors =
        new RConcurrent(new SetShipToldToAttack(targetCell), new MonitorFightPlanTarget(), new MonitorCloaking(),
                        new WatchForWingmanBossDoingOutOfSystemWarp(), new SetupShipAIMemory(targetCell));
    // The mark and the name work together: PreferredTargetPlan compares the name only while the
    // mark is set, and mandates the aim whose resource bears it.
    if (preferredTarget[0] != '\0') {
        ai->flags |= RShipAI::kPreferredChoice;
        ai->SetPreferredChoice(preferredTarget);
    }
    return monitors;
}

// ---- the main fight and its aims ----

MainFightPlan::MainFightPlan(RIA* agent, Ship* targetShip)
    : ShipLearningPlan("MainFightPlan", kChoice, agent), target(targetShip)
{
    // One tactics node is shared by all the aims and is also a child of the main fight itself, so
    // a tactic can be chosen with or without an aim. A change to this list therefore affects every
    // aim.
    RPlan* tactics = new RPlan("CommonNodeAfterSettingPreferredTarget", kChoice, agent);
    tactics->AddChildren(Tactic<DiveFullVelPlan>(agent, target), Tactic<DiveHalfVelPlan>(agent, target),
                         Tactic<FightInPlacePlan>(agent, target), Tactic<SimpleRetreatPlan>(agent, target),
                         Tactic<PolarRetreatPlan>(agent, target), Tactic<FastOrbitAttackPlan>(agent, target),
                         Tactic<FaceAndFollowPlan>(agent, target), new GDDSRamAttackPlan(agent, target),
                         new UseGHRCPlan(agent, target), new UseGHRCPlan2(agent, target));
    RPlan* aims[PreferredTargetPlan::kCodes] = {};
    // Each index equals the aim's code, which ties together kAimNames, ResourceOfCode and the
    // child list below. A new code has to be added in all of them.
    for (int32_t code = PreferredTargetPlan::kCodes - 1; code >= 0; --code) {
        aims[code] = new PreferredTargetPlan(code, agent, target, tactics);
    }
    AddChildren(aims[0], aims[1], aims[2], aims[3], aims[4], aims[5], aims[6], aims[7], aims[8], aims[9], aims[10],
                aims[11], aims[12], aims[13], aims[14], tactics);
}

RProcess* MainFightPlan::CreateProcess()
{
    RShipAI* ai = static_cast<RShipAI*>(Agent());
    debug_print("Running %s for %s\n", Name(), ai != nullptr && ai->ship != nullptr ? ai->ship->name : "");
    return new SetAttackingFlagProcess();
}

int MainFightPlan::VetoMandateOrChooseStatus()
{
    RShipAI* ai = static_cast<RShipAI*>(Agent());
    Ship* own = ai != nullptr ? ai->ship : nullptr;
    // The ship's own attack condition, when it has one and it holds, forces the main fight.
    // Otherwise the plan competes with its siblings; it never vetoes itself.
    if (own != nullptr && own->attackWhen != nullptr && EvaluateConditionProgram(own->attackWhen) != 0) {
        return kMandate;
    }
    return kChoose;
}

namespace {

// Indexed by aim code, so the order must match the cases in ResourceOfCode.
const char* const kAimNames[PreferredTargetPlan::kCodes] = {
    "PTP_auxiliary", "PTP_cloak",   "PTP_ecm",       "PTP_hull",      "PTP_heavy",
    "PTP_heavy2",    "PTP_impulse", "PTP_phasers",   "PTP_planetTargets", "PTP_secondary",
    "PTP_scanners",  "PTP_specialWeaponResource", "PTP_tractor", "PTP_transporter", "PTP_warp"};

}  // namespace

PreferredTargetPlan::PreferredTargetPlan(int32_t aim, RIA* agent, Ship* targetShip, RPlan* tactics)
    : ShipLearningPlan("PreferredTargetPlan", kSequence, agent), code(aim), target(targetShip)
{
    // A code outside the table keeps the class name given to the base constructor.
    if (const char* name = NameOfCode(code)) {
        SetName(name);
    }
    if (tactics != nullptr) {
        AddChildren(tactics);
    }
}

const char* PreferredTargetPlan::NameOfCode(int32_t code)
{
    return code >= 0 && code < kCodes ? kAimNames[code] : nullptr;
}

Resource* PreferredTargetPlan::ResourceOfCode(const Ship* ship, int32_t code)
{
    if (ship == nullptr) {
        return nullptr;
    }
    // The weapon banks do not follow the order of the codes: codes 7, 9, 4, 5 and 11 stand for
    // banks 0 to 4. Code 9, PTP_secondary, is thus bank 1.
    switch (code) {
    case 0: return ship->auxiliary;
    case 1: return ship->cloak;
    case 2: return ship->ecm;
    case 3: return ship->hull;
    case 4: return ship->weaponBanks[2];
    case 5: return ship->weaponBanks[3];
    case 6: return ship->impulse;
    case 7: return ship->weaponBanks[0];
    case 8: return ship->planetTargets;
    case 9: return ship->weaponBanks[1];
    case 10: return ship->scanners;
    case 11: return ship->weaponBanks[4];
    case 12: return ship->tractorBeam;
    case 13: return ship->transporter;
    case 14: return ship->warp;
    default: return nullptr;
    }
}

RProcess* PreferredTargetPlan::CreateProcess()
{
    // An aim runs nothing of its own; the work is done by the tactics node below it.
    return nullptr;
}

int PreferredTargetPlan::VetoMandateOrChooseStatus()
{
    if (target == nullptr) {
        debug_print("ERROR: Null targetShip for %s in PreferredTargetPlan::VetoMandateOrChooseStatus\n", Name());
        return kVeto;
    }
    const Resource* resource = ResourceOfCode(target, code);
    // Only the pointer is tested, so a system the target lacks is vetoed while a damaged one can
    // still be chosen.
    if (resource == nullptr) {
        return kVeto;
    }
    const RShipAI* ai = static_cast<const RShipAI*>(Agent());
    // The comparison uses the resource's own name, not the PTP_ name of the aim, and ignores case.
    if (ai != nullptr && (ai->flags & RShipAI::kPreferredChoice) != 0 &&
        strcasecmp(ai->preferredChoice, resource->name) == 0) {
        return kMandate;
    }
    return kChoose;
}

// ---- the target monitor ----

MonitorFightPlanTarget::MonitorFightPlanTarget()
    : RProcess("MonitorFightPlanTarget", nullptr, nullptr, nullptr, nullptr)
{
}

namespace {

// Keeps the present plans and only has the choice repeated. An agent without a planner is left
// alone.
void RestartChoice(RShipAI* ai)
{
    if (ai->Planner() != nullptr) {
        ai->Planner()->PostMessage(kRestartChoice, 0, nullptr);
    }
}

void EndFight(RShipAI* ai)
{
    LoadRootPlan(ai, new WaitPlan(ai));
}

// A target that turned friendly: wait for enemies within 100000.
void EndFightWithFriend(RShipAI* ai)
{
    LoadRootPlan(ai, NewWaitToAttackFromAfarPlan(ai));
}

}  // namespace

// Takes over the plan: it is deleted here when there is no agent to receive it, so callers must
// not use it afterwards.
void LoadRootPlan(RShipAI* ai, RPlan* plan)
{
    if (ai == nullptr) {
        delete plan;
        return;
    }
    ai->SendPlannerMessage(kLoadPlan, 0, plan);
}

// The checks run from reasons to end the fight down to reasons to choose again, and each one that
// acts returns at once, so a run sends at most one message. Every path returns RUNNING, so the
// monitor never finishes by itself.
int16_t MonitorFightPlanTarget::Execute()
{
    RShipAI* ai = ProcessAgent(this);
    Ship* s = ai != nullptr ? ai->ship : nullptr;
    if (s == nullptr) {
        return RUNNING;
    }
    Ship* t = ai->target;
    // The first run only prepares: it clears marks left by earlier plans and notes the target's
    // team, against which later runs detect a change.
    if (!started_) {
        started_ = true;
        ai->flags &= ~RShipAI::kModeBits;
        ai->flags2 &= ~RShipAI::kLeavingTerrainToWarp;
        debug_print("MonitorFightPlanTarget: starting for %s\n", s->name);
        targetTeam = t != nullptr ? t->team : 0;
        return RUNNING;
    }
    if (t == nullptr) {
        EndFight(ai);
        return RUNNING;
    }
    // Both halves matter. A target that was friendly from the start may be fought, because its
    // team has not changed, and a change to another team that is not friendly does not stop the
    // fight.
    if (t->team != targetTeam && teamGetRelationship(s->team, t->team) == kTeamFriendly) {
        // The '%' stands as it is: no name goes with it.
        debug_print("%s stopped attacking %s because %% changed to friendly jam team\n", s->name, t->name);
        ai->enemyToKill = nullptr;
        EndFightWithFriend(ai);
        return RUNNING;
    }
    // Also covers a target that has left for another location, where this fight cannot go on.
    if (IsShipIgnoredByAI(t) != 0 || IsSameLocation(s, t) == 0) {
        EndFight(ai);
        return RUNNING;
    }
    Ship* holder = s->tractoredBy;
    // With this mark set, the fight is about the ship holding this one in its tractor beam. It
    // ends when the hold does, and moves to the new holder if another ship takes over. While the
    // target itself is holding, the checks below still run.
    if ((ai->flags & RShipAI::kFightingTractoring) != 0) {
        if (holder == nullptr || IsShipIgnoredByAI(holder) != 0) {
            EndFight(ai);
            return RUNNING;
        }
        if (holder != t) {
            LoadRootPlan(ai, new FightPlan(ai, holder, nullptr));
            return RUNNING;
        }
    } else if (holder != nullptr && ai->IsHostile(holder) != 0) {
        // Held by the target, the ship keeps its fight and only chooses again, so that a plan
        // suited to being held can win. Any other hostile holder becomes the target of a new
        // fight.
        if (holder == t) {
            RestartChoice(ai);
        } else {
            LoadRootPlan(ai, new FightPlan(ai, holder, nullptr));
        }
        return RUNNING;
    }
    // A warp pursuit that would take the ship after its target: the root's choice is made again,
    // where the pursuit plans' mandates take effect (not while leaving terrain to warp).
    if ((ai->flags2 & RShipAI::kLeavingTerrainToWarp) == 0) {
        if (ShouldFollowTargetInSystemWarp(s, t) != 0) {
            debug_print("MonitorFightPlanTarget: MandateFollowTargetShipDuringInSystemWarpPlan for %s\n", s->name);
            RestartChoice(ai);
            return RUNNING;
        }
        if (ShouldWarpToTargetDuringCombat(s, t) != 0) {
            debug_print("MonitorFightPlanTarget: MandateWarpToTargetShipDuringCombat for %s\n", s->name);
            RestartChoice(ai);
            return RUNNING;
        }
    }
    const bool cloaked = (t->flags & kShipCloaked) != 0;
    // An uncloaked target counts as unseen for 0 seconds, so the time limit applies to cloaked
    // ones only.
    const double unseen = cloaked ? ai->PerceivedValueOf(t) : 0.0;
    // Without another enemy the fight goes on however long the target stays hidden. At 61 seconds
    // unseen, an enemy found in the system ends it; with none found, control passes on to the
    // search test.
    if (cloaked && unseen > kGiveUpCloakedSeconds && ai->FindEnemyInSystem() != nullptr) {
        EndFight(ai);
        return RUNNING;
    }
    // Loitering holds back only the cloaked search; the checks above have already been made.
    if ((ai->flags & RShipAI::kLoitering) != 0) {
        return RUNNING;
    }
    // The search plan is a child of FightPlan, so a new choice is enough to bring it in. Its
    // mandate starts after 2.5 seconds unseen, well before the 60 second limit above.
    if (IsCloakedSearchMandated(ai, t) != 0) {
        debug_print("MonitorFightPlanTarget: mandating search for cloaked ship for %s\n", s->name);
        RestartChoice(ai);
    }
    return RUNNING;
}
