// One-variable numerical methods of the AI's numeric library: quadratures, Brent minimisers,
// bracketing root finders, the real roots of a cubic and polynomial helpers. Only Romberg keeps
// state between calls (through TrapezoidRefinement: one integral at a time). Used by curve
// following, the nearest-point solvers and the orbit-attack geometry.
#pragma once

#include "game/ai/motion/rmath.h"

// Romberg integration of f over [a, b] to a relative accuracy of 1e-6; after 20 refinements
// without convergence, the last estimate with a debug line.
double Romberg(R1ArgFunction& f, double a, double b);
// Ten-point Gauss-Legendre value of the integral of f over [a, b].
double GaussLegendre10(R1ArgFunction& f, double a, double b);

// Brent minimisers over the bracket ax, bx, cx (f(bx) below both ends, ends in either order),
// to the relative tolerance tol. They return f at the minimum and write its abscissa to xmin.
double BRENT(R1ArgFunction& f, double ax, double bx, double cx, double tol, double& xmin);
double DBRENT(double (*f)(double), double (*df)(double), double ax, double bx, double cx, double tol, double& xmin);
// The polynomial c[0] + c[1]·x + ... + c[n]·xⁿ.
double MinOfPoly(const double* c, int n, double ax, double bx, double cx, double tol, double& xmin);
void PolyValueAndDerivative(const double* c, int n, double x, double& p, double& dp);

// Brent's root of f (of the object's second function when useSecond is not 0) between x1 and
// x2 to the absolute tolerance tol. 0.0 when not bracketed or out of iterations.
double zbrent(R1ArgFunction& f, double x1, double x2, double tol, int useSecond);
// Bisection to the accuracy xacc; 0.0 when f(x1)·f(x2) >= 0.
double zbisection(R1ArgFunction& f, double x1, double x2, double xacc);

// Real roots of c[3]·x³ + c[2]·x² + c[1]·x + c[0]: count 1 (r1 only) or 3 (r1, r2, r3), or
// -1 with nothing written when c[3] is 0.
void SolveCubic(const double* c, int& count, double& r1, double& r2, double& r3);
// Divides the degree-n polynomial c by (x - root): quotient q[0..n] with q[n] = 0, and the
// remainder p(root) in rem.
void DeflatePolynomial(int n, const double* c, double root, double* q, double& rem);
