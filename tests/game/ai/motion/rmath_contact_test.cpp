#include "game/ai/motion/rmath_contact.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rmath_contact_test {

namespace {

void ExpectNear(const RVector& a, const RVector& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(ContactGeometry, RaySegmentDistanceTakesTheNearerEndOutsideTheSegment)
{
    const RVector S(0, 0, 0);
    const RVector E(10, 0, 0);
    const RVector D(1, 0, 0);
    struct Case {
        RVector q;
        double distance;
        RVector nearest;
    };
    const Case cases[] = {
        {{-3, 4, 0}, 5.0, {0, 0, 0}},   // behind the start
        {{0, 2, 0}, 2.0, {0, 0, 0}},    // level with the start
        {{13, 0, 4}, 5.0, {10, 0, 0}},  // beyond the end
        {{4, 3, 4}, 5.0, {4, 0, 0}},    // beside the middle
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ClosestApproachAlongRay(S, E, D, 10.0, c.q), c.distance, 1e-12);
        RVector out;
        EXPECT_NEAR(ClosestPointOnRaySegment(S, E, D, 10.0, c.q, out), c.distance, 1e-12);
        ExpectNear(out, c.nearest, 1e-12);
    }
}

TEST(ContactGeometry, PointToSegmentDistance)
{
    const RVector A(-1, 0, 0);
    const RVector B(1, 0, 0);
    EXPECT_NEAR(DistancePointToSegment(A, B, RVector(0, 1, 0)), 1.0, 1e-12);
    EXPECT_NEAR(DistancePointToSegment(A, B, RVector(2, 1, 0)), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(DistancePointToSegment(A, B, RVector(-4, 0, 4)), 5.0, 1e-12);
    EXPECT_NEAR(DistancePointToSegment(A, A, RVector(2, 4, 0)), 5.0, 1e-12);
}

TEST(ContactGeometry, DecomposeAlongAxisNeverGivesNaNForPointsOnTheAxis)
{
    double along = 0.0;
    double across = 0.0;
    DecomposeAlongAxis(RVector(3, 4, 12), RVector(0, 0, 0), RVector(0, 0, 1), along, across);
    EXPECT_NEAR(along, 12.0, 1e-12);
    EXPECT_NEAR(across, 5.0, 1e-12);
    // Points on the axis: rounding makes |d|² − along² a hair negative for many of them.
    for (int i = 1; i < 200; ++i) {
        const RVector d(0.1 * i, 0.3 * i + 0.7, 0.7 * i);
        DecomposeAlongAxis(d, RVector(0, 0, 0), RVector::Normalized(d), along, across);
        ASSERT_FALSE(std::isnan(across)) << i;
        EXPECT_LE(across, 1e-6 * RVector::Length(d)) << i;
        EXPECT_NEAR(along, RVector::Length(d), 1e-9) << i;
    }
}

TEST(ContactGeometry, ClosestPointsOfSegments)
{
    struct Case {
        RVector a0, a1, b0, b1;
        double distance;
        RVector pA, pB;
    };
    const Case cases[] = {
        // crossing
        {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0.0, {0, 0, 0}, {0, 0, 0}},
        // skew, nearest points inside both
        {{-1, 0, 0}, {1, 0, 0}, {0.5, -1, 2}, {0.5, 1, 2}, 2.0, {0.5, 0, 0}, {0.5, 0, 2}},
        // parallel, overlapping only at the ends: A's end A1 meets B0's perpendicular
        {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {5, 1, 0}, 1.0, {2, 0, 0}, {2, 1, 0}},
        // lines cross outside the first segment
        {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 2.0, {1, 0, 0}, {3, 0, 0}},
        // first segment a point
        {{0, 3, 0}, {0, 3, 0}, {-1, 0, 0}, {1, 0, 0}, 3.0, {0, 3, 0}, {0, 0, 0}},
        // second segment a point
        {{-1, 0, 0}, {1, 0, 0}, {5, 0, 0}, {5, 0, 0}, 4.0, {1, 0, 0}, {5, 0, 0}},
        // both points
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 2}, {0, 0, 2}, 2.0, {0, 0, 0}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        RVector pA;
        RVector pB;
        EXPECT_NEAR(ClosestPointsOfSegments(c.a0, c.a1, c.b0, c.b1, pA, pB), c.distance, 1e-9);
        ExpectNear(pA, c.pA, 1e-9);
        ExpectNear(pB, c.pB, 1e-9);
        EXPECT_NEAR(DistancePointToSegment(c.a0, c.a1, pA), 0.0, 1e-9);
    }
}

TEST(ContactGeometry, TimeToSphereContactCases)
{
    const RVector zero(0, 0, 0);
    struct Case {
        const char* what;
        RVector B, vA, vB;
        int result;
        double gap, time;
    };
    const Case cases[] = {
        {"overlapping", {0, 0, 6}, {0, 0, 0}, {0, 0, 0}, 1, 0.0, 0.0},
        {"closing head-on", {0, 0, 100}, {0, 0, 10}, {0, 0, 0}, 1, 0.0, 9.0},
        {"closing from both sides", {0, 0, 100}, {0, 0, 4}, {0, 0, -6}, 1, 0.0, 9.0},
        {"moving apart", {0, 0, 100}, {0, 0, -1}, {0, 0, 0}, 0, 90.0, 0.0},
        {"passing by", {30, 0, 100}, {0, 0, 10}, {0, 0, 0}, 0, 20.0, 10.0},
    };
    for (const Case& c : cases) {
        double gap = -7.0;
        double time = -7.0;
        EXPECT_EQ(TimeToSphereContact(zero, c.vA, 5.0, c.B, c.vB, 5.0, gap, time), c.result) << c.what;
        EXPECT_NEAR(gap, c.gap, 1e-9) << c.what;
        EXPECT_NEAR(time, c.time, 1e-9) << c.what;
    }
    double gap = -7.0;
    double time = -7.0;
    EXPECT_EQ(TimeToSphereContact(zero, RVector(1, 2, 3), 5.0, RVector(0, 0, 100), RVector(1, 2, 3), 5.0, gap, time),
              0);
    EXPECT_EQ(gap, -7.0);
    EXPECT_EQ(time, -7.0);
}

TEST(ContactGeometry, ExactlyTangentCourseGivesAFiniteTime)
{
    // The line of motion grazes the sphere; the contact-time radicand rounds below zero here.
    double gap = -7.0;
    double time = -7.0;
    const int hit = TimeToSphereContact(RVector(0, 0, 0), RVector(0, 0, 1), 1.37, RVector(1.37, 0, 4.3),
                                        RVector(0, 0, 0), 0.0, gap, time);
    ASSERT_FALSE(std::isnan(time));
    ASSERT_FALSE(std::isnan(gap));
    EXPECT_NEAR(gap, 0.0, 1e-9);
    EXPECT_NEAR(time, 4.3, 1e-6);
    EXPECT_EQ(hit, 1);
}

TEST(ContactGeometry, AcceleratingContact)
{
    const RVector zero(0, 0, 0);
    double gap = 0.0;
    double time = 0.0;
    // Without acceleration it is the constant-velocity answer.
    EXPECT_EQ(TimeToSphereContactAccelerating(zero, RVector(0, 0, 10), 0.0, 5.0, RVector(0, 0, 100), zero, 5.0, 0.1,
                                              10.0, 100.0, gap, time),
              1);
    EXPECT_NEAR(time, 9.0, 1e-9);
    // From rest at 2 per second²: 90 covered after √90 ≈ 9.49 s, stepped at 1 s (velocity
    // gained after each move), so contact at the first whole second with t(t−1) ≥ 90: 10.
    EXPECT_EQ(TimeToSphereContactAccelerating(zero, RVector(0, 0, 1e-9), 2.0, 5.0, RVector(0, 0, 100), zero, 5.0, 1.0,
                                              50.0, 50.0, gap, time),
              1);
    EXPECT_NEAR(time, 10.0, 1e-9);
    EXPECT_LE(gap, 0.0);
    // A slow approach with a far horizon stops after 100 steps: still 50 apart.
    EXPECT_EQ(TimeToSphereContactAccelerating(zero, RVector(0, 0, 1), 1e-12, 5.0, RVector(0, 0, 1000), zero, 5.0, 1.0,
                                              0.0, 1e6, gap, time),
              0);
    EXPECT_NEAR(time, 100.0, 1e-6);
    EXPECT_NEAR(gap, 1000.0 - 100.0 - 10.0, 1e-6);
}

}  // namespace

}  // namespace rmath_contact_test
