// Nearest points on ellipses, circles, tubes and cylinders, and the small helpers beside them.
#include "game/ai/motion/rmath_nearest.h"

#include <cmath>

#include "game/ai/motion/rmath_solvers.h"
#include "zwk/debug.h"

namespace {

constexpr double kEllipseRootTolerance = 1e-15;

RVector Along(const RVector& origin, const RVector& direction, double s)
{
    return RVector::Sum(origin, RVector::Scaled(direction, s));
}

double Component(const RVector& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The point C + radial·R + n·Z of a tube's or cylinder's frame.
RVector FramePoint(const RVector& C, const RVector& radial, double R, const RVector& n, double Z)
{
    return Along(Along(C, radial, R), n, Z);
}

double ClampHalfLength(double z, double h)
{
    if (z <= -h) {
        return -h;
    }
    if (z >= h) {
        return h;
    }
    return z;
}

// Radial unit, radial distance and axial coordinate of P in the frame of (C, n).
void TubeCoordinates(const RVector& P, const RVector& C, const RVector& n, RVector& radial, double& rho, double& z)
{
    const RVector D = RVector::Difference(P, C);
    radial = PerpendicularUnit(n, D);
    rho = RVector::Dot(D, radial);
    z = RVector::Dot(D, n);
}

}  // namespace

double QuarticForEllipsePtProblem::func(double t)
{
    return ((t + k2_) * t * t + k1_) * t - 1.0;
}

double QuarticForEllipsePtProblem::deriv(double t)
{
    return (4.0 * t + 3.0 * k2_) * t * t + k1_;
}

void QuarticForEllipsePtProblem::funcAndDeriv(double t, double& f, double& df)
{
    f = func(t);
    df = deriv(t);
}

void FindPointsOnEllipseMinDistanceFromPoint(double a, double b, double px, double py, int& count, double& x1,
                                             double& y1, double& x2, double& y2)
{
    const double c2 = a * a - b * b;
    if (px == 0.0) {
        x1 = 0.0;
        y1 = py > 0.0 ? b : -b;
    } else if (py == 0.0 && std::fabs(px) * a < c2) {
        // On the major axis closer to the centre than the centre of curvature of its end, the
        // end is not the nearest point: the two feet of normals above and below it are. Take
        // the one below, as at the centre; the second point is the other.
        x1 = a * a * px / c2;
        const double u = x1 / a;
        y1 = -b * std::sqrt(1.0 - u * u);
    } else if (py == 0.0) {
        x1 = px > 0.0 ? a : -a;
        y1 = 0.0;
    } else {
        // Solve in the first quadrant, then mirror into the point's quadrant.
        const double k1 = (a * std::fabs(px) - c2) * 2.0 / (b * std::fabs(py));
        const double k2 = (a * std::fabs(px) + c2) * 2.0 / (b * std::fabs(py));
        QuarticForEllipsePtProblem quartic(k1, k2);
        const double t = zbrent(quartic, 0.0, 1.0, kEllipseRootTolerance, 0);
        x1 = a * (1.0 - t * t) / (1.0 + t * t);
        y1 = 2.0 * b * t / (1.0 + t * t);
        if (!(px > 0.0)) {
            x1 = -x1;
        }
        if (!(py > 0.0)) {
            y1 = -y1;
        }
    }

    // The quartic in u = cos(eccentric angle) of every foot of a normal through the point has
    // the first point's u0 as a root: divide it out and solve the cubic for the others.
    const double u0 = x1 / a;
    const double A = a * px;
    const double B = b * py;
    const double quartic[5] = {-A * A, 2.0 * A * c2, A * A + B * B - c2 * c2, -2.0 * A * c2, c2 * c2};
    double cubic[5] = {};
    double remainder = 0.0;
    DeflatePolynomial(4, quartic, u0, cubic, remainder);
    int roots = 0;
    double r1 = 0.0;
    double r2 = 0.0;
    double r3 = 0.0;
    SolveCubic(cubic, roots, r1, r2, r3);
    if (roots < 2) {
        count = 1;
        return;
    }
    count = 2;
    double cqb = r3;
    if ((r1 - r2) * (r1 - r3) <= 0.0) {
        cqb = r1;
    } else if ((r2 - r1) * (r2 - r3) <= 0.0) {
        cqb = r2;
    }
    if (std::fabs(cqb) > 1.0) {
        debug_print("cqb too big (%f) in FindPointsOnEllipseMinDistanceFromPoint!\n", cqb);
        // No eccentric angle has this cosine (it happens on the major axis): take the nearer
        // end of the axis rather than a point with a square root of a negative number.
        cqb = cqb > 0.0 ? 1.0 : -1.0;
    }
    x2 = a * cqb;
    y2 = b * std::sqrt(1.0 - cqb * cqb);
    if (py > 0.0) {
        y2 = -y2;
    }
}

double DistanceFromPointToCircle(const RVector& P, const RVector& C, const RVector& n, double r)
{
    const RVector D = RVector::Difference(P, C);
    const double e = RVector::Dot(n, D);
    // Rounding can make the squared radial distance of a point on the axis slightly negative.
    const double radialSquared = RVector::LengthSquared(D) - e * e;
    const double rho = std::sqrt(radialSquared > 0.0 ? radialSquared : 0.0) - r;
    return std::sqrt(e * e + rho * rho);
}

double CircleDistanceResidual(const RVector& P, const RVector& C, const RVector& n, double r, double x)
{
    return DistanceFromPointToCircle(P, C, n, r) - x;
}

int FindPointsOnCircleNearestLine(const RVector& O, const RVector& e, const RVector& C, const RVector& n, double r,
                                  RVector& p1, double& d1, RVector& p2, double& d2)
{
    // Seen along the line the circle is an ellipse: semi-axis r along u2, |r·cos m| along u1.
    const RVector u1 = PerpendicularUnit(e, n);
    const RVector u2 = RVector::Cross(e, u1);
    const double m = SafeAcos(RVector::Dot(e, n));
    const double w = std::fabs(r * std::cos(m));
    const RVector D = RVector::Difference(O, C);
    const double u = RVector::Dot(D, u2);
    const double v = RVector::Dot(D, u1);
    if (r == w && u == 0.0 && v == 0.0) {
        // The line is the circle's axis: every circle point is equally near.
        d1 = r;
        d2 = r;
        p1 = Along(C, u2, r);
        return 0;
    }
    int count = 0;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    FindPointsOnEllipseMinDistanceFromPoint(r, w, u, v, count, x1, y1, x2, y2);
    // Lift each ellipse point back along the line into the circle's plane.
    const double lift = std::tan(-m);
    p1 = Along(Along(Along(C, u2, x1), u1, y1), e, y1 * lift);
    d1 = std::sqrt((y1 - v) * (y1 - v) + (x1 - u) * (x1 - u));
    if (count == 2) {
        p2 = Along(Along(Along(C, u2, x2), u1, y2), e, y2 * lift);
        d2 = std::sqrt((y2 - v) * (y2 - v) + (x2 - u) * (x2 - u));
    }
    return count;
}

double DistanceFromRayToCircle(const RVector& O, const RVector& e, const RVector& C, const RVector& n, double r,
                               RVector& rayPoint, RVector& circlePoint)
{
    RVector p1;
    RVector p2;
    double d1 = 0.0;
    double d2 = 0.0;
    const int count = FindPointsOnCircleNearestLine(O, e, C, n, r, p1, d1, p2, d2);
    const double t1 = RVector::Dot(e, RVector::Difference(p1, O));
    const double t2 = count == 2 ? RVector::Dot(e, RVector::Difference(p2, O)) : 0.0;
    bool found = false;
    double best = 0.0;
    if (t1 >= 0.0) {
        found = true;
        best = d1;
        rayPoint = Along(O, e, t1);
        circlePoint = p1;
    }
    if (count == 2 && t2 >= 0.0 && (!found || best > d2)) {
        found = true;
        best = d2;
        rayPoint = Along(O, e, t2);
        circlePoint = p2;
    }
    // Both line candidates lie ahead: the ray's nearest point is one of them. A missing second
    // candidate counts as behind, so the origin is compared too.
    if (found && count == 2 && t1 >= 0.0 && t2 >= 0.0) {
        return best;
    }
    const double d0 = DistanceFromPointToCircle(O, C, n, r);
    if (!found || d0 < best) {
        best = d0;
        rayPoint = O;
        circlePoint = NearestPointOnCircle(C, n, r, O);
    }
    return best;
}

RVector NearestPointOnCircle(const RVector& C, const RVector& n, double r, const RVector& P)
{
    return Along(C, PerpendicularUnit(n, RVector::Difference(P, C)), r);
}

RVector PlaneNormalThroughPoints(const RVector& A, const RVector& B, const RVector& C)
{
    RVector u = RVector::Difference(B, A);
    RVector w = RVector::Difference(C, A);
    const double lu = u.Normalize();
    const double lw = w.Normalize();
    if (lu != 0.0 && lw != 0.0) {
        RVector normal = RVector::Cross(u, w);
        if (normal.Normalize() == 0.0) {
            return AnyPerpendicularUnit(u);
        }
        return normal;
    }
    if (lu != 0.0) {
        return AnyPerpendicularUnit(u);
    }
    if (lw != 0.0) {
        return AnyPerpendicularUnit(w);
    }
    return {0.0, 1.0, 0.0};
}

RVector CircleTangentAtPoint(const RVector& A, const RVector& n, const RVector& B)
{
    return RVector::Cross(n, PerpendicularUnit(n, RVector::Difference(B, A)));
}

RVector NearestPointOnTube(const RVector& P, const RVector& C, const RVector& n, double rin, double rout, double L)
{
    const double h = L / 2.0;
    RVector radial;
    double rho = 0.0;
    double z = 0.0;
    TubeCoordinates(P, C, n, radial, rho, z);
    if (rho <= rin) {
        return FramePoint(C, radial, rin, n, ClampHalfLength(z, h));
    }
    if (rho >= rout) {
        return FramePoint(C, radial, rout, n, ClampHalfLength(z, h));
    }
    if (z <= -h) {
        return FramePoint(C, radial, rho, n, -h);
    }
    if (z >= h) {
        return FramePoint(C, radial, rho, n, h);
    }
    // Inside the material: out through the nearest face (inner, outer, top, bottom).
    switch (IndexOfSmallestOfFour(rho - rin, rout - rho, h - z, z + h)) {
    case 0:
        return FramePoint(C, radial, rin, n, z);
    case 1:
        return FramePoint(C, radial, rout, n, z);
    case 2:
        return FramePoint(C, radial, rho, n, h);
    default:
        return FramePoint(C, radial, rho, n, -h);
    }
}

void NearestPointOnTubeFloat(const float* P, const float* C, const float* n, float rin, float rout, float L, float* out)
{
    RVector p;
    RVector c;
    RVector axis;
    p.FromFloats(P);
    c.FromFloats(C);
    axis.FromFloats(n);
    NearestPointOnTube(p, c, axis, rin, rout, L).ToFloats(out);
}

RVector NearestPointOnCylinder(const RVector& P, const RVector& C, const RVector& n, double R, double L)
{
    const double h = L / 2.0;
    RVector radial;
    double rho = 0.0;
    double z = 0.0;
    TubeCoordinates(P, C, n, radial, rho, z);
    if (rho >= R) {
        return FramePoint(C, radial, R, n, ClampHalfLength(z, h));
    }
    if (z <= -h) {
        return FramePoint(C, radial, rho, n, -h);
    }
    if (z >= h) {
        return FramePoint(C, radial, rho, n, h);
    }
    switch (IndexOfSmallestOfThree(R - rho, h - z, z + h)) {
    case 0:
        return FramePoint(C, radial, R, n, z);
    case 1:
        return FramePoint(C, radial, rho, n, h);
    default:
        return FramePoint(C, radial, rho, n, -h);
    }
}

RVector NearestPointOnTubeWithMargin(const RVector& P, const RVector& C, const RVector& n, double rin, double rout,
                                     double L, double m)
{
    if (m >= rin) {
        return NearestPointOnCylinder(P, C, n, rout + m, L + 2.0 * m);
    }
    return NearestPointOnTube(P, C, n, rin - m, rout + m, L + 2.0 * m);
}

int IndexOfSmallestOfThree(double a, double b, double c)
{
    const double values[3] = {a, b, c};
    int k = a > b ? 1 : 0;
    if (values[k] > c) {
        k = 2;
    }
    return k;
}

int IndexOfSmallestOfFour(double a, double b, double c, double d)
{
    const int k = IndexOfSmallestOfThree(a, b, c);
    const double values[3] = {a, b, c};
    return values[k] > d ? 3 : k;
}

double ClampBetween(double x, double b1, double b2)
{
    const double lo = b1 < b2 ? b1 : b2;
    const double hi = b1 < b2 ? b2 : b1;
    if (x < lo) {
        return lo;
    }
    if (x > hi) {
        return hi;
    }
    return x;
}

RVector ClipSegmentEndToCube(const RVector& P0, const RVector& P1, double lo, double hi)
{
    RVector E = P1;
    for (int i = 0; i < 3; ++i) {
        const double start = Component(P0, i);
        const double end = Component(E, i);
        double limit = 0.0;
        if (end < lo && start >= lo) {
            limit = lo;
        } else if (end > hi && start <= hi) {
            limit = hi;
        } else {
            continue;
        }
        E = Along(P0, RVector::Difference(E, P0), (limit - start) / (end - start));
    }
    return E;
}
