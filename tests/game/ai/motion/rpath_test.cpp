/*
 * Checks the path segments: straight lines, circular arcs and stretches of a named curve. They
 * share one interface, in which Length gives the range and PointAt turns a distance from the start
 * into a position and a direction. Each test builds segments, samples them at their ends or
 * between, and then has ExpectOnlyInsideRange confirm that distances outside the range are
 * refused. Segments without length are covered too.
 */
#include "game/ai/motion/rpath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/motion/rcurve.h"
#include "game/ai/motion/rmath.h"

namespace rpath_test {

namespace {

// The tolerance is absolute and per component; 0.0 demands equal values.
void ExpectNear(const RVector& a, const RVector& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// PointAt inside the range writes both outputs; outside it returns 0 and writes neither.
void ExpectOnlyInsideRange(const RPathSegment& segment)
{
    // The marker lies on none of the tested segments, so an output written by mistake is noticed.
    const RVector marker(7, 7, 7);
    // The nearest misses, 1e-9 before the start and 1e-6 past the end, show how tightly the range
    // is held; both ends themselves are valid.
    for (double s : {-1e-9, -1.0, segment.Length() + 1e-6, segment.Length() + 5.0}) {
        RVector position = marker;
        RVector direction = marker;
        EXPECT_EQ(segment.PointAt(s, position, direction), 0) << s;
        ExpectNear(position, marker, 0.0);
        ExpectNear(direction, marker, 0.0);
    }
}

TEST(PathSegment, LineFromTwoPoints)
{
    // The difference (3, 4, 0) has length 5, so the direction is the unit vector (0.6, 0.8, 0) and
    // the middle lies at 2.5.
    const RLinePathSegment line(RVector(1, 2, 3), RVector(4, 6, 3));
    EXPECT_DOUBLE_EQ(line.Length(), 5.0);
    RVector position;
    RVector direction;
    ASSERT_EQ(line.PointAt(0.0, position, direction), 1);
    ExpectNear(position, RVector(1, 2, 3), 1e-12);
    ExpectNear(direction, RVector(0.6, 0.8, 0), 1e-12);
    ASSERT_EQ(line.PointAt(5.0, position, direction), 1);
    ExpectNear(position, RVector(4, 6, 3), 1e-12);
    ASSERT_EQ(line.PointAt(2.5, position, direction), 1);
    ExpectNear(position, RVector(2.5, 4, 3), 1e-12);
    ExpectOnlyInsideRange(line);

    // This constructor takes a start, a direction and a length instead of a second point.
    const RLinePathSegment stored(RVector(0, 0, 0), RVector(0, 0, 1), 10.0);
    ASSERT_EQ(stored.PointAt(10.0, position, direction), 1);
    ExpectNear(position, RVector(0, 0, 10), 1e-12);
    ExpectOnlyInsideRange(stored);

    // Two equal points give no direction. The segment stays usable at distance 0 and reports a
    // zero vector instead of dividing by its length.
    const RLinePathSegment still(RVector(1, 1, 1), RVector(1, 1, 1));
    EXPECT_EQ(still.Length(), 0.0);
    ASSERT_EQ(still.PointAt(0.0, position, direction), 1);
    ExpectNear(position, RVector(1, 1, 1), 0.0);
    ExpectNear(direction, RVector(0, 0, 0), 0.0);
}

// The start fixes the radius, 12 - 10 = 2, and the end supplies only a bearing, which is why (30,
// 0, 0) counts like the start. Turning is anticlockwise seen from the tip of the axis, so an end
// on the clockwise side takes the long way: (10, -2, 0) is three quarters of a turn. The same
// bearing means a full turn, not an empty arc.
TEST(PathSegment, ArcThroughTwoPointsRunsRightHandedAboutItsAxis)
{
    const RVector centre(10, 0, 0);
    const RVector axis(0, 0, 1);
    const RVector start(12, 0, 0);
    struct Case {
        const char* what;
        RVector end;
        double angle;
    };
    const Case cases[] = {
        {"quarter turn anticlockwise", {10, 2, 0}, kRHalfPi},
        {"end on the clockwise side", {10, -2, 0}, 1.5 * kRPi},
        {"clockwise, just past half a turn", {8, -1e-3, 0}, kRTwoPi - std::acos(-1.0 + 1.25e-7)},
        {"back to its start", {12, 0, 0}, kRTwoPi},
        {"end farther out on the same bearing", {30, 0, 0}, kRTwoPi},
    };
    for (const Case& c : cases) {
        const RCirclePathSegment arc(start, c.end, centre, axis);
        EXPECT_NEAR(arc.Angle(), c.angle, 1e-6) << c.what;
        EXPECT_NEAR(arc.Length(), 2.0 * c.angle, 1e-6) << c.what;
        RVector position;
        RVector direction;
        ASSERT_EQ(arc.PointAt(0.0, position, direction), 1) << c.what;
        ExpectNear(position, start, 1e-12);
        ExpectNear(direction, RVector(0, 1, 0), 1e-12);
        ASSERT_EQ(arc.PointAt(arc.Length(), position, direction), 1) << c.what;
        // The position is worked out from the angle instead of being compared with c.end, since
        // the end may lie off the circle.
        const RVector expected(10 + 2 * std::cos(c.angle), 2 * std::sin(c.angle), 0);
        ExpectNear(position, expected, 1e-6);
        ExpectOnlyInsideRange(arc);
    }
}

TEST(PathSegment, ArcFromLengthAndRadius)
{
    // The angle follows from length / radius: 1.5 * pi / 3 is a quarter turn.
    const RCirclePathSegment arc(RVector(0, 0, 3), 1.5 * kRPi, RVector(0, 0, 0), RVector(0, 1, 0), 3.0);
    EXPECT_NEAR(arc.Angle(), kRHalfPi, 1e-12);
    RVector position;
    RVector direction;
    ASSERT_EQ(arc.PointAt(arc.Length(), position, direction), 1);
    // About +y, +z turns toward +x.
    ExpectNear(position, RVector(3, 0, 0), 1e-9);
    ExpectNear(direction, RVector(0, 0, -1), 1e-9);
    ExpectOnlyInsideRange(arc);
}

TEST(PathSegment, ArcOfRadiusZeroIsItsStartWithNoDirection)
{
    const RVector centre(1, 2, 3);
    const RCirclePathSegment fromPoints(centre, RVector(5, 5, 5), centre, RVector(0, 0, 1));
    // The length of 4 passed in is dropped: on a radius of 0 it would need an endless angle, so
    // the arc shrinks to its start point.
    const RCirclePathSegment fromLength(centre, 4.0, centre, RVector(0, 0, 1), 0.0);
    for (const RPathSegment* arc :
         {static_cast<const RPathSegment*>(&fromPoints), static_cast<const RPathSegment*>(&fromLength)}) {
        EXPECT_EQ(arc->Length(), 0.0);
        RVector position;
        RVector direction(9, 9, 9);
        ASSERT_EQ(arc->PointAt(0.0, position, direction), 1);
        ExpectNear(position, centre, 0.0);
        ExpectNear(direction, RVector(0, 0, 0), 0.0);
        ExpectOnlyInsideRange(*arc);
    }
}

TEST(PathSegment, StretchOfANamedCurve)
{
    RNamedCurve curve("PathCurve");
    curve.AddPoint(RVector(0, 0, 0), 0.0, 0);
    curve.AddPoint(RVector(10, 0, 0), 0.0, 1);
    curve.AddPoint(RVector(20, 0, 0), 0.0, 2);
    // The segment needs a prepared curve and sees to that itself; checking beforehand that it is
    // unprepared gives the later check its meaning.
    ASSERT_FALSE(curve.IsPrepared());
    // The start is halfway along the first span, x = 5. The stretch of 12 runs past the point at
    // 10 and ends at 17, so it also covers the change from one span to the next.
    const RCurvePathSegment stretch(curve, *curve.First(), 0.5, 12.0);
    EXPECT_TRUE(curve.IsPrepared());
    RVector position;
    RVector direction;
    ASSERT_EQ(stretch.PointAt(0.0, position, direction), 1);
    ExpectNear(position, RVector(5, 0, 0), 1e-6);
    // Unlike the line and the arc, the curve gives a direction that is not of unit length: 10 is
    // the distance between neighbouring points.
    ExpectNear(direction, RVector(10, 0, 0), 1e-6);
    ASSERT_EQ(stretch.PointAt(12.0, position, direction), 1);
    ExpectNear(position, RVector(17, 0, 0), 1e-5);
    ExpectNear(direction, RVector(10, 0, 0), 1e-5);
    ExpectOnlyInsideRange(stretch);
}

}  // namespace

}  // namespace rpath_test
