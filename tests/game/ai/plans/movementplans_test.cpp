#include "game/ai/plans/movementplans.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/ai/core/rshipai.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/task_world.h"

namespace {

using namespace tasktest;

TEST(MovementPlans, CircleRadiiHaveTheirFloorOf5000)
{
    struct Case {
        double own;
        double other;
        double buzz;
        double loiter;
    };
    const Case cases[] = {{10.0, 50.0, 5000.0, 5000.0},
                          {500.0, 100.0, 5150.0, 5000.0},
                          {600.0, 200.0, 6300.0, 6000.0},
                          {600.0, 4000.0, 12000.0, 6000.0}};
    aiworld::World world;
    Ship* own = world.AddShip("Own", 1);
    Ship* other = world.AddShip("Other", 2);
    for (const Case& c : cases) {
        own->radius = static_cast<float>(c.own);
        other->radius = static_cast<float>(c.other);
        EXPECT_DOUBLE_EQ(BuzzAroundShipRadius(own, other), c.buzz) << c.own << " " << c.other;
        EXPECT_DOUBLE_EQ(LoiterRadius(own), c.loiter) << c.own;
    }
}

TEST(MovementPlans, OnlyANegativeArrivalDistanceTakesTheDefault)
{
    aiworld::World world;
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 5000));
    other->radius = 100.0F;
    RShipAI* agent = GetShipAI(own);
    struct Case {
        double given;
        double used;
    };
    for (const Case& c : {Case{0.0, 0.0}, Case{-1.0, 1.2 * 100.0 + 2.0 * 10.0}, Case{250.0, 250.0}}) {
        FlyToShipThenAIOffPlan plan(agent, other, c.given);
        std::unique_ptr<RProcess> tree(plan.CreateProcess());
        ASSERT_NE(tree, nullptr);
        EXPECT_DOUBLE_EQ(plan.arrival, c.used) << c.given;
    }
}

TEST(MovementPlans, BuzzAroundShipThenPointIsASequenceOfTheBuzzThenTheLoiter)
{
    aiworld::World world;
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 5000));
    BuzzAroundShipThenPointPlan plan(GetShipAI(own), other);
    EXPECT_EQ(plan.Type(), RPlan::kSequence);
    EXPECT_EQ(plan.CreateProcess(), nullptr);
    ASSERT_NE(plan.FirstChild(), nullptr);
    EXPECT_STREQ(plan.FirstChild()->Name(), "BuzzAroundShipPlan");
    ASSERT_NE(plan.FirstChild()->NextSibling(), nullptr);
    EXPECT_STREQ(plan.FirstChild()->NextSibling()->Name(), "LoiterAroundCurrentLocationPlan");
}

TEST(MovementPlans, OrderedPlansFlyTheShip)
{
    // Each plan as the agent's root, flown by the world for ten seconds.
    struct Case {
        const char* what;
        RPlan* (*make)(RShipAI*, Ship*);
        bool (*check)(const Ship* own, const Ship* other);
    };
    const Case cases[] = {
        {"fly in direction",
         [](RShipAI* a, Ship*) -> RPlan* { return new FlyInDirectionPlan(a, RVector(1, 0, 0), 200.0); },
         [](const Ship* own, const Ship*) { return ShipPosition(own).x > 300.0; }},
        {"flee ship", [](RShipAI* a, Ship* s) -> RPlan* { return new FleeShipPlan(a, s, 20000.0); },
         [](const Ship* own, const Ship* other) {
             return Distance(ShipPosition(own), ShipPosition(other)) > 3500.0;
         }},
        {"buzz around point",
         [](RShipAI* a, Ship*) -> RPlan* { return new BuzzAroundPointPlan(a, RVector(0, 0, -6000)); },
         [](const Ship* own, const Ship*) { return Distance(ShipPosition(own), RVector()) > 300.0; }},
        {"fly to ship then off", [](RShipAI* a, Ship* s) -> RPlan* { return new FlyToShipThenAIOffPlan(a, s); },
         [](const Ship* own, const Ship* other) {
             return Distance(ShipPosition(own), ShipPosition(other)) < 2500.0;
         }},
        {"wingman",
         [](RShipAI* a, Ship* s) -> RPlan* {
             shipAttachEscort(s, a->ship);
             return new FollowAsWingmanPlan(a);
         },
         [](const Ship* own, const Ship* other) {
             const EscortSlot* slot = shipGetEscortSlot(own);
             const RVector point =
                 RVector::Sum(ShipPosition(other), RVector(slot->offset[0], slot->offset[1], slot->offset[2]));
             return Distance(ShipPosition(own), point) < 1200.0;
         }},
        {"follow pattern",
         [](RShipAI* a, Ship* s) -> RPlan* { return new FollowShipPlan2(a, s, RVector(500, 0, -500)); },
         [](const Ship* own, const Ship* other) {
             return Distance(ShipPosition(own), RVector::Sum(ShipPosition(other), RVector(500, 0, -500))) < 1200.0;
         }},
    };
    for (const Case& c : cases) {
        aiworld::World world(0.05);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 3000));
        other->aiFlags &= ~kShipAIFlies;
        RShipAI* agent = GetShipAI(own);
        agent->AddPlan(c.make(agent, other));
        SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
        world.Step(200);
        EXPECT_EQ(world.CheckFinite(), "") << c.what;
        EXPECT_TRUE(c.check(own, other)) << c.what << " at " << ShipPosition(own).x << " " << ShipPosition(own).y
                                         << " " << ShipPosition(own).z;
    }
}

}  // namespace
