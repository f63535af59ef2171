/*
 * Checks that the fly-by and pan plans each hand their stored values to a single camera process,
 * and that the moves carry the camera as far as its speed says. The first test reads the process
 * inputs slot by slot without flying; the second gives an order or a plan, steps the world and
 * measures the distance covered.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/ai/core/rorders_camera.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/task_world.h"

namespace {

using namespace tasktest;

TEST(CameraPlans, EachPlanIsOneCameraProcessGivenTheStoredValues)
{
    aiworld::World world(0.05);
    Ship* camera = MakeShip(world, "Camera", 1, RVector());
    Ship* look = MakeShip(world, "Look", 1, RVector(0, 1000, 0));
    RShipAI* agent = GetShipAI(camera);
    CameraFlyByPlan flyBy(agent, RVector(1, 0, 0), 100.0, 200.0, 50.0, look);
    CameraPanPlan pan(agent, RVector(0, 0, 1), 100.0, 50.0, -10.0, RVector(0, 1, 0), 0.25);
    EXPECT_EQ(plantree::Tree(flyBy), "CameraFlyByProcess");
    EXPECT_EQ(plantree::Tree(pan), "CameraPanProcess");
    std::unique_ptr<RProcess> a(flyBy.CreateProcess());
    std::unique_ptr<RProcess> b(pan.CreateProcess());
    const double flyByInputs[] = {100.0, 200.0, 50.0};
    const double panInputs[] = {100.0, 50.0, -10.0};
    // The inputs follow the constructor's arguments after the agent, counted from 0. The direction
    // comes first, so the three numbers sit in slots 1 to 3; the fly-by's ship is in slot 4 and
    // the pan's last number in slot 5.
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(plantree::InputOf(a.get(), "CameraFlyByProcess", i + 1), flyByInputs[i]) << i;
        EXPECT_DOUBLE_EQ(plantree::InputOf(b.get(), "CameraPanProcess", i + 1), panInputs[i]) << i;
    }
    EXPECT_DOUBLE_EQ(plantree::InputOf(b.get(), "CameraPanProcess", 5), 0.25);
    EXPECT_EQ(a->Inputs()->Slot(4)->value.p, look);
    EXPECT_EQ(flyBy.VetoMandateOrChooseStatus(), RPlan::kChoose);
    EXPECT_EQ(pan.VetoMandateOrChooseStatus(), RPlan::kChoose);
}

TEST(CameraPlans, TheOrderedMovesCarryTheCameraAndAZeroDirectionGivesNoNaN)
{
    // Through the orders: a fly-by of a ship and a pan with the zero direction, each turned into
    // the camera's nose; built directly, a fly-by along nothing stands still.
    struct Case {
        const char* what;
        int (*give)(RShipAI*, Ship*);
        bool moves;
    };
    const Case cases[] = {
        {"fly-by", [](RShipAI* a, Ship* s) { return OrderCameraFlyBy(a, s, RVector(0, 0, 0), 200, 200, 0); }, true},
        {"pan", [](RShipAI* a, Ship*) { return OrderCameraPan(a, RVector(), 200, 200, 0, RVector(0, 1, 0), 0.0); },
         true},
        {"fly-by along nothing",
         [](RShipAI* a, Ship*) {
             a->AddPlan(new CameraFlyByPlan(a, RVector(), 200, 200, 0, nullptr));
             // This row goes round the orders, so it sets the flags that let the AI run and fly by
             // itself, then returns 1 to pass the same check as an order that was taken.
             SetShipAIFlags(a->ship, kShipAIOn | kShipAIFlies);
             return 1;
         },
         false},
    };
    for (const Case& c : cases) {
        aiworld::World world(0.05);
        Ship* camera = MakeShip(world, "Camera", 1, RVector());
        Ship* look = MakeShip(world, "Look", 1, RVector(0, 0, 5000));
        // The ship looked at must not fly off on its own AI while the camera moves.
        look->aiFlags &= ~kShipAIFlies;
        ASSERT_EQ(c.give(GetShipAI(camera), look), 1) << c.what;
        world.Step(40);
        EXPECT_EQ(world.CheckFinite(), "") << c.what;
        const double moved = RVector::Length(ShipPosition(camera));
        if (c.moves) {
            // The distance is 200 x 0.05 x 39 = 390: of the 40 steps, one adds no movement.
            EXPECT_NEAR(ShipPosition(camera).z, 200.0 * 0.05 * 39, 1.0) << c.what << ": along the nose";
        } else {
            EXPECT_EQ(moved, 0.0) << c.what;
        }
    }
}

}  // namespace
