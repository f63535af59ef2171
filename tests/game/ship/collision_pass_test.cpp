#include "game/ship/collision_pass.h"

#include <gtest/gtest.h>

#include "engine/math.h"
#include "game/ship/phaser.h"
#include "tests/game/ship/weapon_fixture.h"

namespace {

class WeaponCollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        testclock::install(1000);
        mainSetFrameMs(16);
        gunner_ = weapontest::makeArmed("Gunner", 0.0f);
        mount_ = weapontest::addMount(gunner_, 0, "Phaser1", 0x80, weaponFireBeam);
    }
    void TearDown() override
    {
        weapontest::freeWorld({&gunner_, &far_, &near_});
    }
    PhaserBeam* fire() { return weapontest::fireBeam(gunner_, mount_); }

    weapontest::Armed gunner_;
    weapontest::Armed far_;
    weapontest::Armed near_;
    WeaponMount* mount_ = nullptr;
};

TEST_F(WeaponCollisionTest, TheNearerShipIsStruckFirst)
{
    far_ = weapontest::makeArmed("Far", 500.0f);  // first in the ship list
    near_ = weapontest::makeArmed("Near", 200.0f);
    fire();
    collisionPassBeams();
    EXPECT_GT(weapontest::hullLoss(near_), 0.0f);
    EXPECT_EQ(weapontest::hullLoss(far_), 0.0f);
    EXPECT_EQ(weapontest::hullLoss(gunner_), 0.0f) << "never its own ship";
}

TEST_F(WeaponCollisionTest, TheExternalCameraIsNeverStruck)
{
    near_ = weapontest::makeArmed("External Camera", 200.0f);
    far_ = weapontest::makeArmed("Far", 500.0f);
    fire();
    collisionPassBeams();
    EXPECT_EQ(weapontest::hullLoss(near_), 0.0f);
    EXPECT_GT(weapontest::hullLoss(far_), 0.0f);
}

TEST_F(WeaponCollisionTest, TheShieldMeshIsStruckBeforeTheHull)
{
    near_ = weapontest::makeArmed("Near", 200.0f);
    weapontest::addShields(near_, 100.0f);
    PhaserBeam* bolt = fire();
    collisionPassBeams();
    EXPECT_LT(near_.ship->shieldFacings[1]->charge, 100.0f) << "the aft facing faces the gunner";
    EXPECT_EQ(weapontest::hullLoss(near_), 0.0f);
    EXPECT_NEAR(bolt->end[2], 185.0f, 0.01f) << "cut at the shield mesh";
}

TEST_F(WeaponCollisionTest, ABeamPassesADownedFacingThatMissesTheHullAndRemembersTheShip)
{
    // The ray runs 12 units off the axis: inside the shield mesh (15), outside the hull (10).
    near_ = weapontest::makeArmed("Near", 200.0f);
    weapontest::addShields(near_, 0.0f);
    far_ = weapontest::makeArmed("Far", 500.0f);
    mount_->position[0] = 12.0f;
    far_.ship->model->position.x = 8.0f;
    PhaserBeam* bolt = fire();
    collisionPassBeams();
    EXPECT_EQ(bolt->lastPassed, near_.ship);
    EXPECT_EQ(weapontest::hullLoss(near_), 0.0f);
    EXPECT_GT(weapontest::hullLoss(far_), 0.0f) << "the farther candidate is struck";
}

TEST_F(WeaponCollisionTest, ADownedShieldStillCountsItsMeshForTheReach)
{
    // Passing 18 off the axis: beyond the hull's sphere (17.3), inside a mesh of half-size 20.
    near_ = weapontest::makeArmed("Near", 200.0f);
    weapontest::addShields(near_, 0.0f);
    objFree(near_.shield.mesh);
    near_.shield.mesh = weapontest::cubeAt(20.0f, 200.0f);
    near_.shield.mesh->position.x = 18.0f;
    near_.ship->model->position.x = 18.0f;
    PhaserBeam* bolt = fire();
    collisionPassBeams();
    EXPECT_EQ(bolt->lastPassed, near_.ship) << "it was a candidate";
    near_.ship->shieldRecord = nullptr;
    bolt->lastPassed = nullptr;
    collisionPassBeams();
    EXPECT_EQ(bolt->lastPassed, nullptr) << "without the mesh the ship is out of reach";
}

TEST_F(WeaponCollisionTest, CloserComparesStrictly)
{
    near_ = weapontest::makeArmed("A", 100.0f);
    far_ = weapontest::makeArmed("B", -100.0f);
    const Vec3 origin{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(collisionCloser(origin, near_.ship, far_.ship), 0) << "a tie is not closer";
    EXPECT_EQ(collisionCloser(Vec3{0.0f, 0.0f, 1.0f}, near_.ship, far_.ship), 1);
}

}  // namespace
