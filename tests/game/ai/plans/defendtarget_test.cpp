/*
 * Checks how a guard divides its time between holding station on a defended ship and attacking
 * raiders. Two distances from the defended ship rule the choice: inside d1 the attack is forced,
 * beyond d2 the escort is, and between them the choice is open. The first tests look at the
 * branches, their process trees and the targets they set; the next ones step the monitor by hand
 * and read the messages it queues for the planner. The last runs the whole cycle in a live world,
 * from escort to attack and back.
 */
#include "game/ai/plans/defendtarget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"

namespace defendtarget_test {

namespace {

using tasktest::Distance;
using tasktest::MakeShip;

// A defender beside the defended ship at the origin and one raider on the x axis.
struct Defence {
    aiworld::World world{0.05};
    Ship* defended;
    Ship* own;
    Ship* raider;
    RShipAI* agent;

    Defence()
    {
        aiworld::World::MakeEnemies(1, 2);
        defended = MakeShip(world, "Carrier", 1, RVector());
        own = MakeShip(world, "Guard", 1, RVector(0, 0, -1000));
        // Starts a million units out, far beyond the distances used here, until a test moves it
        // with RaiderAt.
        raider = MakeShip(world, "Raider", 2, RVector(1e6, 0, 0));
        agent = GetShipAI(own);
    }
    void RaiderAt(double x) { motiontest::SetPosition(raider, x, 0, 0); }
    int Messages() const { return agent->Planner()->Count(); }
    // Needs at least one queued message, since an empty queue would give index -1; check
    // Messages() first.
    int LastType() const { return agent->Planner()->Message(Messages() - 1).type; }
    // Empties the queue between checks, so that the next count starts from zero and shows just
    // what the next step added.
    void Clear() { agent->Planner()->ReleaseQueue(); }
};

TEST(DefendTargetPlans, TheTwoDistancesForceTheBranchesOnlyStrictlyBeyondThem)
{
    struct Case {
        const char* what;
        double raider;  // distance from the defended ship; 0: no raider
        int escort;
        int attack;
    };
    // The negative distance in the last row marks a hulk at that distance, here 10000. It is well
    // inside d1, yet the escort is forced as if there were no raider at all. The rows at exactly
    // 20000 and 40000 leave both branches open, because each limit must be crossed and not just
    // reached.
    const Case cases[] = {
        {"no enemy", 0.0, RPlan::kMandate, RPlan::kChoose},
        {"19999: inside d1", 19999.0, RPlan::kChoose, RPlan::kMandate},
        {"exactly d1", 20000.0, RPlan::kChoose, RPlan::kChoose},
        {"30000: learned choice", 30000.0, RPlan::kChoose, RPlan::kChoose},
        {"exactly d2", 40000.0, RPlan::kChoose, RPlan::kChoose},
        {"40001: beyond d2", 40001.0, RPlan::kMandate, RPlan::kChoose},
        {"a beaten raider (hulk) at 10000", -10000.0, RPlan::kMandate, RPlan::kChoose},
    };
    for (const Case& c : cases) {
        Defence d;
        if (c.raider < 0.0) {
            d.RaiderAt(-c.raider);
            d.raider->flags2 |= kShip2Hulk;
        } else if (c.raider > 0.0) {
            d.RaiderAt(c.raider);
        } else {
            // With the raider on the defender's own team no hostile ship is left in the world.
            d.raider->team = 1;
        }
        DefendTargetPlan plan(d.agent, d.defended, 20000.0, 40000.0);
        RPlan* escort = plan.FirstChild();
        RPlan* attack = escort->NextSibling();
        ASSERT_STREQ(escort->Name(), "DefendTargetEscortPlan");
        ASSERT_STREQ(attack->Name(), "DefendTargetAttackPlan");
        EXPECT_EQ(escort->VetoMandateOrChooseStatus(), c.escort) << c.what;
        EXPECT_EQ(attack->VetoMandateOrChooseStatus(), c.attack) << c.what;
    }
}

TEST(DefendTargetPlans, TreesStationAndTheThirteenTactics)
{
    Defence d;
    d.RaiderAt(15000.0);
    d.own->radius = 30.0f;
    d.defended->radius = 300.0f;
    DefendTargetPlan plan(d.agent, d.defended, 20000.0, 40000.0);
    // Gives the agent a target first, so that the null found after the root's tree is built proves
    // the root cleared it.
    d.agent->SetTargetQuiet(d.raider);
    EXPECT_EQ(plantree::Tree(plan), "RDisabling(MonitorEnemiesForDefendTarget, WatchForWingmanBossDoingOutOfSystemWarp)");
    EXPECT_EQ(d.agent->target, nullptr) << "the root clears the target";

    RPlan* escort = plan.FirstChild();
    // CreateProcess is called here outside the planner, so the test owns the result. The call also
    // changes the agent: the escort branch makes the defended ship the target, and the attack
    // branch below replaces it with an enemy.
    std::unique_ptr<RProcess> tree(escort->CreateProcess());
    EXPECT_EQ(plantree::Tree(tree.get()),
              "RSequential(SetEscortingFlagProcess, RDisabling(RFollowPattern, RUpdateShipCoords, "
              "PowerManagementWhileFlyingAwayFrom))");
    EXPECT_EQ(d.agent->target, d.defended);
    const RVector station = InputVector(plantree::Find(tree.get(), "RFollowPattern"), 1);
    // The station is scaled by the two radii: 300 + 30 = 330 to the side, and twice that, 660,
    // behind.
    EXPECT_DOUBLE_EQ(station.x, 330.0);
    EXPECT_DOUBLE_EQ(station.z, -660.0);

    RPlan* attack = escort->NextSibling();
    std::string names;
    for (RPlan* c = attack->FirstChild(); c != nullptr; c = c->NextSibling()) {
        names += std::string(c->Name()) + " ";
    }
    EXPECT_EQ(names,
              "TractorChooseTargetPlan FaceAndShootPlan2 MainFightPlan EmergencyReverseManeuverPlan1 "
              "EmergencyStopManeuverPlan1 WaitToSeeEnemyPlan TractorAndPummelSubPlan TractorAndPummelSubPlanB "
              "LastStandPlan BoardingPartyAttackResourcePlan WebCannonAndPummelPlan GDDSRamAttackPlan "
              "HighSpeedPotShotsFromDistancePlan ");
    for (RPlan* c = attack->FirstChild(); c != nullptr; c = c->NextSibling()) {
        EXPECT_EQ(c->Agent(), d.agent) << c->Name();
    }
    std::unique_ptr<RProcess> fight(attack->CreateProcess());
    EXPECT_EQ(plantree::Tree(fight.get()), "SetAttackingFlagProcess");
    EXPECT_EQ(d.agent->target, d.raider) << "the enemy nearest the defended ship";

    // A ship holding the defender in its beam becomes the attack target, before any other.
    Ship* holder = MakeShip(d.world, "Holder", 2, RVector(0, 5000, 0));
    // The branch is asked for a second process because the target is picked when the process is
    // created; the first one would not notice the beam.
    d.own->tractoredBy = holder;
    std::unique_ptr<RProcess> again(attack->CreateProcess());
    EXPECT_EQ(d.agent->target, holder);
    d.own->tractoredBy = nullptr;
}

TEST(DefendTargetPlans, TheMonitorGivesUpForAHostileDefendedShipAndRechoosesOnBeams)
{
    Defence d;
    // Beyond d2, so the distance rules stay quiet and the messages below come from the beams and
    // the defended ship's team.
    d.RaiderAt(60000.0);
    MonitorEnemiesForDefendTarget monitor(NewObjectCell(d.defended), NewDoubleCell(20000.0),
                                          NewDoubleCell(40000.0));
    d.agent->flags |= RShipAI::kLoitering;
    d.agent->enemyToKill = d.raider;
    // The first step resets the agent: the loitering mode and the ship to kill are dropped, and
    // the defended ship's team is noted.
    EXPECT_EQ(aiworld::StepFor(d.agent, monitor), RProcess::RUNNING);
    EXPECT_EQ(d.agent->flags & RShipAI::kModeBits, 0u);
    EXPECT_EQ(d.agent->enemyToKill, nullptr);
    EXPECT_EQ(monitor.defendedTeam, 1);

    d.defended->team = 3;  // neutral to both
    aiworld::StepFor(d.agent, monitor);
    EXPECT_EQ(d.Messages(), 0) << "a neutral defended ship is still defended";

    Ship* friendHolder = MakeShip(d.world, "Tug", 1, RVector(0, 3000, 0));
    d.own->tractoredBy = friendHolder;
    aiworld::StepFor(d.agent, monitor);
    EXPECT_EQ(d.Messages(), 0) << "a friendly beam is no reason";
    // Only the holder changes between this check and the last one, so the message must come from
    // its being hostile.
    d.own->tractoredBy = d.raider;
    aiworld::StepFor(d.agent, monitor);
    ASSERT_EQ(d.Messages(), 1);
    EXPECT_EQ(d.LastType(), 8) << "a hostile beam re-chooses at once";
    d.Clear();
    d.own->tractoredBy = nullptr;

    // Team 2 is the raider's side. The monitor now queues type 7 instead of 8 and sends a WaitPlan
    // along in the message's second field.
    d.defended->team = 2;
    aiworld::StepFor(d.agent, monitor);
    ASSERT_EQ(d.Messages(), 1);
    EXPECT_EQ(d.LastType(), 7);
    const auto* wait = dynamic_cast<const WaitPlan*>(d.agent->Planner()->Message(0).second);
    ASSERT_NE(wait, nullptr);
    EXPECT_DOUBLE_EQ(wait->SearchDistance(), 100000.0);
    // Stays behind the last use of wait, which points at the plan held by the queued message.
    d.Clear();
}

TEST(DefendTargetPlans, DuringTheAttackOnlyAnEnemyMoreThan4000NearerTakesOver)
{
    // d1 30000 and d2 25000, so that both ends of the 4000 margin can be reached.
    for (const double nearer : {3999.0, 4001.0}) {
        Defence d;
        d.RaiderAt(30000.0);
        // Sits on the opposite side of the defended ship, at 30000 - 3999 = 26001 or 30000 - 4001
        // = 25999. Against the current target at 30000 only the second case beats the 4000 margin.
        Ship* second = MakeShip(d.world, "Second", 2, RVector(-(30000.0 - nearer), 0, 0));
        MonitorEnemiesForDefendTarget monitor(NewObjectCell(d.defended), NewDoubleCell(30000.0),
                                              NewDoubleCell(25000.0));
        // This step has to run before the attacking flag is set, because the monitor's first step
        // clears the mode bits and would wipe it out.
        aiworld::StepFor(d.agent, monitor);
        d.agent->SetTargetQuiet(d.raider);
        d.agent->flags |= RShipAI::kAttacking;
        aiworld::StepFor(d.agent, monitor);
        EXPECT_EQ(d.Messages(), nearer > 4000.0 ? 1 : 0) << nearer;
        d.Clear();
        // Escorting, an enemy inside d1 re-chooses.
        d.agent->flags = (d.agent->flags & ~RShipAI::kAttacking) | RShipAI::kEscorting;
        d.agent->SetTargetQuiet(d.defended);
        aiworld::StepFor(d.agent, monitor);
        // Both 26001 and 25999 are inside d1 of 30000, so the margin no longer matters and each
        // case queues a message.
        EXPECT_EQ(d.Messages(), 1) << nearer;
        d.Clear();
        (void)second;
    }
}

// A guard defends a carrier; a raider closes on the carrier and is later taken out of the fight.
// The guard leaves its station for the raider and comes back to it.
TEST(DefendScenario, TheGuardBreaksOffForARaiderAndReturnsToItsStation)
{
    {
        testtuning::Sight sight;
        aiworld::World world(0.05, 11);
        aiworld::World::MakeEnemies(1, 2);
        Ship* carrier = MakeShip(world, "Carrier", 1, RVector());
        Ship* guard = MakeShip(world, "Guard", 1, RVector(500, 0, -1500));
        Ship* raider = MakeShip(world, "Raider", 2, RVector(0, 0, 9000));
        for (Ship* s : {carrier, guard, raider}) {
            testtuning::EquipToSee(s);
        }
        RShipAI* agent = GetShipAI(guard);
        // d1 is 3000 and d2 6000. The raider starts at 9000, beyond d2, which forces the escort
        // first.
        agent->AddPlan(new DefendTargetPlan(agent, carrier, 3000.0, 6000.0));
        SetShipAIFlags(guard, kShipAIOn | kShipAIFlies);
        // Gives an empty name while there is no root or active child, so the loops below simply
        // try again on the next step.
        const auto active = [&]() -> std::string {
            const RPlan* root = agent->Planner()->Root();
            const RPlan* child = root != nullptr ? root->ActiveChild() : nullptr;
            return child != nullptr ? child->Name() : "";
        };
        world.Step(40);
        EXPECT_EQ(active(), "DefendTargetEscortPlan");
        // The raider comes within 3000 of the carrier: the guard attacks it.
        motiontest::SetPosition(raider, 0, 0, 2500);
        bool attacked = false;
        // Allows up to 200 steps of 0.05 s, or ten seconds, and stops at the first step that meets
        // the condition.
        for (int i = 0; i < 200 && !attacked; ++i) {
            world.Step();
            // Asks for the target as well as the branch, since the attack must be aimed at the
            // raider.
            attacked = active() == "DefendTargetAttackPlan" && agent->target == raider;
        }
        EXPECT_TRUE(attacked) << active();
        // The raider is beaten: the guard goes back to its station.
        raider->flags2 |= kShip2Hulk;
        bool returned = false;
        for (int i = 0; i < 400 && !returned; ++i) {
            world.Step();
            returned = active() == "DefendTargetEscortPlan";
        }
        EXPECT_TRUE(returned) << active();
        EXPECT_STREQ(agent->RootPlanName(), "DefendTargetPlan");
        // Twenty more seconds for the flight back: the escort branch becomes active while the
        // guard may still be far from its station.
        world.Step(400);
        EXPECT_LT(Distance(ShipPosition(guard), ShipPosition(carrier)), 2000.0);
        EXPECT_EQ(world.Failure(), "");
        world.ShutdownAI();
    }
    EXPECT_EQ(RProcess::LiveCount(), 0);
    EXPECT_EQ(RPlan::LiveCount(), 0);
    EXPECT_EQ(RRSVar::InUseCount(), 0);
}

}  // namespace

}  // namespace defendtarget_test
