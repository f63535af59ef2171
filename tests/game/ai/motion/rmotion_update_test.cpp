/*
 * Checks a whole motion update and the rules for which ships it applies to. Most tests prepare a
 * ship and its RShipAI, call UpdateShipMotion and look at position, speed, wishes, timers and
 * flags; a few call ApplyShipMotion, PlaceShip or PushShipFromHitPoint directly. Pushes gather in
 * accumulators on the RShipAI, are used by the next update and are cleared by it, so they have to
 * be set before the call. The player ship is shared state outside the fixture's ship, so tests
 * that set it put it back to null.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/shiptests.h"
#include "game/qvnet/motionsync.h"
#include "tests/game/ai/motion/motion_world.h"

using namespace motiontest;

namespace {

using ShipMotion = MotionTest;

constexpr uint32_t kImmovable = 0x100000;
constexpr uint32_t kFastTurn = 0x20000;

// The ship gets a velocity, a speed wish, a turn wish and a push at once, so that each source of
// motion would show. Position and orientation are compared exactly, because even rounding drift
// would add up over many frames.
TEST_F(ShipMotion, AnImmovableShipStaysPutWhateverPushesIt)
{
    Ship* ship = MakeShip();
    SetPosition(ship, 10.0, 20.0, 30.0);
    SetLocalVelocity(ship, 0.0, 0.0, 100.0);
    ship->velocity[2] = 100.0f;
    ship->angularVelocity[1] = 1.0f;
    RShipAI* ai = GetShipAI(ship);
    ai->flags |= kImmovable;
    ai->deltaV = RVector(500.0, 0.0, 0.0);
    const RMatrix before = Orientation(ship);
    Fly(ship, 5);
    ExpectNear(Position(ship), RVector(10.0, 20.0, 30.0), 0.0);
    ExpectNear(LocalVelocity(ship), RVector(), 0.0);
    ExpectNear(Spin(ship), RVector(), 0.0);
    EXPECT_TRUE(Orientation(ship) == before);
    EXPECT_EQ(ship->speed, 0.0f);
}

TEST_F(ShipMotion, AShipTowedByAWarpingHolderRidesAtItsTowOffset)
{
    Ship* holder = MakeShip("Holder");
    Ship* towed = MakeShip("Towed");
    Resource* warp = resourceNew("Warp", 0, 0.0f, 1.0f, nullptr, nullptr);
    AddTopResource(holder, warp);
    holder->warp = warp;
    // The holder is set up as warping with an online warp resource and the flag bit 0x1000000.
    // Clearing the flags further down ends the tow although the resource stays online.
    warp->flags |= kResOnline;
    holder->flags |= 0x1000000;
    SetPosition(holder, 1000.0, 0.0, 0.0);
    SetOrientation(holder, RotationMatrixFromVector(RVector(0.0, kRHalfPi, 0.0)));  // nose along +x
    SetLocalVelocity(holder, 0.0, 0.0, 300.0);
    // The offset is in the holder's axes. With its nose along +x, 50 behind the holder is 1000 -
    // 50 = 950 on x.
    holder->towOffset[2] = -50.0f;
    towed->tractoredBy = holder;
    const RMatrix own = RotationMatrixFromVector(RVector(0.3, 0.0, 0.0));
    SetOrientation(towed, own);
    towed->currentAngularVelocity[0] = 0.4f;
    towed->angularVelocity[0] = 0.4f;
    UpdateShipMotion(towed);
    ExpectNear(Position(towed), RVector(950.0, 0.0, 0.0), 1e-3);
    // Only place and velocity come from the holder: the towed ship keeps its own orientation, and
    // its spin is zeroed in spite of the turn wish.
    EXPECT_TRUE(Orientation(towed).ApproxEqual(own, 1e-6));
    ExpectNear(Spin(towed), RVector(), 0.0);
    // The holder's world velocity, in the towed ship's axes.
    ExpectNear(WorldVelocity(towed), RVector(300.0, 0.0, 0.0), 1e-3);
    // Not warping: the towed ship steers itself again.
    holder->flags = 0;
    UpdateShipMotion(towed);
    // The wish of 0.4 outlived the tow, so spin builds up again in the first free step.
    EXPECT_GT(RVector::Length(Spin(towed)), 0.0);
}

TEST_F(ShipMotion, AShipNotMovedByTheModelCoastsOnItsOwnVelocity)
{
    Ship* ship = MakeShip();
    GiveEngine(ship);
    // With 0x100 set, the engine and the wish of 400 have no effect. The speed goes from 50 to
    // 49.85, and the position uses the reduced speed: 49.85 * 0.01 = 0.4985.
    ship->flags |= 0x100;
    SetLocalVelocity(ship, 0.0, 0.0, 50.0);
    ship->velocity[2] = 400.0f;
    UpdateShipMotion(ship);
    // Coasting loses 0.3 % a step and nothing else.
    EXPECT_NEAR(ship->model->localVelocity.z, 50.0 * 0.997, 1e-4);
    EXPECT_NEAR(ship->model->position.z, 50.0 * 0.997 * kDt, 1e-6);
    EXPECT_EQ(ship->rockProximityRadius, 0.0f);
    ship->flags = 0;
    UpdateShipMotion(ship);
    EXPECT_GT(ship->model->localVelocity.z, 50.0f) << "steered once moved by the model";
    EXPECT_EQ(ship->rockProximityRadius, 6000.0f);
}

// Being the player, AI-flown or synchronised is enough by itself to be steered. The flag 0x100
// takes away only the movement by the model, so the last case is steered but not moved.
TEST_F(ShipMotion, ThePlayersTheAIFlownAndTheSynchronisedShipsAreSteered)
{
    Ship* ship = MakeShip();
    RShipAI* ai = GetShipAI(ship);
    struct Case {
        bool player;
        bool flown;
        bool synced;
        uint32_t flags;
        int steered;
        int moved;
    };
    const Case cases[] = {
        {false, false, false, 0, 0, 0}, {true, false, false, 0, 1, 1},     {false, true, false, 0, 1, 1},
        {false, false, true, 0, 1, 1},  {false, true, false, 0x100, 1, 0},
    };
    for (const Case& c : cases) {
        shipSetPlayer(c.player ? ship : nullptr);
        ship->aiFlags = c.flown ? static_cast<uint32_t>(kShipAIFlies) : 0u;
        // The test replaces the record itself, so the old one is deleted first; the last case
        // leaves a null pointer behind.
        delete ai->motionSync;
        ai->motionSync = c.synced ? new MotionSyncRecord(ship) : nullptr;
        ship->flags = c.flags;
        EXPECT_EQ(IsShipSteered(ship), c.steered) << c.player << c.flown << c.synced << c.flags;
        EXPECT_EQ(IsShipMovedByMotionModel(ship), c.moved) << c.player << c.flown << c.synced << c.flags;
    }
    shipSetPlayer(nullptr);
}

TEST_F(ShipMotion, AShipWithoutAModelIsLeftAlone)
{
    Ship* ship = MakeShip();
    objFree(ship->model);
    ship->model = nullptr;
    GetShipAI(ship)->deltaV = RVector(1.0, 0.0, 0.0);
    UpdateShipMotion(ship);
    // The velocity of 5 passed in would show up as ship->speed if the call went on without a
    // model.
    ApplyShipMotion(ship, RVector(), RVector(0.0, 0.0, 5.0), RVector(), RMatrix::Identity(), RVector());
    EXPECT_EQ(ship->speed, 0.0f);
}

// The step is used both as a divisor and as a factor, so a zero would break the change from
// velocity to force. With 1e-6 s the push still yields its full velocity of 1, while the ship
// moves only a millionth.
TEST_F(ShipMotion, AZeroFrameStepCountsAsAMicrosecond)
{
    Ship* ship = MakeShip();
    mainSetFrameStep(0.0);
    RShipAI* ai = GetShipAI(ship);
    ai->deltaV = RVector(1.0, 0.0, 0.0);
    ai->recoveryTime = 1.0;
    UpdateShipMotion(ship);
    EXPECT_NEAR(ship->model->position.x, 1e-6, 1e-9);
    EXPECT_NEAR(ship->model->localVelocity.x, 1.0, 1e-3);
    EXPECT_DOUBLE_EQ(ai->recoveryTime, 1.0 - 1e-6);
}

// Anything left in an accumulator would push the ship again in the next frame. The two request
// bits, kFastTurn and bit 0x1 of flags2, likewise last for one update only.
TEST_F(ShipMotion, TheStepsAccumulatorsAreClearAfterAnUpdate)
{
    Ship* ship = MakeShip();
    RShipAI* ai = GetShipAI(ship);
    ai->force = RVector(1.0, 2.0, 3.0);
    ai->deltaV = RVector(1.0, 0.0, 0.0);
    ai->spareVector = RVector(4.0, 0.0, 0.0);
    ai->velocityImpulse = RVector(0.0, 5.0, 0.0);
    ai->spinImpulse = RVector(0.0, 0.0, 0.1);
    ai->flags |= kFastTurn;
    ai->flags2 |= 0x1;
    UpdateShipMotion(ship);
    for (const RVector& v : {ai->force, ai->deltaV, ai->spareVector, ai->velocityImpulse, ai->spinImpulse}) {
        EXPECT_EQ(v.DiffersFrom(0.0), 0);
    }
    EXPECT_EQ(ai->flags & kFastTurn, 0u);
    EXPECT_EQ(ai->flags2 & 0x1, 0u);
}

TEST_F(ShipMotion, TimersCountDownToExactlyZeroAndStartTheEmergencyManoeuvres)
{
    Ship* ship = MakeShip();
    RShipAI* ai = GetShipAI(ship);
    // The second step would take 0.005 to -0.005, so the timer has to be clamped at 0. The two
    // emergency timers end one step apart, which shows that each sets only its own flag.
    ai->recoveryTime = 0.015;
    ai->emergencyStopTimer = 0.01;
    ai->emergencyReverseTimer = 0.02;
    UpdateShipMotion(ship);
    EXPECT_DOUBLE_EQ(ai->recoveryTime, 0.005);
    EXPECT_EQ(ai->emergencyStopTimer, 0.0);
    EXPECT_NE(ai->flags & 0x200000, 0u);
    EXPECT_EQ(ai->flags & 0x400000, 0u);
    UpdateShipMotion(ship);
    EXPECT_EQ(ai->recoveryTime, 0.0);
    EXPECT_NE(ai->flags & 0x400000, 0u);
}

TEST_F(ShipMotion, ThePlayersSetSpeedIsHeldWithinCapacityAndTheReverseLimit)
{
    Ship* ship = MakeShip();
    ship->aiFlags = 0;
    // A quarter of 800 equals the capacity of 200, so this engine cannot tell the two reverse
    // bounds apart. The later change to 400 makes the quarter 100, and that then wins over the
    // capacity.
    GiveEngine(ship, {.outputHigh = 800.0f, .output = 200.0f});  // capacity 200, reverse limit -200
    shipSetPlayer(ship);
    struct Case {
        float set;
        float held;
    };
    const Case cases[] = {{5000.0f, 200.0f}, {150.0f, 150.0f}, {-1000.0f, -200.0f}};
    for (const Case& c : cases) {
        ship->velocity[2] = c.set;
        UpdateShipMotion(ship);
        EXPECT_EQ(ship->velocity[2], c.held) << c.set;
    }
    // A smaller engine: the reverse limit (a quarter of top speed) is the larger bound.
    ship->impulse->functions[0].ohigh = 400.0f;
    ship->velocity[2] = -1000.0f;
    UpdateShipMotion(ship);
    EXPECT_EQ(ship->velocity[2], -100.0f);
    // An AI-flown ship's wish is its own business.
    ship->aiFlags = kShipAIFlies;
    shipSetPlayer(nullptr);
    ship->velocity[2] = 5000.0f;
    UpdateShipMotion(ship);
    EXPECT_EQ(ship->velocity[2], 5000.0f);
}

// Three backward steps add up to 0.03 s, and one step without backward motion resets the time to
// 0. The speed is the length of the velocity, so it is positive in reverse and 5 for (3, 4, 0).
TEST_F(ShipMotion, ReverseTimeGrowsWhileMovingBackwardsAndRestartsAtOnce)
{
    Ship* ship = MakeShip();
    RShipAI* ai = GetShipAI(ship);
    const RMatrix m = RMatrix::Identity();
    for (int i = 0; i < 3; ++i) {
        ApplyShipMotion(ship, RVector(), RVector(0.0, 0.0, -5.0), RVector(), m, RVector());
    }
    EXPECT_NEAR(ai->reverseTime, 3 * kDt, 1e-12);
    EXPECT_FLOAT_EQ(ship->speed, 5.0f);
    ApplyShipMotion(ship, RVector(), RVector(3.0, 4.0, 0.0), RVector(), m, RVector());
    EXPECT_EQ(ai->reverseTime, 0.0);
    EXPECT_FLOAT_EQ(ship->speed, 5.0f);
}

TEST_F(ShipMotion, PlacingAShipStopsIt)
{
    Ship* ship = MakeShip();
    SetLocalVelocity(ship, 1.0, 2.0, 3.0);
    ship->velocity[2] = 100.0f;
    ship->angularVelocity[0] = 0.5f;
    ship->currentAngularVelocity[0] = 0.5f;
    // Row by row, this is a quarter turn about y that brings the nose, column 2, onto +x.
    const double turned[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    PlaceShip(ship, RVector(5.0, 6.0, 7.0), turned);
    ExpectNear(Position(ship), RVector(5.0, 6.0, 7.0), 0.0);
    EXPECT_EQ(ship->model->orientation.m[0][2], 1.0f);
    EXPECT_EQ(ship->model->orientation.m[2][0], -1.0f);
    ExpectNear(LocalVelocity(ship), RVector(), 0.0);
    // The wishes are cleared along with the actual motion; otherwise the next update would set the
    // ship moving again.
    EXPECT_EQ(ship->velocity[2], 0.0f);
    EXPECT_EQ(ship->angularVelocity[0], 0.0f);
    EXPECT_EQ(ship->currentAngularVelocity[0], 0.0f);
}

TEST_F(ShipMotion, AWeaponHitPushesTheShipAwayFromThePointAsForceNextFrame)
{
    Ship* ship = MakeShip();  // mass 100
    SetPosition(ship, 100.0, 0.0, 0.0);
    const float hit[3] = {0.0f, 10.0f, 0.0f};  // above the centre, in the model's axes
    // The point is relative to the model, so the ship's place at x = 100 must not tilt the push: a
    // hit above the centre drives it straight down.
    PushShipFromHitPoint(ship, nullptr, hit, 1000.0);
    RShipAI* ai = GetShipAI(ship);
    ExpectNear(ai->GetDeltaV(), RVector(0.0, -3.0, 0.0), 1e-9);
    ApplyAccumulatedDeltaV(ship, 0.5);
    // The change in velocity becomes force as deltaV * mass / step: -3 * 100 / 0.5 = -600.
    ExpectNear(ai->force, RVector(0.0, -600.0, 0.0), 1e-9);
}

}  // namespace
