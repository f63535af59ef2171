// Kinematics under limits: where a one-dimensional quantity (distance, angle, speed) will be a
// time step from now on a profile of constant-speed and constant-rate phases, travel times and
// the scalar interpolators. Pure functions, except splint's cached interval, which RMathReset
// clears. Used by the manoeuvre, warp, targeting and motion code and by the orbit routines.
#pragma once

// Every PositionTimeDtFromNow* operation inverts its profile at x, steps the time by dt, stores
// the profile's position then in out and returns 1 when that position is negative or not a
// number (the mark still lies ahead), else 0. Degenerate parameters select a simpler profile.
int PositionTimeDtFromNow(double x, double dt, double v, double vmax, double rate, double& out);
int PositionTimeDtFromNowForStepUp(double x, double dt, double v0, double vmax, double accel, double& out);
int PositionTimeDtFromNowDownUp(double x, double dt, double vLow, double vmax, double decel, double accel, double& out);
int PositionTimeDtFromNowTwoPhase(double x, double dt, double hold, double vLow, double vmax, double decel,
                                  double accel, double& out);
int PositionTimeDtFromNowTwoPhaseCentred(double x, double dt, double hold, double vLow, double vmax, double decel,
                                         double accel, double& out);
int PositionTimeDtFromNowForStepDown2x(double x, double dt, double P, double vEnd, double vLow, double vmax,
                                       double rate, double& out);
int PositionTimeDtFromNowForStepUp2x(double x, double dt, double X2, double v0, double vm, double v1, double accel,
                                     double& out);
int PositionTimeDtFromNowGeneral(double x, double dt, double D, double v0, double vmax, double v1, double decel,
                                 double accel, double& out);

// Time to cover d from speed v0, accelerating at a up to vmax.
double TimeToTravelDistance(double d, double v0, double vmax, double a);
// Rest-to-rest time over d; 1e30 when vmax, accel or decel is not positive.
double MinimumTravelTime(double d, double vmax, double accel, double decel);
// Seconds to turn through angle from rest to rest at up to rate, accelerating at acc and slowing at
// dec; 1e30 when one of the three is not positive.
double TimeToTurnThroughAngle(double angle, double rate, double acc, double dec);
// Linear between the two points, held at the end values outside them (ends in either order).
double LerpClamped(double x0, double y0, double x1, double y1, double x);
// 0 at from, 1 at to, linear between and clamped to [0, 1].
double RampFraction(double x, double from, double to);

// Position at t matching position and speed at t0 and t1. 1 when a constant-acceleration or
// power-law curve fits, 0 when only the straight line was used.
int InterpolatePositionPowerLaw(double t0, double x0, double v0, double t1, double x1, double v1, double t,
                                double& out);
// The same for strictly monotone motion; 0 without writing out otherwise.
int InterpolateMonotonePositionPowerLaw(double t0, double x0, double v0, double t1, double x1, double v1, double t,
                                        double& out);
// Cubic Hermite; 0 with a debug line when x0 >= x1.
int interpolate(double x0, double y0, double dy0, double x1, double y1, double dy1, double x, double& out);
// Second derivatives y2[0..n-1] of the cubic spline through (xa[i], ya[i]); an end slope of
// 1e30 or more makes that end natural.
void spline(const double* xa, const double* ya, int n, double yp1, double ypn, double* y2);
// The spline at x; out is left alone on a zero-length interval.
void splint(const double* xa, const double* ya, const double* y2, int n, double x, double& out);

// Forgets splint's cached interval (RMathReset).
void RMathResetSplint();
