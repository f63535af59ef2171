/*
 * Checks which ship a phaser beam strikes, where the beam is cut, and that a hit pass keeps the
 * game's frame from running inside itself. The fixture arms a gunner at distance 0 with one beam
 * mount. A test places targets along the beam's line, calls fire, runs the pass, and then reads
 * the hull loss, the shield charge or the beam's own record. Firing must come first, because the
 * pass works on beams that already exist. The last test adds a damage callback that asks for input
 * in the middle of a strike.
 */
#include "game/ship/collision_pass.h"

#include <gtest/gtest.h>

#include "engine/math.h"
#include "game/base/frame.h"
#include "game/ship/phaser.h"
#include "host/host_input.h"
#include "tests/game/ship/weapon_fixture.h"
#include "zwk/input.h"
#include "zwk/winmain.h"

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
        // A test may leave far_ or near_ unmade, so freeWorld is also handed default-constructed
        // entries.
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
    // The mesh reaches 15 units from its centre at 200, so the beam ends at 200 - 15 = 185. Ending
    // at the hull, which reaches 10, would give 190.
    EXPECT_NEAR(bolt->end[2], 185.0f, 0.01f) << "cut at the shield mesh";
}

TEST_F(WeaponCollisionTest, ABeamPassesADownedFacingThatMissesTheHullAndRemembersTheShip)
{
    // The ray runs 12 units off the axis: inside the shield mesh (15), outside the hull (10).
    near_ = weapontest::makeArmed("Near", 200.0f);
    weapontest::addShields(near_, 0.0f);
    far_ = weapontest::makeArmed("Far", 500.0f);
    mount_->position[0] = 12.0f;
    // With its centre at 8, Far's hull spans -2 to 18 across the beam's path. The ray at 12 that
    // slips past Near's hull therefore runs into it.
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
    // The fixture's mesh has to go before the pointer is overwritten, or nothing would hold it any
    // more.
    objFree(near_.shield.mesh);
    near_.shield.mesh = weapontest::cubeAt(20.0f, 200.0f);
    near_.shield.mesh->position.x = 18.0f;
    near_.ship->model->position.x = 18.0f;
    PhaserBeam* bolt = fire();
    collisionPassBeams();
    EXPECT_EQ(bolt->lastPassed, near_.ship) << "it was a candidate";
    // The second run uses the same beam and the same hull position, with the shield record gone.
    // lastPassed is cleared too, since the value left by the first run would hide the difference.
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
    // One unit along the axis the distances become 99 and 101, so the first ship is now strictly
    // closer.
    EXPECT_EQ(collisionCloser(Vec3{0.0f, 0.0f, 1.0f}, near_.ship, far_.ship), 1);
}

// What a damage callback saw when it asked for input from inside a strike.
struct NestedRequest {
    int calls = 0;
    int suspended = 0;
    int totalMs = 0;
    int frames = 0;
};
// The callback gets no pointer to the test, so it leaves its findings in this file-level record.
NestedRequest g_nested;

int ask_for_input(Resource*, int, float)
{
    ++g_nested.calls;
    // The suspended state is read before the request and the clock and frame count after it, so a
    // frame started by the request would show up as changed numbers.
    g_nested.suspended = mainFrameSuspended();
    input_next_event();
    g_nested.totalMs = mainGetTotalMs();
    g_nested.frames = mainGetFrameCount();
    return 0;
}

// An input request runs the background tasks, the game's frame among them: made from a damage
// callback inside a hit pass it must run no frame (which would run the pass again from inside
// itself). After the pass the frame runs again, unless its caller held it already.
TEST_F(WeaponCollisionTest, AnInputRequestFromADamageCallbackRunsNoFrameInsideThePass)
{
    app_state.active = 1;
    host_input_reset();
    ASSERT_EQ(input_start(0), 0);
    // Registering mainFrame is what lets input_next_event reach the frame. Without it the counters
    // would stay still whether or not the pass held the frame.
    input_add_background_task(mainFrame);
    near_ = weapontest::makeArmed("Near", 200.0f);
    near_.hull->damageCallback = ask_for_input;
    const int totalMs = mainGetTotalMs();
    const int frames = mainGetFrameCount();
    struct Case {
        void (*pass)();
        bool heldBefore;
    };
    // The third case enters with the frame already held, and the pass must leave that hold in
    // place. The first two must come out with the frame released.
    const Case cases[] = {{collisionPassBeams, false}, {collisionPassRun, false}, {collisionPassBeams, true}};
    for (const Case& c : cases) {
        g_nested = NestedRequest{};
        if (c.heldBefore) {
            mainSuspendFrame();
        }
        fire();
        c.pass();
        EXPECT_EQ(g_nested.calls, 1);
        EXPECT_EQ(g_nested.suspended, 1);
        EXPECT_EQ(g_nested.totalMs, totalMs) << "no frame began";
        EXPECT_EQ(g_nested.frames, frames);
        EXPECT_EQ(mainFrameSuspended(), c.heldBefore ? 1 : 0);
        // This ends the hold the third case took before its pass.
        mainResumeFrame();
        // Dropping the beams gives the next case a single beam, which the count of one callback
        // call relies on.
        phaserFreeAll();
    }
    input_remove_background_task(mainFrame);
    input_stop();
    mainResetFrameState();
}

}  // namespace
