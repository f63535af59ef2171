/*
 * Checks how a ship chooses, cycles, locks and filters targets, steps through subtargets, keeps
 * its communication list and finds the shield facing a viewer. The fixture makes a ship with
 * working scanners at x 0 and sets it as the global player; tests then place other ships along the
 * x axis, so distance is simply x without its sign. Candidates are taken in list order, which for
 * ordinary ships is the order of creation, so the order of at() calls matters. The auto-targeting
 * switch is global too and decides whether a cycled target is locked.
 */
#include "game/ship/ship_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/object.h"
#include "game/base/eventq.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "game/station/hud.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scratch.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "zwk/debug.h"

namespace {

namespace fs = std::filesystem;

class ShipTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        player_ = at("Player", 0.0f);
        player_->scanners = testship::addTop(player_, "Scanners", 0.0f);
        // Choosing a target needs scanners that are online, not destroyed and efficient enough, so
        // the player starts with all three conditions met.
        player_->scanners->flags |= kResOnline;
        player_->scanners->efficiency = 1.0f;
        shipSetPlayer(player_);
        hudSetAutoTargeting(0);
    }
    void TearDown() override
    {
        // The global player is cleared before the ships go, so that it does not point at a freed
        // one.
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        shipClearCallbacks();
        teamReset();
        eventQueueFree();
        hudSetAutoTargeting(0);
        debug_set_output(nullptr);
    }
    static Ship* at(const char* name, float x)
    {
        Ship* s = testship::makeShip(10.0f);
        shipSetName(s, name);
        s->model = objNew();
        objSetPosition(s->model, x, 0.0f, 0.0f);
        return s;
    }
    Ship* player_ = nullptr;
};

TEST_F(ShipTargetTest, NearestTakesTheEarlierOfEqualDistancesAndOnlyForThePlayer)
{
    Ship* far = at("Far", 900.0f);
    Ship* left = at("Left", -300.0f);
    Ship* right = at("Right", 300.0f);
    (void)far;
    shipTargetNearestEnemy(player_);
    EXPECT_EQ(player_->targetShip, left) << "ties go to the ship earlier in the list";
    EXPECT_EQ(player_->targetKind, kTargetShip);
    EXPECT_GT(player_->targetTime, 0.0) << "stamped";

    shipTargetNearestEnemy(right);
    EXPECT_EQ(right->target, nullptr) << "an AI ship is left alone";

    // Scanners too weak, offline or destroyed: nothing can be chosen, not even a celestial body.
    left->flags2 |= kShip2Celestial;
    // Each round spoils one condition and restores the others: efficiency 0.24 with the scanners
    // online, then full efficiency with no flags, then online and destroyed together. The target
    // chosen earlier must be dropped, not kept.
    for (int variant = 0; variant < 3; ++variant) {
        player_->scanners->efficiency = variant == 0 ? 0.24f : 1.0f;
        player_->scanners->flags = variant == 1 ? 0 : kResOnline;
        player_->scanners->flags |= variant == 2 ? kResDestroyed : 0;
        shipTargetNearestEnemy(player_);
        EXPECT_EQ(player_->target, nullptr) << "variant " << variant;
    }
}

TEST_F(ShipTargetTest, NextCyclesInListOrderWithTheLockRules)
{
    Ship* a = at("A", 100.0f);
    Ship* b = at("B", 200.0f);
    shipTargetNext(player_);
    EXPECT_EQ(player_->targetShip, a);
    EXPECT_EQ(player_->targetLocked, 1) << "auto-targeting off: locked";
    EXPECT_EQ(player_->lockedTarget, a);
    shipTargetNext(player_);
    EXPECT_EQ(player_->targetShip, b);
    shipTargetNext(player_);
    EXPECT_EQ(player_->targetShip, a) << "wraps to the head";
    shipTargetPrev(player_);
    EXPECT_EQ(player_->targetShip, b);

    // With auto-targeting on, the same step leaves the target unlocked and clears the lock left
    // from the step before.
    hudSetAutoTargeting(1);
    shipTargetNext(player_);
    EXPECT_EQ(player_->targetShip, a);
    EXPECT_EQ(player_->targetLocked, 0);
    EXPECT_EQ(player_->lockedTarget, nullptr);

    // The only candidate is the current target: chosen again, and locked with auto-targeting off.
    hudSetAutoTargeting(0);
    // Flipping the lowest bit gives a different system number whatever the old one was, so B drops
    // out and A is the only candidate.
    b->system[0] ^= 1;  // out of the current system
    shipTargetNext(player_);
    EXPECT_EQ(player_->targetShip, a);
    EXPECT_EQ(player_->targetLocked, 1);
}

// The external camera leads the ship list, as every game has it. The walk over ships and objects
// passes over it whether it is known by its name or only as the camera ship; the plain cycle
// knows it by its name.
TEST_F(ShipTargetTest, CyclingNeverChoosesTheExternalCamera)
{
    for (const char* name : {"External Camera", "Camera Two"}) {
        Ship* camera = at(name, 50.0f);
        shipMakeCameraShip(camera);
        ASSERT_EQ(shipNext(nullptr), camera);
        ASSERT_EQ(shipGetCameraShip(), camera);
        Ship* a = at("A", 100.0f);
        Ship* b = at("B", 200.0f);
        using Step = void (*)(Ship*);
        for (Step step : {shipTargetNextAny, shipTargetPrevAny}) {
            shipSetTarget(player_, nullptr, 0);
            // With two real candidates, four steps go round the list twice and so pass the
            // camera's place in each direction.
            for (int i = 0; i < 4; ++i) {
                step(player_);
                EXPECT_TRUE(player_->targetShip == a || player_->targetShip == b) << name << " step " << i;
            }
        }
        // The plain cycle is tried only with the first name, by which it knows the camera; the
        // picks must then alternate a, b, a.
        if (name[0] == 'E') {
            shipSetTarget(player_, nullptr, 0);
            for (int i = 0; i < 3; ++i) {
                shipTargetNext(player_);
                EXPECT_EQ(player_->targetShip, i % 2 == 0 ? a : b) << "step " << i;
            }
        }
        shipSetTarget(player_, nullptr, 0);
        for (Ship* s : {camera, a, b}) {
            shipFree(s);
        }
        shipSetCameraShip(nullptr);
    }
}

TEST_F(ShipTargetTest, SameTargetKeepsItsLockAnotherResetsIt)
{
    Ship* a = at("A", 100.0f);
    Ship* b = at("B", 200.0f);
    shipSetTarget(player_, a, kTargetShip);
    shipLockTarget(player_);
    shipSetTarget(player_, a, kTargetShip);
    EXPECT_EQ(player_->targetLocked, 1);
    shipSetTarget(player_, b, kTargetShip);
    EXPECT_EQ(player_->targetLocked, 0);
    shipSetTarget(player_, b, 7);
    EXPECT_EQ(player_->targetShip, b) << "an unknown kind changes nothing";
    shipUnlockTarget(player_);
    EXPECT_EQ(player_->lockedTarget, nullptr);
    shipSetTarget(player_, nullptr, 0);
    EXPECT_EQ(player_->target, nullptr);
    EXPECT_EQ(player_->targetKind, 0);
}

TEST_F(ShipTargetTest, TargetingModesFilterThePlayersChoices)
{
    Ship* foe = at("Foe", 100.0f);
    Ship* friendShip = at("Friend", 200.0f);
    Ship* body = at("Sun", 300.0f);
    Ship* arrival = at("Arrival", 400.0f);
    foe->team = 1;
    friendShip->team = 0;
    body->flags2 |= kShip2Celestial;
    arrival->team = 3;
    teamSetRelationship(0, 1, 2);
    teamSetRelationship(0, 3, 1);
    shipMarkWarpArrival(arrival);

    // The ships stand at 100, 200, 300 and 400, so a farther one is chosen only when the mode
    // rejects the nearer ones. Arrival answers to both 3 and 5, being at once the ship whose team
    // has relationship 1 and the one marked as a warp arrival; modes 0 and 9 let the nearest ship
    // through.
    const struct {
        int mode;
        Ship* nearest;
    } cases[] = {{0, foe}, {1, foe}, {2, friendShip}, {3, arrival}, {4, body}, {5, arrival}, {9, foe}};
    for (const auto& c : cases) {
        player_->targetingMode = c.mode;
        shipTargetNearestEnemy(player_);
        EXPECT_EQ(player_->targetShip, c.nearest) << "mode " << c.mode;
    }
    EXPECT_EQ(shipTargetFilter(foe, body), 1) << "other choosers accept everything";
    // The round is 1, 2, 5, 4, 0 and back to 1. Mode 3 is not reached by it, and from 3 or an
    // unknown 8 the next is 1.
    const int cycle[][2] = {{1, 2}, {2, 5}, {5, 4}, {4, 0}, {0, 1}, {3, 1}, {8, 1}};
    for (const auto& step : cycle) {
        EXPECT_EQ(shipNextTargetingMode(step[0]), step[1]);
    }
}

TEST_F(ShipTargetTest, SubtargetsFollowTheCatalogueOrder)
{
    const fs::path dir = testtmp::freshDir("subtargets");
    fs::create_directories(dir / "patch");
    // Phasers and Cloak are listed but absent from the target: the first is skipped on the way to
    // Photons, and the second leaves nothing after Sensors, so the choice becomes none before
    // starting again.
    const std::string order = "Phasers\nPhotons\nSensors\nCloak\n";
    std::vector<uint8_t> file;
    const std::string ship = "Name: A\n";
    ASSERT_TRUE(pack::build_archive({{"ships/suborder.txt", {order.begin(), order.end()}, pack::Kind::Stored},
                                     {"ships/a/a.shp", {ship.begin(), ship.end()}, pack::Kind::Stored}},
                                    file, nullptr));
    ASSERT_TRUE(pack::write_file((dir / "data.dat").string(), file));
    ASSERT_NE(db_open_database((dir / "data.dat").c_str(), nullptr, (dir / "patch").string().c_str(), 0), nullptr);
    // The catalogue takes its order from the archive, so the database must be open first.
    shipCatalogInit();
    Ship* target = at("Target", 100.0f);
    Resource* photons = testship::addTop(target, "Photons", 0.0f);
    Resource* hull = testship::addTop(target, "Hull", 0.0f);
    Resource* sensors = testship::addSub(hull, "sensors", 0.0f);
    shipSetTarget(player_, target, kTargetShip);
    shipNextSubtarget(player_);
    EXPECT_EQ(player_->subtarget, photons);
    shipNextSubtarget(player_);
    EXPECT_EQ(player_->subtarget, sensors) << "found in a subtree, without regard to case";
    shipNextSubtarget(player_);
    EXPECT_EQ(player_->subtarget, nullptr) << "past the last present entry";
    shipNextSubtarget(player_);
    EXPECT_EQ(player_->subtarget, photons) << "and round again";

    Resource* foreign = testship::addTop(player_, "Photons", 0.0f);
    shipSetSubtarget(player_, foreign, 1);
    EXPECT_EQ(player_->subtarget, photons) << "a system of another ship is refused";
    // The fixture's teardown does not close these, so the test does, with the database last
    // because it was opened before the catalogue.
    shipCatalogShutdown();
    trackedCloseAll();
    db_shutdown();
}

TEST_F(ShipTargetTest, CommListsHoldEachTargetOnce)
{
    Ship* other = at("Other", 100.0f);
    addCommEntry(player_, other, 1);
    EXPECT_NE(testdebug::text.find("Ship Player doesn't have communications\n"), std::string::npos);
    player_->comm = testship::addTop(player_, "Comm", 0.0f);
    // The first of these calls adds the entry, the second finds it already there, and the third
    // has an unknown kind, so one entry remains.
    addCommEntry(player_, other, 1);
    addCommEntry(player_, other, 1);
    addCommEntry(player_, other, 4);
    EXPECT_NE(testdebug::text.find("Adding Other ship to comm list\n"), std::string::npos);
    EXPECT_NE(testdebug::text.find("Invalid comm target given\n"), std::string::npos);
    ShipCommEntry entries[4];
    ASSERT_EQ(shipGetCommList(player_, entries, 4), 1);
    EXPECT_EQ(entries[0].object, other);
    commListRemove(player_, other, 2);
    EXPECT_EQ(shipGetCommList(player_, entries, 4), 1) << "kind must match";
    commListRemove(player_, other, 1);
    EXPECT_EQ(shipGetCommList(player_, entries, 4), 0);
}

TEST_F(ShipTargetTest, TheFacingTowardTheViewerByItsLargestAxis)
{
    Ship* b = at("B", 0.0f);
    const char* names[6] = {"ShieldFore", "ShieldAft", "ShieldStarboard", "ShieldPort", "ShieldTop", "ShieldBottom"};
    for (int i = 0; i < 6; ++i) {
        b->shieldFacings[i] = testship::addTop(b, names[i], 0.0f);
    }
    const struct {
        float x, y, z;
        int facing;
    } cases[] = {{5, 1, 1, 2}, {-5, 1, 1, 3}, {1, 5, 1, 4}, {1, -5, 1, 5}, {1, 1, 5, 0}, {1, 1, -5, 1}, {3, 3, 3, 2}};
    // The ship stands at the origin, so the player's position is the direction of view. The axis
    // with the largest size decides and its sign picks the side: {1, -5, 1} is the second axis,
    // negative, so 5, the bottom. At {3, 3, 3} the first axis wins the tie and gives 2, starboard.
    for (const auto& c : cases) {
        objSetPosition(player_->model, c.x, c.y, c.z);
        EXPECT_EQ(shipFacingShield(player_, b), b->shieldFacings[c.facing]) << c.x << "," << c.y << "," << c.z;
    }
}

}  // namespace
