// Orbital motion and spin orientation: where a body on a fixed elliptical orbit is at a time,
// how a spinning body is turned at a time, and small orientation constructors. No state.
// Used by the star-system code (planets and moons), the warp code and the orbiting manoeuvres.
// PointFloatMatrixZAlong, which turns float orientations, is declared in rmath.h.
#pragma once

#include "game/ai/motion/rvector.h"

// Position at time t on the orbit about the focus P: U1 (unit) points from the focus toward
// apoapsis, W is a second direction in the orbit's plane; semi-axes a and b in either order,
// c0 the initial angle at the focus from U1 (radians), T the period in t's unit. A period
// that is not positive holds the body at angle c0; a semi-axis that is not positive puts it
// at the focus.
void EllipticalOrbitPosition(const RVector& P, const RVector& U1, const RVector& W, double a, double b, double c0,
                             double T, double t, RVector& out);
// The same for float[3] centre and output, the orbit's plane given by two angles phi and psi:
// U1 = (−sin phi, 0, cos phi), W = (cos psi, −sin psi, 0).
void OrbitPositionAtTime(const float* centre, float* out, double phi, double psi, double a, double b, double c0,
                         double T, double t);
// Orientation of a body spinning with period T whose local axis 1 lies along the unit axis;
// the identity when T is not positive.
RMatrix SpinOrientationAtTime(const RVector& axis, double T, double t);
// The same about the axis (0, cos tilt, sin tilt).
RMatrix TiltedSpinOrientationAtTime(double tilt, double T, double t);
// (0, cos a, sin a).
RVector UnitVectorInYZPlane(double a);
// Ry(heading)·Rx(pitch)·Rz(bank).
RMatrix MatrixFromHeadingPitchBank(double heading, double pitch, double bank);
// The angular velocity vector of uniform motion at speed v on the circle of radius R about the
// unit axis N through C: N x v / R, negated when the point P moving along D goes round the
// other way ((P - C) x D) . N < 0; zero when v is 0.
RVector CircleAngularVelocity(const RVector& C, const RVector& N, double R, const RVector& P, const RVector& D,
                              double v);
