/*
 * Checks orbit positions, spin orientations, angle-built rotations and circular angular velocity
 * against values worked out from geometry. The orbit tests share one ellipse held in the fixture:
 * a position comes from the function under test, then is either compared with a point built from
 * in-plane coordinates or resolved back into those coordinates. Coordinates are measured from the
 * focus, not the centre, so the centre sits at (8, 0). The later tests use the fixture only for
 * its reset and compare matrices or vectors directly.
 */
#include "game/ai/motion/rmath_orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ai/motion/rmath.h"

namespace rmath_orbit_test {

namespace {

class Orbit : public ::testing::Test {
protected:
    // Reset on both sides of a test, so state held by the maths module passes neither into it nor
    // out of it.
    void SetUp() override { RMathReset(); }
    void TearDown() override { RMathReset(); }

    // Focus, apoapsis direction and a tilted in-plane direction; a = 10, b = 6 so f = 8.
    const RVector P{1, -2, 3};
    // Must stay unit length (0.36 + 0.64 = 1), because dot products with it are read as distances.
    const RVector U1{0, 0.6, 0.8};
    const RVector W{1, 1, 0};
    // W is not square to U1 (their dot product is 0.6), so the in-plane axis has to be derived.
    // Members initialise in declaration order: keep this below U1 and W.
    const RVector U2 = PerpendicularUnit(U1, W);
    static constexpr double kA = 10.0;
    static constexpr double kB = 6.0;
    static constexpr double kF = 8.0;
    static constexpr double kT = 40.0;

    RVector At(double t, double c0 = 0.0) const
    {
        RVector out;
        EllipticalOrbitPosition(P, U1, W, kA, kB, c0, kT, t, out);
        return out;
    }
    // Position relative to the focus as (along U1, along U2).
    double Along(const RVector& v) const { return RVector::Dot(RVector::Difference(v, P), U1); }
    double Across(const RVector& v) const { return RVector::Dot(RVector::Difference(v, P), U2); }
    // Time from apoapsis to the end of the minor axis, by Kepler's equation: a quarter period plus
    // f/(2πa) of a period. Here that is 40 · (0.25 + 0.127) ≈ 15.09, later than a quarter period
    // of 10 because the body is slow near apoapsis.
    double V() const { return kT * (0.25 + kF / (kRTwoPi * kA)); }
};

// Compares each component, not the distance. A tolerance of 0 demands equal values, and a NaN
// component fails at any tolerance.
void ExpectNear(const RVector& a, const RVector& b, double tol, const std::string& what = "")
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

void ExpectNear(const RMatrix& a, const RMatrix& b, double tol, const std::string& what = "")
{
    for (int i = 0; i < 3; ++i) {
        ExpectNear(a.row[i], b.row[i], tol, what + " row " + std::to_string(i));
    }
}

// Inverse of Along and Across: builds a world position from focus-relative coordinates.
RVector Point(const RVector& P, const RVector& U1, const RVector& U2, double along, double across)
{
    return RVector::Sum(P, RVector::Sum(RVector::Scaled(U1, along), RVector::Scaled(U2, across)));
}

TEST_F(Orbit, CircularOrbitStartsOnTheFirstAxisAndComesBack)
{
    const double r = 5.0;
    RVector out;
    for (double t : {0.0, kT, 3.0 * kT}) {
        EllipticalOrbitPosition(P, U1, W, r, r, 0.0, kT, t, out);
        ExpectNear(out, Point(P, U1, U2, r, 0), 1e-12, "t=" + std::to_string(t));
    }
    // Speed is uniform on a circle, so a quarter period is exactly a quarter turn, ending on U2.
    EllipticalOrbitPosition(P, U1, W, r, r, 0.0, kT, kT / 4.0, out);
    ExpectNear(out, Point(P, U1, U2, 0, r), 1e-12);
}

TEST_F(Orbit, EllipseMeetsApoapsisMinorAxisAndPeriapsis)
{
    ExpectNear(At(0.0), Point(P, U1, U2, kA + kF, 0), 1e-12, "apoapsis");
    // The end of the minor axis: over the centre, which lies f from the focus.
    ExpectNear(At(V()), Point(P, U1, U2, kF, kB), 1e-9, "minor axis");
    // The focus is a from the end of the minor axis: √(8² + 6²) = 10.
    EXPECT_NEAR(RVector::Length(RVector::Difference(At(V()), P)), kA, 1e-9);
    // Periapsis is a − f = 2 from the focus, on the side away from U1.
    ExpectNear(At(kT / 2.0), Point(P, U1, U2, -(kA - kF), 0), 1e-9, "periapsis");
    ExpectNear(At(kT), At(0.0), 1e-9, "one period");
    ExpectNear(At(3.0 * kT + 7.0), At(7.0), 1e-9, "later periods");
}

TEST_F(Orbit, AngleIsContinuousAndTheSecondHalfMirrorsTheFirst)
{
    // Near periapsis the body moves at about 4.7 units per unit time, so 2e-7 of time shifts it by
    // about 1e-6. A gap above 1e-4 therefore means a jump at the joint.
    for (double joint : {V(), kT / 2.0}) {
        const RVector before = At(joint - 1e-7);
        const RVector after = At(joint + 1e-7);
        EXPECT_LT(RVector::Length(RVector::Difference(before, after)), 1e-4) << joint;
    }
    // Below the first angle, which is just above 0, so the first comparison passes.
    double previous = -1.0;
    for (int i = 1; i < 100; ++i) {
        const double t = kT * i / 100.0;
        const RVector p = At(t);
        const RVector mirror = At(kT - t);
        EXPECT_NEAR(Along(p), Along(mirror), 1e-9) << t;
        EXPECT_NEAR(Across(p), -Across(mirror), 1e-9) << t;
        // On the ellipse, angle rising through the first half.
        const double x = Along(p) - kF;
        const double y = Across(p);
        EXPECT_NEAR(x * x / (kA * kA) + y * y / (kB * kB), 1.0, 1e-12) << t;
        // Stops short of t = 20, where the angle reaches π and rounding in y could flip atan2 to
        // −π.
        if (t < kT / 2.0) {
            const double angle = std::atan2(y, Along(p));
            EXPECT_GT(angle, previous) << t;
            previous = angle;
        }
    }
}

TEST_F(Orbit, SemiAxesInEitherOrderAndEarlierTimes)
{
    for (double t : {0.0, 3.0, 17.5, 33.0}) {
        RVector swapped;
        // Tolerance 0: exchanging the semi-axes must give the identical position, with the longer
        // one still along U1.
        EllipticalOrbitPosition(P, U1, W, kB, kA, 0.0, kT, t, swapped);
        ExpectNear(swapped, At(t), 0.0, "t=" + std::to_string(t));
        // A time before 0 is the place one period later.
        ExpectNear(At(t - kT), At(t), 1e-9, "t-T=" + std::to_string(t - kT));
        ExpectNear(At(-t), At(kT - t), 1e-9, "-t=" + std::to_string(t));
    }
}

TEST_F(Orbit, InitialAngleStartsTheBodyThere)
{
    // Starting at the end of the minor axis is the same as being V into the orbit.
    const double atMinorAxis = std::atan2(kB, kF);
    ExpectNear(At(0.0, atMinorAxis), At(V()), 1e-6);
    ExpectNear(At(5.0, atMinorAxis), At(V() + 5.0), 1e-6);
}

TEST_F(Orbit, DegenerateOrbitValuesGiveFinitePositions)
{
    RVector out;
    // No period: held at the initial angle.
    for (double T : {0.0, -5.0, std::nan("")}) {
        EllipticalOrbitPosition(P, U1, W, kA, kB, 0.0, T, 12.0, out);
        ExpectNear(out, Point(P, U1, U2, kA + kF, 0), 1e-12, "T=" + std::to_string(T));
        // A non-zero initial angle shows that it still applies without a period: the body stays on
        // U2.
        EllipticalOrbitPosition(P, U1, W, 4.0, 4.0, kRHalfPi, T, 12.0, out);
        ExpectNear(out, Point(P, U1, U2, 0, 4.0), 1e-12, "circle T=" + std::to_string(T));
    }
    // A flat or negative semi-axis: at the focus.
    for (double b : {0.0, -3.0, std::nan("")}) {
        // Either semi-axis being unusable gives exactly the focus, whichever argument carries it.
        EllipticalOrbitPosition(P, U1, W, kA, b, 0.0, kT, 12.0, out);
        ExpectNear(out, P, 0.0, "b=" + std::to_string(b));
        EllipticalOrbitPosition(P, U1, W, b, kA, 0.0, kT, 12.0, out);
        ExpectNear(out, P, 0.0, "a=" + std::to_string(b));
    }
}

TEST_F(Orbit, FloatOrbitTakesItsPlaneFromTwoAngles)
{
    const float centre[3] = {100.0f, 50.0f, -20.0f};
    float out[3] = {};
    // phi = 0, psi = 0: apoapsis along +z, the orbit turning toward +x.
    OrbitPositionAtTime(centre, out, 0.0, 0.0, kA, kB, 0.0, kT, 0.0);
    EXPECT_FLOAT_EQ(out[0], 100.0f);
    EXPECT_FLOAT_EQ(out[1], 50.0f);
    EXPECT_FLOAT_EQ(out[2], -20.0f + static_cast<float>(kA + kF));
    OrbitPositionAtTime(centre, out, 0.0, 0.0, kA, kB, 0.0, kT, V());
    // The end of the minor axis is kB along +x and kF along +z, giving (106, 50, -12). The
    // tolerance allows for float output.
    EXPECT_NEAR(out[0], 100.0 + kB, 1e-4);
    EXPECT_NEAR(out[1], 50.0, 1e-4);
    EXPECT_NEAR(out[2], -20.0 + kF, 1e-4);
    // phi = π/2 turns apoapsis to -x; psi = π/2 makes the second direction -y.
    OrbitPositionAtTime(centre, out, kRHalfPi, kRHalfPi, kA, kB, 0.0, kT, V());
    EXPECT_NEAR(out[0], 100.0 - kF, 1e-4);
    EXPECT_NEAR(out[1], 50.0 - kB, 1e-4);
    EXPECT_NEAR(out[2], -20.0, 1e-4);
}

TEST_F(Orbit, SpinTurnsAboutTheGivenAxis)
{
    // Without a period: the identity, which callers set as an orientation.
    for (double T : {0.0, -2.0}) {
        ExpectNear(SpinOrientationAtTime({0, 0, 1}, T, 3.0), RMatrix::Identity(), 0.0);
    }
    ExpectNear(SpinOrientationAtTime({0, 1, 0}, 8.0, 0.0), RMatrix::Identity(), 1e-15);
    // A quarter turn about y.
    RMatrix quarter;
    // Time 2 of a period of 8 is 90°, which carries +z to +x.
    quarter.Set(0, 0, 1, 0, 1, 0, -1, 0, 0);
    ExpectNear(SpinOrientationAtTime({0, 1, 0}, 8.0, 2.0), quarter, 1e-15);
    // 18 = 2 · 8 + 2, so two whole turns drop out.
    ExpectNear(SpinOrientationAtTime({0, 1, 0}, 8.0, 18.0), quarter, 1e-12);

    const RVector axis = UnitVectorInYZPlane(0.4);
    EXPECT_EQ(axis.x, 0.0);
    EXPECT_DOUBLE_EQ(axis.y, std::cos(0.4));
    EXPECT_DOUBLE_EQ(axis.z, std::sin(0.4));
    for (double t : {0.0, 1.3, 5.0}) {
        const RMatrix m = SpinOrientationAtTime(axis, 8.0, t);
        // Column 1 is where the body's own y axis points. It stays on the spin axis at every time,
        // so the result includes the tilt as well as the spin.
        ExpectNear(m.GetColumn(1), axis, 1e-12, "t=" + std::to_string(t));
        EXPECT_EQ(m.IsOrthonormal(), 1);
        ExpectNear(TiltedSpinOrientationAtTime(0.4, 8.0, t), m, 0.0);
    }
}

TEST_F(Orbit, HeadingPitchBankAreRotationsAboutYXZ)
{
    const double angle = 0.7;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    RMatrix ry;
    ry.Set(c, 0, s, 0, 1, 0, -s, 0, c);
    RMatrix rx;
    rx.Set(1, 0, 0, 0, c, -s, 0, s, c);
    RMatrix rz;
    rz.Set(c, -s, 0, s, c, 0, 0, 0, 1);
    ExpectNear(MatrixFromHeadingPitchBank(angle, 0, 0), ry, 1e-15, "heading");
    ExpectNear(MatrixFromHeadingPitchBank(0, angle, 0), rx, 1e-15, "pitch");
    ExpectNear(MatrixFromHeadingPitchBank(0, 0, angle), rz, 1e-15, "bank");
    // Three different non-zero angles make the order matter: heading · pitch · bank, so bank acts
    // first on a column vector.
    const RMatrix all = MatrixFromHeadingPitchBank(0.3, -1.1, 2.0);
    const RMatrix pitch = MatrixFromHeadingPitchBank(0, -1.1, 0);
    const RMatrix pitchBank = RMatrix::Product(pitch, MatrixFromHeadingPitchBank(0, 0, 2.0));
    const RMatrix product = RMatrix::Product(MatrixFromHeadingPitchBank(0.3, 0, 0), pitchBank);
    ExpectNear(all, product, 1e-14, "composed");
}

TEST_F(Orbit, CircleAngularVelocityTurnsWithTheSenseOfTravel)
{
    const RVector c(10, 0, 0);
    const RVector axis(0, 1, 0);
    const RVector p(10, 0, 100);  // radius 100 about the axis through c
    // Moving along +x at (0, 0, 100) from c goes round the +y axis the right-hand way.
    const RVector with = CircleAngularVelocity(c, axis, 100.0, p, RVector(1, 0, 0), 50.0);
    // Magnitude is speed over radius, 50 / 100 = 0.5; the sign follows the direction of travel.
    EXPECT_NEAR(with.y, 0.5, 1e-15);
    const RVector against = CircleAngularVelocity(c, axis, 100.0, p, RVector(-1, 0, 0), 50.0);
    EXPECT_NEAR(against.y, -0.5, 1e-15);
    const RVector still = CircleAngularVelocity(c, axis, 100.0, p, RVector(-1, 0, 0), 0.0);
    EXPECT_EQ(RVector::Length(still), 0.0);
}

}  // namespace

}  // namespace rmath_orbit_test
