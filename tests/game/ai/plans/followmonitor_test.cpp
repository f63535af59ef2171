/*
 * Checks that a ship stops chasing once its target is in another system. One test steps the watch
 * process by hand and reads two results, the messages queued on the planner and the debug text
 * caught meanwhile. The other lets the world drive a flee plan and looks only at the name of the
 * root plan.
 */
#include "game/ai/plans/followmonitor.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

using namespace tasktest;

TEST(FollowPlans, TheTargetWatchStopsTheShipOnEveryStepWhileTheTargetIsInAnotherSystem)
{
    struct Case {
        const char* what;
        bool hasTarget;
        bool elsewhere;
        int stops;  // after two steps
    };
    const Case cases[] = {
        {"no target", false, false, 0},
        {"target here", true, false, 0},
        {"target in another system", true, true, 2},
    };
    for (const Case& c : cases) {
        aiworld::World world;
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 5000));
        RShipAI* agent = GetShipAI(own);
        if (c.hasTarget) {
            agent->SetTargetQuiet(other);
        }
        if (c.elsewhere) {
            // Flipping the lowest bit of one system coordinate makes the two ships' systems
            // differ, whatever value it held before.
            other->system[2] ^= 1;
        }
        FollowMonitorTarget watch;
        EXPECT_STREQ(watch.Name(), "FollowMonitorTarget");
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        EXPECT_EQ(StepOn(own, watch), RProcess::RUNNING) << c.what;
        // The watch goes on running after it has fired, so with the target still away this second
        // step queues a second Stop.
        EXPECT_EQ(StepOn(own, watch), RProcess::RUNNING) << c.what;
        debug_set_output(nullptr);
        ASSERT_EQ(agent->Planner()->Count(), c.stops) << c.what;
        for (int i = 0; i < c.stops; ++i) {
            const RPlannerMessage& m = agent->Planner()->Message(i);
            EXPECT_EQ(m.type, 7);
            EXPECT_STREQ(m.second != nullptr ? m.second->Name() : "", "Stop");
        }
        std::string expected;
        for (int i = 0; i < c.stops; ++i) {
            expected += "FollowMonitorTarget triggered - stopping.\n";
        }
        EXPECT_EQ(testdebug::text, expected) << c.what;
        // The steps above only queue messages, so the test releases them itself before the next
        // case.
        agent->Planner()->ReleaseQueue();
    }
}

TEST(FollowPlans, AFleeingShipStopsOnceItsTargetHasLeftTheSystem)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 3000));
    other->aiFlags &= ~kShipAIFlies;
    RShipAI* agent = GetShipAI(own);
    agent->AddPlan(new FleeShipPlan(agent, other, 20000.0));
    SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    agent->SetTargetQuiet(other);
    world.Step(20);
    EXPECT_STREQ(agent->RootPlanName(), "FleeShipPlan");
    other->system[2] ^= 1;
    // Two steps, 0.1 s, are all the time allowed between the target's departure and the change of
    // root plan.
    world.Step(2);
    EXPECT_STREQ(agent->RootPlanName(), "Stop");
}

}  // namespace
