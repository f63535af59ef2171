/*
 * Checks named curves built from points, each point starting the segment that runs to the next
 * one. The tests cover positions and tangents, the lookup of a segment from a curve-wide
 * parameter, the closest point, travel by arc length and the spheres used for steering. Expected
 * values are worked out independently, by formula, brute force or plain geometry. Tangents and
 * lengths come from preparing the curve, which some tests request and others leave to the first
 * query. Complaints go to the captured debug text, which is compared as well.
 */
#include "game/ai/motion/rcurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace rcurve_test {

namespace {

// Each test starts with an empty log and reset math state, and the previous debug output is put
// back afterwards.
class CurveFollowing : public ::testing::Test {
protected:
    void SetUp() override
    {
        RMathReset();
        testdebug::text.clear();
        // Fetched before the capture is installed, otherwise the capture itself would be restored
        // in TearDown.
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

// A curve through (0,0,0), (10,0,0), (20,0,0), ... along x.
void AddPointsAlongX(RNamedCurve& curve, int n, double spacing = 10.0)
{
    for (int i = 0; i < n; ++i) {
        curve.AddPoint(RVector(spacing * i, 0, 0), 0.0, i);
    }
}

TEST_F(CurveFollowing, TwoPointCurveIsStraight)
{
    RNamedCurve curve("Line");
    curve.AddPoint(RVector(0, 0, 0), 0.0, 0);
    curve.AddPoint(RVector(4, 8, 2), 0.0, 1);
    RVector mid;
    ASSERT_EQ(curve.PositionAt(0.5, mid), 1);
    ExpectNear(mid, RVector(2, 4, 1), 1e-12);
    RCurvePoint* first = curve.First();
    // The points differ by (4, 8, 2), so the length is √(16 + 64 + 4) = √84, about 9.165.
    EXPECT_NEAR(first->GetDist(1.0), std::sqrt(84.0), 1e-6);
    EXPECT_NEAR(first->SegmentLength(), std::sqrt(84.0), 1e-6);
    EXPECT_EQ(testdebug::text, "");
    // A t outside 0 to 1 gives 0 and a message. The log was checked to be empty just before, so
    // the message belongs to this call.
    EXPECT_EQ(first->GetDist(1.5), 0.0);
    EXPECT_EQ(testdebug::text, "Error: t passed to RCurvePoint::GetDist is out of range [0, 1]\n");
    // Beyond the segment the curve continues straight; before it, it stays at its start.
    ExpectNear(first->Position(2.0), RVector(8, 16, 4), 1e-12);
    ExpectNear(first->Position(-1.0), RVector(0, 0, 0), 0.0);
    RVector position;
    RVector derivative;
    // Three times the step (4, 8, 2) gives (12, 24, 6), while the derivative stays at the step
    // itself.
    first->PositionAndDerivative(3.0, position, derivative);
    ExpectNear(position, RVector(12, 24, 6), 1e-12);
    ExpectNear(derivative, RVector(4, 8, 2), 1e-12);
}

TEST_F(CurveFollowing, SegmentsInterpolateThePointsWithKochanekBartelsTangents)
{
    RNamedCurve curve("Bend");
    const RVector pts[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 5}};
    // Every point is added with 0 as its last argument, yet Index() is expected to run 0, 1, 2
    // below: it follows the order of adding, not this argument.
    for (const RVector& p : pts) {
        curve.AddPoint(p, 0.0, 0);
    }
    curve.SetTensionContinuityBias(0.3, -0.2, 0.4);
    curve.Prepare();
    const double T = 0.3, K = -0.2, B = 0.4;
    RCurvePoint* p = curve.First();
    // After three rounds p stands on the fourth and last point; the checks at the end of the test
    // rely on that.
    for (int i = 0; i < 3; ++i, p = p->Next()) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Index(), i);
        ExpectNear(p->Position(0.0), pts[i], 1e-12);
        ExpectNear(p->Position(1.0), pts[i + 1], 1e-12);
    }
    // The middle segment's outgoing tangent at point 1 and incoming tangent at point 2.
    RCurvePoint* second = curve.First()->Next();
    const RVector in = RVector::Difference(pts[1], pts[0]);
    const RVector out = RVector::Difference(pts[2], pts[1]);
    const RVector next = RVector::Difference(pts[3], pts[2]);
    // With these settings the factors are 1.4 × 0.8 = 1.12 for the step in and 0.6 × 1.2 = 0.72
    // for the step out, both times 0.35. The steps (10, 0, 0) and (0, 10, 0) therefore give (3.92,
    // 2.52, 0).
    const RVector d0 = RVector::Scaled(
        RVector::Sum(RVector::Scaled(in, (1 + B) * (1 + K)), RVector::Scaled(out, (1 - B) * (1 - K))), (1 - T) / 2);
    // The sign of K is swapped against the outgoing tangent, so with K other than 0 the two
    // tangents at one point differ and the curve has a corner there. Here the result is (-1.68,
    // 5.88, 0.84).
    const RVector d1 = RVector::Scaled(
        RVector::Sum(RVector::Scaled(out, (1 + B) * (1 - K)), RVector::Scaled(next, (1 - B) * (1 + K))), (1 - T) / 2);
    ExpectNear(second->Derivative(0.0), d0, 1e-12);
    ExpectNear(second->Derivative(1.0), d1, 1e-12);
    // First segment without a predecessor, last without a successor of its end.
    ExpectNear(curve.First()->Derivative(0.0), RVector::Scaled(in, (1 - T) * (1 - B) * (1 - K)), 1e-12);
    // With a neighbour on one side only, the factor is 1 - T instead of half of it: 0.7 × 1.4 ×
    // 1.2 = 1.176, times the last step (-10, 0, 5).
    ExpectNear(p->Previous()->Derivative(1.0), RVector::Scaled(next, (1 - T) * (1 + B) * (1 - K)), 1e-12);
    // The last point of an open curve runs straight on.
    ExpectNear(p->Derivative(0.5), RVector::Scaled(next, (1 - T) * (1 + B) * (1 + K)), 1e-12);
    EXPECT_EQ(p->Next(), nullptr);
}

TEST_F(CurveFollowing, ClosedCurvesWrapRound)
{
    RNamedCurve square("Square");
    const RVector pts[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (const RVector& p : pts) {
        square.AddPoint(p, 0.0, 0);
    }
    square.SetClosed(true);
    square.Prepare();
    RCurvePoint* last = square.Last();
    // Closing makes the last point start a segment of its own that leads back to the first.
    EXPECT_EQ(last->Next(), square.First());
    EXPECT_EQ(square.First()->Previous(), last);
    // The tangent at the seam is half the difference between the neighbours of the first point:
    // ((10, 0, 0) - (0, 10, 0)) / 2 = (5, -5, 0).
    ExpectNear(last->Position(1.0), pts[0], 1e-12);
    // Catmull–Rom tangents at the seam.
    ExpectNear(last->Derivative(1.0), RVector(5, -5, 0), 1e-12);

    // In a closed pair the point before and the point after are the same one, so their difference,
    // and with it each tangent, is zero. By symmetry the middle of either segment is then at x =
    // 3.
    RNamedCurve pair("Pair");
    pair.AddPoint(RVector(0, 0, 0), 0.0, 0);
    pair.AddPoint(RVector(6, 0, 0), 0.0, 1);
    pair.SetClosed(true);
    pair.Prepare();
    // Two points: both segments ease in and out along the line.
    ExpectNear(pair.First()->Derivative(0.0), RVector(0, 0, 0), 1e-12);
    ExpectNear(pair.First()->Derivative(1.0), RVector(0, 0, 0), 1e-12);
    ExpectNear(pair.First()->Position(0.5), RVector(3, 0, 0), 1e-12);
    ExpectNear(pair.Last()->Position(0.5), RVector(3, 0, 0), 1e-12);
}

TEST_F(CurveFollowing, LocateParameter)
{
    RNamedCurve five("Five");
    AddPointsAlongX(five, 5);
    RNamedCurve three("Three");
    AddPointsAlongX(three, 3);
    RNamedCurve loop("Loop4");
    AddPointsAlongX(loop, 4);
    loop.SetClosed(true);
    struct Case {
        RNamedCurve* curve;
        double u;
        int index;
        double t;
    };
    // The whole part of u picks the point and the fraction is t. A closed curve wraps by its
    // number of points: 5.5 - 4 = 1.5 and -0.5 + 4 = 3.5. An open one stops at its last point and
    // leaves the rest in t, so 4.0 on three points gives point 2 with t = 2.0.
    const Case cases[] = {
        {&five, 2.25, 2, 0.25}, {&three, 2.25, 2, 0.25}, {&loop, 5.5, 1, 0.5},  {&five, 0.5, 0, 0.5},
        {&five, 3.75, 3, 0.75}, {&three, 4.0, 2, 2.0},   {&loop, -0.5, 3, 0.5}, {&loop, 3.0, 3, 0.0},
    };
    for (const Case& c : cases) {
        RCurvePoint* point = nullptr;
        double t = -1.0;
        ASSERT_EQ(c.curve->LocateParameter(c.u, point, t), 1) << c.curve->Name() << " " << c.u;
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->Index(), c.index) << c.curve->Name() << " " << c.u;
        EXPECT_NEAR(t, c.t, 1e-12) << c.curve->Name() << " " << c.u;
    }
    EXPECT_EQ(testdebug::text, "");
    RCurvePoint* point = nullptr;
    double t = 0.0;
    // An open curve has nothing before its start, so this fails, sets the point to null and logs a
    // message.
    EXPECT_EQ(five.LocateParameter(-0.5, point, t), 0);
    EXPECT_EQ(point, nullptr);
    EXPECT_EQ(testdebug::text, "Error - unexpected 0 pointer in RSphereTangentToRayAndCurve::func\n");
}

TEST_F(CurveFollowing, CurvesOfFewerThanTwoPointsGiveNoSegment)
{
    RNamedCurve empty("Empty");
    RNamedCurve lone("Lone");
    lone.AddPoint(RVector(1, 2, 3), 0.0, 0);
    for (RNamedCurve* curve : {&empty, &lone}) {
        // Closing is tried as well, because joining a single point to itself must not create a
        // segment.
        for (bool closed : {false, true}) {
            curve->SetClosed(closed);
            RCurvePoint* point = nullptr;
            double t = -1.0;
            // The 7s are a filler: a failed query has to leave the caller's position as it was.
            RVector out(7, 7, 7);
            double distance = -1.0;
            EXPECT_EQ(curve->LocateParameter(0.5, point, t), 0) << curve->Name();
            EXPECT_EQ(curve->PositionAt(0.5, out), 0) << curve->Name();
            EXPECT_EQ(curve->ClosestPoint(RVector(), point, out, t, distance), 0);
            EXPECT_EQ(point, nullptr);
            ExpectNear(out, RVector(7, 7, 7), 0.0);
        }
    }
    // The loop above ends with the curve closed, and even so the lone point is not its own
    // neighbour.
    EXPECT_EQ(lone.First()->Next(), nullptr);
    EXPECT_EQ(lone.First()->Previous(), nullptr);
}

TEST_F(CurveFollowing, PointsAddedAfterPreparingArePreparedAgain)
{
    RNamedCurve curve("Growing");
    AddPointsAlongX(curve, 2);
    RVector out;
    // Prepare is not called here; the query does it on demand.
    ASSERT_EQ(curve.PositionAt(0.5, out), 1);
    EXPECT_TRUE(curve.IsPrepared());
    curve.AddPoint(RVector(20, 0, 0), 0.0, 2);
    curve.AddPoint(RVector(30, 0, 0), 0.0, 3);
    // Adding a point makes the prepared data stale, and the flag tells the next query to build it
    // again.
    EXPECT_FALSE(curve.IsPrepared());
    // Parameter 2.5 is the middle of the third segment, from x = 20 to x = 30, which did not exist
    // when the curve was first prepared.
    ASSERT_EQ(curve.PositionAt(2.5, out), 1);
    ExpectNear(out, RVector(25, 0, 0), 1e-9);
    EXPECT_NEAR(curve.Last()->Previous()->SegmentLength(), 10.0, 1e-6);
}

TEST_F(CurveFollowing, FindNamedCurveIgnoresCase)
{
    // Creating a curve is enough to make it findable by name; no separate call registers it.
    RNamedCurve loop("Loop");
    RNamedCurve other("Other");
    EXPECT_EQ(FindNamedCurve("LOOP"), &loop);
    EXPECT_EQ(FindNamedCurve("other"), &other);
    // The whole name has to match, not just its beginning.
    EXPECT_EQ(FindNamedCurve("Loops"), nullptr);
    {
        // The inner scope destroys this curve again, which must take it off the list so that the
        // older one of the same name is found afterwards.
        RNamedCurve shadow("loop");
        EXPECT_EQ(FindNamedCurve("Loop"), &shadow);  // the newest comes first
    }
    EXPECT_EQ(FindNamedCurve("Loop"), &loop);
}

TEST_F(CurveFollowing, ClosestPointOfASegmentAndOfACurve)
{
    RNamedCurve curve("Arc");
    curve.AddPoint(RVector(0, 0, 0), 0.0, 0);
    curve.AddPoint(RVector(10, 10, 0), 0.0, 1);
    curve.AddPoint(RVector(20, 0, 0), 0.0, 2);
    curve.Prepare();
    // Brute force over the two segments.
    const RVector targets[] = {{10, 20, 0}, {5, 2, 3}, {-5, -5, 0}, {25, 1, 0}, {15, 6, -2}};
    for (const RVector& P : targets) {
        double best = 1e300;
        // Stops before the last point, since on an open curve that one has no real segment, only
        // the straight continuation.
        for (RCurvePoint* p = curve.First(); p != curve.Last(); p = p->Next()) {
            // Both ends of the segment are sampled exactly. Around a minimum in between, the
            // distance changes only with the square of the error in t, so steps of 1/20000 are
            // fine enough for the 1e-6 below.
            for (int i = 0; i <= 20000; ++i) {
                best = std::fmin(best, RVector::Length(RVector::Difference(p->Position(i / 20000.0), P)));
            }
        }
        RCurvePoint* point = nullptr;
        RVector position;
        double t = -1.0;
        double distance = -1.0;
        ASSERT_EQ(curve.ClosestPoint(P, point, position, t, distance), 1);
        EXPECT_NEAR(distance, best, 1e-6);
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 1.0);
        // The returned position must belong to the returned segment and t, so that a caller may
        // use either.
        ExpectNear(position, point->Position(t), 1e-12);
        EXPECT_NEAR(RVector::Length(RVector::Difference(position, P)), distance, 1e-9);
    }
    // A point on the curve is at distance 0 (never NaN).
    RVector position;
    double t = 0.0;
    double distance = -1.0;
    curve.First()->ClosestPoint(curve.First()->Position(0.3), position, t, distance);
    EXPECT_NEAR(t, 0.3, 1e-6);
    EXPECT_NEAR(distance, 0.0, 1e-6);
}

TEST_F(CurveFollowing, AdvanceByDistance)
{
    RNamedCurve line("Straight");
    AddPointsAlongX(line, 3);
    line.Prepare();
    struct Case {
        double t;
        double distance;
        int index;
        double tOut;
        double x;
    };
    // In the second row the start is at x = 5: 5 of the 12 finish the first segment, and the
    // remaining 7 of 10 give t = 0.7. In the last row 5 + 30 = 35 lies 15 beyond the last point at
    // x = 20, so t = 1.5.
    const Case cases[] = {
        {0.0, 5.0, 0, 0.5, 5.0},    // within the first segment
        {0.5, 12.0, 1, 0.7, 17.0},  // on into the next segment
        {0.0, 19.0, 1, 0.9, 19.0},  // near the end of the last full segment
        {0.5, 30.0, 2, 1.5, 35.0},  // past the end: on along the last tangent
    };
    for (const Case& c : cases) {
        RCurvePoint* point = nullptr;
        double t = -1.0;
        RVector position;
        line.AdvanceByDistance(line.First(), c.t, c.distance, point, t, position);
        ASSERT_NE(point, nullptr) << c.distance;
        EXPECT_EQ(point->Index(), c.index) << c.distance;
        EXPECT_NEAR(t, c.tOut, 1e-6) << c.distance;
        ExpectNear(position, RVector(c.x, 0, 0), 1e-5, std::to_string(c.distance));
    }
    EXPECT_EQ(testdebug::text, "");

    // A closed curve goes round, whole laps included.
    RNamedCurve loop("Ring");
    const RVector pts[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    for (const RVector& p : pts) {
        loop.AddPoint(p, 0.0, 0);
    }
    loop.SetClosed(true);
    loop.Prepare();
    double lap = 0.0;
    // Next() never ends on a closed curve, so the loop stops by hand after the last point.
    for (RCurvePoint* p = loop.First(); p != nullptr; p = p == loop.Last() ? nullptr : p->Next()) {
        lap += p->SegmentLength();
    }
    RCurvePoint* point = nullptr;
    double t = -1.0;
    RVector position;
    // One segment and a half, plus three whole laps that must drop out, leads to the middle of the
    // second segment.
    const double along = loop.First()->SegmentLength() + 0.5 * loop.First()->Next()->SegmentLength();
    loop.AdvanceByDistance(loop.First(), 0.0, along + 3.0 * lap, point, t, position);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Index(), 1);
    // Compared by arc length rather than by t, because on a bent segment the two need not grow in
    // step.
    EXPECT_NEAR(point->GetDist(t), 0.5 * point->SegmentLength(), 1e-6);

    // A closed curve of no length stays where it is.
    RNamedCurve dot("Dot");
    // Both points coincide, so a lap has length 0 and no number of laps would ever use up the
    // distance asked for.
    dot.AddPoint(RVector(1, 1, 1), 0.0, 0);
    dot.AddPoint(RVector(1, 1, 1), 0.0, 1);
    dot.SetClosed(true);
    dot.AdvanceByDistance(dot.First(), 0.0, 5.0, point, t, position);
    EXPECT_EQ(point, dot.First());
    ExpectNear(position, RVector(1, 1, 1), 0.0);
}

TEST_F(CurveFollowing, TangentSpheresOnAStraightCurve)
{
    RNamedCurve line("Axis");
    line.AddPoint(RVector(0, 0, 0), 0.0, 0);
    line.AddPoint(RVector(100, 0, 0), 0.0, 1);
    line.Prepare();
    RCurvePoint* segment = line.First();
    // The sphere of radius 25 touching the x axis and the ray up the y axis from the origin
    // is centred at (25, 25, 0) and touches the ray at (0, 25, 0).
    double t = 0.0;
    RVector centre;
    RVector touch;
    // The returned value is the curve parameter, the same as t: 25 along a segment of length 100
    // is 0.25.
    EXPECT_NEAR(segment->FindSphereTangentToRayAndCurve(0.0, RVector(0, 1, 0), 25.0, t, centre, touch), 0.25, 1e-6);
    EXPECT_NEAR(t, 0.25, 1e-6);
    ExpectNear(centre, RVector(25, 25, 0), 1e-4);
    ExpectNear(touch, RVector(0, 25, 0), 1e-4);
    // Beyond the segment's end the search runs on along its straight continuation.
    EXPECT_NEAR(segment->FindSphereTangentToRayAndCurve(0.0, RVector(0, 1, 0), 250.0, t, centre, touch), 2.5, 1e-6);
    ExpectNear(centre, RVector(250, 250, 0), 1e-3);

    // Through (0, 30, 0): the centre is 25 from it, at (√600, 25, 0).
    EXPECT_NEAR(segment->FindSphereTangentToCurveAndThroughPoint(0.0, RVector(0, 30, 0), 25.0, t, centre),
                std::sqrt(600.0) / 100.0, 1e-6);
    // The centre is 25 above the axis and the point 30, leaving 5 in height, so the sideways
    // distance is √(625 - 25) = √600, about 24.49, and t is about 0.245.
    ExpectNear(centre, RVector(std::sqrt(600.0), 25, 0), 1e-4);
    EXPECT_EQ(testdebug::text, "");

    // A point already outside the sphere at the start.
    t = 9.0;
    // The first sphere touches the curve at the origin and has its centre at (0, 25, 0), which is
    // 55 from the point and more than the radius of 25. The search gives up at once and leaves t
    // at the 9 set above.
    EXPECT_EQ(segment->FindSphereTangentToCurveAndThroughPoint(0.0, RVector(0, 80, 0), 25.0, t, centre), -1.0);
    EXPECT_EQ(t, 9.0);
    EXPECT_EQ(testdebug::text, "Error - dleft > 0.0 in RFlyCurve::FindSphereTangentToCurveAndThroughPoint!\n");
    // No sphere below t = 1000: a radius far beyond the curve's reach.
    testdebug::text.clear();
    // For a ray at 45 degrees the touching point lies about 2.414 radii along the axis, here some
    // 2.4 million units or t near 24142, well past the limit of 1000.
    EXPECT_EQ(
        segment->FindSphereTangentToRayAndCurve(0.0, RVector::Normalized(RVector(1, 1, 0)), 1e6, t, centre, touch),
        -1.0);
    // This search sets t to -1 when it fails, whereas the one through a point left it alone.
    EXPECT_EQ(t, -1.0);
}

TEST_F(CurveFollowing, RayObjectRejectsNegativeParameters)
{
    RNamedCurve line("Neg");
    AddPointsAlongX(line, 2);
    line.Prepare();
    // Built directly on a segment, with the ray's origin and direction and the radius, to reach
    // func without the search around it.
    RSphereTangentToRayAndCurve f(*line.First(), RVector(), RVector(0, 1, 0), 5.0);
    // A negative parameter gives 0 and a message showing the value with six decimals.
    EXPECT_EQ(f.func(-0.5), 0.0);
    EXPECT_EQ(testdebug::text, "Unexpected t(-0.500000) < 0 in RSphereTangentToRayAndCurve::func\n");
}

}  // namespace

}  // namespace rcurve_test
