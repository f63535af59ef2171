/*
 * Tests the plan tree behind an attack order: its shape and shared nodes, which children are
 * vetoed, chosen or mandated, and what the monitor posts when the target changes. It also covers
 * the search for a cloaked target and the tractor weapon plans. Many tests set ship state by hand
 * and ask a plan for its status, or step one process and read the planner's queue; the longer ones
 * let the world fly the plan. Tests that call CloakAndWatch first create a testtuning::Sight and
 * keep it alive around the world, because the helper relies on the sight defaults.
 */
#include "game/ai/plans/fightplan.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fightchildren.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/plans/waitplan.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"

namespace {

// The target, seen until now, cloaks; the agent then watches for it for the frames and loses it
// at the first (the sight defaults lose a cloaked ship below the minimum level at once).
void CloakAndWatch(aiworld::World& world, RShipAI* agent, Ship* target, int frames)
{
    // The result is dropped. The perception has to be read while the target is still uncloaked,
    // before the next line hides it.
    agent->GetPerception(target)->GetTimeSinceSeen();
    target->flags |= kShipCloaked;
    EXPECT_EQ(agent->PerceivedValueOf(target), 0.0);  // last seen now
    // How long the target goes unseen depends on the world's frame time: 6 frames are 3 s at 0.5 s
    // each, and 90 frames are 3 s at 1/30 s.
    world.StepWatching(agent, target, frames);
}

using namespace tasktest;

std::vector<std::string> ChildNames(const RPlan* plan)
{
    std::vector<std::string> names;
    for (const RPlan* c = plan->FirstChild(); c != nullptr; c = c->NextSibling()) {
        names.emplace_back(c->Name());
    }
    return names;
}

// Looks at direct children only and needs an exact match, so "UseGHRCPlan" does not find
// "UseGHRCPlan2". This matters because some names occur both under the fight and under the shared
// node. It returns null if nothing matches, and several callers use the result unchecked.
const RPlan* ChildNamed(const RPlan* plan, const char* name)
{
    for (const RPlan* c = plan->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (std::strcmp(c->Name(), name) == 0) {
            return c;
        }
    }
    return nullptr;
}

// A target with a hull and a warp engine, and no cloak.
constexpr const char* kTargetFile = "Resource: Hull:default:default:default:default:1000:0:on\n"
                                    "Resource: Warp:default:default:default:default:1000:0:on\n";

TEST(FightPlan, TheGraphHoldsItsChildrenInOrderAndOneSharedTacticNode)
{
    aiworld::World world;
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    // Counted once the ships exist, so that plans held by their AIs cancel out. The inner block
    // ends the fight's life before the second count.
    const int32_t before = RPlan::LiveCount();
    {
        FightPlan fight(GetShipAI(own), target, "Engineering-Section-Long");
        // The name is kept to its first 15 characters and the rest is cut off.
        EXPECT_STREQ(fight.preferredTarget, "Engineering-Sec");
        EXPECT_EQ(ChildNames(&fight),
                  (std::vector<std::string>{
                      "GDDSRamAttackPlan", "UseGHRCPlan", "UseGHRCPlan2", "LeaveTerrainBeforeWarpingPlan",
                      "TractorChooseTargetPlan", "FaceAndShootPlan2", "MainFightPlan", "Evade",
                      "EmergencyReverseManeuverPlan1", "EmergencyStopManeuverPlan1", "WaitToSeeEnemyPlan",
                      "TractorAndPummelSubPlan", "TractorAndPummelSubPlanB", "LastStandPlan",
                      "BoardingPartyAttackResourcePlan", "WebCannonAndPummelPlan",
                      "HighSpeedPotShotsFromDistancePlan", "FollowTargetShipDuringInSystemWarpPlan",
                      "WarpToTargetShipDuringCombat", "SearchForCloakedShipWhileFightingPlan",
                      "CircleBehindEnemyPlan"}));
        const RPlan* main = ChildNamed(&fight, "MainFightPlan");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(ChildNames(main),
                  (std::vector<std::string>{"PTP_auxiliary", "PTP_cloak", "PTP_ecm", "PTP_hull", "PTP_heavy",
                                            "PTP_heavy2", "PTP_impulse", "PTP_phasers", "PTP_planetTargets",
                                            "PTP_secondary", "PTP_scanners", "PTP_specialWeaponResource",
                                            "PTP_tractor", "PTP_transporter", "PTP_warp",
                                            "CommonNodeAfterSettingPreferredTarget"}));
        const RPlan* shared = ChildNamed(main, "CommonNodeAfterSettingPreferredTarget");
        EXPECT_EQ(shared->Parent(), main);
        // Fifteen aims and the main fight each hold one reference, which makes 16. A missing
        // reference would free the node while an aim still points at it.
        EXPECT_EQ(shared->RefCount(), 16);
        // The shared node is the last child of the main fight, so the walk can stop there. Having
        // no next sibling, it is also the only child that each aim sees.
        for (const RPlan* aim = main->FirstChild(); aim != shared; aim = aim->NextSibling()) {
            EXPECT_EQ(aim->FirstChild(), shared) << aim->Name();
            EXPECT_EQ(aim->Type(), RPlan::kSequence);
        }
        EXPECT_EQ(ChildNames(shared),
                  (std::vector<std::string>{"DiveFullVelPlan", "DiveHalfVelPlan", "FightInPlacePlan",
                                            "SimpleRetreatPlan", "PolarRetreatPlan", "FastOrbitAttackPlan",
                                            "FaceAndFollowPlan", "GDDSRamAttackPlan", "UseGHRCPlan",
                                            "UseGHRCPlan2"}));
    }
    // The shared node and every aim go with the fight.
    EXPECT_EQ(RPlan::LiveCount(), before);
}

TEST(FightPlan, TheMonitorsWatchTheWingmansBossAndEveryChoiceIsARealPlan)
{
    aiworld::World world;
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    RShipAI* agent = GetShipAI(own);
    FightPlan fight(agent, target, nullptr);
    // The fight's own process is this set of monitors, which run side by side. The tactics are
    // child plans and do not appear in the tree.
    std::unique_ptr<RProcess> monitors(fight.CreateProcess());
    EXPECT_EQ(plantree::Tree(monitors.get()),
              "RConcurrent(SetShipToldToAttack, MonitorFightPlanTarget, MonitorCloaking, "
              "WatchForWingmanBossDoingOutOfSystemWarp, SetupShipAIMemory)");
    // A matching name does not prove the class, since a plain node could carry the same one. The
    // casts check the type behind each name.
    EXPECT_NE(dynamic_cast<const GDDSRamAttackPlan*>(ChildNamed(&fight, "GDDSRamAttackPlan")), nullptr);
    EXPECT_NE(dynamic_cast<const TractorChooseTargetPlan*>(ChildNamed(&fight, "TractorChooseTargetPlan")), nullptr);
    EXPECT_NE(dynamic_cast<const EvadePlan*>(ChildNamed(&fight, "Evade")), nullptr);
    EXPECT_NE(dynamic_cast<const WebCannonAndPummelPlan*>(ChildNamed(&fight, "WebCannonAndPummelPlan")), nullptr);
    const auto* stand = dynamic_cast<const LastStandPlan*>(ChildNamed(&fight, "LastStandPlan"));
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->Agent(), agent);
    // The agent must also reach the plans nested inside a child, not just the child itself.
    EXPECT_EQ(stand->FirstChild()->Agent(), agent);
    // A healthy ship with no flee condition, no GDDS and no web: these wait for their conditions.
    EXPECT_EQ(const_cast<LastStandPlan*>(stand)->VetoMandateOrChooseStatus(), RPlan::kVeto);
    // Evasion is open to choice even for a healthy ship, while the last stand is vetoed until its
    // condition holds. The cast is needed because asking for the status is not a const call.
    EXPECT_EQ(const_cast<RPlan*>(ChildNamed(&fight, "Evade"))->VetoMandateOrChooseStatus(), RPlan::kChoose);
}

TEST(FightPlan, AimsAreVetoedWithoutTheirSystemAndTheNamedOneIsMandated)
{
    aiworld::World world;
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* target = world.AddShipFromText("Target", 2, RVector(0, 0, 5000), kTargetFile);
    RShipAI* agent = GetShipAI(own);
    struct Case {
        int32_t code;
        bool preferredMode;
        const char* preferred;
        Ship* target;
        int status;
    };
    // Valid codes run from 0 to 14, where 3 is the hull and 14 the warp engine, the only two
    // systems this target has. The codes 15 and -1 lie just outside the range and are vetoed, as
    // is a valid code without a target. A mandate needs both the mode flag and the matching name;
    // either one missing leaves a plain choice.
    const Case cases[] = {
        {14, true, "wArP", target, RPlan::kMandate},  // the name matches regardless of case
        {14, false, "Warp", target, RPlan::kChoose},  // named, but not in preferred-target mode
        {3, true, "Warp", target, RPlan::kChoose},    // another system is named
        {3, false, "", target, RPlan::kChoose},
        {1, false, "", target, RPlan::kVeto},  // the target has no cloak
        {7, false, "", target, RPlan::kVeto},  // nor weapons
        {3, false, "", nullptr, RPlan::kVeto},
        {15, false, "", target, RPlan::kVeto},
        {-1, false, "", target, RPlan::kVeto},
    };
    for (const Case& c : cases) {
        // One agent serves all the cases, so the flag is cleared as well as set. Otherwise the
        // first case would leak its mode into the next.
        agent->flags = c.preferredMode ? (agent->flags | RShipAI::kPreferredChoice)
                                       : (agent->flags & ~RShipAI::kPreferredChoice);
        agent->SetPreferredChoice(c.preferred);
        PreferredTargetPlan aim(c.code, agent, c.target, nullptr);
        EXPECT_EQ(aim.VetoMandateOrChooseStatus(), c.status) << c.code << " " << c.preferred;
        // A code out of range falls back to the general plan name. The range check also keeps
        // NameOfCode from being called with such a code.
        EXPECT_STREQ(aim.Name(), c.code >= 0 && c.code < 15 ? PreferredTargetPlan::NameOfCode(c.code)
                                                            : "PreferredTargetPlan");
    }
}

TEST(FightPlan, TheAttackConditionMandatesTheMainFight)
{
    aiworld::World world;
    Ship* plain = MakeShip(world, "Plain", 1, RVector());
    Ship* eager = world.AddShipFromText("Eager", 1, RVector(0, 100, 0),
                                        "Resource: Hull:default:default:default:default:1000:0:on\n"
                                        "AttackWhen: begin\nAttackWhen: Hull >= 0.5\nAttackWhen: end\n");
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    MainFightPlan none(GetShipAI(plain), target);
    EXPECT_EQ(none.VetoMandateOrChooseStatus(), RPlan::kChoose);
    MainFightPlan conditioned(GetShipAI(eager), target);
    // The condition is worked out again at each call. At efficiency 1.0 "Hull >= 0.5" holds and
    // the main fight is mandated; at 0.2 it fails, and the same plan drops back to a choice, not
    // to a veto.
    shipFindResource(eager, "Hull")->efficiency = 1.0f;
    EXPECT_EQ(conditioned.VetoMandateOrChooseStatus(), RPlan::kMandate);
    shipFindResource(eager, "Hull")->efficiency = 0.2f;
    EXPECT_EQ(conditioned.VetoMandateOrChooseStatus(), RPlan::kChoose);
}

TEST(FightPlan, TheMonitorEndsOrRedirectsTheFightAsTheTargetChanges)
{
    enum What { kCalm, kFriendly, kDead, kTractoredByOther, kTractoredByTarget, kCloakedBriefly };
    struct Case {
        What what;
        int count;
        int32_t type;
        const char* plan;
        bool againstOther;
    };
    // Messages of type 7 bring a new root plan in `second`, and those of type 8 bring none. A beam
    // from a third ship turns the fight against that ship, while a beam from the target itself
    // only asks for a new choice.
    const Case cases[] = {
        {kCalm, 0, -1, "", false},
        {kFriendly, 1, 7, "WaitPlan", false},
        {kDead, 1, 7, "WaitPlan", false},
        {kTractoredByOther, 1, 7, "FightPlan", true},
        {kTractoredByTarget, 1, 8, "", false},
        {kCloakedBriefly, 1, 8, "", false},
    };
    for (const Case& c : cases) {
        testtuning::Sight sight;
        aiworld::World world(0.5);
        aiworld::World::MakeEnemies(1, 2);
        aiworld::World::MakeEnemies(1, 3);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
        Ship* other = MakeShip(world, "Other", 3, RVector(0, 5000, 0));
        RShipAI* agent = GetShipAI(own);
        agent->SetTarget(target);
        // Filled in so that the friendly case can show the monitor clearing it.
        agent->enemyToKill = target;
        EXPECT_EQ(agent->PerceivedValueOf(target), 0.0);
        switch (c.what) {
        case kFriendly: target->team = 1; break;
        case kDead: target->flags2 |= kShip2Hulk; break;
        case kTractoredByOther: own->tractoredBy = other; break;
        case kTractoredByTarget: own->tractoredBy = target; break;
        case kCloakedBriefly: CloakAndWatch(world, agent, target, 6); break;
        default: break;
        }
        // The team change is seen only against the team the monitor started with.
        MonitorFightPlanTarget monitor;
        // The switch has already put the friendly target on team 1. It goes back to team 2 for the
        // first step, so that the monitor starts with an enemy, and changes sides before the
        // second.
        if (c.what == kFriendly) {
            target->team = 2;
            EXPECT_EQ(aiworld::StepFor(agent, monitor), RProcess::RUNNING);
            target->team = 1;
        } else {
            EXPECT_EQ(aiworld::StepFor(agent, monitor), RProcess::RUNNING);
        }
        // The first step posts nothing in any case, even if the target is already dead or the beam
        // already holds. The message comes with the second step, and the monitor keeps running
        // after it.
        EXPECT_EQ(agent->Planner()->Count(), 0);
        EXPECT_EQ(aiworld::StepFor(agent, monitor), RProcess::RUNNING);
        ASSERT_EQ(agent->Planner()->Count(), c.count) << c.what;
        if (c.count > 0) {
            const RPlannerMessage& m = agent->Planner()->Message(0);
            EXPECT_EQ(m.type, c.type) << c.what;
            EXPECT_STREQ(m.second != nullptr ? m.second->Name() : "", c.plan) << c.what;
            if (c.againstOther) {
                // The new fight must be against the ship holding the beam, so the plan's own
                // target is checked and not just its name.
                EXPECT_EQ(dynamic_cast<const FightPlan*>(m.second)->target, other);
            }
        }
        if (c.what == kFriendly) {
            EXPECT_EQ(agent->enemyToKill, nullptr);
        }
        // The planner never handles these messages here. The queue is released by hand while the
        // ships its plans refer to still exist.
        own->tractoredBy = nullptr;
        agent->Planner()->ReleaseQueue();
    }
}

TEST(FightPlan, ACloakedTargetLongUnseenIsGivenUpOnlyForAnotherVisibleEnemy)
{
    for (const bool otherEnemy : {true, false}) {
        testtuning::Sight sight;
        aiworld::World world(0.5);
        aiworld::World::MakeEnemies(1, 2);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
        // The third ship is there in both runs and only its team changes, so the outcome depends
        // on its being an enemy and not on the number of ships.
        MakeShip(world, "Other", otherEnemy ? 2 : 1, RVector(0, 5000, 0));
        RShipAI* agent = GetShipAI(own);
        agent->SetTarget(target);
        // 122 frames of 0.5 s are 61 s, just over the 60 s checked on the next line.
        CloakAndWatch(world, agent, target, 122);
        EXPECT_GT(agent->PerceivedValueOf(target), 60.0);
        MonitorFightPlanTarget monitor;
        // Two steps are needed, because the first only starts the monitor and posts nothing.
        aiworld::StepFor(agent, monitor);
        aiworld::StepFor(agent, monitor);
        ASSERT_EQ(agent->Planner()->Count(), 1);
        const RPlannerMessage& m = agent->Planner()->Message(0);
        // Given up: a wait as the new root; else the choice restarts to search for it.
        EXPECT_EQ(m.type, otherEnemy ? 7 : 8) << otherEnemy;
        EXPECT_STREQ(m.second != nullptr ? m.second->Name() : "", otherEnemy ? "WaitPlan" : "");
        agent->Planner()->ReleaseQueue();
    }
}

TEST(FightPlan, AnOrderedAttackFliesTheFightsTactics)
{
    // The second argument is the random seed. Fixing it makes the choice of tactics the same on
    // every run.
    aiworld::World world(1.0 / 30.0, 7);
    aiworld::World::MakeEnemies(1, 2);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    arcguns::RepairImpulse(own);
    arcguns::GiveArcGuns(own, 0, {1, 1, 1, 1}, 5.0f, 3000.0f);
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 3000));
    arcguns::GiveArcGuns(target, 0, {1, 0, 0, 0}, 5.0f, 3000.0f);
    RShipAI* agent = GetShipAI(own);
    ASSERT_EQ(agent->Order("attack", 0, target), 1);
    ASSERT_STREQ(agent->RootPlanName(), "FightPlan");
    const RVector start = ShipPosition(own);
    // Every child is flown, evasion among them: the ship travels, though it may end up back.
    double farthest = 0.0;
    // 90 rounds of 10 frames are 900 frames, or 30 s, with the distance sampled every third of a
    // second.
    for (int i = 0; i < 90; ++i) {
        world.Step(10);
        farthest = std::max(farthest, Distance(ShipPosition(own), start));
    }
    EXPECT_EQ(world.Failure(), "");
    // This has to hold before the lookups below, which would find no MainFightPlan under another
    // root and go on with a null pointer.
    ASSERT_STREQ(agent->RootPlanName(), "FightPlan");
    EXPECT_EQ(agent->target, target);
    const RPlan* root = agent->Planner()->Root();
    const RPlan* main = ChildNamed(root, "MainFightPlan");
    const RPlan* shared = ChildNamed(main, "CommonNodeAfterSettingPreferredTarget");
    // Which tactics get picked is up to chance, so only the total number of entries is checked,
    // over the shared node's children and three tactics that hang directly from the root.
    int tacticsFlown = 0;
    for (const RPlan* t = shared->FirstChild(); t != nullptr; t = t->NextSibling()) {
        tacticsFlown += t->TimesEntered();
    }
    for (const char* tactic : {"HighSpeedPotShotsFromDistancePlan", "CircleBehindEnemyPlan", "Evade"}) {
        tacticsFlown += ChildNamed(root, tactic)->TimesEntered();
    }
    EXPECT_GE(tacticsFlown, 2);
    EXPECT_GT(farthest, 500.0);
}

}  // namespace

namespace {

TEST(FightPlan, TheCloakedSearchIsMandatedOnlyPastItsUnseenTimeAndOnceAtATime)
{
    struct Case {
        const char* what;
        int halfSeconds;  // unseen for this many half seconds
        bool cloaked;
        bool withTarget;
        bool searching;
        int status;
    };
    // Each later row differs from the first in one field, so its veto can be put down to that
    // field alone. At 0.5 s a frame, 6 frames give 3 s and a mandate, while 5 frames give 2.5 s
    // and a veto.
    const Case cases[] = {
        {"unseen 3 s", 6, true, true, false, RPlan::kMandate},
        {"unseen 2.5 s", 5, true, true, false, RPlan::kVeto},
        {"uncloaked", 6, false, true, false, RPlan::kVeto},
        {"searching already", 6, true, true, true, RPlan::kVeto},
        {"no target", 6, true, false, false, RPlan::kVeto},
    };
    for (const Case& c : cases) {
        testtuning::Sight sight;
        aiworld::World world(0.5);
        aiworld::World::MakeEnemies(1, 2);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
        RShipAI* agent = GetShipAI(own);
        CloakAndWatch(world, agent, target, c.halfSeconds);
        // The cloak is dropped only after the watch, so the time unseen has already built up and
        // the missing cloak is what brings the veto.
        if (!c.cloaked) {
            target->flags &= ~kShipCloaked;
        }
        if (c.searching) {
            // Set by hand to stand for a search already under way; no other search plan exists
            // here.
            agent->flags |= RShipAI::kSearchingForCloakedShip;
        }
        // The watch always uses the real target. Only the plan is given null in the last case.
        SearchForCloakedShipWhileFightingPlan search(agent, c.withTarget ? target : nullptr);
        EXPECT_EQ(search.VetoMandateOrChooseStatus(), c.status) << c.what;
    }
}

TEST(FightPlan, TheCloakedSearchMarksTheAgentWhileItLivesAndCirclesWhereTheTargetWasLastSeen)
{
    testtuning::Sight sight;
    aiworld::World world(1.0 / 30.0);
    aiworld::World::MakeEnemies(1, 2);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    arcguns::RepairImpulse(own);
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
    agent->SetTarget(target);
    CloakAndWatch(world, agent, target, 90);
    auto* search = new SearchForCloakedShipWhileFightingPlan(agent, target);
    // Asked before the plan is added, because from then on the agent's own mark makes even this
    // plan answer with a veto.
    ASSERT_EQ(search->VetoMandateOrChooseStatus(), RPlan::kMandate);
    // The agent takes the plan over from here. The raw pointer must not be used once another plan
    // has replaced it as the root.
    agent->AddPlan(search);
    EXPECT_NE(agent->flags & RShipAI::kSearchingForCloakedShip, 0u);
    EXPECT_EQ(search->VetoMandateOrChooseStatus(), RPlan::kVeto);
    const RVector start = ShipPosition(own);
    world.Step(300);
    EXPECT_EQ(world.Failure(), "");
    // Unseen, the target is not followed: the ship circles the point where the search began,
    // within the outer loiter radius of it.
    EXPECT_GT(Distance(ShipPosition(own), start), 100.0);
    EXPECT_LT(Distance(ShipPosition(own), start), 20.0 + 3500.0 + 500.0);
    // Putting a new root in place ends the search, and the mark must go with it. If it stayed set,
    // every later search would be vetoed.
    agent->AddPlan(new WaitPlan(agent));
    EXPECT_EQ(agent->flags & RShipAI::kSearchingForCloakedShip, 0u);
}

}  // namespace

namespace {

// A tractor beam (activation in milliseconds) and a special weapon system, its bank marked
// "Turbulence" or not.
void GiveTractorWeapon(Ship* ship, bool turbulence, int32_t activateMs)
{
    Resource* beam = resourceNew("Tractor Beam", 0, 0.0f, 1.0f, nullptr, nullptr);
    beam->ship = ship;
    beam->activateTime = activateMs;
    motiontest::AddTopResource(ship, beam);
    // The beam is reachable in two ways, through the ship's resources and through this direct
    // pointer, and both must lead to the same object.
    ship->tractorBeam = beam;
    Resource* special = resourceNew("Special", 0, 0.0f, 1.0f, nullptr, nullptr);
    special->ship = ship;
    motiontest::AddTopResource(ship, special);
    // The weapon and its mark sit in two parallel arrays, so both must use the same index, here 4.
    ship->weaponBanks[4] = special;
    ship->banks[4].flags = turbulence ? 0x10000u : 0u;
}

TEST(FightPlan, TheTractorWeaponIsOfferedOnlyWithAWorkingBeamAndATurbulenceWeapon)
{
    struct Case {
        const char* what;
        bool turbulence;
        bool destroyed;
        bool withTarget;
        int status;
    };
    const Case cases[] = {
        {"armed", true, false, true, RPlan::kChoose},
        {"no turbulence", false, false, true, RPlan::kVeto},
        {"beam destroyed", true, true, true, RPlan::kVeto},
        {"no target", true, false, false, RPlan::kVeto},
    };
    for (const Case& c : cases) {
        aiworld::World world;
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
        GiveTractorWeapon(own, c.turbulence, 1000);
        if (c.destroyed) {
            own->tractorBeam->flags |= kResDestroyed;
        }
        RShipAI* agent = GetShipAI(own);
        // Both plans below are always built with a real target. In the "no target" case only the
        // agent's own target is null, so the veto comes from the agent and not from the
        // constructor's argument.
        agent->SetTarget(c.withTarget ? target : nullptr);
        // Circling behind the target or sticking to it, the rule is one.
        UseGHRCPlan circling(agent, target);
        UseGHRCPlan2 sticking(agent, target);
        EXPECT_EQ(circling.VetoMandateOrChooseStatus(), c.status) << c.what;
        EXPECT_EQ(sticking.VetoMandateOrChooseStatus(), c.status) << c.what;
    }
    aiworld::World world;
    Ship* bare = MakeShip(world, "Bare", 1, RVector());
    // A ship with neither beam nor special weapon must give a plain no.
    EXPECT_EQ(HasTractorSpecialWeapon(bare), 0);
}

TEST(FightPlan, TheBeamWaitCountsTheActivationTimeInMilliseconds)
{
    // Read as seconds, a 2000 ms activation would outlast the whole 25 to 35 s plan.
    aiworld::World world;
    Ship* own = MakeShip(world, "Own", 1, RVector());
    GiveTractorWeapon(own, true, 2000);
    // 2000 ms are 2.0 s, and a fixed 0.4 s is added to make 2.4. With no ship there is no
    // activation time, and the 0.4 s is left on its own.
    EXPECT_DOUBLE_EQ(TractorBeamWaitSeconds(own), 2.4);
    EXPECT_DOUBLE_EQ(TractorBeamWaitSeconds(nullptr), 0.4);
}

TEST(FightPlan, TheTractorWeaponPlansEndAfterTheirTimeEvenOutOfRange)
{
    for (bool circling : {true, false}) {
        aiworld::World world(1.0 / 30.0);
        aiworld::World::MakeEnemies(1, 2);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        arcguns::RepairImpulse(own);
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 200000));
        GiveTractorWeapon(own, true, 1000);
        RShipAI* agent = GetShipAI(own);
        agent->SetTarget(target);
        // The two plan classes are different pointer types, so one branch is cast to RPlan* to
        // give the conditional expression a common type.
        RPlan* plan = circling ? static_cast<RPlan*>(new UseGHRCPlan(agent, target)) : new UseGHRCPlan2(agent, target);
        agent->AddPlan(plan);
        // As the root it starts over each time it ends.
        const int32_t entered = plan->TimesEntered();
        // 24 s is just under the plan's shortest time of 25 s, so it must still be in its first
        // run.
        world.Step(24 * 30);
        EXPECT_EQ(plan->TimesEntered(), entered) << plan->Name();
        EXPECT_NE(agent->flags & RShipAI::kAttacking, 0u) << plan->Name();
        // The ship has covered more than 1000 of the 200000 but is still over 5000 short, so it is
        // flying towards the target and has not reached it.
        EXPECT_LT(ShipPosition(own).z, 200000.0 - 5000.0) << plan->Name() << " keeps station on the target";
        EXPECT_GT(ShipPosition(own).z, 1000.0) << plan->Name() << " keeps station on the target";
        // This makes 36 s in all, past the longest run of 35 s. A second run could not end before
        // 50 s, so exactly one more entry is expected.
        world.Step(12 * 30);
        EXPECT_EQ(plan->TimesEntered(), entered + 1) << plan->Name();
        EXPECT_EQ(world.Failure(), "") << plan->Name();
    }
}

}  // namespace
