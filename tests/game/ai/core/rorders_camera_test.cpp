/*
 * Checks the orders that give a camera ship its fly-by, pan and follow plans, and the MakeCamera
 * entries that work on whichever ship shipSetCameraShip has named. Tests of the first kind pass
 * the agent directly, cast the root plan to its concrete type and compare the numbers stored in
 * it. Tests of the second kind depend on the global camera ship, which a test must set itself and
 * TearDown clears.
 */
#include "game/ai/core/rorders_camera.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "game/ai/core/rorders_mode.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/movementplans.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

class CameraOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        camera = world.AddShip("Camera", 0, RVector(0, 0, 0));
        ship = world.AddShip("Bravo", 1, RVector(5000, 0, 0));
        agent = GetShipAI(camera);
    }
    void TearDown() override
    {
        // The camera ship is global but points into this fixture's world, so it is cleared before
        // the world is destroyed. The test without a camera ship also relies on this.
        shipSetCameraShip(nullptr);
        debug_set_output(nullptr);
    }

    const RPlan* Root() const { return agent->Planner()->Root(); }
    template <class P>
    const P* RootAs() const
    {
        // Gives null both when there is no plan and when the root is of another type, so a test
        // asserts on it before reading fields.
        return dynamic_cast<const P*>(agent->Planner()->Root());
    }

    aiworld::World world;
    Ship* camera = nullptr;
    Ship* ship = nullptr;
    RShipAI* agent = nullptr;
};

TEST_F(CameraOrders, AFlyByOfItselfFliesByNoShipAndAZeroDirectionTakesTheNose)
{
    // Turns the nose to +y, so that a direction of y = 1 can only have come from the ship's axis.
    PointShipAxisZAlong(camera, 0, 1, 0);
    ASSERT_EQ(OrderCameraFlyBy(agent, camera, RVector(0, 0, 0), 1, 2, 3), 1);
    // rfind with position 0 matches only at the very start of the text, so lines that follow are
    // allowed.
    EXPECT_EQ(testdebug::text.rfind("Camera ordered to do a camera flyby\n", 0), 0U) << testdebug::text;
    EXPECT_STREQ(Root()->Name(), "CameraFlyByPlan");
    ASSERT_NE(RootAs<CameraFlyByPlan>(), nullptr);
    EXPECT_EQ(RootAs<CameraFlyByPlan>()->ship, nullptr);
    EXPECT_NEAR(RootAs<CameraFlyByPlan>()->direction.y, 1.0, 1e-6) << "the ordering ship's forward axis";
    EXPECT_DOUBLE_EQ(RootAs<CameraFlyByPlan>()->acceleration, 3.0);
    EXPECT_EQ(camera->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);

    testdebug::text.clear();
    // A direction of length 2 stays at length 2: only a zero vector is replaced, and nothing is
    // normalised.
    ASSERT_EQ(OrderCameraFlyBy(agent, ship, RVector(0, 0, 2), 1, 2, 3), 1);
    EXPECT_EQ(testdebug::text.rfind("Camera ordered to do a camera flyby of Bravo\n", 0), 0U);
    EXPECT_EQ(RootAs<CameraFlyByPlan>()->ship, ship);
    EXPECT_DOUBLE_EQ(RootAs<CameraFlyByPlan>()->direction.z, 2.0) << "a given direction is passed as it is";
}

TEST_F(CameraOrders, PanNormalisesBAndFollowsHoldTheirNumbers)
{
    // A is zero and becomes the unturned nose, (0, 0, 1). B has length 5, so (0, 3, 4) is stored
    // as (0, 0.6, 0.8).
    ASSERT_EQ(OrderCameraPan(agent, RVector(0, 0, 0), 1, 2, 3, RVector(0, 3, 4), 5), 1);
    const auto* pan = RootAs<CameraPanPlan>();
    ASSERT_NE(pan, nullptr);
    EXPECT_DOUBLE_EQ(pan->direction.z, 1.0) << "zero A is the nose";
    EXPECT_DOUBLE_EQ(pan->axis.y, 0.6);
    EXPECT_DOUBLE_EQ(pan->axis.z, 0.8);
    EXPECT_DOUBLE_EQ(pan->rate, 5.0);

    const RPlan* kept = agent->Planner()->Root();
    testdebug::text.clear();
    EXPECT_EQ(OrderCameraFollow(agent, nullptr), 0);
    EXPECT_EQ(OrderCameraFollow2(agent, nullptr, RVector()), 0);
    EXPECT_EQ(testdebug::text, "") << "refused without a line";
    EXPECT_EQ(agent->Planner()->Root(), kept);

    // This order takes no distance or angle, so the 500 and the quarter of pi checked below are
    // its own values.
    ASSERT_EQ(OrderCameraFollow(agent, ship), 1);
    EXPECT_STREQ(Root()->Name(), "CameraFollowPlan");
    ASSERT_NE(RootAs<CameraFollowPlan>(), nullptr);
    EXPECT_DOUBLE_EQ(RootAs<CameraFollowPlan>()->distance, 500.0);
    EXPECT_DOUBLE_EQ(RootAs<CameraFollowPlan>()->angle, std::numbers::pi / 4.0);
    EXPECT_EQ(agent->target, ship) << "the followed ship is the quiet target";
    EXPECT_EQ(camera->targetShip, nullptr);

    testdebug::text.clear();
    ASSERT_EQ(OrderCameraFollow2(agent, ship, RVector(1, 2, 3)), 1);
    EXPECT_STREQ(Root()->Name(), "CameraFollowPlan2");
    // Each coordinate fills seven characters with one decimal, and a space separates them.
    const std::string line = "Camera ordered to CameraFollow2 Bravo @ (    1.0     2.0     3.0)\n";
    // The difference equals the line's length only if its last occurrence ends the text; anything
    // written after it would make the difference larger.
    EXPECT_EQ(testdebug::text.size() - testdebug::text.rfind(line), line.size()) << "written last: " << testdebug::text;
}

TEST_F(CameraOrders, WithoutACameraShipTheEntriesOnlyWriteTheirLines)
{
    // The world does hold a ship named Camera, but the name does not count: shipSetCameraShip was
    // not called here.
    EXPECT_EQ(MakeCameraFollow(ship, 500, 1), 0);
    EXPECT_EQ(MakeCameraFollow2(ship, RVector()), 0);
    EXPECT_EQ(MakeCameraGoTo(ship, RVector(0, 0, 1000)), 0);
    EXPECT_EQ(testdebug::text, "Camera not found in MakeCameraFollow!\n"
                               "Camera not found in MakeCameraFollow2!\n"
                               "Camera not found in MakeCameraGoTo!\n");
    EXPECT_EQ(agent->Planner()->Root(), nullptr);
    EXPECT_EQ(MakeCameraFollow(nullptr, 500, 1), 0);
}

TEST_F(CameraOrders, GoToPutsTheCameraAheadOfTheShipLookingBack)
{
    shipSetCameraShip(camera);
    // The offset is read in the ship's own axes, z being forward. With the nose along +x, 1000
    // ahead of x = 5000 gives x = 6000, and looking back means a z axis of -1 in x.
    PointShipAxisZAlong(ship, 1, 0, 0);  // the ship's nose along +x
    ASSERT_EQ(MakeCameraGoTo(ship, RVector(0, 0, 1000)), 1);
    const RVector at = ShipPosition(camera);
    EXPECT_NEAR(at.x, 6000.0, 1e-3);
    EXPECT_NEAR(at.y, 0.0, 1e-3);
    EXPECT_NEAR(at.z, 0.0, 1e-3);
    EXPECT_NEAR(ShipAxisZ(camera).x, -1.0, 1e-5);
    EXPECT_EQ(agent->Planner()->Root(), nullptr) << "no plan";

    // Unlike the go-to, which moves the camera at once, this entry installs a plan, keeps the
    // given distance and turns the AI bits on.
    ASSERT_EQ(MakeCameraFollow(ship, 800, 0.5), 1);
    EXPECT_STREQ(Root()->Name(), "CameraFollowPlan");
    ASSERT_NE(RootAs<CameraFollowPlan>(), nullptr);
    EXPECT_DOUBLE_EQ(RootAs<CameraFollowPlan>()->distance, 800.0);
    EXPECT_EQ(camera->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);
}

}  // namespace
