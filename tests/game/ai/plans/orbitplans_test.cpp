/*
 * Tests the orbit plans in two ways. The first test builds their process trees without running
 * them, compares the tree's printed form and reads the figures back from numbered input slots, so
 * it depends on the slot order of each process. The second gives an orbit plan to an agent and
 * steps the world until the ship should have closed on the body.
 */
#include "game/ai/plans/orbitplans.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"

namespace orbitplans_test {

namespace {

using tasktest::MakeShip;

TEST(OrbitPlans, TheTreesCarryTheOrbitFigures)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* body = MakeShip(world, "Body", 1, RVector(0, 0, 30000));
    PlaceShipFacing(body, nullptr, RVector(0, 0, 30000), RVector(1, 0, 0));
    // The radii add up to 1000, which makes the expected orbit radius 2000.
    own->radius = 40.0F;
    body->radius = 960.0F;
    RShipAI* agent = GetShipAI(own);

    OrbitPlan orbit(agent, body);
    std::unique_ptr<RProcess> tree(orbit.CreateProcess());
    EXPECT_EQ(plantree::Tree(tree.get()),
              "RDisabling(RFlyToOrbit, RUpdateShipCoords, PowerManagementWhileFlyingAwayFrom)");
    RProcess* fly = plantree::Find(tree.get(), "RFlyToOrbit");
    EXPECT_EQ(InputDouble(fly, 1), 2000.0) << "twice both radii";
    EXPECT_DOUBLE_EQ(InputDouble(fly, 2), 0.2 * 400.0) << "a fifth of the top speed";
    // The first travel direction is the heading the body was given above, +x.
    tasktest::ExpectNear(InputVector(fly, 3), RVector(1, 0, 0), 1e-6);
    // Input and output are the same slot object, so what the orbit writes in one frame is what it
    // reads in the next.
    EXPECT_EQ(fly->Inputs()->Slot(3), fly->Outputs()->Slot(2)) << "the orbit rewrites its own travel direction";
    EXPECT_EQ(plantree::InputOf(tree.get(), "RUpdateShipCoords", 3), 7.0);

    ShipOrbitShipPlan spin(agent, body, {1, 0, 0}, {0, 0, 1}, 5000.0, 6000.0, 0.5, 100.0, {0, 1, 0}, 20.0);
    std::unique_ptr<RProcess> spinTree(spin.CreateProcess());
    EXPECT_EQ(plantree::Tree(spinTree.get()), "RShipOrbitShip");
    const double stored[] = {5000.0, 6000.0, 0.5, 100.0};
    // Slots 3 to 6 hold the four figures in the order the constructor takes them.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(InputDouble(spinTree.get(), 3 + i), stored[i]) << i;
    }
    EXPECT_EQ(InputDouble(spinTree.get(), 8), 20.0);

    ShipOrbitAndFaceShipPlan face(agent, body, {1, 0, 0}, {0, 0, 1}, 5000.0, 6000.0, 0.5, 100.0);
    std::unique_ptr<RProcess> faceTree(face.CreateProcess());
    EXPECT_EQ(plantree::Tree(faceTree.get()), "RShipOrbitAndFaceShip");
    EXPECT_EQ(InputShip(faceTree.get(), 0), body);
}

TEST(OrbitPlans, AShipOrderedToOrbitCirclesTheBody)
{
    aiworld::World world(0.05);
    Ship* own = MakeShip(world, "Own", 1, RVector(0, 0, 0));
    Ship* body = MakeShip(world, "Body", 1, RVector(0, 0, 3000));
    body->aiFlags &= ~kShipAIFlies;
    RShipAI* agent = GetShipAI(own);
    agent->AddPlan(new OrbitPlan(agent, body));
    SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    world.Step(2000);
    ASSERT_EQ(world.Failure(), "");
    const double d = tasktest::Distance(ShipPosition(own), ShipPosition(body));
    // Twice both radii of 10 is 40. The tolerance accepts anything up to 480, far below the
    // starting distance of 3000.
    EXPECT_NEAR(d, 40.0, 400.0 + 40.0) << "about twice both radii";
    EXPECT_STREQ(agent->RootPlanName(), "Orbit");
}

}  // namespace

}  // namespace orbitplans_test
