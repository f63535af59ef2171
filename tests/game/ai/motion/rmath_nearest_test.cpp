#include "game/ai/motion/rmath_nearest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace rmath_nearest_test {

namespace {

class NearestPoint : public ::testing::Test {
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

RVector Unit(double x, double y, double z)
{
    RVector v(x, y, z);
    v.Normalize();
    return v;
}

// Brute-force distance from (px, py) to the ellipse, refined around the best sample.
double EllipseDistance(double a, double b, double px, double py)
{
    double best = 1e300;
    double bestAngle = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const double t = kRTwoPi * i / 20000.0;
        const double d = std::hypot(a * std::cos(t) - px, b * std::sin(t) - py);
        if (d < best) {
            best = d;
            bestAngle = t;
        }
    }
    double step = kRTwoPi / 20000.0;
    for (int round = 0; round < 60; ++round, step *= 0.5) {
        for (double t : {bestAngle - step, bestAngle + step}) {
            const double d = std::hypot(a * std::cos(t) - px, b * std::sin(t) - py);
            if (d < best) {
                best = d;
                bestAngle = t;
            }
        }
    }
    return best;
}

TEST_F(NearestPoint, EllipseNearestPointAndTheNormalFootAcrossTheAxis)
{
    struct Case {
        double a, b, px, py;
    };
    const std::vector<Case> cases = {
        {3, 2, 4, 3},       {3, 2, -1, 0.5}, {3, 2, 0.5, -0.2}, {3, 2, -4, -3},  {3, 2, 0, 2.5},
        {3, 2, 0, -0.5},    {3, 2, 5, 0},    {3, 2, -4, 0},     {10, 1, 2, 0.3}, {10, 1, -9.9, -2},
        {5, 4.9, 0.1, 0.1}, {3, 2, 0, 0},    {3, 2, -1, 0},     {3, 2, 1.2, 0},  {3, 2, 1.7, 0},
    };
    for (const Case& c : cases) {
        int count = 0;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        FindPointsOnEllipseMinDistanceFromPoint(c.a, c.b, c.px, c.py, count, x1, y1, x2, y2);
        const std::string what = std::to_string(c.a) + "," + std::to_string(c.b) + " at " + std::to_string(c.px) + "," +
                                 std::to_string(c.py);
        EXPECT_NEAR(x1 * x1 / (c.a * c.a) + y1 * y1 / (c.b * c.b), 1.0, 1e-12) << what;
        EXPECT_NEAR(std::hypot(x1 - c.px, y1 - c.py), EllipseDistance(c.a, c.b, c.px, c.py), 1e-9) << what;
        ASSERT_TRUE(count == 1 || count == 2) << what;
        if (count == 2) {
            // On the ellipse, on the far side of the major axis, with its normal through P.
            EXPECT_NEAR(x2 * x2 / (c.a * c.a) + y2 * y2 / (c.b * c.b), 1.0, 1e-9) << what;
            EXPECT_LE(y2 * c.py, 0.0) << what;
            const double normalCross = (c.px - x2) * (y2 / (c.b * c.b)) - (c.py - y2) * (x2 / (c.a * c.a));
            EXPECT_NEAR(normalCross, 0.0, 1e-9) << what;
        }
    }
}

TEST_F(NearestPoint, EllipseQuarticAndItsDerivative)
{
    QuarticForEllipsePtProblem quartic(0.5, 2.0);
    EXPECT_EQ(quartic.func(0.0), -1.0);
    EXPECT_EQ(quartic.func(1.0), 2.5);
    EXPECT_DOUBLE_EQ(quartic.func(0.5), 0.0625 + 0.25 + 0.25 - 1.0);
    EXPECT_DOUBLE_EQ(quartic.deriv(0.5), 0.5 + 1.5 + 0.5);
    double f = 0.0;
    double df = 0.0;
    quartic.funcAndDeriv(0.5, f, df);
    EXPECT_EQ(f, quartic.func(0.5));
    EXPECT_EQ(df, quartic.deriv(0.5));
    EXPECT_EQ(quartic.func2(0.5), 0.0);
}

TEST_F(NearestPoint, EllipseSpecialPoints)
{
    int count = 0;
    double x1 = 9, y1 = 9, x2 = 9, y2 = 9;
    // The centre: both ends of the minor axis.
    FindPointsOnEllipseMinDistanceFromPoint(3, 2, 0, 0, count, x1, y1, x2, y2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(x1, 0.0);
    EXPECT_EQ(y1, -2.0);
    EXPECT_NEAR(x2, 0.0, 1e-15);
    EXPECT_NEAR(y2, 2.0, 1e-15);
    // On the minor axis beyond the ellipse.
    FindPointsOnEllipseMinDistanceFromPoint(3, 2, 0, 5, count, x1, y1, x2, y2);
    EXPECT_EQ(x1, 0.0);
    EXPECT_EQ(y1, 2.0);
    // On the major axis near the centre the nearest points lie above and below it, not at the
    // end: from (-1, 0) they are (-9/5, ∓8/5), at 1.79 against 2 to (-3, 0).
    FindPointsOnEllipseMinDistanceFromPoint(3, 2, -1, 0, count, x1, y1, x2, y2);
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(x1, -1.8, 1e-15);
    EXPECT_NEAR(y1, -1.6, 1e-15);
    EXPECT_NEAR(x2, -1.8, 1e-12);
    EXPECT_NEAR(y2, 1.6, 1e-12);
    // A circle only ever has one nearest point.
    for (const auto& p : {std::pair{0.0, 0.0}, std::pair{1.0, 2.0}, std::pair{-3.0, 0.5}}) {
        x2 = y2 = 9;
        FindPointsOnEllipseMinDistanceFromPoint(2, 2, p.first, p.second, count, x1, y1, x2, y2);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(x2, 9.0);
        EXPECT_EQ(y2, 9.0);
    }
}

TEST_F(NearestPoint, EllipseSecondPointStaysOnTheEllipseWhenItsCosineIsPastOne)
{
    // On the major axis beyond its end the cubic's middle root is a "cosine" of -2.
    int count = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    FindPointsOnEllipseMinDistanceFromPoint(2, 1, -3, 0, count, x1, y1, x2, y2);
    EXPECT_EQ(x1, -2.0);
    EXPECT_EQ(y1, 0.0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(testdebug::text, "cqb too big (-2.000000) in FindPointsOnEllipseMinDistanceFromPoint!\n");
    EXPECT_EQ(x2, -2.0);
    EXPECT_EQ(y2, 0.0);
}

TEST_F(NearestPoint, DistanceFromPointToCircle)
{
    const RVector C(1, 2, 3);
    const RVector n = Unit(1, 2, 2);
    const double r = 5.0;
    EXPECT_NEAR(DistanceFromPointToCircle(C, C, n, r), r, 1e-12);
    for (double z : {0.5, -4.0, 1e-3}) {
        const RVector P = RVector::Sum(C, RVector::Scaled(n, z));
        EXPECT_NEAR(DistanceFromPointToCircle(P, C, n, r), std::hypot(z, r), 1e-12) << z;
    }
    // In the plane, outside the rim by 2, then lifted by 1.5 above it.
    const RVector radial = AnyPerpendicularUnit(n);
    RVector P = RVector::Sum(C, RVector::Scaled(radial, 7));
    EXPECT_NEAR(DistanceFromPointToCircle(P, C, n, r), 2.0, 1e-12);
    P = RVector::Sum(P, RVector::Scaled(n, 1.5));
    EXPECT_NEAR(DistanceFromPointToCircle(P, C, n, r), 2.5, 1e-12);
    EXPECT_NEAR(CircleDistanceResidual(P, C, n, r, 1.0), 1.5, 1e-12);
    ExpectNear(NearestPointOnCircle(C, n, r, P), RVector::Sum(C, RVector::Scaled(radial, r)), 1e-12);
}

// Brute-force nearest circle point to the line (or ray, with rayOnly) through O along e.
double BruteLineCircle(const RVector& O, const RVector& e, const RVector& C, const RVector& n, double r, bool rayOnly)
{
    const RVector u = AnyPerpendicularUnit(n);
    const RVector v = RVector::Cross(n, u);
    double best = 1e300;
    for (int i = 0; i < 200000; ++i) {
        const double t = kRTwoPi * i / 200000.0;
        const RVector rim = RVector::Sum(RVector::Scaled(u, r * std::cos(t)), RVector::Scaled(v, r * std::sin(t)));
        const RVector p = RVector::Sum(C, rim);
        double s = RVector::Dot(e, RVector::Difference(p, O));
        if (rayOnly && s < 0.0) {
            s = 0.0;
        }
        const RVector onLine = RVector::Sum(O, RVector::Scaled(e, s));
        const double d = RVector::Length(RVector::Difference(p, onLine));
        best = std::min(best, d);
    }
    return best;
}

struct LineCase {
    RVector O;
    RVector e;
};

std::vector<LineCase> LineCases()
{
    return {
        {{9, 1, 2}, Unit(-1, 0.2, 0.1)},                                // crossing near the circle
        {{0, 0, 8}, Unit(0.3, 0.1, -1)},                                // steep, through the inside of the circle
        {{-7, 6, 1}, Unit(1, -0.5, 0.4)}, {{4, -9, 3}, Unit(0, 1, 0)},  // parallel to the circle's plane
        {{12, 0, 0}, Unit(1, 0.1, 0)},                                  // starts beyond the circle, pointing away
    };
}

TEST_F(NearestPoint, CircleNearestLineMatchesABruteForceSearch)
{
    const RVector C(1, 0.5, 0);
    const RVector n = Unit(0.2, 0.1, 1);
    const double r = 4.0;
    for (const LineCase& c : LineCases()) {
        RVector p1, p2;
        double d1 = 0, d2 = 0;
        const int count = FindPointsOnCircleNearestLine(c.O, c.e, C, n, r, p1, d1, p2, d2);
        EXPECT_GE(count, 1);
        EXPECT_NEAR(d1, BruteLineCircle(c.O, c.e, C, n, r, false), 1e-6);
        // p1 lies on the circle and d1 is its distance from the line.
        EXPECT_NEAR(RVector::Length(RVector::Difference(p1, C)), r, 1e-9);
        EXPECT_NEAR(RVector::Dot(RVector::Difference(p1, C), n), 0.0, 1e-9);
        const RVector rel = RVector::Difference(p1, c.O);
        const RVector off = RVector::Difference(rel, RVector::Scaled(c.e, RVector::Dot(rel, c.e)));
        EXPECT_NEAR(RVector::Length(off), d1, 1e-9);
    }
    // Along the axis through the centre every point is at r.
    const RVector z(0, 0, 1);
    RVector p1, p2;
    double d1 = 0, d2 = 0;
    EXPECT_EQ(FindPointsOnCircleNearestLine({1, 0.5, -3}, z, C, z, r, p1, d1, p2, d2), 0);
    EXPECT_EQ(d1, r);
    EXPECT_EQ(d2, r);
    EXPECT_NEAR(RVector::Length(RVector::Difference(p1, C)), r, 1e-12);
}

TEST_F(NearestPoint, RayToCircleMatchesABruteForceSearch)
{
    const RVector C(1, 0.5, 0);
    const RVector n = Unit(0.2, 0.1, 1);
    const double r = 4.0;
    for (const LineCase& c : LineCases()) {
        RVector rayPoint, circlePoint;
        const double d = DistanceFromRayToCircle(c.O, c.e, C, n, r, rayPoint, circlePoint);
        EXPECT_NEAR(d, BruteLineCircle(c.O, c.e, C, n, r, true), 1e-6);
        EXPECT_NEAR(RVector::Length(RVector::Difference(rayPoint, circlePoint)), d, 1e-9);
        EXPECT_GE(RVector::Dot(RVector::Difference(rayPoint, c.O), c.e), -1e-12);
    }
    // Starting beyond the circle and pointing away: the origin is the ray's nearest point.
    const RVector O(12, 0, 0);
    RVector rayPoint, circlePoint;
    const double d = DistanceFromRayToCircle(O, Unit(1, 0.1, 0), C, n, r, rayPoint, circlePoint);
    EXPECT_EQ(rayPoint.x, O.x);
    EXPECT_EQ(rayPoint.y, O.y);
    EXPECT_EQ(rayPoint.z, O.z);
    EXPECT_NEAR(d, DistanceFromPointToCircle(O, C, n, r), 1e-12);
    ExpectNear(circlePoint, NearestPointOnCircle(C, n, r, O), 1e-12);
}

TEST_F(NearestPoint, PlaneNormalAndCircleTangent)
{
    ExpectNear(PlaneNormalThroughPoints({1, 1, 1}, {3, 1, 1}, {1, 4, 1}), {0, 0, 1}, 1e-15);
    ExpectNear(PlaneNormalThroughPoints({1, 1, 1}, {1, 4, 1}, {3, 1, 1}), {0, 0, -1}, 1e-15);
    struct Degenerate {
        RVector A, B, C, along;  // along: a direction the normal must be perpendicular to
    };
    for (const Degenerate& c : {Degenerate{{0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {1, 2, 3}},
                                Degenerate{{0, 0, 0}, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}},
                                Degenerate{{0, 0, 0}, {0, 0, 7}, {0, 0, 0}, {0, 0, 1}}}) {
        const RVector normal = PlaneNormalThroughPoints(c.A, c.B, c.C);
        EXPECT_NEAR(RVector::Length(normal), 1.0, 1e-12);
        EXPECT_NEAR(RVector::Dot(normal, c.along), 0.0, 1e-12);
    }
    ExpectNear(PlaneNormalThroughPoints({2, 2, 2}, {2, 2, 2}, {2, 2, 2}), {0, 1, 0}, 0);

    // Counter-clockwise about +z: at (1, 0) the tangent is +y.
    ExpectNear(CircleTangentAtPoint({0, 0, 0}, {0, 0, 1}, {3, 0, 0.5}), {0, 1, 0}, 1e-15);
    ExpectNear(CircleTangentAtPoint({1, 1, 0}, {0, 0, 1}, {1, 4, 0}), {-1, 0, 0}, 1e-15);
}

TEST_F(NearestPoint, TubeFacesWithTiesToTheLowerIndex)
{
    // Axis +z through the origin, hole radius 2, outer radius 6, half length 2.
    const RVector C(0, 0, 0);
    const RVector n(0, 0, 1);
    struct Case {
        const char* name;
        double rho, z;  // the point, on the +x side
        double R, Z;    // the expected nearest point
    };
    const std::vector<Case> cases = {
        {"in the hole", 1, 1, 2, 1},
        {"in the hole above", 1, 5, 2, 2},
        {"outside below", 8, -5, 6, -2},
        {"above the wall", 4, 3, 4, 2},
        {"below the wall", 4, -2, 4, -2},
        {"near the inner face", 3, 0.5, 2, 0.5},
        {"near the outer face", 5.5, 0, 6, 0},
        {"near the top", 4, 1.5, 4, 2},
        {"near the bottom", 4, -1.5, 4, -2},
        {"all four faces tie", 4, 0, 2, 0},
        {"outer and top tie", 4.5, 0.5, 6, 0.5},
        {"inner and top tie", 3.5, 0.5, 2, 0.5},
    };
    for (const Case& c : cases) {
        const RVector got = NearestPointOnTube({c.rho, 0, c.z}, C, n, 2, 6, 4);
        ExpectNear(got, {c.R, 0, c.Z}, 1e-12, c.name);
        float p[3] = {static_cast<float>(c.rho), 0.0f, static_cast<float>(c.z)};
        const float centre[3] = {0, 0, 0};
        const float axis[3] = {0, 0, 1};
        NearestPointOnTubeFloat(p, centre, axis, 2, 6, 4, p);
        EXPECT_FLOAT_EQ(p[0], static_cast<float>(c.R)) << c.name;
        EXPECT_FLOAT_EQ(p[2], static_cast<float>(c.Z)) << c.name;
    }
    // A tilted, moved tube gives the same answer in its own frame.
    const RVector axis = Unit(1, 1, 1);
    const RVector radial = AnyPerpendicularUnit(axis);
    const RVector centre(5, -2, 7);
    const auto at = [&](double R, double Z) {
        const RVector local = RVector::Sum(RVector::Scaled(radial, R), RVector::Scaled(axis, Z));
        return RVector::Sum(centre, local);
    };
    ExpectNear(NearestPointOnTube(at(3, 0.5), centre, axis, 2, 6, 4), at(2, 0.5), 1e-12);
    ExpectNear(NearestPointOnTube(at(7, 3), centre, axis, 2, 6, 4), at(6, 2), 1e-12);
}

TEST_F(NearestPoint, CylinderAndTheMarginThatFillsTheHole)
{
    const RVector C(0, 0, 0);
    const RVector n(0, 0, 1);
    struct Case {
        double rho, z, R, Z;
    };
    for (const Case& c : {Case{8, 5, 6, 2}, Case{8, 1, 6, 1}, Case{1, 3, 1, 2}, Case{1, -3, 1, -2},
                          Case{5, 0.5, 6, 0.5}, Case{1, 1.5, 1, 2}, Case{1, -1.5, 1, -2}, Case{2, 0, 2, 2}}) {
        ExpectNear(NearestPointOnCylinder({c.rho, 0, c.z}, C, n, 6, 4), {c.R, 0, c.Z}, 1e-12);
    }
    // Margin 1 on a hole of 3: a tube from 2 to 7, length 6.
    ExpectNear(NearestPointOnTubeWithMargin({2.5, 0, 0}, C, n, 3, 6, 4, 1), {2, 0, 0}, 1e-12);
    ExpectNear(NearestPointOnTubeWithMargin({9, 0, 9}, C, n, 3, 6, 4, 1), {7, 0, 3}, 1e-12);
    // A margin as large as the hole treats the belt as solid.
    ExpectNear(NearestPointOnTubeWithMargin({0.5, 0, 0}, C, n, 3, 6, 4, 3), {0.5, 0, 5}, 1e-12);
}

TEST_F(NearestPoint, SmallestIndexClampAndClip)
{
    EXPECT_EQ(IndexOfSmallestOfThree(1, 1, 1), 0);
    EXPECT_EQ(IndexOfSmallestOfThree(2, 1, 1), 1);
    EXPECT_EQ(IndexOfSmallestOfThree(2, 3, 1), 2);
    EXPECT_EQ(IndexOfSmallestOfFour(1, 1, 1, 1), 0);
    EXPECT_EQ(IndexOfSmallestOfFour(3, 2, 2, 2), 1);
    EXPECT_EQ(IndexOfSmallestOfFour(3, 2, 1, 1), 2);
    EXPECT_EQ(IndexOfSmallestOfFour(3, 2, 1, 0), 3);

    struct Clamp {
        double x, b1, b2, expected;
    };
    for (const Clamp& c :
         {Clamp{5, 10, 0, 5}, Clamp{-1, 10, 0, 0}, Clamp{11, 10, 0, 10}, Clamp{-1, 0, 10, 0}, Clamp{3, 3, 3, 3}}) {
        EXPECT_EQ(ClampBetween(c.x, c.b1, c.b2), c.expected) << c.x << " " << c.b1 << " " << c.b2;
    }

    // From the centre of [-10, 10]³ to (20, 30, 0): clipped at x = 10 to (10, 15, 0), still out
    // on y, clipped at y = 10 to (20/3, 10, 0).
    ExpectNear(ClipSegmentEndToCube({0, 0, 0}, {20, 30, 0}, -10, 10), {20.0 / 3.0, 10, 0}, 1e-12);
    // Out on x only by a little: one clip, then y is inside.
    ExpectNear(ClipSegmentEndToCube({0, 0, 0}, {20, 8, -4}, -10, 10), {10, 4, -2}, 1e-12);
    // An axis on which the start is already outside is left alone.
    ExpectNear(ClipSegmentEndToCube({0, -12, 0}, {5, -20, 15}, -10, 10), {10.0 / 3.0, -12 - 8.0 * 2.0 / 3.0, 10},
               1e-12);
}

}  // namespace

}  // namespace rmath_nearest_test
