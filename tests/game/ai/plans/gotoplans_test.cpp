/*
 * Tests the plans that send a ship to a point, round enemies, away from them or behind a planet.
 * The first tests build process trees without flying them and check their shape and inputs. The
 * avoidance geometry is tested on RGoToPtAvoidingEnemies alone, stepped once from rest by a small
 * fixture that reads back the commanded position and facing. The last test flies a complete plan
 * through the AI.
 */
#include "game/ai/plans/gotoplans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"

namespace gotoplans_test {

namespace {

using tasktest::Command;
using tasktest::ExpectNear;
using tasktest::MakeShip;

// The avoidance radius R handed to the process. The enemy positions below are chosen around it: 2R
// = 6000 is the width at which an enemy stops counting.
constexpr double kR = 3000.0;

TEST(GoToPlans, TheTreesAndTheCameraFliesWithoutAvoidance)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
    const std::string hide =
        "RDisabling(RShootAtEnemies, RIfThenElse(RFindClosestNearbyPlanet, RDisabling(RHideFromShipBehindPlanet, "
        "RUpdateShipCoords, SucceedAfterWaitingNSeconds), RDisabling(RCruise, RUpdateShipCoords, RFail)), "
        "PowerManagementWhileFlyingAwayFrom)";
    struct Case {
        std::unique_ptr<RPlan> plan;
        std::string tree;
        double flags;
    };
    Case cases[] = {
        {std::make_unique<GoToPlan>(agent, RVector(1, 2, 3)),
         "RDisabling(MonitorCloaking, RGoTo, RUpdateShipCoords, PowerManagementWhileFlyingAwayFrom)", 3.0},
        {std::make_unique<GoToPtAvoidingEnemiesPlan>(agent, RVector(1, 2, 3)),
         "RDisabling(MonitorCloaking, RGoToPtAvoidingEnemies, RUpdateShipCoords, PowerManagementWhileFlyingAwayFrom)",
         7.0},
        {std::make_unique<FleeEnemiesPlan>(agent),
         "RDisabling(RFleeEnemies, RUpdateShipCoords, RShootAtEnemies, PowerManagementWhileFlyingAwayFrom)", 3.0},
        {std::make_unique<HideBehindPlanetPlan>(agent, other), hide, -12345.0},
    };
    for (Case& c : cases) {
        std::unique_ptr<RProcess> tree(c.plan->CreateProcess());
        EXPECT_EQ(plantree::Tree(tree.get()), c.tree) << c.plan->Name();
        EXPECT_EQ(plantree::InputOf(tree.get(), "RUpdateShipCoords", 3), c.flags) << c.plan->Name();
    }
    shipSetCameraShip(own);
    // Indices 0 and 2 pick GoToPlan and FleeEnemiesPlan, which both gave 3 above; with own as the
    // camera ship the same plans must give 0.
    for (int i : {0, 2}) {
        std::unique_ptr<RProcess> tree(cases[i].plan->CreateProcess());
        EXPECT_EQ(plantree::InputOf(tree.get(), "RUpdateShipCoords", 3), 0.0) << cases[i].plan->Name();
    }
    // The camera ship is set through a free function and not through the world, so it is cleared
    // here and does not outlast the ship it points to.
    shipSetCameraShip(nullptr);
}

TEST(GoToPlans, HidingBehindAPlanetTakesTheTargetOfItsActivationAndIsVetoedFarFromPlanets)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 3000));
    RShipAI* agent = GetShipAI(own);
    agent->SetTargetQuiet(enemy);
    // No ship is passed, so the plan has to take the enemy from the agent's target set just above.
    HideBehindPlanetPlan plan(agent, nullptr);
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kVeto) << "no planet at all";
    // The veto does not keep the tree from being built; it is made here only to show which ship
    // ended up as the input.
    std::unique_ptr<RProcess> tree(plan.CreateProcess());
    EXPECT_EQ(InputShip(plantree::Find(tree.get(), "PowerManagementWhileFlyingAwayFrom"), 0), enemy);
    EXPECT_EQ(agent->target, enemy);
}

// The process alone on a ship at the origin heading +z, top speed 400, braking 25 (half of 50).
struct Way {
    aiworld::World world{0.05};
    Ship* own = MakeShip(world, "Own", 1, RVector());
    RShipAI* agent = GetShipAI(own);
    // The outputs live as long as the process holding them.
    std::unique_ptr<RProcess> go;
    Command out;
    // Own is on team 1 and Enemy puts its ships on team 2, so the two teams are made hostile
    // before any of them is added.
    Way() { aiworld::World::MakeEnemies(1, 2); }
    void Enemy(const RVector& at) { MakeShip(world, "Enemy", 2, at); }
    void Step(const RVector& goal)
    {
        // On a repeated step the old process goes first, because it holds the cells of out, which
        // is then replaced. The new process therefore starts with no memory of the previous goal.
        if (go != nullptr) {
            go.reset();
            out = Command();
        }
        go = std::make_unique<RGoToPtAvoidingEnemies>(NewVectorCell(goal), NewDoubleCell(kR), out.position,
                                                      out.facing);
        EXPECT_EQ(tasktest::StepOn(own, *go), RProcess::RUNNING);
    }
    // The straight step toward the goal: the motion profile's point after one tick.
    static RVector Straight(const RVector& goal)
    {
        const double length = RVector::Length(goal);
        double s = 0.0;
        // The goal is taken as zero and the ship starts at -length, so s comes back as a negative
        // position and s + length is the distance covered in the tick.
        PositionTimeDtFromNow(-length, 0.05, 0.0, 400.0, 25.0, s);
        return RVector::Scaled(RVector::Normalized(goal), s + length);
    }
};

TEST(GoToPlans, AroundEnemiesTheWayIsStraightUnlessOneStandsInItsCone)
{
    const RVector goal(0, 0, 100000);
    struct Case {
        const char* what;
        std::vector<RVector> enemies;
        bool straight;
    };
    // The sideways offsets are set against 2R = 6000: 6100 is just outside, 5000 is inside but
    // still leaves the way clear, and 500 bends it.
    const Case cases[] = {
        {"no enemy", {}, true},
        {"behind the ship", {{0, 0, -20000}}, true},
        {"beyond the goal", {{0, 0, 120000}}, true},
        {"more than 2R from the line", {{6100, 0, 50000}}, true},
        {"in the cylinder but its cone misses the way", {{5000, 0, 20000}}, true},
        {"on the way", {{500, 0, 50000}}, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own world, so enemies from one row cannot bend the way in the next.
        Way w;
        for (const RVector& e : c.enemies) {
            w.Enemy(e);
        }
        w.Step(goal);
        if (c.straight) {
            ExpectNear(w.out.Position(), Way::Straight(goal), 1e-6);
            ExpectNear(w.out.Facing(), RVector(0, 0, 1), 1e-12);
        } else {
            // Toward the waypoint R from the enemy toward the line: (-2500, 0, 50000).
            const RVector e1 = RVector::Normalized(RVector(-2500, 0, 50000));
            // The enemy is at x = 500 and R is 3000, so the waypoint lies at 500 - 3000 = -2500,
            // on the other side of the line. Only the facing is compared here, not the length of
            // the step.
            ExpectNear(w.out.Facing(), e1, 1e-9);
        }
    }
}

TEST(GoToPlans, OnlyTheTwoNearestAlongTheWayCountAndNothingIsEverNotANumber)
{
    {
        // A third enemy, farther along the way than the first two, is left out: with the near two
        // off to the side the way stays straight though the third stands on it.
        Way w;
        // The two near enemies are 5500 off the line, inside 2R = 6000, so they take both places
        // although neither blocks the way.
        w.Enemy({5500, 0, 20000});
        w.Enemy({-5500, 0, 30000});
        w.Enemy({0, 0, 60000});
        w.Step({0, 0, 100000});
        ExpectNear(w.out.Facing(), RVector(0, 0, 1), 1e-12);
    }
    {
        // At the goal, and with an enemy on the ship itself: the goal and the forward axis serve.
        Way w;
        w.Enemy({0, 0, 0});
        // The goal coincides with the ship, so there is no direction to normalise; a plain
        // division by the length would give NaN.
        w.Step({0, 0, 0});
        ExpectNear(w.out.Position(), RVector(), 1e-12);
        ExpectNear(w.out.Facing(), RVector(0, 0, 1), 1e-12);
        // Now the goal is a real one, but the enemy still sits on the ship at distance zero. No
        // particular way is asked for, only finite numbers.
        w.Step({0, 0, 50000});
        EXPECT_TRUE(tasktest::IsFinite(w.out.Position()));
        EXPECT_TRUE(tasktest::IsFinite(w.out.Facing()));
    }
}

TEST(GoToPlans, AGoToEndsWithTheAIOffOnceTheShipHasArrived)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    RShipAI* agent = GetShipAI(own);
    agent->AddPlan(new GoToPtAvoidingEnemiesPlan(agent, RVector(0, 0, 2000)));
    SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    // The ship has 600 x 0.05 = 30 s for the 2000 units and must end within 100 of the goal.
    world.Step(600);
    ASSERT_EQ(world.Failure(), "");
    EXPECT_LT(tasktest::Distance(ShipPosition(own), RVector(0, 0, 2000)), 100.0);
}

}  // namespace

}  // namespace gotoplans_test
