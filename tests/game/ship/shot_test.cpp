/*
 * Follows projectiles from firing to their end: flight, hits on hull, shell and shield, fading,
 * bursting, and the loss of their owner. The gunner stands at z 0 and the target at z 300, and the
 * shot's graphic is a box model written to a scratch patch database. fire() sends off a shot and
 * runs the update that puts it on the live list; after that shotUpdateAll moves it and
 * collisionPassShots, called next, settles what it struck on the way. Shots sit in one global list
 * and point at ships and mounts.
 */
#include "game/ship/shot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/texture.h"
#include "game/base/clock.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/ship/collision_pass.h"
#include "game/ship/gunnery_fire.h"
#include "game/ship/special.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tests/support/scratch.h"
#include "tools/lwowrite/lwob_writer.h"
#include "zwk/db.h"

namespace {

class ProjectileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        lightInit();
        textureInit();
        objSetUnitDivisor(1);
        testclock::install(1000);
        timeSetClock(100.0);
        mainSetFrameMs(100);
        const std::filesystem::path dir = testtmp::freshDir("shots");
        lwob::Model m;
        m.addBox(m.addSurface("glow"), 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        testtmp::writeFile(dir / "patch" / "objects" / "photon.lwo", lwob::bytes(m));
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        // The graphic is read through these callbacks, so they and the database behind them must
        // be in place before shotLoadGraphic.
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        ASSERT_EQ(shotLoadGraphic("photon"), 2);
        ASSERT_EQ(shotLoadGraphic("PHOTON"), 2) << "registered once, found without case";
        shotStart();
        gunner_ = weapontest::makeArmed("Gunner", 0.0f);
        mount_ = weapontest::addMount(gunner_, 1, "Torpedo1", 0x100, weaponFireProjectile);
        // The bank's kindName chooses the graphic of its shots; with a name that was not loaded,
        // shotCreate returns null.
        std::snprintf(gunner_.ship->banks[1].kindName, 32, "photon");
        target_ = weapontest::makeArmed("Target", 300.0f);
    }
    void TearDown() override
    {
        // Shots point at their owner and mount, so they go before the ships do.
        shotShutdown();
        weapontest::freeWorld({&gunner_, &target_});
        lightShutdown();
        textureFreeAll();
        engineResetCallbacks();
        db_shutdown();
        mainResolvePathReset();
    }
    // A shot of the gunner's torpedo bank, flying from the next update on.
    Shot* fire()
    {
        // Refilled on each call, so that a test can fire twice and both shots start from a full
        // charge.
        gunner_.arc->charge = gunner_.arc->maxCharge;
        shipFireWeapon(gunner_.ship, 0, 1, nullptr, nullptr);
        // EXPECT and not ASSERT, since the fatal form of googletest needs a function that returns
        // void. Callers check the result for null instead.
        EXPECT_EQ(weaponUseStep(mount_->resource, 0, 0), 1);
        // This update puts the shot on the live list without moving it: it is still at its start,
        // z 11, when fire() returns.
        shotUpdateAll();
        return shotNext(nullptr);
    }
    // A shell of the given strength around the target.
    void shell(float strength)
    {
        WeaponMount* m = weapontest::addMount(target_, 4, "Shell", 0x400, weaponFireGDDS);
        // The arc's output becomes the shell's strength and its charge the life in seconds; 30 s
        // outlasts these tests.
        target_.arc->output = strength;
        target_.arc->charge = 30.0f;
        ASSERT_EQ(weaponFireGDDS(m, 0), 1);
    }

    weapontest::Armed gunner_;
    weapontest::Armed target_;
    WeaponMount* mount_ = nullptr;
};

TEST_F(ProjectileTest, AShotFliesStrikesTheHullAndEnds)
{
    Shot* shot = fire();
    ASSERT_NE(shot, nullptr);
    EXPECT_NE(shot->flags & kShotModel, 0u);
    EXPECT_FLOAT_EQ(shot->strength, 50.0f);
    EXPECT_EQ(shot->lifetime, 1000);
    shotUpdateAll();
    // One 100 ms update covers 1000 units and ends far behind the target at z 300. The hit must
    // therefore be found along the step and not at its end point.
    EXPECT_FLOAT_EQ(shot->position[2], 11.0f + 1000.0f);
    EXPECT_FLOAT_EQ(shot->step, 1000.0f);
    collisionPassShots();
    EXPECT_EQ(shotCount(), 0);
    EXPECT_NEAR(weapontest::hullLoss(target_), 50.0f, 0.01f);
}

// A copy of the live shots is current while the list's version holds: a shot made during an
// update is not yet walked and leaves it; the update that lets it join, and a live shot freed,
// move it on.
TEST_F(ProjectileTest, TheListVersionMovesOnWhenTheWalkedShotsChange)
{
    const uint32_t before = shotListVersion();
    gunner_.arc->charge = gunner_.arc->maxCharge;
    shipFireWeapon(gunner_.ship, 0, 1, nullptr, nullptr);
    ASSERT_EQ(weaponUseStep(mount_->resource, 0, 0), 1);
    ASSERT_EQ(shotCount(), 1);
    // shotCount already includes the new shot, but the walk does not reach it until the next
    // update.
    EXPECT_EQ(shotNext(nullptr), nullptr);
    EXPECT_EQ(shotListVersion(), before) << "made, not yet walked";
    shotUpdateAll();
    Shot* shot = shotNext(nullptr);
    ASSERT_NE(shot, nullptr);
    const uint32_t joined = shotListVersion();
    EXPECT_NE(joined, before) << "joined the live list";
    shotFree(shot);
    EXPECT_NE(shotListVersion(), joined) << "freed";
}

TEST_F(ProjectileTest, TheShellAbsorbsFirstAndOnlyTheExcessGoesOn)
{
    shell(100.0f);
    fire();
    shotUpdateAll();
    collisionPassShots();
    EXPECT_EQ(shotCount(), 0) << "swallowed whole";
    EXPECT_EQ(weapontest::hullLoss(target_), 0.0f);
    const auto* s = static_cast<const CGDDS*>(target_.ship->gdds);
    ASSERT_NE(s, nullptr);
    // 100 less the shot's 50 leaves 50, so the shell goes from full to half and the hull takes
    // nothing.
    EXPECT_FLOAT_EQ(s->strength, 50.0f);
    EXPECT_FLOAT_EQ(s->fractionBefore, 1.0f);
    EXPECT_FLOAT_EQ(s->fractionAfter, 0.5f);
    // 80 against the 50 left: the shell ends and the remaining 30 reach the hull.
    gunner_.arc->output = 80.0f;
    fire();
    shotUpdateAll();
    collisionPassShots();
    EXPECT_EQ(target_.ship->gdds, nullptr) << "a hit above its strength ends the shell";
    EXPECT_NEAR(weapontest::hullLoss(target_), 30.0f, 0.01f);
}

TEST_F(ProjectileTest, ADissipatingShotFadesInWholeNumbers)
{
    gunner_.ship->banks[1].flags |= 0x1000;
    target_.ship->model->position.x = 500.0f;  // out of the way
    Shot* shot = fire();
    ASSERT_NE(shot, nullptr);
    struct Step {
        int updates;
        float strength;
    };
    // (lifetime - elapsed + 1) x 50 / 1000, cut to a whole number.
    const Step steps[] = {{1, 45.0f}, {4, 25.0f}, {3, 10.0f}, {1, 5.0f}};
    // The updates add up over the rows. After five in all, 500 ms have gone: (1000 - 500 + 1) x 50
    // / 1000 = 25.05, cut to 25.
    for (const Step& st : steps) {
        for (int i = 0; i < st.updates; ++i) {
            shotUpdateAll();
        }
        EXPECT_FLOAT_EQ(shot->strength, st.strength) << shot->elapsed;
    }
    // The tenth update reaches the lifetime of 1000 ms and frees the shot, so the pointer must not
    // be read after it.
    shotUpdateAll();
    EXPECT_EQ(shotCount(), 0) << "its life is over";
}

TEST_F(ProjectileTest, ADownedFacingWhoseHullIsMissedLetsTheShotFlyOn)
{
    // With zero charge the facing stops nothing, and the offset mount below makes the shot cross
    // the shield mesh without touching the hull. The pass then notes the ship in the shot's
    // ignored field.
    weapontest::addShields(target_, 0.0f);
    mount_->position[0] = 12.0f;  // inside the shield mesh, outside the hull
    Shot* shot = fire();
    shotUpdateAll();
    collisionPassShots();
    EXPECT_EQ(shotCount(), 1);
    EXPECT_EQ(shot->ignored, target_.ship);
    EXPECT_EQ(weapontest::hullLoss(target_), 0.0f);
}

TEST_F(ProjectileTest, AGraphicNameLongerThanSixIsNeverASpriteSet)
{
    // The name has seven letters and no model file in the scratch database, so neither kind of
    // graphic is found.
    EXPECT_EQ(shotLoadGraphic("torpedo"), 0);
    std::snprintf(gunner_.ship->banks[1].kindName, 32, "missing");
    EXPECT_EQ(shotCreate(mount_), nullptr);
}

TEST_F(ProjectileTest, ADeadOwnerIsForgotten)
{
    Shot* shot = fire();
    // Set by hand so that both pointers a shot can hold to the dead ship are checked.
    shot->ignored = gunner_.ship;
    shotShipDied(gunner_.ship);
    EXPECT_EQ(shot->owner, nullptr);
    EXPECT_EQ(shot->ignored, nullptr);
    shotUpdateAll();
    collisionPassShots();
    EXPECT_EQ(shotCount(), 0) << "an ownerless shot still ends on what it strikes";
    EXPECT_EQ(weapontest::hullLoss(gunner_), 0.0f);
}


// A seeking submunition shot bursts within 1.25 x the Heavy bank's range of its target: the parent
// ends and six shots of the first Heavy2 mount fan out from where it was, across its travel.
TEST_F(ProjectileTest, ASubmunitionShotBurstsIntoSixNearItsTarget)
{
    WeaponBank& torpedoes = gunner_.ship->banks[1];
    torpedoes.flags |= kWeaponSeeking | kWeaponSubmunitions;
    // 100 units a second is 10 for each 100 ms update, slow enough to see the exact update of the
    // burst. Equal initial and top speeds keep that step constant.
    torpedoes.maxSpeed = torpedoes.initialSpeed = 100.0f;
    gunner_.ship->banks[2].range = 200.0f;
    weapontest::addMount(gunner_, 3, "Cluster1", 0x100, weaponFireProjectile);
    std::snprintf(gunner_.ship->banks[3].kindName, 32, "photon");
    gunner_.ship->targetKind = 1;
    gunner_.ship->targetShip = target_.ship;
    Shot* shot = fire();
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(shot->guidance, nullptr) << "the target lies in the mount's arc";
    EXPECT_NE(shot->flags & kShotSubmunitions, 0u);
    int updates = 0;
    // The limit of 20 ends the loop if the burst does not come. The count goes from 1 straight to
    // 6 because the parent is freed in the same update.
    while (shotCount() == 1 && updates < 20) {
        shotUpdateAll();
        ++updates;
    }
    ASSERT_EQ(shotCount(), 6);
    // 10 units an update from z 11: the first step inside 250 of the target at z 300 is at z 51.
    EXPECT_EQ(updates, 4);
    for (Shot* child = shotNext(nullptr); child != nullptr; child = shotNext(child)) {
        EXPECT_EQ(child->mount, &gunner_.ship->banks[3].mounts[0]);
        EXPECT_EQ(child->guidance, nullptr);
        EXPECT_NEAR(child->position[2], 51.0f, 0.01f);
        EXPECT_NEAR(child->direction[2], 0.0f, 1e-5f) << "across the parent's travel";
        EXPECT_NEAR(std::hypot(child->direction[0], child->direction[1]), 1.0f, 1e-5f);
    }
}


// A middle bank fired with a flight time flies that long before it bursts; without one, for the
// bank's pulse.
TEST_F(ProjectileTest, AMiddleBankShotFliesForTheTimeItWasFiredWith)
{
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    for (const int flightMs : {240, 0}) {
        gunner_.arc->charge = gunner_.arc->maxCharge;
        shipFireWeaponByClass(gunner_.ship, 0, 1, ahead, nullptr, flightMs);
        ASSERT_EQ(weaponUseStep(mount_->resource, 0, 0), 1);
        shotUpdateAll();
        Shot* shot = shotNext(nullptr);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->lifetime, flightMs > 0 ? flightMs : 1000) << flightMs;
        // Freed so that the next pass finds its own shot first in the list.
        shotFree(shot);
    }
}

}  // namespace
