/*
 * Checks where the ship camera is placed and which ship it hangs on. cameraUpdateForShip picks the
 * view from the look mode and the ship's flags, attaches the camera to the ship's model and sets
 * its position relative to that model. There is one camera object, kept between calls and handed
 * from ship to ship, so the tests also check that it survives a change of ship or the freeing of
 * the one it is attached to.
 */
#include "game/ship/ship_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math.h"
#include "engine/object.h"
#include "game/ship/ship.h"

namespace {

class ShipCameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ship_ = shipNew();
        ship_->model = objNew();
        // Placed away from the origin so that a camera position in world space would not pass for
        // one relative to the ship.
        objSetPosition(ship_->model, 100.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The camera may still be attached to the ship's model, so it goes before the ships do.
        cameraFree();
        shipFreeAll();
        shipReleaseFreed();
    }
    Ship* ship_ = nullptr;
};

TEST_F(ShipCameraTest, NoShipNoCamera)
{
    EXPECT_EQ(cameraUpdateForShip(nullptr, nullptr), nullptr);
    EXPECT_EQ(sceneGetLastObject(), nullptr);
    EXPECT_EQ(cameraIsAttachedTo(nullptr), 0);
}

TEST_F(ShipCameraTest, TheExternalViewOrbitsTheShipFacingIt)
{
    cameraSetLookMode(1);
    ship_->camera.yaw = 0.0f;
    ship_->camera.pitch = 0.0f;
    ship_->camera.distance = 50.0f;
    Object3D* camera = cameraUpdateForShip(nullptr, ship_);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->parent, ship_->model);
    // Yaw 0 and pitch 0 point along +x, so the camera sits 50 out on that axis. In world space it
    // would be 150.
    EXPECT_NEAR(camera->position.x, 50.0f, 1e-4f);
    EXPECT_NEAR(camera->position.y, 0.0f, 1e-4f);
    EXPECT_NEAR(camera->position.z, 0.0f, 1e-4f);
    // Its forward axis (column 2) points back at the ship along -x; up stays +y.
    EXPECT_NEAR(camera->orientation.m[0][2], -1.0f, 1e-5f);
    EXPECT_NEAR(camera->orientation.m[1][1], 1.0f, 1e-5f);
    EXPECT_EQ(cameraIsAttachedTo(ship_->model), 1);
    EXPECT_EQ(cameraIsAttachedTo(camera), 1);
    EXPECT_EQ(sceneGetLastObject(), ship_->model);

    // Straight above: elevation pi/2 puts it on +y.
    ship_->camera.pitch = static_cast<float>(M_PI / 2.0);
    camera = cameraUpdateForShip(nullptr, ship_);
    EXPECT_NEAR(camera->position.y, 50.0f, 1e-4f);
}

TEST_F(ShipCameraTest, EyePointAndGunneryView)
{
    cameraSetLookMode(0);
    ship_->eye[0] = 1.0f;
    ship_->eye[1] = 2.0f;
    ship_->eye[2] = 3.0f;
    Object3D* camera = cameraUpdateForShip(nullptr, ship_);
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->position.z, 3.0f);
    EXPECT_FLOAT_EQ(camera->orientation.m[0][0], 1.0f);

    // The gunnery view drops the eye point, so z returns from 3 to 0, and the view angles alone
    // set the orientation.
    ship_->flags2 |= kShip2GunneryView;
    ship_->viewAngles[0] = static_cast<float>(M_PI / 2.0);
    camera = cameraUpdateForShip(nullptr, ship_);
    EXPECT_FLOAT_EQ(camera->position.z, 0.0f);
    Mat3 yaw;
    matRotationY(yaw, static_cast<float>(M_PI / 2.0));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(camera->orientation.m[r][c], yaw.m[r][c], 1e-6f);
        }
    }

    // Another ship takes the same camera object over.
    Ship* other = shipNew();
    other->model = objNew();
    // The same pointer comes back, now attached to the other model, which is why the first ship no
    // longer counts as attached.
    EXPECT_EQ(cameraUpdateForShip(nullptr, other), camera);
    EXPECT_EQ(cameraIsAttachedTo(ship_->model), 0);
    cameraFree();
    EXPECT_EQ(cameraGetObject(), nullptr);
    EXPECT_EQ(cameraGetLookMode(), 0);
}

}  // namespace

namespace {

// Freeing the ship the view looks out of leaves the camera whole and free for the next ship.
TEST_F(ShipCameraTest, FreeingTheViewedShipKeepsTheCamera)
{
    cameraSetLookMode(0);
    Object3D* camera = cameraUpdateForShip(nullptr, ship_);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(cameraIsAttachedTo(ship_->model), 1);
    // The camera is a child of the model being freed. It has to be detached first, or the pointer
    // checked next would be dangling.
    shipFree(ship_);
    EXPECT_EQ(camera->parent, nullptr);
    Ship* next = shipNew();
    next->model = objNew();
    EXPECT_EQ(cameraUpdateForShip(nullptr, next), camera);
    EXPECT_EQ(cameraIsAttachedTo(next->model), 1);
}

}  // namespace
