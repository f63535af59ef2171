#include "game/ai/motion/rmath_orbitattack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace rmath_orbitattack_test {

namespace {

class OrbitAttack : public ::testing::Test {
protected:
    void SetUp() override
    {
        RMathReset();
        testdebug::text.clear();
        previous_ = debug_get_output();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(previous_);
        RMathReset();
    }
    DebugOutputFn previous_ = nullptr;
};

void ExpectNear(const RVector& a, const RVector& b, double tol, const std::string& what = "")
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

const RVector kCentre(0, 0, 0);
const RVector kAxis(0, 0, 1);
constexpr double kRadius = 100.0;

TEST_F(OrbitAttack, InsideOnTheAxisOnTheCylinderAndBeyond)
{
    RVector c1, d1, c2, d2;
    double turn = -1.0;
    double climb = -1.0;
    // On the axis: a half turn, circles on opposite sides, both setting off along the
    // fallback direction's square to the axis.
    ASSERT_EQ(
        OrbitApproachInside(kCentre, kAxis, kRadius, RVector(0, 0, 50), RVector(1, 0, 3), c1, d1, c2, d2, turn, climb),
        2);
    EXPECT_NEAR(turn, kRPi, 1e-12);
    ExpectNear(d1, RVector(1, 0, 0), 1e-12);
    ExpectNear(d2, RVector(1, 0, 0), 1e-12);
    ExpectNear(c1, RVector(0, 50, 50), 1e-9);
    ExpectNear(c2, RVector(0, -50, 50), 1e-9);
    EXPECT_NEAR(climb, std::atan2(50.0 * std::exp(-kRHalfPi), kRadius), 1e-12);

    // On the cylinder (to rounding): no turn, one circle.
    ASSERT_EQ(OrbitApproachInside(kCentre, kAxis, kRadius, RVector(100, 0, 20), RVector(0, 0, 1), c1, d1, c2, d2, turn,
                                  climb),
              2);
    EXPECT_NEAR(turn, 0.0, 1e-6);
    ExpectNear(c1, RVector(50, 0, 20), 1e-5);
    ExpectNear(c2, c1, 1e-5);
    ExpectNear(d1, RVector(0, 1, 0), 1e-6);
    ExpectNear(d2, RVector(0, -1, 0), 1e-6);
    EXPECT_NEAR(climb, std::atan2(20.0, kRadius), 1e-6);
    // Exactly on it.
    ASSERT_EQ(OrbitApproachInside(kCentre, kAxis, kRadius, RVector(0, -100, 0), RVector(0, 0, 1), c1, d1, c2, d2, turn,
                                  climb),
              2);
    EXPECT_EQ(turn, 0.0);
    EXPECT_EQ(climb, 0.0);
    ExpectNear(c1, RVector(0, -50, 0), 1e-12);
    ExpectNear(c2, c1, 0.0);
    ExpectNear(d1, RVector(1, 0, 0), 1e-12);
    ExpectNear(d2, RVector(-1, 0, 0), 1e-12);

    // Between: circles of radius r/2 through the ship that touch the ring, left along
    // their tangent at the ship.
    const RVector T(50, 0, 10);
    ASSERT_EQ(OrbitApproachInside(kCentre, kAxis, kRadius, T, RVector(0, 0, 1), c1, d1, c2, d2, turn, climb), 2);
    EXPECT_NEAR(turn, 2.0 * kRPi / 3.0, 1e-12);
    for (const auto& [c, dir] : {std::pair{c1, d1}, std::pair{c2, d2}}) {
        EXPECT_NEAR(c.z, 10.0, 1e-9);
        EXPECT_NEAR(RVector::Length(RVector::Difference(T, c)), 50.0, 1e-9);
        EXPECT_NEAR(std::hypot(c.x, c.y), 50.0, 1e-9);  // touches the ring
        EXPECT_NEAR(RVector::Dot(dir, RVector::Difference(T, c)), 0.0, 1e-9);
        EXPECT_NEAR(RVector::Length(dir), 1.0, 1e-12);
    }
    EXPECT_NEAR(c1.y, -c2.y, 1e-9);

    // Beyond the cylinder: nothing written.
    turn = -1.0;
    EXPECT_EQ(
        OrbitApproachInside(kCentre, kAxis, kRadius, RVector(150, 0, 0), RVector(0, 0, 1), c1, d1, c2, d2, turn, climb),
        0);
    EXPECT_EQ(turn, -1.0);
}

TEST_F(OrbitAttack, NearOnTheRingAndAboveIt)
{
    RVector W1, C1, b1, W2, C2, b2;
    double angle = -1.0;
    const RVector onRing(0, 100, 0);
    ASSERT_EQ(OrbitApproachNear(kCentre, kAxis, kRadius, onRing, W1, C1, b1, W2, C2, b2, angle), 2);
    ExpectNear(W1, onRing, 0.0);
    ExpectNear(W2, onRing, 0.0);
    ExpectNear(C1, kCentre, 0.0);
    ExpectNear(C2, kCentre, 0.0);
    ExpectNear(b1, kAxis, 0.0);
    ExpectNear(b2, kAxis, 0.0);
    // More than r above the ring's plane, though radially close to it.
    EXPECT_EQ(OrbitApproachNear(kCentre, kAxis, kRadius, RVector(110, 0, 101), W1, C1, b1, W2, C2, b2, angle), 0);
}

// Near and far split the space outside the cylinder without overlap; every near result meets
// its defining relations.
TEST_F(OrbitAttack, NearAndFarNeverBothApplyAndNearResultsCheckOut)
{
    int nearCount = 0;
    int farCount = 0;
    for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j <= 30; ++j) {
            for (double bearing : {0.0, 1.0, 4.0}) {
                const double rho = 100.0 + 5.0 * i + 0.5;
                const double z = 3.4 * j;
                const RVector T(rho * std::cos(bearing), rho * std::sin(bearing), z);
                RVector W1, C1, b1, W2, C2, b2, K1, Q1, L1, fb1, K2, Q2, L2, fb2;
                double angle = 0.0;
                const int nearResult = OrbitApproachNear(kCentre, kAxis, kRadius, T, W1, C1, b1, W2, C2, b2, angle);
                const int farResult = OrbitApproachFar(kCentre, kAxis, kRadius, T, K1, Q1, L1, fb1, K2, Q2, L2, fb2);
                ASSERT_FALSE(nearResult == 2 && farResult == 2) << rho << " " << z;
                if (nearResult == 2) {
                    ++nearCount;
                    EXPECT_EQ(CheckOrbitApproachNear(kCentre, kAxis, kRadius, T, W1, C1, b1, W2, C2, b2, angle), 0)
                        << rho << " " << z << " " << bearing;
                }
                if (farResult == 2) {
                    ++farCount;
                    // The tangent points lie on the ring and the join points r beyond them.
                    EXPECT_NEAR(RVector::Length(Q1), kRadius, 1e-9);
                    EXPECT_NEAR(RVector::Length(Q2), kRadius, 1e-9);
                    EXPECT_NEAR(RVector::Length(RVector::Difference(L1, Q1)), kRadius, 1e-9);
                    EXPECT_NEAR(b1.z, b2.z, 1e-9);  // mirror images
                }
            }
        }
    }
    EXPECT_GT(nearCount, 50);
    EXPECT_GT(farCount, 50);
    // In the ring's plane between √5·r and 3r neither applies.
    for (double rho : {230.0, 260.0, 290.0}) {
        RVector v[8];
        double angle = 0.0;
        EXPECT_EQ(
            OrbitApproachNear(kCentre, kAxis, kRadius, RVector(rho, 0, 0), v[0], v[1], v[2], v[3], v[4], v[5], angle),
            0);
        EXPECT_EQ(OrbitApproachFar(kCentre, kAxis, kRadius, RVector(rho, 0, 0), v[0], v[1], v[2], v[3], v[4], v[5],
                                   v[6], v[7]),
                  0);
    }
}

TEST_F(OrbitAttack, CheckNamesTheFirstFailedRelation)
{
    RVector W1, C1, b1, W2, C2, b2;
    double angle = 0.0;
    const RVector T(150, 0, 40);
    ASSERT_EQ(OrbitApproachNear(kCentre, kAxis, kRadius, T, W1, C1, b1, W2, C2, b2, angle), 2);
    ASSERT_EQ(CheckOrbitApproachNear(kCentre, kAxis, kRadius, T, W1, C1, b1, W2, C2, b2, angle), 0);
    EXPECT_EQ(CheckOrbitApproachNear(kCentre, kAxis, kRadius, T, W1, C1, b1, W2, C2, b2, angle + 0.01), 1);
    const RVector farShip(T.x + 1.0, T.y, T.z);
    EXPECT_EQ(CheckOrbitApproachNear(kCentre, kAxis, kRadius, farShip, W1, C1, b1, W2, C2, b2, angle), 10);
}

TEST_F(OrbitAttack, HelixAngleFunction)
{
    AngleCorrespondingToDistanceAlongHelix f(kRadius, 0.0);
    f.distance = 30.0;
    EXPECT_EQ(f.func(0.0), -30.0);
    EXPECT_NEAR(f.func(2.0), 50.0 * 2.0 - 30.0, 1e-12);  // flat: b·θ − distance
    f.p2 = 80.0;
    f.Init();
    EXPECT_NEAR(f.func(0.0), -30.0, 1e-12);
    // f is the path length from 0 to θ less the distance: its slope is the speed, and it
    // matches the integral of that speed.
    for (double theta : {0.3, 1.0, 2.5}) {
        const double h = 1e-6;
        EXPECT_NEAR((f.func(theta + h) - f.func(theta - h)) / (2 * h), f.deriv(theta), 1e-5);
        double integral = 0.0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            integral += f.deriv((i + 0.5) * theta / n) * theta / n;
        }
        EXPECT_NEAR(f.func(theta) + 30.0, integral, 1e-6);
        double value = 0.0;
        double slope = 0.0;
        f.funcAndDeriv(theta, value, slope);
        EXPECT_EQ(value, f.func(theta));
        EXPECT_EQ(slope, f.deriv(theta));
    }
    EXPECT_NEAR(f.deriv(0.0), std::sqrt(50.0 * 50.0 + 40.0 * 40.0), 1e-12);
}

TEST_F(OrbitAttack, Submunition)
{
    double dist = 0.0;
    double time = 0.0;
    submunition(100.0, 0.0, 2.0, 4.0, dist, time);
    EXPECT_EQ(dist, 1e30);
    EXPECT_EQ(time, 1e30);
    EXPECT_EQ(testdebug::text, "ERROR: Some non-positive value given to submunition: vmax 100.000000 accel "
                               "0.000000 wmax 2.000000 alpha 4.000000\n");
    // Turning too slowly ever to come back within 10000 steps.
    submunition(100.0, 200.0, 1e-5, 4.0, dist, time);
    EXPECT_EQ(time, 1e30);
    EXPECT_GT(dist, 0.0);
    // A quicker turn comes back sooner; an instant one at once.
    double slowDist = 0.0;
    double slowTime = 0.0;
    submunition(100.0, 200.0, 1.0, 2.0, slowDist, slowTime);
    submunition(100.0, 200.0, 3.0, 6.0, dist, time);
    EXPECT_LT(slowTime, 1e30);
    EXPECT_LT(time, slowTime);
    EXPECT_GT(time, 0.0);
    submunition(100.0, 200.0, 1e6, 1e9, dist, time);
    EXPECT_EQ(time, 0.0);
    EXPECT_NEAR(dist, 0.0, 1e-6);
}

TEST_F(OrbitAttack, TurnEntryForwardDistance)
{
    EXPECT_EQ(TurnEntryForwardDistance(10.0, 1.0, 0.0, 1.0), 1e30);
    EXPECT_EQ(TurnEntryForwardDistance(10.0, 1.0, -2.0, 1.0), 1e30);
    // Small angle, large turn rate: speed times the time the turn takes.
    EXPECT_NEAR(TurnEntryForwardDistance(10.0, 100.0, 2.0, 1e-4), 10.0 * std::sqrt(1e-4), 1e-9);
    // ∫₀¹ cos(s²) ds = 0.9045242379...
    EXPECT_NEAR(TurnEntryForwardDistance(10.0, 100.0, 2.0, 1.0), 9.045242379, 1e-6);
    // The turn-rate limit caps the build-up: X = wmax/√(2·alpha) = 0.5.
    const double x = 0.5;
    EXPECT_NEAR(TurnEntryForwardDistance(10.0, 1.0, 2.0, 1.0),
                10.0 * (x - std::pow(x, 5) / 10.0 + std::pow(x, 9) / 216.0 - std::pow(x, 13) / 9360.0 +
                        std::pow(x, 17) / 685440.0),
                1e-12);
}

}  // namespace

}  // namespace rmath_orbitattack_test
