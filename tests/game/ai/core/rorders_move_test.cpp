#include "game/ai/core/rorders_move.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

class MovementOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship = world.AddShip("Alpha", 1, RVector(0, 0, 0));
        other = world.AddShip("Bravo", 1, RVector(0, 0, 3000));
        ship->radius = 100.0F;
        other->radius = 50.0F;
        agent = GetShipAI(ship);
    }
    void TearDown() override { debug_set_output(nullptr); }

    const HeldArgumentsPlan* Root() const
    {
        return dynamic_cast<const HeldArgumentsPlan*>(agent->Planner()->Root());
    }

    aiworld::World world;
    Ship* ship = nullptr;
    Ship* other = nullptr;
    RShipAI* agent = nullptr;
};

TEST_F(MovementOrders, PlainOrdersGiveTheirPlanStanceAndLine)
{
    struct Row {
        const char* what;
        std::function<int(RShipAI*, Ship*)> order;
        const char* plan;
        bool stanceCleared;
        const char* line;
    };
    const Row rows[] = {
        {"stop", [](RShipAI* a, Ship*) { return OrderStop(a); }, "Stop", true, "Alpha ordered to stop\n"},
        {"stop then off", [](RShipAI* a, Ship*) { return OrderStopThenAIOff(a); }, "StopThenAIOff", true,
         "Alpha ordered to stop then turn AI off\n"},
        {"stop and face", OrderStopAndFace, "StopAndFacePlan", false, "Alpha ordered to stop and face Bravo\n"},
        {"xstop", [](RShipAI* a, Ship*) { return OrderXStop(a); }, "XStop", true,
         "Alpha ordered to immediate stop\n"},
        {"coast", [](RShipAI* a, Ship*) { return OrderCoastThenStop(a); }, "CoastThenStopPlan", true,
         "Alpha ordered to coast and then stop\n"},
        {"crash", OrderCrashIntoShip, "FollowShipPlan", true, "Alpha ordered to crash into Bravo \n"},
        {"flee", [](RShipAI* a, Ship*) { return OrderFleeEnemies(a); }, "FleeEnemiesPlan", false,
         "Alpha ordered to flee enemies\n"},
        {"flee ship", OrderFleeShip, "FleeShipPlan", false, "Alpha ordered to flee\n"},
        {"follow", OrderFollow, "FollowShipEvenIntoWarpPlan", true, "Alpha ordered to follow Bravo\n"},
        {"orbit", OrderOrbitShip, "Orbit", true, "Alpha ordered to orbit Bravo\n"},
        {"buzz", [](RShipAI* a, Ship*) { return OrderBuzzAroundPoint(a, RVector(1, 2, 3)); }, "BuzzAroundPointPlan",
         true, "Alpha ordered to buzz around point (     1.0      2.0      3.0)\n"},
    };
    for (const Row& row : rows) {
        testdebug::text.clear();
        agent->flags |= RShipAI::kAttackStance;
        ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
        ASSERT_EQ(row.order(agent, other), 1) << row.what;
        ASSERT_NE(Root(), nullptr) << row.what;
        EXPECT_STREQ(Root()->Name(), row.plan) << row.what;
        EXPECT_EQ((agent->flags & RShipAI::kAttackStance) == 0, row.stanceCleared) << row.what;
        EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies) << row.what;
        EXPECT_EQ(testdebug::text.rfind(row.line, 0), 0U) << row.what << ": " << testdebug::text;
        EXPECT_EQ(row.order(nullptr, other), 0) << row.what;
    }
    EXPECT_DOUBLE_EQ(dynamic_cast<const HeldArgumentsPlan*>(agent->Planner()->Root())->point.z, 3.0);
}

TEST_F(MovementOrders, OrdersAtTheShipItselfOrNoneAreRefused)
{
    ASSERT_EQ(OrderStop(agent), 1);
    const RPlan* kept = agent->Planner()->Root();
    for (auto order : {OrderStopAndFace, OrderFollow, OrderOrbitShip, OrderFleeShip, OrderCrashIntoShip}) {
        EXPECT_EQ(order(agent, ship), order == OrderCrashIntoShip ? 1 : 0);
        if (order != OrderCrashIntoShip) {
            EXPECT_EQ(agent->Planner()->Root(), kept);
        }
        EXPECT_EQ(order(agent, nullptr), 0);
    }
    EXPECT_EQ(FollowShip(nullptr, other), 0);
}

TEST_F(MovementOrders, FollowKeepsTheRadiiApart)
{
    ASSERT_EQ(FollowShip(ship, other), 1);
    EXPECT_DOUBLE_EQ(Root()->first, 1150.0);
    EXPECT_DOUBLE_EQ(Root()->second, 2150.0);
    EXPECT_EQ(Root()->ship, other);
}

TEST_F(MovementOrders, FormationPlacesScaleWithBothRadii)
{
    // q = 2 * (100 + 50)
    ASSERT_EQ(OrderFollowAtPosition(agent, other, "TLF"), 1);
    EXPECT_STREQ(Root()->Name(), "FollowShipPlan2");
    EXPECT_NEAR(Root()->point.x, -210.0, 1e-9);
    EXPECT_NEAR(Root()->point.y, 210.0, 1e-9);
    EXPECT_NEAR(Root()->point.z, 600.0, 1e-9);
    RVector offset;
    ASSERT_EQ(FormationOffset(ship, other, "bra", offset), 1);
    EXPECT_DOUBLE_EQ(offset.x, 300.0);
    EXPECT_DOUBLE_EQ(offset.y, -300.0);
    EXPECT_DOUBLE_EQ(offset.z, -600.0);

    const RPlan* kept = agent->Planner()->Root();
    EXPECT_EQ(OrderFollowAtPosition(agent, other, "middle"), 0);
    EXPECT_EQ(OrderFollowAtPosition(agent, other, nullptr), 0);
    EXPECT_EQ(OrderFollowAtPosition(agent, ship, "t"), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
}

TEST_F(MovementOrders, XFollowAtZeroIsTheSamePlace)
{
    ASSERT_EQ(OrderXFollow(agent, other, 0.0, 0.0), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to be at same place as Bravo\n", 0), 0U);
    testdebug::text.clear();
    ASSERT_EQ(OrderXFollow(agent, other, 300.0, 150.0), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to xfollow Bravo\n", 0), 0U);
    EXPECT_DOUBLE_EQ(Root()->second, 150.0);
}

TEST_F(MovementOrders, ZeroVelocityKeepsTheHeadingAndGoToWritesItsLineLast)
{
    ASSERT_EQ(OrderFlyWithVelocity(ship, 0.0F, 0.0F, 0.0F, 250.0F), 1);
    EXPECT_STREQ(Root()->Name(), "FlyInDirectionPlan");
    EXPECT_NEAR(Root()->point.z, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(Root()->first, 250.0);
    ASSERT_EQ(OrderFlyWithVelocity(ship, 3.0F, 0.0F, 4.0F, 10.0F), 1);
    EXPECT_NEAR(Root()->point.x, 0.6, 1e-9);

    testdebug::text.clear();
    ASSERT_EQ(OrderGoTo(agent, RVector(10.04, 0.0, -5.0)), 1);
    EXPECT_STREQ(Root()->Name(), "GoToPlan");
    const std::string line = "Alpha ordered to goto (      10.0        0.0       -5.0)\n";
    ASSERT_GE(testdebug::text.size(), line.size());
    EXPECT_EQ(testdebug::text.substr(testdebug::text.size() - line.size()), line);
    EXPECT_EQ(GoToPoint(nullptr, 0, 0, 0), 0);
}

TEST_F(MovementOrders, WaitingInOrbitNeedsTheOrbitedShip)
{
    ASSERT_EQ(OrderWaitInOrbit(agent, other, 15000.0), 1);
    EXPECT_STREQ(Root()->Name(), "WaitInOrbitForEnemyToGetClosePlan");
    EXPECT_DOUBLE_EQ(Root()->first, 15000.0);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to wait in orbit around Bravo @(  0.00e+00   0.00e+00   3.00e+03)\n", 0),
              0U)
        << testdebug::text;
    const RPlan* kept = agent->Planner()->Root();
    testdebug::text.clear();
    EXPECT_EQ(OrderWaitInOrbitAround(agent, nullptr), 0);
    EXPECT_EQ(OrderWaitInOrbit(agent, nullptr, 1000.0), 0);
    EXPECT_EQ(testdebug::text, "");
    EXPECT_EQ(agent->Planner()->Root(), kept);
    ASSERT_EQ(OrderWaitInOrbitAround(agent, other), 1);
    EXPECT_STREQ(Root()->Name(), "WaitInOrbitPlan");
}

}  // namespace
