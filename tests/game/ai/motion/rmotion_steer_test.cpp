/*
 * Checks how one ship's velocity, spin and nose change under the motion step. Some tests call a
 * single stage, such as TranslateUnderForce, StepShipRotation, DampSideSlip or FastTurnStep, and
 * compare its outputs with hand-worked numbers. The others set wishes and timers on the ship and
 * its RShipAI, run UpdateShipMotion or Fly for a number of steps of kDt, and read the model's
 * velocity, the nose and the flags afterwards. The expected figures assume a step of 0.01 s, so
 * 100 steps are one second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "tests/game/ai/motion/motion_world.h"

using namespace motiontest;

namespace {

using SteeringStep = MotionTest;

TEST_F(SteeringStep, OneStepsForceAddsAtMostFiveThousandToTheVelocity)
{
    Ship* ship = MakeShip();
    ship->mass = 1.0f;
    const RVector P0(1.0, 2.0, 3.0);
    const RVector Vw(0.0, 0.0, 10.0);
    ExpectNear(TranslateUnderForce(ship, P0, Vw, RVector(1e9, 0.0, 0.0), kDt), RVector(51.0, 2.0, 3.1), 1e-9);
    ExpectNear(TranslateUnderForce(ship, P0, Vw, RVector(0.0, 100.0, 0.0), kDt), RVector(1.0, 2.01, 3.1), 1e-12);
    // No mass: the force still adds no more than the cap.
    ship->mass = 0.0f;
    ExpectNear(TranslateUnderForce(ship, P0, Vw, RVector(0.0, 1.0, 0.0), kDt), RVector(1.0, 52.0, 3.1), 1e-9);
}

// Axis 1 starts at 2 with a limit of 1, and only the excess decays: 1 + (2 - 1) * k. The other two
// rates shrink by the same ratio, (1 + k) / 2, so the spin axis keeps its direction while the ship
// slows.
TEST_F(SteeringStep, ARateBeyondItsLimitDecaysAndTakesTheOtherAxesWithIt)
{
    Ship* ship = MakeShip();
    for (float& r : ship->maxAngularAcceleration) {
        r = 0.0f;  // no turn acceleration: only the decay acts
    }
    const float w[3] = {0.5f, 2.0f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        ship->currentAngularVelocity[i] = w[i];
        ship->angularVelocity[i] = w[i];
    }
    RVector A;
    RMatrix B;
    StepShipRotation(ship, RMatrix::Identity(), kDt, A, B);
    const double k = std::exp(-0.15 * kDt);
    const double factor = (1.0 + k) / 2.0;
    ExpectNear(A, RVector(0.5 * factor, 1.0 + k, 0.3 * factor), 1e-6);
    EXPECT_TRUE(B.ApproxEqual(RotationMatrixFromVector(RVector::Scaled(A, kDt)), 1e-12));
}

// One step can change a rate by 2 * 0.01 = 0.02, whatever the size of the wish. Axis 2 has no wish
// set and drops from 0.5 to 0.48.
TEST_F(SteeringStep, ARateMovesByItsAccelerationTimesTheStepTowardAFarWish)
{
    Ship* ship = MakeShip();  // limits 1 rad/s, 2 rad/s²
    ship->angularVelocity[0] = 10.0f;
    ship->angularVelocity[1] = -10.0f;
    ship->currentAngularVelocity[2] = 0.5f;
    RVector A;
    RMatrix B;
    StepShipRotation(ship, RMatrix::Identity(), kDt, A, B);
    ExpectNear(A, RVector(0.02, -0.02, 0.48), 1e-7);
    // Never beyond the limit.
    ship->currentAngularVelocity[0] = 0.99f;
    StepShipRotation(ship, RMatrix::Identity(), kDt, A, B);
    EXPECT_NEAR(A.x, 1.0, 1e-7);
}

TEST_F(SteeringStep, ATurningNoseCarriesTheForwardMotionWithIt)
{
    Ship* ship = MakeShip();
    GiveEngine(ship, {.outputHigh = 100.0f, .output = 100.0f});
    SetLocalVelocity(ship, 0.0, 0.0, 100.0);
    ship->velocity[2] = 100.0f;
    ship->angularVelocity[1] = 1.0f;
    // The frame count only bounds the loop, so a ship that never reaches +x fails the checks below
    // instead of hanging the test.
    for (int frame = 0; frame < 2000; ++frame) {
        const RVector nose = Orientation(ship).GetColumn(2);
        if (nose.x >= 1.0 - 1e-4) {
            break;
        }
        // Stop the yaw in time to end up along +x.
        if (std::acos(std::fmin(1.0, nose.x)) < 0.26) {
            ship->angularVelocity[1] = 0.0f;
        }
        UpdateShipMotion(ship);
    }
    Fly(ship, 100);
    const RVector nose = Orientation(ship).GetColumn(2);
    EXPECT_GT(nose.x, 0.99);
    const RVector v = WorldVelocity(ship);
    EXPECT_NEAR(RVector::Length(v), 100.0, 1.0);
    EXPECT_GT(RVector::Dot(RVector::Normalized(v), nose), 0.999) << "the old motion does not go on sideways";
}

TEST_F(SteeringStep, SideSlipFadesSlowlyWithTheEngineOffAndFasterWithItOn)
{
    Ship* ship = MakeShip();
    const RVector P0;
    const RVector f1(0.0, 0.0, 1.0);
    const RVector Pt(10.0 * kDt, 0.0, 0.0);
    const RVector off = DampSideSlip(ship, P0, kDt, Pt, f1);
    EXPECT_NEAR(off.x / kDt, 10.0 - 10.0 * (1.0 - std::exp(-0.04 * kDt)), 1e-12);
    // An engine at full output brakes the slip at a fifth of the acceleration limit (10 a second).
    GiveEngine(ship);
    ship->impulse->functions[0].ohigh = 400.0f;
    const RVector on = DampSideSlip(ship, P0, kDt, Pt, f1);
    EXPECT_NEAR(on.x / kDt, 10.0 - 10.0 * kDt, 1e-9);
    // Straight ahead there is nothing to damp.
    ExpectNear(DampSideSlip(ship, P0, kDt, RVector(0.0, 0.0, 1.0), f1), RVector(0.0, 0.0, 1.0), 0.0);
}

// Braking at 200 could reach -200 within the second flown, so the -50 comes from the reverse
// limit, 200 / 4, and not from too little time.
TEST_F(SteeringStep, ReversingStopsAtAQuarterOfTopSpeed)
{
    Ship* ship = MakeShip();
    ship->maxAcceleration[2] = 400.0f;  // brakes at 200
    GiveEngine(ship, {.outputHigh = 200.0f, .output = 200.0f});
    ship->velocity[2] = -500.0f;
    Fly(ship, 100);
    EXPECT_NEAR(ship->model->localVelocity.z, -50.0, 1e-3);
}

// One second at 50 gives 50; the next second, with the wish at 0, loses only 25.
TEST_F(SteeringStep, SpeedRisesAtTheAccelerationLimitAndFallsAtHalfOfIt)
{
    Ship* ship = MakeShip();  // acceleration limit 50
    GiveEngine(ship);
    ship->velocity[2] = 400.0f;
    Fly(ship, 100);
    EXPECT_NEAR(ship->model->localVelocity.z, 50.0, 1e-2);
    ship->velocity[2] = 0.0f;
    Fly(ship, 100);
    EXPECT_NEAR(ship->model->localVelocity.z, 25.0, 1e-2);
}

TEST_F(SteeringStep, AnEmergencyStopFromAThousandTakesTwoSeconds)
{
    Ship* ship = MakeShip();
    GiveEngine(ship, {.outputHigh = 1000.0f, .output = 1000.0f});
    SetLocalVelocity(ship, 0.0, 0.0, 1000.0);
    ship->velocity[2] = 1000.0f;
    RShipAI* ai = GetShipAI(ship);
    ai->emergencyStopTimer = 0.01;
    UpdateShipMotion(ship);  // the timer runs out: the stop starts with the next update
    ASSERT_NE(ai->flags & 0x200000, 0u);
    // The stop brakes at 1000 / 2 = 500 a second, so 190 steps take off 950 and leave 50. The 12
    // steps after that cover the remaining 0.1 s with two to spare.
    Fly(ship, 190);
    EXPECT_NEAR(ship->model->localVelocity.z, 50.0, 1e-2);
    EXPECT_NE(ai->flags & 0x200000, 0u);
    EXPECT_EQ(ship->velocity[2], 0.0f) << "the set speed is held at 0 while stopping";
    Fly(ship, 12);
    EXPECT_NEAR(ship->model->localVelocity.z, 0.0, 1e-3);
    EXPECT_EQ(ai->flags & 0x200000, 0u);
    EXPECT_EQ(ai->emergencyStopTimer, 0.0);
    EXPECT_GT(ship->breakdownRisk, 0.0f);
}

TEST_F(SteeringStep, AnEmergencyReverseEndsAtItsAimedSpeed)
{
    Ship* ship = MakeShip();
    GiveEngine(ship, {.outputHigh = 1000.0f, .output = 1000.0f});
    SetLocalVelocity(ship, 0.0, 0.0, 80.0);
    ship->velocity[2] = 80.0f;
    RShipAI* ai = GetShipAI(ship);
    ai->emergencyReverseTimer = 0.01;
    ai->emergencyReverseSpeed = -80.0;
    UpdateShipMotion(ship);
    ASSERT_NE(ai->flags & 0x400000, 0u);
    // At 500 a second, ten steps take 80 down to 30. Reaching -80 needs 160 / 500 = 0.32 s, or 32
    // steps, which the 40 flown in all cover.
    Fly(ship, 10);
    EXPECT_NEAR(ship->model->localVelocity.z, 30.0, 0.6);
    EXPECT_EQ(ship->velocity[2], -80.0f);
    Fly(ship, 30);
    EXPECT_EQ(ai->flags & 0x400000, 0u);
    EXPECT_NEAR(ship->model->localVelocity.z, -80.0, 1e-3);
}

TEST_F(SteeringStep, ACoastingShipKeepsItsSpinThenSwingsItsNoseOntoItsMotion)
{
    Ship* ship = MakeShip();
    for (int i = 0; i < 3; ++i) {
        ship->maxAngularVelocity[i] = 2.0f;
        ship->maxAngularAcceleration[i] = 4.0f;
    }
    SetLocalVelocity(ship, 0.0, 0.0, 100.0);
    ship->currentAngularVelocity[1] = 0.5f;
    RShipAI* ai = GetShipAI(ship);
    ai->recoveryTime = 5.0;
    // 150 steps leave 3.5 s of recovery, still above the 3 s mark. The nose has then turned 0.5 *
    // 1.5 = 0.75 rad off the motion, a cosine of about 0.73.
    Fly(ship, 150);
    EXPECT_FLOAT_EQ(ship->currentAngularVelocity[1], 0.5f) << "still tumbling above 3 s of recovery";
    const RVector motion = RVector::Normalized(WorldVelocity(ship));
    EXPECT_LT(RVector::Dot(motion, Orientation(ship).GetColumn(2)), 0.9);
    int frames = 0;
    // Letting the timer simply run out would take about 350 steps, so fewer than 300 proves the
    // early end.
    while (ai->recoveryTime != 0.0 && frames < 400) {
        UpdateShipMotion(ship);
        ++frames;
    }
    EXPECT_LT(frames, 300) << "the recovery ends early once the nose is on the motion";
    EXPECT_GT(RVector::Dot(RVector::Normalized(WorldVelocity(ship)), Orientation(ship).GetColumn(2)), 0.98);
    EXPECT_LT(RVector::Length(Spin(ship)), 0.01);
}

TEST_F(SteeringStep, AFastTurnReachesForThePredictedOrientationAtTheFastLimits)
{
    Ship* ship = MakeShip();  // fast limits: rate 4, acceleration 16
    const RMatrix N = RotationMatrixFromVector(RVector(0.0, 1.0, 0.0));
    RVector E;
    RVector D;
    RVector C;
    RMatrix B;
    RVector A;
    // From rest, one step at acceleration 16 gives a rate of 0.16 toward the yaw of 1 rad that N
    // stands for.
    FastTurnStep(ship, RVector(0.0, 0.0, -5.0), N, kDt, E, D, C, B, A);
    ExpectNear(A, RVector(0.0, 0.16, 0.0), 1e-9);
    ExpectNear(E, RVector(), 0.0);  // no move backwards along the nose
    FastTurnStep(ship, RVector(0.0, 0.0, 5.0), N, kDt, E, D, C, B, A);
    // E keeps the part of the old velocity that lies along the new nose, column 2 of B; for (0, 0,
    // 5) that is 5 * B.At(2, 2).
    EXPECT_NEAR(RVector::Dot(E, B.GetColumn(2)), 5.0 * B.At(2, 2), 1e-9);
}

}  // namespace
