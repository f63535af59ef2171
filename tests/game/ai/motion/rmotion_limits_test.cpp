/*
 * Checks how fast a ship may turn and accelerate, when hard turning strains its engine, how a
 * buffet sets it tumbling, and how closing speed and warp state are judged between two ships. Each
 * test builds ships in the shared motion world, changes fields such as speed, engine power or
 * flags directly, and asks the limit functions for the result without flying the ship. The buffet
 * tests also need the event queue, so they initialise it first and free it at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/ai/motion/rmotion.h"
#include "game/base/eventq.h"
#include "tests/game/ai/motion/motion_world.h"

using namespace motiontest;

namespace {

using ShipMotionLimits = MotionTest;

// The factor rises linearly from 0.5 at rest to 1 at 0.33 of top speed: 66 / 132 is halfway, hence
// 0.75. Reverse speed counts as rest, and a ship that is not the player's keeps the full rate. The
// base limits are 1 for velocity and 2 for acceleration.
TEST_F(ShipMotionLimits, APlayersShipTurnsAtHalfRateAtRestAndFullRateFromAThirdOfTopSpeed)
{
    Ship* ship = MakeShip();
    GiveEngine(ship);  // top speed 400: full rate from 132
    struct Case {
        bool player;
        double speed;
        double factor;
    };
    const Case cases[] = {
        {true, 0.0, 0.5},   {true, -50.0, 0.5}, {true, 66.0, 0.75},
        {true, 132.0, 1.0}, {true, 300.0, 1.0}, {false, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        shipSetPlayer(c.player ? ship : nullptr);
        SetLocalVelocity(ship, 0.0, 0.0, c.speed);
        EXPECT_NEAR(ShipTurnLimitSpeedFactor(ship), c.factor, 1e-6) << c.player << " at " << c.speed;
        EXPECT_NEAR(shipMaxAngularVelocity(ship, 1), c.factor, 1e-6);
        EXPECT_NEAR(shipMaxAngularAccelerations(ship).x, 2.0 * c.factor, 1e-6);
    }
}

// Efficiency multiplies the limits but is floored at 0.25: 0.1 gives 0.25 of the base rate, and
// 0.6 gives 2 × 0.6 = 1.2 for acceleration.
TEST_F(ShipMotionLimits, EngineDamageScalesTheLimitsDownToAQuarter)
{
    Ship* ship = MakeShip();
    Resource* engine = GiveEngine(ship);
    engine->efficiency = 0.1f;
    EXPECT_NEAR(shipMaxAngularVelocityIgnoringEmergencyTurns(ship, 0), 0.25, 1e-6);
    engine->efficiency = 0.6f;
    EXPECT_NEAR(shipMaxAngularAccelerationIgnoringEmergencyTurns(ship, 2), 1.2, 1e-6);
    // Without an engine the base limits stand.
    ship->impulse = nullptr;
    EXPECT_NEAR(shipMaxAngularVelocityIgnoringEmergencyTurns(ship, 0), 1.0, 1e-6);
    EXPECT_EQ(ShipImpulseTopSpeed(ship), 0.0);
    EXPECT_EQ(ShipImpulseReverseLimit(ship), 0.0);
    EXPECT_EQ(ShipEmergencyTurnPowerThreshold(ship), 0.0);
}

TEST_F(ShipMotionLimits, EmergencyTurnsDoubleEveryLimitOnlyAboveTheEnginePowerThreshold)
{
    Ship* ship = MakeShip();
    Resource* engine = GiveEngine(ship);  // powerHigh 100: threshold 45
    ship->hitTimer = 3.5f;
    struct Case {
        float timer;
        float power;
        double scale;
    };
    // Doubling needs both a running timer and power strictly above the threshold, so exactly 45
    // gives no boost. The last case has power to spare but no timer: HasEmergencyTurnPower is 1
    // while the limits stay normal.
    const Case cases[] = {{3.5f, 50.0f, 2.0}, {3.5f, 45.0f, 1.0}, {3.5f, 45.5f, 2.0}, {0.0f, 100.0f, 1.0}};
    for (const Case& c : cases) {
        ship->hitTimer = c.timer;
        engine->currentPower = c.power;
        EXPECT_NEAR(shipMaxAngularVelocity(ship, 0), c.scale, 1e-6) << c.timer << " " << c.power;
        EXPECT_NEAR(shipMaxAngularAcceleration(ship, 1), 2.0 * c.scale, 1e-6);
        EXPECT_NEAR(shipMaxAngularVelocities(ship).z, c.scale, 1e-6);
        EXPECT_NEAR(ShipAverageMaxTurnRate(ship), c.scale, 1e-6);
        EXPECT_NEAR(ShipAverageMaxTurnRateIgnoringEmergencyTurns(ship), 1.0, 1e-6);
        EXPECT_EQ(HasEmergencyTurnPower(ship), c.power > 45.0f ? 1 : 0);
    }
    EXPECT_NEAR(ShipEmergencyTurnPowerThreshold(ship), 45.0, 1e-6);
}

// The messages name the IgnoringEmergencyTurns functions because the boosted limits are built on
// them. One line per call is expected even with the timer running.
TEST_F(ShipMotionLimits, AnInvalidAxisGivesZeroAndADebugLine)
{
    Ship* ship = MakeShip();
    ship->hitTimer = 2.0f;
    GiveEngine(ship);
    for (int axis : {3, -1}) {
        testdebug::text.clear();
        EXPECT_EQ(shipMaxAngularVelocity(ship, axis), 0.0);
        EXPECT_EQ(shipMaxAngularAcceleration(ship, axis), 0.0);
        EXPECT_EQ(testdebug::text, "Error: Invalid index (" + std::to_string(axis) +
                                       ") passed to shipMaxAngularVelocityIgnoringEmergencyTurns\n"
                                       "Error: Invalid index (" +
                                       std::to_string(axis) +
                                       ") passed to shipMaxAngularAccelerationIgnoringEmergencyTurns\n");
    }
}

TEST_F(ShipMotionLimits, OnlyTurningBeyondTheNormalLimitsStrainsTheEngine)
{
    Ship* ship = MakeShip();
    GiveEngine(ship);  // doubled while the timer runs: normal 1, emergency 2
    struct Case {
        float timer;
        float rate;
        double risk;
    };
    // Half the extra range used for 10 ms: 1 - (1 - 0.00175)^0.01.
    const Case cases[] = {{0.0f, 2.0f, 0.0}, {3.0f, 1.0f, 0.0}, {3.0f, 0.5f, 0.0}, {3.0f, 1.5f, 1.7515177e-05}};
    for (const Case& c : cases) {
        ship->breakdownRisk = 0.0f;
        ship->hitTimer = c.timer;
        // The negative rate shows that strain goes by magnitude. A rate of 1.5 lies halfway
        // between the normal limit 1 and the emergency limit 2; with the timer at 0, even a rate
        // of 2 adds no risk.
        ship->currentAngularVelocity[1] = -c.rate;
        UpdateEmergencyTurnStrain(ship);
        EXPECT_NEAR(ship->breakdownRisk, c.risk, 1e-9) << c.timer << " " << c.rate;
    }
}

// The timed events in the queue as the dump lists them.
std::string QueuedEvents()
{
    std::FILE* f = std::tmpfile();
    eventQueueDump(f);
    // A stream must be repositioned between writing and reading, and the dump has to be read from
    // its start.
    std::rewind(f);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) {
        text += buffer;
    }
    std::fclose(f);
    return text;
}

// Recovery is at least 3 seconds and otherwise keeps its fraction, while the sound's end drops it:
// 1.5 gives 3 and 3, 5.7 gives 5.7 and 5.
TEST_F(ShipMotionLimits, ABuffetTumblesForAtLeastThreeSecondsAndEndsItsSoundOnWholeSeconds)
{
    eventQueueInit();
    Ship* ship = MakeShip();
    shipSetPlayer(ship);
    struct Case {
        double seconds;
        double recovery;
        const char* event;
    };
    const Case cases[] = {{1.5, 3.0, "(3.000000)"}, {5.7, 5.7, "(5.000000)"}};
    for (const Case& c : cases) {
        RShipAI* ai = GetShipAI(ship);
        ai->spinImpulse = RVector();
        BuffetShip(ship, c.seconds);
        EXPECT_DOUBLE_EQ(ai->recoveryTime, c.recovery);
        const std::string events = QueuedEvents();
        const size_t at = events.find(c.event);
        ASSERT_NE(at, std::string::npos) << events;
        // Both searches run backwards from the matched time. Equal positions prove that the time
        // belongs to this event and not to another one in the dump, which may still list the
        // previous case's event.
        EXPECT_EQ(events.rfind("EVENT: RMotion,319 time ", at), events.rfind("EVENT: ", at)) << events;
        // The kick points into the positive octant and is at most the sum of the pitch and yaw rates.
        const RVector kick = ai->spinImpulse;
        EXPECT_GT(kick.x, 0.0);
        EXPECT_GT(kick.y, 0.0);
        EXPECT_GT(kick.z, 0.0);
        EXPECT_GE(RVector::Length(kick), 1.0 - 1e-9);
        EXPECT_LE(RVector::Length(kick), 2.0 + 1e-9);
    }
    eventQueueFree();
}

TEST_F(ShipMotionLimits, AnAIShipsBuffetQueuesNoSoundEvent)
{
    eventQueueInit();
    Ship* ship = MakeShip();
    BuffetShip(ship, 20.0);
    EXPECT_DOUBLE_EQ(GetShipAI(ship)->recoveryTime, 20.0);
    EXPECT_EQ(IsShipInCollisionRecovery(ship), 1);
    EXPECT_EQ(QueuedEvents(), "");
    eventQueueFree();
}

// The gap excludes the radii: 1020 − 20 = 1000, closed at 60 + 40 = 100 per second, gives 10
// seconds. Once the first ship retreats at 60 with the other following at 40, the gap grows and
// 1e30 stands for no contact.
TEST_F(ShipMotionLimits, TimeToContactIsTheGapOverTheClosingSpeed)
{
    Ship* a = MakeShip("A");
    Ship* b = MakeShip("B");
    SetPosition(b, 0.0, 0.0, 1020.0);  // gap 1000
    SetLocalVelocity(a, 0.0, 0.0, 60.0);
    SetLocalVelocity(b, 0.0, 0.0, -40.0);
    RVector direction;
    double gap = 0.0;
    EXPECT_NEAR(RelativeBearingGeometry(a, b, direction, gap), 100.0, 1e-9);
    EXPECT_NEAR(gap, 1000.0, 1e-9);
    ExpectNear(direction, RVector(0.0, 0.0, 1.0), 1e-12);
    EXPECT_NEAR(ShipTimeToContact(a, b), 10.0, 1e-9);
    SetLocalVelocity(a, 0.0, 0.0, -60.0);
    EXPECT_EQ(ShipTimeToContact(a, b), 1e30);
}

TEST_F(ShipMotionLimits, AShipWarpsWhileItsWarpSystemIsEngagedAndAWarpFlagIsUp)
{
    Ship* a = MakeShip("A");
    Ship* b = MakeShip("B");
    Resource* warp = resourceNew("Warp", 0, 0.0f, 1.0f, nullptr, nullptr);
    AddTopResource(b, warp);
    b->warp = warp;
    struct Case {
        bool engaged;
        uint32_t flags;
        uint32_t flags2;
        int warping;
        int onFlags;
    };
    // An engaged warp system and a flag are both required. The first flag counts as warping but
    // not for IsShipWarpingOnFlags.
    const Case cases[] = {
        {true, 0x800000, 0, 1, 0}, {true, 0x1000000, 0, 1, 1}, {true, 0, 0x80, 1, 1},
        {false, 0x8000000, 0, 0, 0}, {true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        warp->flags = c.engaged ? kResOnline : 0;
        b->flags = c.flags;
        b->flags2 = c.flags2;
        EXPECT_EQ(IsShipWarping(b), c.warping) << std::hex << c.flags << " " << c.flags2;
        EXPECT_EQ(IsShipWarpingOnFlags(b), c.onFlags);
    }
    // Warping within the system toward a point: away from a only when that point is far from it.
    warp->flags = kResOnline;
    b->flags = 0x1000000;
    b->warpPosition[2] = 5000.0f;
    EXPECT_EQ(IsShipWarpingAwayFrom(a, b, 6000.0), 0);
    EXPECT_EQ(IsShipWarpingAwayFrom(a, b, 4000.0), 1);
    EXPECT_EQ(IsShipWarpingElsewhere(a, b), 0) << "no destination stored";
    // Ships start at the current location, whatever it is: the destination is a's, then one sector off.
    int32_t destination[10] = {a->quadrant[0], a->quadrant[1], a->quadrant[2], a->sector[0] + 1, a->sector[1],
                               a->sector[2],   a->system[0],   a->system[1],   a->system[2],   0};
    b->warpDestination = destination;
    EXPECT_EQ(IsShipWarpingElsewhere(a, b), 1);
    EXPECT_EQ(IsShipWarpingAwayFrom(a, b, 6000.0), 1);
    destination[3] = a->sector[0];
    EXPECT_EQ(IsShipWarpingElsewhere(a, b), 0);
    // The array is local to this test, so the ship must not keep pointing at it.
    b->warpDestination = nullptr;
}

TEST_F(ShipMotionLimits, SpeedLimitsFollowTheEngine)
{
    Ship* ship = MakeShip();
    GiveEngine(ship);
    EXPECT_DOUBLE_EQ(ShipImpulseTopSpeed(ship), 400.0);
    EXPECT_DOUBLE_EQ(ShipImpulseReverseLimit(ship), -100.0);
    double accel = 0.0;
    double braking = 0.0;
    ShipSpeedRateLimits(ship, accel, braking);
    EXPECT_DOUBLE_EQ(accel, 50.0);
    EXPECT_DOUBLE_EQ(braking, 25.0);
    ship->flags |= 0x100;
    ShipSpeedRateLimits(ship, accel, braking);
    EXPECT_EQ(accel, 0.0);
    EXPECT_EQ(braking, 0.0);
    // The fast turn values stay nonzero although the flag set above has brought both speed rate
    // limits to zero.
    EXPECT_DOUBLE_EQ(ShipFastTurnRate(ship), 4.0);
    EXPECT_DOUBLE_EQ(ShipFastTurnAcceleration(ship), 16.0);
}

}  // namespace
