/*
 * Exercises the follow plans both by what they build and by how ships fly under them. The
 * structural tests create a plan for a pair of ships, build its process tree without flying it,
 * and compare the printed tree or read single inputs by process name and index. The flying tests
 * give the agent an order or a plan, switch its AI on, step the world and then measure distances
 * or flags. One further test steps the warp monitor by hand and counts the messages it leaves on
 * the planner.
 */
#include "game/ai/plans/followplans.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/debug_capture.h"

namespace followplans_test {

namespace {

using tasktest::Distance;
using tasktest::MakeShip;

// Two ships of one team, 3000 apart along z, in a world ticking every 0.05 s. Members are
// initialised in the order they are declared, so world has to stay first, and own has to come
// before agent, which is fetched from it.
struct Pair {
    aiworld::World world{0.05};
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
};

TEST(FollowShipPlans, TheTreesAndTheirDebugLines)
{
    Pair p;
    const char* follow = "RDisabling(AdjustCollisionAvoidanceFlags, RFlyToPointBehind, RUpdateShipCoords, "
                         "FollowMonitorTarget, RShootAtEnemies)";
    struct Case {
        std::unique_ptr<RPlan> plan;
        const char* tree;
        const char* line;
    };
    Case cases[] = {
        {std::make_unique<FollowPlan>(p.agent, p.other),
         "RDisabling(RFlyToPointBehind, RUpdateShipCoords, FollowMonitorTarget)", ""},
        {std::make_unique<FollowAndShootPlan>(p.agent, p.other),
         "RDisabling(AdjustCollisionAvoidanceFlags, RFlyToPointBehind, RUpdateShipCoords, RShootAtEnemies, "
         "PowerManagementWhileGoingTowardsEnemy)",
         ""},
        {std::make_unique<FollowShipPlan>(p.agent, p.other, -1.0, 0.0, 0), follow, "  Loading FollowProcess for Own\n"},
        {std::make_unique<FollowShipEvenIntoWarpPlan>(p.agent, p.other, 100.0, 200.0, 0),
         "RConcurrent(MonitorFollowShipEvenIntoWarp, SetupShipAIMemory)", ""},
        {std::make_unique<FollowShipPlan2>(p.agent, p.other, RVector(1, 2, 3), 0),
         "RDisabling(FailWhenShipNoLongerExists, MonitorCloaking, RFollowPattern, RUpdateShipCoords, "
         "RShootAtEnemies, PowerManagementWhileGoingTowardsEnemy)",
         ""},
        {std::make_unique<ProbeFollowShipPlan>(p.agent, p.other, 30.0),
         "RDisabling(RSequential(RDisabling(SucceedWhenShipNoLongerExists, RFlyToPointBehind, RUpdateShipCoords), "
         "RDisabling(RSlowToStop, RUpdateShipCoords)), RSequential(SucceedAfterWaitingNSeconds, BlowUp), "
         "PowerManagementWhileFlyingAwayFrom)",
         "  Loading ProbeFollowShipPlan for Own\n"},
        {std::make_unique<XFollowPlan>(p.agent, p.other, -1.0, 0.0), "RDisabling(RFlyToPointBehindX, RUpdateShipCoordsX)",
         ""},
    };
    for (Case& c : cases) {
        std::string lines;
        // Tree returns the printed process tree and fills lines with the debug output, so a case
        // with an empty line also asserts that the plan logs nothing.
        EXPECT_EQ(plantree::Tree(*c.plan, &lines), c.tree) << c.plan->Name();
        EXPECT_EQ(lines, c.line) << c.plan->Name();
    }
    // The warp chase chooses among the follow and the two warps after the ship, in that order.
    const RPlan* chase = cases[3].plan.get();
    // The chase plan is looked up as the fourth case, so a case inserted ahead of it would make
    // these checks read another plan.
    EXPECT_EQ(chase->Type(), RPlan::kChoice);
    std::string children;
    // The names are joined in sibling order, so a changed order of preference fails just as a
    // missing plan does.
    for (const RPlan* c = chase->FirstChild(); c != nullptr; c = c->NextSibling()) {
        children += std::string(c->Name()) + " ";
    }
    EXPECT_EQ(children, "FollowShipPlan WarpToWhereTargetShipIsWarpingToPlan WarpToWhereTargetShipIsAtPlan ");
    // Nothing in this test sets the target by hand; it is a side effect of making the plans and
    // their trees.
    EXPECT_EQ(p.agent->target, p.other);
}

TEST(FollowShipPlans, TheFollowingDistancesAndTheirDefaults)
{
    Pair p;
    p.own->radius = 40.0F;
    p.other->radius = 60.0F;  // the radii sum under 250: the default distance is 500
    struct Case {
        const char* what;
        std::unique_ptr<RPlan> plan;
        const char* process;
        double distance;
        double offset;
    };
    // A negative distance replaces both numbers, not just the first: the given offset 7 comes out
    // as 20, and in the XFollowPlan case so does the 9. Zero is not negative, so the second case
    // keeps its 0 and 0 and aims at the ship itself.
    Case cases[] = {
        {"a negative distance", std::make_unique<FollowShipPlan>(p.agent, p.other, -1.0, 7.0, 0), "RFlyToPointBehind",
         500.0, 20.0},
        {"the crash: into the ship", std::make_unique<FollowShipPlan>(p.agent, p.other, 0.0, 0.0, 0),
         "RFlyToPointBehind", 0.0, 0.0},
        {"follow", std::make_unique<FollowPlan>(p.agent, p.other), "RFlyToPointBehind", 500.0, 60.0},
        {"follow and shoot: no floor", std::make_unique<FollowAndShootPlan>(p.agent, p.other), "RFlyToPointBehind",
         200.0, 15.0},
        {"probe", std::make_unique<ProbeFollowShipPlan>(p.agent, p.other, 30.0), "RFlyToPointBehind", 500.0, 20.0},
        {"x follow, negative", std::make_unique<XFollowPlan>(p.agent, p.other, -5.0, 9.0), "RFlyToPointBehindX", 500.0,
         20.0},
        {"x follow, given", std::make_unique<XFollowPlan>(p.agent, p.other, 300.0, 9.0), "RFlyToPointBehindX", 300.0,
         9.0},
    };
    for (Case& c : cases) {
        std::unique_ptr<RProcess> tree(c.plan->CreateProcess());
        // Input 1 of the fly-to-point process holds the distance and input 2 the offset, for both
        // the plain and the X variant.
        EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), c.process, 1), c.distance) << c.what;
        EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), c.process, 2), c.offset) << c.what;
    }
    // The radii now sum to 40 + 600 = 640, and twice that, 1280, exceeds the floor of 500. The
    // same doubling gives the 200 of the follow-and-shoot case, 2 x (40 + 60), where no floor
    // applies.
    p.other->radius = 600.0F;
    FollowPlan big(p.agent, p.other);
    std::unique_ptr<RProcess> tree(big.CreateProcess());
    EXPECT_DOUBLE_EQ(plantree::InputOf(tree.get(), "RFlyToPointBehind", 1), 1280.0);
    // The probe's number is its lifetime in seconds.
    ProbeFollowShipPlan probe(p.agent, p.other, 30.0);
    std::unique_ptr<RProcess> probeTree(probe.CreateProcess());
    EXPECT_EQ(plantree::InputOf(probeTree.get(), "SucceedAfterWaitingNSeconds", 0), 30.0);
}

TEST(FollowShipPlans, TheEscortFollowPutsTheAgentInItsEscortingMode)
{
    Pair p;
    // Both bits are set beforehand so that the checks below show them being replaced, not merely
    // absent from the start.
    p.agent->flags |= RShipAI::kLoitering;
    p.agent->flags2 |= RShipAI::kLeavingTerrainToWarp;
    FollowShipPlan plan(p.agent, p.other, -1.0, 0.0, 0);
    std::unique_ptr<RProcess> tree(plan.CreateProcess());
    // Comparing the whole masked field asks that escorting be the only mode left; testing the
    // single bit would pass even with another mode still set.
    EXPECT_EQ(p.agent->flags & RShipAI::kModeBits, RShipAI::kEscorting);
    EXPECT_EQ(p.agent->flags2 & RShipAI::kLeavingTerrainToWarp, 0U);
}

TEST(FollowShipPlans, TheWarpMonitorRestartsTheChoiceOnlyForAShipThatCanFollow)
{
    struct Case {
        const char* what;
        bool ownWarp;
        bool ownWarping;
        double destination;  // how far the followed ship warps to
        bool restarts;
    };
    // Each refused row differs from the first in one respect, so a failing row points at its
    // condition: a nearer destination, no warp resource, or a warp already under way.
    const Case cases[] = {
        {"far", true, false, 80000.0, true},
        {"not beyond 60000", true, false, 50000.0, false},
        {"no warp of its own", false, false, 80000.0, false},
        {"warping itself", true, true, 80000.0, false},
    };
    for (const Case& c : cases) {
        Pair p;
        // A warping ship needs two marks, the flag on the resource set here and the ship flag
        // 0x800000 set by the code that calls this. The resource is also reachable in two ways,
        // through the ship's resources and through its warp pointer.
        const auto giveWarp = [](Ship* s, bool engaged) {
            Resource* warp = resourceNew("Warp", 0, 0.0F, 1.0F, nullptr, nullptr);
            if (engaged) {
                warp->flags |= 0x2;
            }
            motiontest::AddTopResource(s, warp);
            s->warp = warp;
        };
        if (c.ownWarp) {
            giveWarp(p.own, c.ownWarping);
            if (c.ownWarping) {
                p.own->flags |= 0x800000;
            }
        }
        giveWarp(p.other, true);
        p.other->flags |= 0x800000;
        // Own stands at the origin, so this number is also the distance from it to the
        // destination, straight along z.
        const float at[3] = {0.0F, 0.0F, static_cast<float>(c.destination)};
        for (int k = 0; k < 3; ++k) {
            p.other->warpPosition[k] = at[k];
        }
        MonitorFollowShipEvenIntoWarp monitor(NewObjectCell(p.other));
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        aiworld::StepFor(p.agent, monitor);
        EXPECT_EQ(p.agent->Planner()->Count(), 0) << c.what << ": never on its first step";
        EXPECT_EQ(aiworld::StepFor(p.agent, monitor), RProcess::RUNNING) << c.what;
        aiworld::StepFor(p.agent, monitor);
        debug_set_output(nullptr);
        // The monitor is stepped three times and never queues on the first, so a condition that
        // holds throughout gives 3 - 1 = 2 messages.
        const int restarts = c.restarts ? 2 : 0;
        ASSERT_EQ(p.agent->Planner()->Count(), restarts) << c.what << ": every step while it holds";
        if (c.restarts) {
            EXPECT_EQ(p.agent->Planner()->Message(0).type, 8);
            // A search is used instead of an exact match, so other debug lines caught during the
            // steps do not matter.
            EXPECT_NE(testdebug::text.find("Own restarting plan to chase Other into warp\n"), std::string::npos);
        }
    }
}

TEST(FollowShipPlans, TheFollowOrderKeepsStationBehindAMovingShip)
{
    Pair p;
    // With its flying bit cleared the leader is not steered by its own AI; the loop below moves it
    // by 100 x 0.05 = 5 units a tick.
    p.other->aiFlags &= ~kShipAIFlies;
    p.other->model->localVelocity.z = 100.0F;
    ASSERT_EQ(OrderFollow(p.agent, p.other), 1);
    SetShipAIFlags(p.own, kShipAIOn | kShipAIFlies);
    double worst = 0.0;
    for (int i = 0; i < 1200; ++i) {
        p.world.Step();
        // The leader cruises on by itself.
        p.other->model->position.z += 100.0F * 0.05F;
        // The first 600 ticks, 30 s, are left for own to reach its station; the worst distance is
        // taken over the remaining 30 s only.
        if (i >= 600) {
            worst = std::max(worst, Distance(ShipPosition(p.own), ShipPosition(p.other)));
        }
    }
    ASSERT_EQ(p.world.Failure(), "");
    EXPECT_STREQ(p.agent->RootPlanName(), "FollowShipEvenIntoWarpPlan");
    EXPECT_LT(ShipPosition(p.own).z, ShipPosition(p.other).z) << "behind";
    // rt + ro + 1000 behind, rt + ro + 2000 aside.
    EXPECT_LT(worst, 4000.0);
    // Leaving the radii out, the station is about sqrt(1000² + 2000²) = 2236 away, between the two
    // bounds. The lower one shows that own keeps the wide escort station and does not close to the
    // default of 500.
    EXPECT_GT(worst, 1000.0);
}

TEST(FollowShipPlans, AProbeStopsWhenItsShipIsGoneAndBlowsUpWhenItsTimeIsOut)
{
    Pair p;
    p.other->aiFlags &= ~kShipAIFlies;
    p.agent->AddPlan(new ProbeFollowShipPlan(p.agent, p.other, 10.0));
    SetShipAIFlags(p.own, kShipAIOn | kShipAIFlies);
    p.world.Step(40);
    p.other->flags2 |= kShip2Hulk;  // gone as a ship
    p.world.Step(20);
    // So far 40 + 20 = 60 ticks, or 3 s, of the probe's 10 s have gone, so losing its ship must
    // not have set it off.
    EXPECT_EQ(p.own->flags & kShipDying, 0U) << "still waiting";
    // This brings the total to 260 ticks, 13 s, which is past the lifetime of 10 s.
    p.world.Step(200);
    // The ship may still be dying or already be dead by now, depending on how long its end takes,
    // so either state passes.
    EXPECT_TRUE((p.own->flags & kShipDying) != 0 || shipIsAlive(p.own) == 0);
}

// The helm's pursuit closes on a target running straight away at a steady speed below the
// pursuer's top speed: the station behind it is reached moving with it, not at rest.
TEST(FollowShipPlans, PursuitClosesOnATargetRunningAway)
{
    // At 0.5 the pursuer has half its top speed to spare for closing; at 0.9 it has only a tenth,
    // which makes the second run the harder one.
    for (const double fraction : {0.5, 0.9}) {
        Pair q;
        const double vmax = shipGetImpulseOutput(q.own);
        q.other->aiFlags &= ~kShipAIFlies;
        q.other->model->position.z = 1900.0F;
        q.other->model->localVelocity.x = static_cast<float>(fraction * vmax);
        // HelmsmanFollowTarget is given only the pursuer, so the target has to be set before it is
        // called.
        shipSetTarget(q.own, q.other, 1);
        SetShipAIFlags(q.own, kShipAIOn | kShipAIFlies);
        ASSERT_EQ(HelmsmanFollowTarget(q.own), 1);
        double at30 = 0.0;
        // Counting from 1 makes i == 600 the state after exactly 600 ticks, 30 s; the loop ends
        // after 90 s.
        for (int i = 1; i <= 1800; ++i) {
            q.world.Step();
            if (i == 600) {
                at30 = Distance(ShipPosition(q.own), ShipPosition(q.other));
            }
        }
        ASSERT_EQ(q.world.Failure(), "");
        const double at90 = Distance(ShipPosition(q.own), ShipPosition(q.other));
        // At 30 s only progress is asked for: the gap must be below the 1900 it started from.
        EXPECT_LT(at30, 1900.0) << "target at " << fraction << " of top speed";
        // The station is 500 behind.
        EXPECT_LT(at90, 700.0) << "target at " << fraction << " of top speed";
        // The two bounds lie 200 either side of the station, so a pursuer that runs up onto its
        // target fails as surely as one that lags.
        EXPECT_GT(at90, 300.0) << "target at " << fraction << " of top speed";
    }
}

}  // namespace

}  // namespace followplans_test
