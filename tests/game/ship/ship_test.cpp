/*
 * Checks two ways of picking a ship at a screen point, then resource lookup and small state rules.
 * The picking fixture sets up a 64 by 48 view, a camera and two cubes on the line of sight; the
 * picks find the ships through the global list that shipNew adds them to. The later tests use no
 * fixture: they fill Ship and Resource structures on the stack, so nothing joins that list or
 * needs freeing.
 */
#include "game/ship/ship.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstdio>

#include "engine/light.h"
#include "game/ship/resource.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/scene/lw.h"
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
        view_ =
            viewportNew(pixels_.data(), 0, 0, 64, 48, 64, nullptr, 32, 24, 1.5707964f, 1.0f, 1.0f, 5000.0f, 0.5f, 0.0f);
        ASSERT_NE(view_, nullptr);
        viewportSetCamera(view_, camera_);
        viewportSetCurrent(view_);
        // The camera must be attached and the view made current before this call, which takes no
        // arguments and so depends on what is current.
        polySetupCamera();
        // The far ship is made first and so leads the list; a pick that took the first hit instead
        // of the nearest would return it.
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
    // A miss overwrites both outputs, which still held the near model and 4 from the hit above.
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

// The edit-mode pick meets the hull the ship is drawn with (its animated parts), passes over the
// player's ship and over ships without an animated model, and says where the ray met the hull.
TEST_F(ShipPickTest, PickAtScreenMeetsAnimatedHullsOfShipsOtherThanThePlayers)
{
    Ship* hull = shipNew();  // nearest: a bare placement node, the hull in its parts
    hull->model = objNew();
    objSetPosition(hull->model, 0, 0, 30);
    SceneAnimation parts{};
    parts.root = polyfixture::makeCube(5.0f);
    hull->animatedModel = &parts;
    // An empty node is enough to give the far ship an animated model; the hull the ray meets is
    // the cube in its own model, with its near face at 100 - 5 = 95.
    SceneAnimation farParts{};
    farParts.root = objNew();
    far_->animatedModel = &farParts;

    Vec3 point{-1, -1, -1};
    int polygon = -1;
    EXPECT_EQ(shipPickAtScreen(view_, 32, 24, &point, &polygon), hull);
    EXPECT_EQ(polygon, 4);
    EXPECT_NEAR(point.z, 25.0f, 0.01f) << "the near face of the hull";
    EXPECT_NEAR(point.x, 0.0f, 1e-3f);
    EXPECT_EQ(parts.root->parent, nullptr) << "the parts hang below the model only for the test";

    shipSetPlayer(hull);
    EXPECT_EQ(shipPickAtScreen(view_, 32, 24, &point, &polygon), far_)
        << "the player's ship is passed over, and so is the near ship without an animated model";
    EXPECT_NEAR(point.z, 95.0f, 0.01f);
    shipSetPlayer(nullptr);

    const struct {
        int x, y;
    } misses[] = {{1, 1}, {64, 24}, {-1, 24}, {32, 48}};
    for (const auto& m : misses) {
        // Unlike the polygon pick, this one leaves its point untouched on a miss; 7 is just a
        // value to recognise.
        point = Vec3{7, 7, 7};
        EXPECT_EQ(shipPickAtScreen(view_, m.x, m.y, &point, &polygon), nullptr) << m.x << "," << m.y;
        EXPECT_FLOAT_EQ(point.x, 7.0f) << "left alone without a hit";
    }
    viewportClearCamera(view_);
    EXPECT_EQ(shipPickAtScreen(view_, 32, 24, nullptr, nullptr), nullptr);

    // Both pointers lead to structures on this function's stack, and the teardown frees the ships
    // after it has returned, so they are detached first.
    far_->animatedModel = nullptr;
    hull->animatedModel = nullptr;
    objFree(farParts.root);
    objFree(parts.root);
}

}  // namespace

namespace {

Resource named(const char* name)
{
    Resource r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

// Names are found letter case ignored, top resources first and each followed by its own.
TEST(ShipServices, FindResourceSearchesTheTreeDepthFirst)
{
    Resource weapons = named("Weapons");
    Resource phaser = named("Phaser");
    Resource comm = named("Comm");
    Resource second = named("phaser");
    Resource* below[] = {&phaser};
    weapons.subresources = below;
    weapons.numResources = 1;
    // Weapons is followed by its own Phaser before the next top resource, so that one is found
    // ahead of the later "phaser". The null slot must be skipped.
    Resource* top[] = {&weapons, nullptr, &comm, &second};
    Ship ship{};
    ship.resources = top;
    ship.resourceCount = 4;
    EXPECT_EQ(shipFindResource(&ship, "PHASER"), &phaser);
    EXPECT_EQ(shipFindResource(&ship, "comm"), &comm);
    EXPECT_EQ(shipFindResource(&ship, "Cloak"), nullptr);
    EXPECT_EQ(shipFindResource(nullptr, "Comm"), nullptr);
    ShipCommEntry entries[4];
    EXPECT_EQ(shipGetCommList(&ship, entries, 4), 0) << "a Comm resource with nobody listed";
    // With a count of 1 only Weapons is seen, so Comm is no longer found; this tells -1, no such
    // resource, from 0, an empty list.
    ship.resourceCount = 1;
    EXPECT_EQ(shipGetCommList(&ship, entries, 4), -1) << "no Comm resource";
}

TEST(ShipServices, TurnRatesSensorsAndSubtargets)
{
    Ship ship{};
    ship.maxAngularVelocity[0] = 1.0f;
    ship.maxAngularVelocity[1] = 0.5f;
    ship.angularVelocity[1] = 2.0f;  // above its limit until the next store clamps it
    // -3 is held to the limit of 1 with its sign kept, and the same call brings axis 1 from 2.0
    // down to 0.5.
    shipSetAngularVelocity(&ship, 0, -3.0f);
    EXPECT_EQ(ship.angularVelocity[0], -1.0f);
    EXPECT_EQ(ship.angularVelocity[1], 0.5f) << "every component is clamped";
    shipSetAngularVelocity(&ship, 3, 1.0f);  // no such axis
    EXPECT_EQ(ship.angularVelocity[0], -1.0f);

    // The range goes 0, 1, 2, 3 and round to 0; a value outside that, 4 or 9, goes to 2.
    const int next[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 2}, {9, 2}};
    for (const auto& step : next) {
        ship.scanRange = step[0];
        shipCycleSensorRange(&ship);
        EXPECT_EQ(ship.scanRange, step[1]) << "from " << step[0];
    }

    Ship target{};
    Resource resource{};
    resource.ship = &target;
    shipSetSubtarget(&ship, &resource, 1);
    EXPECT_EQ(ship.subtarget, nullptr) << "kind 1 needs a target ship";
    ship.target = &target;
    ship.targetKind = 1;
    ship.targetShip = &target;
    // The resource is accepted now that its ship is the target ship; kind 0 below clears the
    // subtarget even with a resource passed.
    shipSetSubtarget(&ship, &resource, 1);
    EXPECT_EQ(ship.subtarget, &resource);
    shipSetSubtarget(&ship, &resource, 0);
    EXPECT_EQ(ship.subtarget, nullptr);
}

}  // namespace
