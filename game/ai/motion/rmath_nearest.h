// Nearest-point geometry of the AI's numeric library: points of an ellipse nearest a point,
// distances from a point, a line or a ray to a circle in space, nearest points of tubes and
// solid cylinders, and small helpers (plane normal, circle tangent, clamping, clipping to a
// cube). No state. Circles are a centre C, a unit axis n and a radius r.
#pragma once

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rvector.h"

// f(t) = t⁴ + k2·t³ + k1·t − 1: its root in [0, 1] is the tangent of half the eccentric
// angle of the nearest ellipse point in the first quadrant.
class QuarticForEllipsePtProblem : public R1ArgFunction {
public:
    QuarticForEllipsePtProblem(double k1, double k2) : k1_(k1), k2_(k2) {}
    double func(double t) override;
    double deriv(double t) override;
    void funcAndDeriv(double t, double& f, double& df) override;

private:
    double k1_;
    double k2_;
};

// Points of the ellipse x²/a² + y²/b² = 1 (a >= b) with a normal through (px, py): the
// nearest in (x1, y1), and when count is 2 a second one on the far side of the major axis.
void FindPointsOnEllipseMinDistanceFromPoint(double a, double b, double px, double py, int& count, double& x1,
                                             double& y1, double& x2, double& y2);

double DistanceFromPointToCircle(const RVector& P, const RVector& C, const RVector& n, double r);
double CircleDistanceResidual(const RVector& P, const RVector& C, const RVector& n, double r, double x);
// Circle points nearest the line through O along the unit e, with their distances from the
// line: count 1 or 2, or 0 (p1, d1 still written) for the line along the circle's axis.
int FindPointsOnCircleNearestLine(const RVector& O, const RVector& e, const RVector& C, const RVector& n, double r,
                                  RVector& p1, double& d1, RVector& p2, double& d2);
// Distance from the ray from O along the unit e to the circle, and the two nearest points.
double DistanceFromRayToCircle(const RVector& O, const RVector& e, const RVector& C, const RVector& n, double r,
                               RVector& rayPoint, RVector& circlePoint);
RVector NearestPointOnCircle(const RVector& C, const RVector& n, double r, const RVector& P);
// Unit normal of the plane through three points, some perpendicular when they are collinear.
RVector PlaneNormalThroughPoints(const RVector& A, const RVector& B, const RVector& C);
// Unit tangent at B of the circle about centre A with unit axis n.
RVector CircleTangentAtPoint(const RVector& A, const RVector& n, const RVector& B);

// Tubes: centre C (middle of the axis segment), unit axis n, radii rin < rout, full length L.
RVector NearestPointOnTube(const RVector& P, const RVector& C, const RVector& n, double rin, double rout, double L);
// Float form over float[3] vectors; out may alias an input.
void NearestPointOnTubeFloat(const float* P, const float* C, const float* n, float rin, float rout, float L,
                             float* out);
RVector NearestPointOnCylinder(const RVector& P, const RVector& C, const RVector& n, double R, double L);
// The tube grown by the margin m on every face; a solid cylinder once m reaches rin.
RVector NearestPointOnTubeWithMargin(const RVector& P, const RVector& C, const RVector& n, double rin, double rout,
                                     double L, double m);

// 0-based index of the smallest value; the lower index on ties.
int IndexOfSmallestOfThree(double a, double b, double c);
int IndexOfSmallestOfFour(double a, double b, double c, double d);
// x clamped between two bounds given in either order.
double ClampBetween(double x, double b1, double b2);
// P1, moved back along the segment from P0 where it leaves the cube [lo, hi]³; an axis on
// which P0 is already outside is not clipped.
RVector ClipSegmentEndToCube(const RVector& P0, const RVector& P1, double lo, double hi);
