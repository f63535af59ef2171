#include <gtest/gtest.h>

#include <cstring>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/shiptests.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"

namespace {

TEST(ShipTests, DistancesBetweenShips)
{
    aiworld::World world;
    Ship* a = world.AddShip("A", 1, RVector(0, 0, 0));
    Ship* b = world.AddShip("B", 1, RVector(3, 4, 0));
    a->radius = 2.0f;
    b->radius = 1.0f;
    EXPECT_DOUBLE_EQ(ShipCentreDistance(a, b), 5.0);
    EXPECT_DOUBLE_EQ(DistanceBetweenShips(a, b), 5.0);
    EXPECT_DOUBLE_EQ(ShipCentreDistanceSquared(a, b), 25.0);
    EXPECT_DOUBLE_EQ(ShipSurfaceDistance(a, b), 2.0);
    b->radius = 4.0f;
    EXPECT_DOUBLE_EQ(ShipSurfaceDistance(a, b), 0.0) << "overlapping ships";
    EXPECT_EQ(ShipListPosition(b), ShipListPosition(a) + 1);
    Ship stray{};
    EXPECT_EQ(ShipListPosition(&stray), -1);
}

TEST(ShipTests, AtRestComparesTheLastTwoFrames)
{
    Ship ship{};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (auto& m : ship.historyOrientation) {
        std::memcpy(m, identity, sizeof identity);
    }
    ship.historyPosition[0][0] = 50.0f;  // the oldest frame does not count
    EXPECT_EQ(ShipAtRest(&ship), 1);
    ship.historyPosition[2][1] = 0.0001f;
    EXPECT_EQ(ShipAtRest(&ship), 0);
    ship.historyPosition[2][1] = 0.0f;
    ship.historyOrientation[2][5] = 0.001f;  // forward axis turned
    EXPECT_EQ(ShipAtRest(&ship), 0);
    ship.historyOrientation[2][5] = 0.0f;
    ship.historyOrientation[2][0] = 0.5f;  // only the right axis: the forward one counts
    EXPECT_EQ(ShipAtRest(&ship), 1);
}

TEST(ShipTests, CountDownTimer)
{
    struct Case {
        double timer, dt;
        int result;
        double after;
    };
    const Case cases[] = {{1.0, 0.25, 0, 0.75}, {0.25, 0.25, 1, 0.0}, {0.1, 0.25, 1, 0.0}, {0.0, 0.25, 0, 0.0},
                          {-1.0, 0.25, 0, -1.0}};
    for (const Case& c : cases) {
        double t = c.timer;
        EXPECT_EQ(CountDownTimer(t, c.dt), c.result) << c.timer;
        EXPECT_DOUBLE_EQ(t, c.after) << c.timer;
    }
}

TEST(ShipTests, FeaturesClampEfficiencyAndSkipMissingSystems)
{
    const double weights[3] = {2.0, 10.0, 100.0};
    double features[3] = {9, 9, 9};
    double sum = 0.0;
    Resource* boosted = resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr);
    boosted->efficiency = 2.0f;
    AddResourceFeature(boosted, weights, features, 0, sum);
    EXPECT_DOUBLE_EQ(features[0], 1.5);
    EXPECT_DOUBLE_EQ(sum, 3.0);
    AddResourceFeature(nullptr, weights, features, 1, sum);
    EXPECT_DOUBLE_EQ(features[1], 0.0);
    EXPECT_DOUBLE_EQ(sum, 3.0);
    boosted->efficiency = -0.5f;
    AddResourceFeature(boosted, weights, nullptr, 2, sum);
    EXPECT_DOUBLE_EQ(sum, 3.0);
    AddFeature(weights, features, 0.5, 2, sum);
    EXPECT_DOUBLE_EQ(features[2], 0.5);
    EXPECT_DOUBLE_EQ(sum, 53.0);
    resourceFree(boosted);

    EXPECT_EQ(ClampedStepCount(500.0, 0.5), 96);
    EXPECT_EQ(ClampedStepCount(500.0, 0.01), 500);
    EXPECT_EQ(ClampedStepCount(150.5, 0.01), 151);
}

TEST(ShipTests, ShipGoneMonitors)
{
    aiworld::World world;
    Ship* other = world.AddShip("Other", 2);
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kObject;
    cell->value.p = other;
    RRSVar* none = RRSVar::New();
    none->type = RRSVar::kObject;
    {
        FailWhenShipNoLongerExists fail(cell);
        SucceedWhenShipNoLongerExists succeed(cell);
        SucceedWhenShipNoLongerExists missing(none);
        EXPECT_EQ(fail.Step(), RProcess::RUNNING);
        EXPECT_EQ(succeed.Step(), RProcess::RUNNING);
        EXPECT_EQ(missing.Step(), RProcess::SUCCEEDED);
        other->flags2 |= kShip2Hulk;
        EXPECT_EQ(fail.Step(), RProcess::FAILED);
        EXPECT_EQ(succeed.Step(), RProcess::SUCCEEDED);
        other->flags2 &= ~kShip2Hulk;
        other->flags |= kShipDestroyed;
        EXPECT_EQ(fail.Step(), RProcess::FAILED);
        other->flags &= ~kShipDestroyed;
    }
}

}  // namespace

namespace {

TEST(ShipTests, LoiterRadiusFollowsADriftWithinTheBand)
{
    aiworld::World world;
    Ship* own = world.AddShip("Loiterer", 1, RVector(0, 0, 100));
    RShipAI* agent = GetShipAI(own);
    own->model->localVelocity.z = 1000.0f;
    mainSetFrameStep(0.1);
    struct Case {
        double inner, outer, radius;
    };
    // distance 100 from the centre; 0.05 x speed 1000 x 0.1 s = 5
    const Case cases[] = {{150.0, 200.0, 150.0}, {100.0, 200.0, 105.0}, {50.0, 102.0, 102.0}, {20.0, 80.0, 80.0}};
    for (const Case& c : cases) {
        RRSVar* centre = RRSVar::New();
        centre->type = RRSVar::kVector;
        centre->value.p = new RVector();
        RRSVar* inner = RRSVar::New();
        inner->type = RRSVar::kDouble;
        inner->value.d = c.inner;
        RRSVar* outer = RRSVar::New();
        outer->type = RRSVar::kDouble;
        outer->value.d = c.outer;
        RRSVar* radius = RRSVar::New();
        AdjustLoiterRadius p(centre, inner, outer, radius);
        p.SetReactor(agent->Planner()->Reactor());
        EXPECT_EQ(p.Step(), RProcess::RUNNING);
        EXPECT_NEAR(radius->value.d, c.radius, 1e-4) << c.inner << " " << c.outer;
        p.SetReactor(nullptr);
    }
}

}  // namespace

namespace {

TEST(ShipTests, WingmanWithoutALeaderAndSeeTestWithoutAShip)
{
    aiworld::World world;
    Ship* wingman = world.AddShip("Wingman", 1);
    Ship* boss = world.AddShip("Boss", 1, RVector(0, 0, 300));
    RShipAI* agent = GetShipAI(wingman);
    RReactor* reactor = agent->Planner()->Reactor();

    SucceedWhenWingmanBossDies leaderless;
    leaderless.SetReactor(reactor);
    EXPECT_EQ(leaderless.Step(), RProcess::SUCCEEDED) << "no escort link: no leader left";
    agent->escort = boss;
    SucceedWhenWingmanBossDies watching;
    watching.SetReactor(reactor);
    EXPECT_EQ(watching.Step(), RProcess::RUNNING);
    boss->flags2 |= kShip2Hulk;
    EXPECT_EQ(watching.Step(), RProcess::SUCCEEDED);
    boss->flags2 &= ~kShip2Hulk;
    agent->escort = nullptr;

    IfSeesThenSucceedElseFail none(nullptr);
    none.SetReactor(reactor);
    EXPECT_EQ(none.Step(), RProcess::FAILED);
    leaderless.SetReactor(nullptr);
    watching.SetReactor(nullptr);
    none.SetReactor(nullptr);
}

}  // namespace
