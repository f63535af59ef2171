#include "game/ai/tasks/stop.h"

#include "tests/game/ai/tasks/task_world.h"

namespace stop_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;
const RVector kUnwritten(-7, -7, -7);

TEST(Stop, SlowToStopShrinksTheVelocityByTheCutAndWritesNothingAtRest)
{
    struct Case {
        double deceleration;
        double speedAfter;
    };
    // Moving at 100: a cut of 50 x 0.01 leaves 99.5; a cut above the speed stops dead.
    const Case cases[] = {{50.0, 99.5}, {20000.0, 0.0}, {0.0, 100.0}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector(0, 0, 0));
        motiontest::SetLocalVelocity(own, 0, 0, 100);
        own->historyPosition[2][2] = 1.0f;  // the last frame moved it
        Command out;
        RSlowToStop slow(NewDoubleCell(c.deceleration), out.position, out.facing);
        EXPECT_EQ(StepOn(own, slow), RProcess::RUNNING);
        ExpectNear(out.Position(), RVector(0, 0, c.speedAfter * kDt), 1e-6);
        ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-12);
    }
    aiworld::World world(kDt);
    Ship* still = MakeShip(world, "Still", 1, RVector(3, 0, 0));
    Command out;
    RSlowToStop slow(NewDoubleCell(50.0), out.position, out.facing);
    StepOn(still, slow);
    ExpectNear(out.Position(), kUnwritten, 0.0);
    ExpectNear(out.Facing(), kUnwritten, 0.0);
}

TEST(Stop, StopXHoldsFacingAhead)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(1, 2, 3));
    motiontest::SetLocalVelocity(own, 0, 0, 100);
    Command out;
    RStopX stop(out.position, out.facing);
    EXPECT_EQ(StepOn(own, stop), RProcess::RUNNING);
    ExpectNear(out.Position(), RVector(1, 2, 3), 1e-6);
    ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-12);
}

// Own ship at the origin moving along +x; the other ship 500 along -z, so the turn centre lies
// 200 toward it at (0, 0, -200).
struct FlyAway {
    aiworld::World world{kDt};
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, -500));
    Command out;

    explicit FlyAway(double angle, double speed = 100.0)
        : process(NewObjectCell(other), NewDoubleCell(200.0), NewDoubleCell(angle), out.position, out.facing)
    {
        motiontest::SetOrientation(own, RotationMatrixFromVector(RVector(0, kRHalfPi, 0)));  // nose along +x
        motiontest::SetLocalVelocity(own, 0, 0, speed);
    }
    void StepAndFollow()
    {
        StepOn(own, process);
        motiontest::SetPosition(own, out.Position().x, out.Position().y, out.Position().z);
    }
    RCircularFlyAway process;
};

TEST(Stop, CircularFlyAwayStartsStraightThenFollowsTheArcThenLeavesAlongTheExit)
{
    FlyAway zero(0.0);
    zero.StepAndFollow();
    ExpectNear(zero.out.Facing(), RVector(1, 0, 0), 1e-6);  // an angle of 0 is done at once

    FlyAway quarter(kRHalfPi);
    quarter.StepAndFollow();
    ExpectNear(quarter.out.Facing(), RVector(1, 0, 0), 1e-6);  // on the circle at G = 0: straight
    const RVector centre(0, 0, -200);
    for (int i = 0; i < 120; ++i) {
        quarter.StepAndFollow();
        if (quarter.out.Facing().z < -0.999) {
            break;
        }
        // The first straight step moved the circle's centre by a hair; it stays there after.
        EXPECT_NEAR(Distance(quarter.out.Position(), centre), 200.0, 0.1) << i;
    }
    // After a quarter turn about the centre the ship leaves along the exit direction, -z.
    for (int i = 0; i < 5; ++i) {
        quarter.StepAndFollow();
    }
    ExpectNear(quarter.out.Facing(), RVector(0, 0, -1), 1e-6);
}

TEST(Stop, CircularFlyAwayAtRestPicksSomeTravelSquareToTheLine)
{
    FlyAway rest(1.0, 0.0);
    rest.StepAndFollow();
    EXPECT_TRUE(IsFinite(rest.out.Position()));
    EXPECT_NEAR(rest.out.Facing().z, 0.0, 1e-9);
    EXPECT_NEAR(RVector::Length(rest.out.Facing()), 1.0, 1e-9);

    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(4, 0, 0));
    Command none;
    RCircularFlyAway away(NewObjectCell(nullptr), NewDoubleCell(200.0), NewDoubleCell(1.0), none.position, none.facing);
    EXPECT_EQ(StepOn(own, away), RProcess::RUNNING);
    ExpectNear(none.Position(), RVector(4, 0, 0), 1e-9);
    EXPECT_EQ(GetShipAI(own)->perceptions, nullptr);
}

}  // namespace

}  // namespace stop_test
