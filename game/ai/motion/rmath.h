// The AI's numeric library: rotations and directions, guarded inverse trigonometry, root
// finding, the trapezoid rule and polynomial extrapolation, the AI's own random generator and
// the append-only log. Global state: the generator, the trapezoid rule's running values and
// splint's cached interval, all returned to their start by RMathReset (tests, a fresh AI).
// Kinematics, solvers, nearest points and orbits have their own topic headers.
#pragma once

#include <cstdint>

#include "game/ai/motion/rvector.h"

constexpr double kRPi = 3.141592653589793;
constexpr double kRInversePi = 1.0 / kRPi;
constexpr double kRHalfPi = kRPi / 2.0;
constexpr double kRPointElevenPi = 0.11 * kRPi;
constexpr double kRTwoPi = 2.0 * kRPi;
constexpr double kRFourPi = 4.0 * kRPi;

// One-argument function object handed to the solvers. The second function g and its
// derivative default to 0.
class R1ArgFunction {
public:
    virtual ~R1ArgFunction() = default;
    virtual double func(double t) = 0;
    virtual double func2(double t);
    virtual double deriv(double t) = 0;
    virtual double deriv2(double t);
    virtual void funcAndDeriv(double t, double& f, double& df) = 0;
    virtual void func2AndDeriv2(double t, double& g, double& dg);
};

// Rotations. A rotation vector's direction is the axis, its length the angle.
RMatrix RotationMatrixFromVector(const RVector& v);
RMatrix AxisAngleMatrix(const RVector& u, double theta);
RVector RotationVectorFromMatrix(const RMatrix& m);
void RotationVectorFromFloatMatrix(const float* m, float* out);
void FloatMatrixFromRotationVector(const float* v, float* out);
void AxisAngleOfRotationVector(const RVector& v, RVector& axis, double& angle);
void WrapScaledRotationVector(const RVector& v, RVector& out, double s);
RVector InterpolateRotationVectors(const RVector& a, double t, const RVector& b);
RVector RelativeRotationVector(const RMatrix& a, const RMatrix& b);
RVector AnyPerpendicularUnit(const RVector& u);
void AnyPerpendicularUnit(const RVector& u, RVector& out);
void PerpendicularUnitToward(const RVector& u, const RVector& b, RVector& out);
RVector PerpendicularUnit(const RVector& u, const RVector& b);
// The point `distance` from p, off the axis through p toward x: p + distance x PerpendicularUnit(axis, x - p).
RVector RadialPointToward(const RVector& p, const RVector& axis, double distance, const RVector& x);
void RotationTurningAxisToward(const RMatrix& m, const RVector& d, RMatrix& r, int j);
void PointAxisXAlong(RMatrix& m, const RVector& d);
void PointAxisYAlong(RMatrix& m, const RVector& d);
void PointAxisZAlong(RMatrix& m, const RVector& d);
// Float form of PointAxisZAlong over nine row-major floats; out may be m.
void PointFloatMatrixZAlong(const float* m, const float* d, float* out);
RVector SlerpDirection(const RVector& u, const RVector& v, double t);
RVector RotateDirectionTowardByAngle(const RVector& u, const RVector& v, double phi);
RVector RotateAboutAxis(const RVector& v, const RVector& a, double phi);
void DirectionFromOrientationAngles(const RMatrix& m, RVector& out, double a, double b);
void EulerAnglesFromMatrix(const RMatrix& m, double& alpha, double& beta, double& gamma);
void MatrixFromEulerAngles(RMatrix& out, double alpha, double beta, double gamma);
void LookAtWithRollToward(const RMatrix& m, const RMatrix& n, const RVector& d, int divisor, RMatrix& out);
void LookAtWithRollTowardFloats(const float* m, const float* n, const float* a, const float* b, int divisor,
                                float* out);
int TwoConeBoundaryDirections(const RVector& u, double r1, const RVector& v, double r2, RVector& out1, RVector& out2);
RVector TangentPointOnSphere(const RVector& a, const RVector& b, const RVector& c, double r);

// Scalar services.
double SafeAcos(double x);
double SafeAsin(double x);
using RNewtonFunction = void (*)(void* data, double x, double& value, double& derivative);
// 1 with a root of f(x) = target in [x1, x2]; 0 when the ends do not bracket it or the
// iterations run out before the tolerance is met (out is then the last estimate).
int FindRootViaNewtonRaphson(RNewtonFunction f, void* data, double target, double x1, double x2, double tolerance,
                             double& out);
int QuadraticRoots(double& out1, double& out2, double a, double b, double c);
double NormalizeArray(double* values, int n);
// Bulirsch's general incomplete (el2) and complete (cel) elliptic integrals; 0 for x = 0 or
// kc = 0.
double EllipticIntegralGeneral(double x, double kc, double a, double b);
double EllipticIntegralComplete(double kc, double p, double a, double b);
// Stage n of the extended trapezoidal rule; stages 1, 2, 3, ... of one integral in order.
double TrapezoidRefinement(R1ArgFunction& f, double a, double b, int n);
// Points 0..n-1 of xa/ya (n at most 8).
void polint_for_romberg(const double* xa, const double* ya, int n, double x, double& y, double& dy);

// The AI's random generator: results in (0, 1). Seed 0 continues, a negative seed restarts.
double RandomUniform(int32_t seed);
int AppendLogLine(const char* fileName, const char* format, ...) __attribute__((format(printf, 2, 3)));

void RMathReset();
