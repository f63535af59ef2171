/*
 * Checks how a ship's speed, turn rate, position history and target are kept up from frame to
 * frame. The fake clock and a fixed frame length of 100 ms make the results repeatable, and time
 * moves when a test advances it. Targets are set with shipSetTarget and then put through
 * shipTargetUpkeep, which measures the distance, drops a target that has left the system and
 * brings back one lost to damaged sensors.
 */
#include "game/ship/ship_controls.h"

#include <gtest/gtest.h>

#include "engine/object.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/base/random.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/space/location.h"
#include "game/station/scan.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/current_system.h"
#include "tests/support/fake_clock.h"

namespace {

class ShipControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        timeReset();
        mainSetFrameMs(100);
    }
    void TearDown() override
    {
        // Shield suppression and the player's ship are global, so both are reset, the player
        // before the ships are freed.
        shipSuppressAllShields(0, 0);
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        mainResetFrameState();
        timeReset();
        testclock::uninstall();
    }
    testspace::CurrentSystemAtOrigin here_;
};

TEST_F(ShipControlTest, AccelerateClampsOnlyTheAxesItMoves)
{
    Ship* ship = shipNew();
    ship->velocity[0] = 50.0f;   // outside the limits, but given no acceleration
    ship->velocity[1] = -50.0f;
    shipAccelerate(ship, 0.0f, 0.0f, 30.0f);
    EXPECT_FLOAT_EQ(ship->velocity[0], 50.0f);
    EXPECT_FLOAT_EQ(ship->velocity[1], -50.0f);
    EXPECT_FLOAT_EQ(ship->velocity[2], 0.0f) << "no Impulse: the upper limit is 0";
    // Now x is given an acceleration, so its 50 is pulled back to the limit, which is no higher
    // than 0.
    shipAccelerate(ship, 10.0f, 0.0f, 0.0f);
    EXPECT_LE(ship->velocity[0], 0.0f);
}

TEST_F(ShipControlTest, TurnRatesClampToEachAxisLimit)
{
    Ship* ship = shipNew();
    ship->maxAngularVelocity[0] = 2.0f;
    ship->maxAngularVelocity[1] = 1.0f;
    ship->maxAngularVelocity[2] = 3.0f;
    // Set directly to a value over its limit of 1; the call below names axis 0 but has to bring
    // this one down too.
    ship->angularVelocity[1] = 4.0f;
    shipSetTurnRate(ship, 0, -5.0f);
    EXPECT_FLOAT_EQ(ship->angularVelocity[0], -2.0f);
    EXPECT_FLOAT_EQ(ship->angularVelocity[1], 1.0f) << "every axis is clamped";
    // An axis outside 0 to 2 and a null ship both have to be ignored.
    shipSetTurnRate(ship, 3, 1.0f);  // no such axis
    shipSetTurnRate(nullptr, 0, 1.0f);
}

TEST_F(ShipControlTest, SetPositionFillsTheHistory)
{
    Ship* ship = shipNew();
    ship->model = objNew();
    shipSetPosition(ship, 1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(ship->model->position.y, 2.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(ship->historyPosition[k][2], 3.0f);
        EXPECT_FLOAT_EQ(ship->historyOrientation[k][0], ship->model->orientation.m[0][0]);
    }
    EXPECT_EQ(ship->historyFrameMs[0], 50u);
    EXPECT_EQ(ship->historyFrameMs[1], 50u);
}

TEST_F(ShipControlTest, DamagedSensorsDropTheTargetOneFrameInTwentyAndBringItBack)
{
    Ship* player = testship::makeShip(10.0f);
    player->model = objNew();
    player->sensors = testship::addTop(player, "Sensors", 0.0f);
    player->sensors->flags |= kResOnline;
    Ship* foe = shipNew();
    foe->model = objNew();
    shipSetPlayer(player);
    // Both in whatever system is current after the player's ship made its own current.
    spaceGetCurrentLocation(foe->quadrant, foe->sector, foe->system);
    shipSuppressAllShields(1, 0);
    const float e = resourceGetEffectiveness(player->sensors);
    ASSERT_GT(e, 0.0f);

    randomSetSeed(12345);
    int drops = 0;
    constexpr int kFrames = 4000;
    for (int i = 0; i < kFrames; ++i) {
        // The target is set again each round, so every frame is a fresh draw.
        shipSetTarget(player, foe, 1);
        player->sensorsScrambled = 0;
        shipTargetUpkeep(player);
        if (player->target == nullptr) {
            ++drops;
            EXPECT_EQ(player->savedTarget, foe);
        }
    }
    // The chance per frame is 0.05 divided by the effectiveness: at 1.0 that is about 200 drops in
    // 4000 frames, at 0.5 about 400. The fixed seed makes the count repeatable, and 30 percent
    // leaves room for its scatter.
    const double expected = 0.05 / e;
    EXPECT_NEAR(static_cast<double>(drops) / kFrames, expected, expected * 0.3);

    // Dropped: it comes back 0.5 to 1 s later.
    do {
        shipSetTarget(player, foe, 1);
        player->sensorsScrambled = 0;
        shipTargetUpkeep(player);
    } while (player->target != nullptr);
    // 400 ms is below the shortest delay of 500; the 700 that follow make 1100, past the longest
    // of 1000.
    testclock::advance(400);
    shipTargetUpkeep(player);
    EXPECT_EQ(player->target, nullptr);
    testclock::advance(700);
    shipTargetUpkeep(player);
    EXPECT_EQ(player->target, foe);
    EXPECT_EQ(player->sensorsScrambled, 0);
}

TEST_F(ShipControlTest, ATargetLeavingTheSystemIsReplacedAndRangeBitsFollowTheDistance)
{
    Ship* ship = shipNew();
    ship->model = objNew();
    Ship* other = shipNew();
    other->model = objNew();
    objSetPosition(other->model, 1000.0f, 0.0f, 0.0f);
    shipSetTarget(ship, other, 1);
    shipTargetUpkeep(ship);
    EXPECT_FLOAT_EQ(ship->targetDistanceSq, 1000000.0f);
    EXPECT_EQ(ship->targetRangeBits & 0x3Fu, kRangeMid | kRangeNear | 4u | 2u | 1u);
    // Flipping one bit of the name puts the other ship in a different system.
    other->system[0] ^= 1;
    shipTargetUpkeep(ship);
    EXPECT_EQ(ship->target, nullptr) << "an AI ship lets it go";

    // The bits add up as the distance falls: 16, then 8, 2, 4 and at last 1, so 26 is 16 + 8 + 2.
    // At the farthest distance 32 stands alone.
    const struct {
        float d2;
        uint32_t bits;
    } cases[] = {{3e9f, 32u}, {7e8f, 16u}, {5e8f, 24u}, {3e8f, 26u}, {1e8f, 30u}, {1e6f, 31u}};
    Ship bare{};
    for (const auto& c : cases) {
        EXPECT_EQ(scanRangeBits(&bare, c.d2), c.bits) << c.d2;
    }
}

}  // namespace
