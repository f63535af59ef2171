// A courier sent past two waiting pickets, its escort following, a runner going round the pickets
// to its own point: the pickets engage, the escort keeps station, the runner arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/gotoplans.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/targeting/resparams.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/scanner_tuning.h"

namespace holdscenario_test {

namespace {

using tasktest::Distance;

// Makes a ship whose AI is already on and flying, so its plan has to be added before the first
// world step. The team is assigned afterwards because MakeFlyer is not given one.
Ship* Flyer(aiworld::World& world, const char* name, int team, const RVector& at)
{
    steertest::FlyerFigures f;
    f.radius = 20.0F;
    f.thrust = 200.0F;
    Ship* ship = steertest::MakeFlyer(world, name, at, RVector(0, 0, 1), 0.0, f);
    ship->team = team;
    testtuning::EquipToSee(ship);
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    return ship;
}

// A ship without an AI, or an AI without a root plan, counts as not fighting. The plan is
// recognised by its name, so renaming it would silently make this false.
bool InFight(const Ship* ship)
{
    const char* root = ship->ai != nullptr ? ship->ai->RootPlanName() : nullptr;
    return root != nullptr && std::strcmp(root, "FightPlan") == 0;
}

TEST(HoldScenario, PicketsEngageTheEscortFollowsAndTheRunnerArrives)
{
    aiworld::World world(0.05);
    aiworld::World::MakeEnemies(1, 2);
    Ship* courier = Flyer(world, "Courier", 1, {0, 0, -8000});
    Ship* shepherd = Flyer(world, "Shepherd", 1, {600, 0, -9500});
    Ship* runner = Flyer(world, "Runner", 1, {3000, 0, -8000});
    // The courier's line x = 0 runs between the pickets at x = 1200 and x = -1200. The runner's
    // line x = 3000 passes 1800 from the first picket, which leaves 300 to spare over the 1500
    // required at the end.
    Ship* pickets[] = {Flyer(world, "Picket", 2, {1200, 0, 0}), Flyer(world, "Sentry", 2, {-1200, 600, 2500})};
    const RVector courierGoal(0, 0, 12000);
    const RVector runnerGoal(3000, 0, 12000);

    RShipAI* agent = GetShipAI(courier);
    agent->AddPlan(new GoToPlan(agent, courierGoal));
    ASSERT_EQ(OrderFollow(GetShipAI(shepherd), courier), 1);
    agent = GetShipAI(runner);
    agent->AddPlan(new GoToPtAvoidingEnemiesPlan(agent, runnerGoal));
    for (Ship* p : pickets) {
        agent = GetShipAI(p);
        agent->AddPlan(new WaitPlan(agent, 10000.0));
    }

    int engaged = 0;
    bool seen[2] = {};
    int measured = 0;
    int onStation = 0;
    double runnerClosest = 1e30;
    for (int frame = 0; frame < 3600; ++frame) {
        world.Step();
        for (int i = 0; i < 2; ++i) {
            // Each picket is counted once, however often it enters and leaves a fight.
            if (!seen[i] && InFight(pickets[i])) {
                seen[i] = true;
                ++engaged;
            }
        }
        // The runner's least distance from either picket.
        for (Ship* p : pickets) {
            runnerClosest = std::min(runnerClosest, Distance(ShipPosition(runner), ShipPosition(p)));
        }
        // The first 400 frames, 20 s, let the escort reach its station. Frames in which the
        // courier's AI is off are left out of the share.
        if (frame >= 400 && (courier->aiFlags & kShipAIOn) != 0) {
            ++measured;
            onStation += Distance(ShipPosition(courier), ShipPosition(shepherd)) < 3000.0 ? 1 : 0;
        }
    }
    ASSERT_EQ(world.Failure(), "");
    EXPECT_GE(engaged, 1);
    ASSERT_GT(measured, 0);
    // This is a 90 percent share in whole numbers. With measured at 0 it would hold trivially,
    // which is why that is ruled out first.
    EXPECT_GE(onStation * 10, measured * 9) << onStation << " of " << measured;
    EXPECT_LT(Distance(ShipPosition(runner), runnerGoal), 1000.0)
        << runner->ai->RootPlanName() << " " << ShipPosition(runner).x << " " << ShipPosition(runner).y << " "
        << ShipPosition(runner).z;
    EXPECT_GT(runnerClosest, 1500.0) << "the runner kept its distance from the pickets";
    // Resource tuning does not belong to the world, so it is reset for the tests that run
    // afterwards.
    ResetResourceTuning();
}

}  // namespace

}  // namespace holdscenario_test
