#include "game/ship/ship.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/light.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "tests/engine/poly_fixture.h"

namespace {

// Two ships straight ahead of a camera at the origin, the near one at z 50 and the far one at 100.
class ShipPickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        lightInit();
        polyInit();
        camera_ = objNew();
        view_ = viewportNew(pixels_.data(), 0, 0, 64, 48, 64, nullptr, 32, 24, 1.5707964f, 1.0f, 1.0f, 5000.0f, 0.5f,
                            0.0f);
        ASSERT_NE(view_, nullptr);
        viewportSetCamera(view_, camera_);
        viewportSetCurrent(view_);
        polySetupCamera();
        far_ = shipNew();
        near_ = shipNew();
        near_->model = polyfixture::makeCube(5.0f);
        far_->model = polyfixture::makeCube(5.0f);
        objSetPosition(near_->model, 0, 0, 50);
        objSetPosition(far_->model, 0, 0, 100);
    }
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        viewportSetCurrent(nullptr);
        viewportFree(view_);
        objFree(camera_);
        polyExit();
        lightShutdown();
    }

    std::vector<uint8_t> pixels_ = std::vector<uint8_t>(64 * 48);
    Object3D* camera_ = nullptr;
    Viewport* view_ = nullptr;
    Ship* near_ = nullptr;
    Ship* far_ = nullptr;
};

TEST_F(ShipPickTest, TheNearestShipUnderThePointIsPicked)
{
    EXPECT_EQ(shipNext(nullptr), far_);
    EXPECT_EQ(shipNext(far_), near_);
    EXPECT_EQ(shipNext(near_), nullptr);

    Object3D* node = nullptr;
    int polygon = -1;
    EXPECT_EQ(shipPickPolygonAtScreen(view_, 32, 24, &node, &polygon), near_);
    EXPECT_EQ(node, near_->model);
    EXPECT_EQ(polygon, 4);  // the face toward the camera

    // Off the models, outside the view, or with no camera: nothing.
    EXPECT_EQ(shipPickPolygonAtScreen(view_, 1, 1, &node, &polygon), nullptr);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(polygon, -1);
    EXPECT_EQ(shipPickPolygonAtScreen(view_, 64, 24, &node, &polygon), nullptr);
    EXPECT_EQ(shipPickPolygonAtScreen(view_, -1, 24, &node, &polygon), nullptr);

    shipFree(near_);
    EXPECT_EQ(shipPickPolygonAtScreen(view_, 32, 24, &node, &polygon), far_);
    EXPECT_EQ(node, far_->model);
    viewportClearCamera(view_);
    EXPECT_EQ(shipPickPolygonAtScreen(view_, 32, 24, &node, &polygon), nullptr);
}

}  // namespace
