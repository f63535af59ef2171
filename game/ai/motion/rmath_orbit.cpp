// Orbits from four power-law segments of the angle (not Kepler's equation) and spins about a
// body's local axis 1.
#include "game/ai/motion/rmath_orbit.h"

#include <cmath>

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"

namespace {

RVector InPlane(const RVector& P, const RVector& U1, const RVector& U2, double rho, double theta)
{
    const RVector along = RVector::Scaled(U1, rho * std::cos(theta));
    const RVector across = RVector::Scaled(U2, rho * std::sin(theta));
    return RVector::Sum(P, RVector::Sum(along, across));
}

// The angle at time tt in [0, T/2]: apoapsis to the end of the minor axis, then on to
// periapsis, matching angle and angular rate at each joint.
double FirstHalfAngle(double tt, double V, double T, double thetaB, double omegaA, double omegaB, double omegaP)
{
    double theta = 0.0;
    if (tt <= V) {
        InterpolateMonotonePositionPowerLaw(0.0, 0.0, omegaA, V, thetaB, omegaB, tt, theta);
    } else {
        InterpolateMonotonePositionPowerLaw(V, thetaB, omegaB, T / 2.0, kRPi, omegaP, tt, theta);
    }
    return theta;
}

}  // namespace

void EllipticalOrbitPosition(const RVector& P, const RVector& U1, const RVector& W, double a, double b, double c0,
                             double T, double t, RVector& out)
{
    // Orbit values come from star-system files: a degenerate ellipse collapses onto the
    // focus, and a body without a period stays where it starts.
    if (!(a > 0.0) || !(b > 0.0)) {
        out = P;
        return;
    }
    const RVector U2 = PerpendicularUnit(U1, W);
    if (a < b) {
        const double larger = b;
        b = a;
        a = larger;
    }
    const double f = std::sqrt(a * a - b * b);
    if (!(T > 0.0)) {
        out = InPlane(P, U1, U2, b * b / (a - f * std::cos(c0)), c0);
        return;
    }
    const double V = T * (0.25 + f / (kRTwoPi * a));
    const double h = kRTwoPi * a * b / T;

    // Time from apoapsis to c0: the area swept over the areal velocity.
    double s = 0.0;
    if (c0 != 0.0) {
        const double rho0 = b * b / (a - f * std::cos(c0));
        const double cE = (rho0 * std::cos(c0) - f) / a;
        double E = 0.0;
        if (cE > 1.0) {
            E = 0.0;
        } else if (cE < -1.0) {
            E = kRPi;
        } else {
            E = std::acos(cE);
        }
        s = (E * a * b + rho0 * std::sin(c0) * f) * 0.5 / (kRPi * a * b / T);
    }
    double tt = std::fmod(s + t, T);
    // An earlier time is the same place one period on; the segments start at apoapsis.
    if (tt < 0.0) {
        tt += T;
    }

    if (a == b) {
        const double theta = tt * kRTwoPi / T;
        out = InPlane(P, U1, U2, a, theta);
        return;
    }
    const double thetaB = std::atan2(b, f);
    const double omegaA = h / ((a + f) * (a + f));
    const double omegaB = h / (a * a);
    const double omegaP = h / ((a - f) * (a - f));
    double theta = 0.0;
    if (tt <= T / 2.0) {
        theta = FirstHalfAngle(tt, V, T, thetaB, omegaA, omegaB, omegaP);
    } else {
        // The second half mirrors the first across the major axis.
        theta = -FirstHalfAngle(T - tt, V, T, thetaB, omegaA, omegaB, omegaP);
    }
    out = InPlane(P, U1, U2, b * b / (a - f * std::cos(theta)), theta);
}

void OrbitPositionAtTime(const float* centre, float* out, double phi, double psi, double a, double b, double c0,
                         double T, double t)
{
    RVector P;
    P.FromFloats(centre);
    const RVector U1(-std::sin(phi), 0.0, std::cos(phi));
    const RVector W(std::cos(psi), -std::sin(psi), 0.0);
    RVector position;
    EllipticalOrbitPosition(P, U1, W, a, b, c0, T, t, position);
    position.ToFloats(out);
}

RMatrix SpinOrientationAtTime(const RVector& axis, double T, double t)
{
    // Callers set the result as an orientation: without a period the body does not spin.
    if (!(T > 0.0)) {
        return RMatrix::Identity();
    }
    const double theta = std::fmod(t, T) * kRTwoPi / T;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    RMatrix m;
    m.Set(c, 0.0, s, 0.0, 1.0, 0.0, -s, 0.0, c);
    RMatrix r = RMatrix::Identity();
    RotationTurningAxisToward(m, axis, r, 1);
    m.PostMultiply(r);
    return m;
}

RMatrix TiltedSpinOrientationAtTime(double tilt, double T, double t)
{
    return SpinOrientationAtTime(UnitVectorInYZPlane(tilt), T, t);
}

RVector UnitVectorInYZPlane(double a)
{
    return {0.0, std::cos(a), std::sin(a)};
}

RMatrix MatrixFromHeadingPitchBank(double heading, double pitch, double bank)
{
    const double sa = std::sin(heading);
    const double ca = std::cos(heading);
    const double sb = std::sin(pitch);
    const double cb = std::cos(pitch);
    const double sc = std::sin(bank);
    const double cc = std::cos(bank);
    RMatrix m;
    m.Set(ca * cc + sa * sb * sc, sa * sb * cc - ca * sc, sa * cb,  //
          cb * sc, cb * cc, -sb,                                    //
          ca * sb * sc - sa * cc, sa * sc + ca * sb * cc, ca * cb);
    return m;
}

RVector CircleAngularVelocity(const RVector& C, const RVector& N, double R, const RVector& P, const RVector& D,
                              double v)
{
    if (v == 0.0) {
        return RVector();
    }
    const RVector w = RVector::Scaled(N, v / R);
    return RVector::Dot(RVector::Cross(RVector::Difference(P, C), D), N) < 0.0 ? RVector::Negated(w) : w;
}
