#include "game/ai/tasks/stationkeeping.h"

#include "game/ai/plans/perceivedship.h"
#include "tests/game/ai/tasks/task_world.h"

namespace stationkeeping_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

// A ship that turns to any heading within one step, so its facing shows where its goal lies.
Ship* NimbleShip(aiworld::World& world, const RVector& position)
{
    Ship* own = MakeShip(world, "Own", 1, position);
    for (int i = 0; i < 3; ++i) {
        own->maxAngularVelocity[i] = 1e6f;
        own->maxAngularAcceleration[i] = 1e9f;
    }
    return own;
}

// Where the own ship's agent believes the target to be this frame: a target that moves after the
// own ship is reckoned one frame on.
RVector Perceived(Ship* own, Ship* target)
{
    return GetShipAI(own)->GetPerception(target)->GetPosition();
}

struct Sighting {
    RVector facing;
    RVector target;  // the perceived position
};

// The facing toward the goal for a target at (0, 0, 1000) moving along +x at the speed.
Sighting FacingForTargetSpeed(double speed, double behind, double side)
{
    aiworld::World world(kDt);
    Ship* own = NimbleShip(world, RVector());
    Ship* target = MakeShip(world, "Target", 1, RVector(0, 0, 1000));
    motiontest::SetOrientation(target, RotationMatrixFromVector(RVector(0, kRHalfPi, 0)));  // nose along +x
    motiontest::SetLocalVelocity(target, 0, 0, speed);
    Command out;
    RFlyToPointBehind keep(NewObjectCell(target), NewDoubleCell(behind), NewDoubleCell(side), out.position, out.facing);
    EXPECT_EQ(StepOn(own, keep), RProcess::RUNNING);
    EXPECT_TRUE(IsFinite(out.Position()));
    return {out.Facing(), Perceived(own, target)};
}

TEST(StationKeeping, GoalSlidesFromTheNearSideToBehindBetweenTwoAndFourPercentSpeed)
{
    // Top speed 400: at most 8 counts as stopped, from 16 on the station is behind.
    const Sighting stopped = FacingForTargetSpeed(8.0, 100.0, 0.0);
    const Sighting between = FacingForTargetSpeed(12.0, 100.0, 0.0);
    const Sighting moving = FacingForTargetSpeed(16.0, 100.0, 0.0);
    const Sighting faster = FacingForTargetSpeed(100.0, 100.0, 0.0);
    ExpectNear(stopped.facing, RVector::Normalized(stopped.target), 1e-9);  // parks on the line of sight
    const RVector behindOf(-100, 0, 0);
    // Between the speeds the goal lies between the line of sight and the point behind.
    EXPECT_LT(moving.facing.x, between.facing.x);
    EXPECT_LT(between.facing.x, RVector::Normalized(between.target).x - 1e-6);
    // Behind a target moving along +x: the goal 100 behind where it is believed to be.
    ExpectNear(moving.facing, RVector::Normalized(RVector::Sum(moving.target, behindOf)), 1e-9);
    ExpectNear(faster.facing, RVector::Normalized(RVector::Sum(faster.target, behindOf)), 1e-9);
}

TEST(StationKeeping, StationBeyondTheTargetIsReplacedByThePointAbeam)
{
    aiworld::World world(kDt);
    Ship* own = NimbleShip(world, RVector());
    RVector q(300, 0, 1000);
    Ship* target = MakeShip(world, "Target", 1, q);
    motiontest::SetLocalVelocity(target, 0, 0, -100);  // coming head on: "behind" is beyond it
    Command out;
    RFlyToPointBehind keep(NewObjectCell(target), NewDoubleCell(100.0), NewDoubleCell(0.0), out.position, out.facing);
    StepOn(own, keep);
    q = Perceived(own, target);
    // The goal is where the facing ray meets the plane through the target square to the line of
    // sight, and lies the offset from the target.
    const RVector los = RVector::Normalized(q);
    const RVector f = out.Facing();
    const RVector goal = RVector::Scaled(f, RVector::Dot(q, los) / RVector::Dot(f, los));
    EXPECT_NEAR(Distance(goal, q), 100.0, 1e-6);
    EXPECT_LT(goal.x, q.x);  // on the own ship's side of the target's path
}

TEST(StationKeeping, WithinATenthOfTheOffsetHoldsAndSucceedsOnlyAtRest)
{
    aiworld::World world(kDt);
    Ship* own = NimbleShip(world, RVector(0, 0, 905));  // 5 from the near goal at 900
    Ship* target = MakeShip(world, "Target", 1, RVector(0, 0, 1000));
    Command held;
    RFlyToPointBehind keep(NewObjectCell(target), NewDoubleCell(100.0), NewDoubleCell(0.0), held.position, held.facing);
    StepOn(own, keep);
    ExpectNear(held.Position(), RVector(0, 0, 905), 1e-6);
    ExpectNear(held.Facing(), RVector(0, 0, 1), 1e-9);

    Command out;
    RFlyToPointBehindThenSucceed settle(NewObjectCell(target), NewDoubleCell(100.0), NewDoubleCell(0.0), out.position,
                                        out.facing);
    own->historyPosition[2][0] = 1.0f;  // still drifting
    EXPECT_EQ(StepOn(own, settle), RProcess::RUNNING);
    own->historyPosition[2][0] = 0.0f;
    EXPECT_EQ(StepOn(own, settle), RProcess::SUCCEEDED);

    // Far from the station it runs on even at rest; a dead target ends it at once, holding.
    Ship* far = NimbleShip(world, RVector(0, 0, -5000));
    RFlyToPointBehindThenSucceed chase(NewObjectCell(target), NewDoubleCell(100.0), NewDoubleCell(0.0), out.position,
                                       out.facing);
    EXPECT_EQ(StepOn(far, chase), RProcess::RUNNING);
    target->flags |= kShipDestroyed;
    EXPECT_EQ(StepOn(far, chase), RProcess::SUCCEEDED);
    ExpectNear(out.Position(), RVector(0, 0, -5000), 1e-6);
    target->flags &= ~kShipDestroyed;  // the world frees it as a listed ship
}

TEST(StationKeeping, XVariantKeepsTheStationInTheTargetsOwnFrame)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(200, 0, 0));
    Ship* target = MakeShip(world, "Target", 1, RVector(0, 0, 1000));
    Command out;
    RFlyToPointBehindX keep(NewObjectCell(target), NewDoubleCell(100.0), NewDoubleCell(50.0), out.position, out.facing);
    StepOn(own, keep);
    ExpectNear(out.Position(), RVector(50, 0, 900), 1e-6);
    ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-9);
    // Turning in place to face +x moves the station behind the new nose.
    motiontest::SetOrientation(target, RotationMatrixFromVector(RVector(0, kRHalfPi, 0)));
    StepOn(own, keep);
    EXPECT_NEAR(out.Position().x, -100.0, 1e-3);
    EXPECT_NEAR(out.Facing().x, 1.0, 1e-6);
}

TEST(StationKeeping, NullShipOrZeroOffsetStaysFinite)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(0, 0, 0));
    Ship* target = MakeShip(world, "Target", 1, RVector(0, 0, 0));
    Command none;
    RFlyToPointBehind keep(NewObjectCell(nullptr), NewDoubleCell(100.0), NewDoubleCell(0.0), none.position, none.facing);
    EXPECT_EQ(StepOn(own, keep), RProcess::RUNNING);
    ExpectNear(none.Position(), RVector(), 1e-12);
    ExpectNear(none.Facing(), RVector(0, 0, 1), 1e-12);
    EXPECT_EQ(GetShipAI(own)->perceptions, nullptr);

    // No offset and the target on top of the ship: the arrival branch, holding.
    Command out;
    RFlyToPointBehindThenSucceed settle(NewObjectCell(target), NewDoubleCell(0.0), NewDoubleCell(0.0), out.position,
                                        out.facing);
    EXPECT_EQ(StepOn(own, settle), RProcess::SUCCEEDED);
    EXPECT_TRUE(IsFinite(out.Position()) && IsFinite(out.Facing()));
}

}  // namespace

}  // namespace stationkeeping_test
