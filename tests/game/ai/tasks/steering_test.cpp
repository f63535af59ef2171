#include "game/ai/tasks/steering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/ai/motion/rmath.h"
#include "game/ai/tasks/encounter.h"
#include "tests/game/ai/tasks/steer_world.h"

namespace steering_test {

namespace {

using motiontest::ExpectNear;

SteeringState Resting()
{
    SteeringState s;
    s.orientation = RMatrix::Identity();
    s.maxVelocity = 100.0;
    s.thrustMax = RVector(20.0, 30.0, 40.0);
    s.thrustMin = RVector(-20.0, -30.0, -20.0);
    s.angVelMax = RVector(1.0, 1.0, 1.0);
    s.angAccMax = RVector(2.0, 2.0, 2.0);
    return s;
}

TEST(Steering, SolveSteeringStepTable)
{
    constexpr double dt = 0.1;
    struct Case {
        const char* what;
        RVector velocity;
        RVector spin;
        RVector P;  // commanded position; the ship stands at the origin
        RVector F;
        int limit;
        RVector A;  // expected commands
        RVector B;
    };
    const Case cases[] = {
        // Straight behind: a yaw, as fast as the window from rest allows.
        {"behind", {}, {}, {}, {0, 0, -1}, 1, {}, {0, 0.2, 0}},
        // Zero facing keeps the nose: the rates decay within the acceleration window.
        {"zero facing", {}, {0.5, -0.5, 0.3}, {}, {}, 1, {}, {0.3, -0.3, 0}},
        // Own position: brake, the nose at half thrust, the other axes at full.
        {"brake", {10, 10, 50}, {}, {}, {0, 0, 1}, 1, {8, 7, 48}, {}},
        // Far ahead: the forward speed grows by one step of thrust, never past the top speed.
        {"accelerate", {0, 0, 99}, {}, {0, 0, 1000}, {0, 0, 1}, 1, {0, 0, 100}, {}},
        // Warp motion: no limit at all.
        {"unlimited", {}, {}, {0, 0, 100}, {0, 0, 1}, 0, {0, 0, 1000}, {}},
    };
    for (const Case& c : cases) {
        SteeringState s = Resting();
        s.velocity = c.velocity;
        s.angularVelocity = c.spin;
        RVector A;
        RVector B;
        RMatrix M;
        SolveSteeringStep(s, dt, c.P, c.F, c.limit, A, B, M);
        SCOPED_TRACE(c.what);
        ExpectNear(A, c.A, 1e-9);
        ExpectNear(B, c.B, 1e-9);
        // The predicted orientation is the present one turned by B over the step, in the ship's frame.
        EXPECT_EQ(M.ApproxEqual(RotationMatrixFromVector(RVector::Scaled(B, dt)), 1e-12), 1);
    }
}

TEST(Steering, BankingBlendsHalfwayAtSevenHundredthsPi)
{
    aiworld::World world(0.1);
    Ship* ship = steertest::MakeFlyer(world, "Bank", {}, {0, 0, 1});
    ship->maxAngularVelocity[2] = 10.0f;
    ship->maxAngularAcceleration[2] = 1000.0f;
    constexpr double dt = 0.1;
    const RMatrix present = RMatrix::Identity();
    // A yaw at 0.07 pi rad/s: the reference up is the present one; the full bank tilts it inward.
    const RMatrix M = RotationMatrixFromVector(RVector(0.0, 0.07 * kRPi * dt, 0.0));
    const RVector f0 = present.GetColumn(2);
    const RVector f1 = M.GetColumn(2);
    RVector a = RVector::Normalized(RVector::Cross(f0, f1));
    const RVector banked = RotateDirectionTowardByAngle(a, RVector::Negated(PerpendicularUnit(f1, f0)), 0.035 * kRPi);
    const RVector half = SlerpDirection(M.GetColumn(1), banked, 0.5);
    EXPECT_NEAR(BankingRollRate(ship, present, M, nullptr, dt), RollRateTowardUp(ship, M, dt, half), 1e-12);
    EXPECT_NE(RollRateTowardUp(ship, M, dt, half), RollRateTowardUp(ship, M, dt, M.GetColumn(1)));
    // Slow turns keep the roll.
    const RMatrix slow = RotationMatrixFromVector(RVector(0.0, 0.03 * kRPi * dt, 0.0));
    EXPECT_NEAR(BankingRollRate(ship, present, slow, nullptr, dt), 0.0, 1e-12);
}

TEST(Steering, PlaceShipFacingRollsToTheOtherShipsUpUnlessParallel)
{
    aiworld::World world;
    Ship* ship = steertest::MakeFlyer(world, "Camera", {}, {0, 0, 1}, 50.0);
    Ship* other = steertest::MakeFlyer(world, "Subject", {0, 0, 500}, {0, 0, 1});
    // The other rolled so that its up is +x.
    PlaceShipFacing(other, nullptr, ShipPosition(other), {0, 0, 1});
    const float rolled[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::copy(rolled, rolled + 9, &other->model->orientation.m[0][0]);
    ExpectNear(ShipAxisY(other), {1, 0, 0}, 1e-6);

    // Facing +y: the other's up is square to the nose, so the ship's up follows it.
    PlaceShipFacing(ship, other, {1, 2, 3}, {0, 5, 0});
    ExpectNear(ShipPosition(ship), {1, 2, 3}, 1e-6);
    ExpectNear(ShipAxisZ(ship), {0, 1, 0}, 1e-6);
    ExpectNear(ShipAxisY(ship), {1, 0, 0}, 1e-6);
    EXPECT_EQ(ship->model->localVelocity.z, 0.0f);

    // Facing +x, along the other's up: the roll stays as the turn alone leaves it.
    float start[9];
    std::copy(&ship->model->orientation.m[0][0], &ship->model->orientation.m[0][0] + 9, start);
    PlaceShipFacing(ship, nullptr, {}, {1, 0, 0});
    const RVector turnedUp = ShipAxisY(ship);
    std::copy(start, start + 9, &ship->model->orientation.m[0][0]);
    PlaceShipFacing(ship, other, {}, {1, 0, 0});
    ExpectNear(ShipAxisZ(ship), {1, 0, 0}, 1e-6);
    ExpectNear(ShipAxisY(ship), turnedUp, 1e-6);
}

TEST(Steering, ProcessRunsAlwaysAndNeverWritesItsCells)
{
    aiworld::World world(1.0 / 30.0);
    Ship* ship = steertest::MakeFlyer(world, "Runner", {}, {0, 0, 1}, 300.0);
    Ship* oncoming = steertest::MakeFlyer(world, "Oncoming", {0, 0, 2000}, {0, 0, -1}, 300.0);
    RShipAI* agent = GetShipAI(ship);
    const RVector goal(0, 0, 10000);
    const RVector facing(0, 0, 1);

    // Three inputs only: no avoidance, straight on.
    RUpdateShipCoords plain(NewObjectCell(oncoming), NewVectorCell(goal), NewVectorCell(facing), nullptr);
    EXPECT_EQ(steertest::StepFor(agent, plain), RProcess::RUNNING);
    const RVector straight = steertest::Commanded(ship);
    EXPECT_EQ(straight.x, 0.0);
    EXPECT_EQ(straight.y, 0.0);
    EXPECT_EQ(ship->aiFlags & kShipAIFlies, kShipAIFlies);

    // Avoiding ships: the oncoming ship (not named as the other) bends the command sideways.
    RUpdateShipCoords avoiding(NewObjectCell(nullptr), NewVectorCell(goal), NewVectorCell(facing), NewIntCell(1));
    EXPECT_EQ(steertest::StepFor(agent, avoiding), RProcess::RUNNING);
    const RVector bent = steertest::Commanded(ship);
    EXPECT_GT(std::hypot(bent.x, bent.y), 0.0);
    ExpectNear(InputVector(&avoiding, 1), goal, 0.0);
    ExpectNear(InputVector(&avoiding, 2), facing, 0.0);

    // Named as the other ship it is never avoided; dead, it still keeps RUNNING.
    RUpdateShipCoords named(NewObjectCell(oncoming), NewVectorCell(goal), NewVectorCell(facing), NewIntCell(1));
    EXPECT_EQ(steertest::StepFor(agent, named), RProcess::RUNNING);
    EXPECT_EQ(steertest::Commanded(ship).x, straight.x);
    oncoming->flags |= kShipDestroyed;
    EXPECT_EQ(steertest::StepFor(agent, named), RProcess::RUNNING);
    oncoming->flags &= ~kShipDestroyed;  // the world frees live ships only
}

}  // namespace

}  // namespace steering_test
