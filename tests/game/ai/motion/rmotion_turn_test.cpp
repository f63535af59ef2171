/*
 * Checks the functions that predict where a direction will point after a limited turn, given a
 * rate, a braking acceleration and a time. The plain direction functions are tested on unit
 * vectors first, then the ship versions, which derive their limits from the ship's per-axis
 * values. Results are mostly judged by the angle covered and by whether the goal comes back
 * exactly. The last two tests cover setting the orientation directly and some small vector and
 * turbulence helpers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_orbit.h"
#include "game/ai/motion/rmotion.h"
#include "tests/game/ai/motion/motion_world.h"

using namespace motiontest;

namespace {

using TurnPrediction = MotionTest;

// Both arguments must be unit vectors, since their dot product is taken as the cosine.
double Angle(const RVector& a, const RVector& b)
{
    return SafeAcos(RVector::Dot(a, b));
}

TEST_F(TurnPrediction, AGoalWithinReachIsReachedExactlyAndAFarOneByTheProfile)
{
    const RVector u(0.0, 0.0, 1.0);
    const RVector v(1.0, 0.0, 0.0);
    // Braking at 2 from the rate 1 takes 0.25 rad; 0.01 rad before the goal is reached within 0.2 s.
    const RVector near = RotateDirectionTowardByAngle(u, v, 0.01);
    // The start lies inside the braking distance. Braking at 2 over 0.01 rad takes sqrt(2 * 0.01 /
    // 2) = 0.1 s, less than the 0.2 s given, so the goal itself is returned and can be compared
    // without tolerance.
    const RVector reached = TurnDirectionTowardWithinTime(near, u, 0.2, 1.0, 2.0);
    EXPECT_EQ(reached.x, u.x);
    EXPECT_EQ(reached.y, u.y);
    EXPECT_EQ(reached.z, u.z);
    const RVector partway = TurnDirectionTowardWithinTime(u, v, 0.1, 1.0, 2.0);
    EXPECT_NEAR(Angle(u, partway), 0.1, 1e-9) << "far from the goal the turn runs at the rate";
    // The two angles add up to a right angle only if the result lies on the arc between u and v; a
    // detour would make the sum larger.
    EXPECT_NEAR(Angle(u, partway) + Angle(partway, v), kRHalfPi, 1e-9) << "stays in the plane of u and v";
    // Equal directions span no turning plane, so this case must come back unchanged rather than
    // divide by a zero-length axis.
    const RVector same = TurnDirectionTowardWithinTime(v, v, 0.1, 1.0, 2.0);
    ExpectNear(same, v, 0.0);
}

// The base limits are the means of axes 0 and 1: (1 + 3) / 2 = 2 for the rate and (4 + 2) / 2 = 3
// for the acceleration. A diagonal goal scales both by the square root of 2, to about 2.83 and
// 4.24. A goal along the nose, or a zero vector, has no sideways part and keeps the scale 1.
TEST_F(TurnPrediction, TurnLimitsTowardAGoalGrowToRootTwoBetweenTheLocalAxes)
{
    Ship* ship = MakeShip();
    ship->maxAngularVelocity[0] = 1.0f;
    ship->maxAngularVelocity[1] = 3.0f;
    ship->maxAngularAcceleration[0] = 4.0f;
    ship->maxAngularAcceleration[1] = 2.0f;
    struct Case {
        RVector dir;
        double scale;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {RVector(0.0, 0.0, 1.0), 1.0},
        {RVector(1.0, 0.0, 0.0), 1.0},
        {RVector(0.0, 1.0, 0.0), 1.0},
        {RVector(h, h, 0.0), std::sqrt(2.0)},
        {RVector(0.0, 0.0, 0.0), 1.0},
    };
    for (const Case& c : cases) {
        double rate = 0.0;
        double accel = 0.0;
        ShipTurnLimitsToward(ship, c.dir, rate, accel);
        EXPECT_NEAR(rate, 2.0 * c.scale, 1e-9);
        EXPECT_NEAR(accel, 3.0 * c.scale, 1e-9);
    }
}

TEST_F(TurnPrediction, TheShipsHeadingTurnsTowardTheGoalUnderItsOwnLimits)
{
    Ship* ship = MakeShip();
    const RVector goal(1.0, 0.0, 0.0);
    const RVector after = ShipHeadingAfterTurnToward(ship, goal, 0.1);
    // A goal along local axis 0: the mean rate 1 for 0.1 s.
    EXPECT_NEAR(Angle(RVector(0.0, 0.0, 1.0), after), 0.1, 1e-9);
    // Ten seconds are far more than the quarter turn needs, so the goal comes back exactly.
    ExpectNear(ShipHeadingAfterTurnToward(ship, goal, 10.0), goal, 0.0);
}

TEST_F(TurnPrediction, AnArrivalSpinCarriesTheDirectionPastTheGoal)
{
    const RVector u(0.0, 0.0, 1.0);
    const RVector v = RotateDirectionTowardByAngle(u, RVector(1.0, 0.0, 0.0), 0.05);
    const RVector axis = RVector::Normalized(RVector::Cross(u, v));
    // No spin: as the plain turn.
    ExpectNear(TurnDirectionTowardWithSpin(u, v, 1.0, 2.0, RVector(), 0.5),
               TurnDirectionTowardWithinTime(u, v, 0.5, 1.0, 2.0), 1e-12);
    // A goal spinning faster than the rate: the direction arrives at the rate and turns on past v.
    const RVector past = TurnDirectionTowardWithSpin(u, v, 1.0, 2.0, RVector::Scaled(axis, 5.0), 0.5);
    EXPECT_GT(Angle(u, past), 0.05);
    // A positive product means that past lies beyond v in the sense of the turn, not short of it.
    EXPECT_GT(RVector::Dot(RVector::Cross(v, past), axis), 0.0);
    // A remaining angle below 0.001 rad a second of the step ignores the spin.
    const RVector tiny = RotateDirectionTowardByAngle(u, RVector(1.0, 0.0, 0.0), 0.0004);
    // The threshold for a step of 0.5 s is 0.0005 rad, and 0.0004 is just below it, so the result
    // stops on the goal despite the spin of 5.
    ExpectNear(TurnDirectionTowardWithSpin(u, tiny, 1.0, 2.0, RVector::Scaled(axis, 5.0), 0.5), tiny, 0.0);
}

TEST_F(TurnPrediction, ALimitedTurnTakesAtMostRateTimesTime)
{
    const RVector u(0.0, 0.0, 1.0);
    const RVector v(0.0, 1.0, 0.0);
    // 0.5 * 0.2 allows 0.1 rad of the quarter turn. The next call allows 10 rad, and the turn must
    // stop at v instead of running past it.
    EXPECT_NEAR(Angle(u, TurnDirectionTowardLimited(u, v, 0.5, 0.2)), 0.1, 1e-9);
    ExpectNear(TurnDirectionTowardLimited(u, v, 10.0, 1.0), v, 1e-12);
}

TEST_F(TurnPrediction, EulerAnglesTurnTheShipAtOnceAndNothingElse)
{
    Ship* ship = MakeShip();
    SetLocalVelocity(ship, 0.0, 0.0, 30.0);
    ship->currentAngularVelocity[1] = 0.5f;
    SetShipOrientationFromEulerYXZ(ship, 0.3, -0.2, 1.1);
    EXPECT_TRUE(Orientation(ship).ApproxEqual(MatrixFromHeadingPitchBank(0.3, -0.2, 1.1), 1e-6));
    // The velocity is held in the ship's own axes, so leaving it at 30 along the nose means the
    // world motion turns with the ship.
    EXPECT_FLOAT_EQ(ship->model->localVelocity.z, 30.0f);
    EXPECT_FLOAT_EQ(ship->currentAngularVelocity[1], 0.5f);
}

TEST_F(TurnPrediction, SmallVectorHelpersAndTheTurbulenceEntries)
{
    RVector v(1.0, -2.0, 3.0);
    v.ScaleInPlace(2.0).ScaleInPlace(0.5);
    ExpectNear(v, RVector(1.0, -2.0, 3.0), 0.0);
    // DiffersFrom compares each component with the one number and returns 1 as soon as a single
    // one is different.
    EXPECT_EQ(RVector(2.0, 2.0, 2.0).DiffersFrom(2.0), 0);
    EXPECT_EQ(RVector(2.0, 2.0, 2.5).DiffersFrom(2.0), 1);
    ExpectNear(NormalizedFromComponents(3.0, 0.0, 4.0), RVector(0.6, 0.0, 0.8), 1e-15);
    ExpectNear(NormalizedFromComponents(0.0, 0.0, 0.0), RVector(), 0.0);

    Ship* ship = MakeShip();
    // A null ship is accepted by both calls: the setter does nothing and the getter returns 0.
    SetShipTurbulence(nullptr, 3.0);
    EXPECT_EQ(GetShipTurbulence(nullptr), 0.0);
    SetShipTurbulence(ship, 0.75);
    EXPECT_EQ(GetShipTurbulence(ship), 0.75);
}

}  // namespace
