// Distance and contact geometry: point-segment, segment-segment and sphere contact times.
#include "game/ai/motion/rmath_contact.h"

#include <cmath>

#include "game/ai/motion/rmath.h"

namespace {

// Bounds the stepping loop whatever the horizon: with a step of 0.1 it looks at most 10 time units
// ahead.
constexpr int kContactMaxSteps = 100;

// D must be the unit direction from S to E and L their distance, since f is compared with L as a
// length. f is returned unclamped. For S at the origin, E = (10,0,0) and Q = (4,3,0), f is 4 and
// the foot is (4,0,0).
RVector NearestOnRaySegment(const RVector& S, const RVector& E, const RVector& D, double L, const RVector& Q, double& f)
{
    f = RVector::Dot(D, RVector::Difference(Q, S));
    if (f <= 0.0) {
        return S;
    }
    if (f >= L) {
        return E;
    }
    return RVector::Sum(S, RVector::Scaled(D, f));
}

}  // namespace

double ClosestApproachAlongRay(const RVector& S, const RVector& E, const RVector& D, double L, const RVector& Q)
{
    const RVector d = RVector::Difference(Q, S);
    const double f = RVector::Dot(D, d);
    if (f <= 0.0) {
        return RVector::Length(d);
    }
    if (f >= L) {
        return RVector::Length(RVector::Difference(Q, E));
    }
    // With D of unit length, the cross product's length is the perpendicular distance: d = (4,3,0)
    // against the x axis gives 3.
    return RVector::Length(RVector::Cross(d, D));
}

double ClosestPointOnRaySegment(const RVector& S, const RVector& E, const RVector& D, double L, const RVector& Q,
                                RVector& out)
{
    double f = 0.0;
    out = NearestOnRaySegment(S, E, D, L, Q, f);
    return RVector::Length(RVector::Difference(Q, out));
}

// Takes plain end points and needs no unit direction. When A equals B, v is zero, so a is 0 and
// the distance to A is returned at the first test.
double DistancePointToSegment(const RVector& A, const RVector& B, const RVector& P)
{
    const RVector v = RVector::Difference(B, A);
    const RVector d = RVector::Difference(P, A);
    const double a = RVector::Dot(v, d);
    if (a <= 0.0) {
        return RVector::Length(d);
    }
    const RVector pb = RVector::Difference(P, B);
    if (RVector::Dot(pb, v) >= 0.0) {
        return RVector::Length(pb);
    }
    const double vv = RVector::LengthSquared(v);
    if (vv == 0.0) {
        return RVector::Length(d);
    }
    // a / vv is the fraction along the segment: A at the origin, B = (10,0,0) and P = (4,3,0) give
    // 40 / 100, so the foot is (4,0,0).
    const RVector foot = RVector::Sum(A, RVector::Scaled(v, a / vv));
    return RVector::Length(RVector::Difference(P, foot));
}

// u must be a unit vector for the two parts to be right. along is signed, negative behind B, and
// across is the distance from the axis through B.
void DecomposeAlongAxis(const RVector& A, const RVector& B, const RVector& u, double& along, double& across)
{
    const RVector d = RVector::Difference(A, B);
    along = RVector::Dot(u, d);
    // Rounding can leave a point on the axis a hair below zero.
    across = std::sqrt(std::fmax(RVector::LengthSquared(d) - along * along, 0.0));
}

// Tries the common perpendicular of the two lines first and falls back to the four end points when
// it misses either segment. A segment of zero length is treated as a point.
double ClosestPointsOfSegments(const RVector& A0, const RVector& A1, const RVector& B0, const RVector& B1, RVector& pA,
                               RVector& pB)
{
    RVector dA = RVector::Difference(A1, A0);
    RVector dB = RVector::Difference(B1, B0);
    const double LA = dA.Normalize();
    const double LB = dB.Normalize();
    if (LA == 0.0) {
        pA = A0;
        if (LB != 0.0) {
            return ClosestPointOnRaySegment(B0, B1, dB, LB, A0, pB);
        }
        pB = B0;
        return RVector::Length(RVector::Difference(B0, A0));
    }
    if (LB == 0.0) {
        pB = B0;
        return ClosestPointOnRaySegment(A0, A1, dA, LA, B0, pA);
    }
    const double c = RVector::Dot(dA, dB);
    // Near-parallel directions are left to the end points: the divisor below is 1 - c*c, which
    // goes to zero as the lines align.
    if (std::fabs(c) < 0.999999) {
        const RVector w = RVector::Difference(B0, A0);
        const RVector u = RVector::Difference(dB, RVector::Scaled(dA, c));
        const RVector m = RVector::Difference(w, RVector::Scaled(dA, RVector::Dot(w, dA)));
        // u and m are dB and w with their parts along dA removed, so t is found independently of
        // s. For A from (0,0,0) to (2,0,0) and B from (1,-1,3) to (1,1,3), t and s are both 1 and
        // the distance is 3.
        const double t = -RVector::Dot(u, m) / RVector::LengthSquared(u);
        const double s = RVector::Dot(w, dA) + c * t;
        if (t >= 0.0 && t <= LB && s >= 0.0 && s <= LA) {
            pA = RVector::Sum(A0, RVector::Scaled(dA, s));
            pB = RVector::Sum(B0, RVector::Scaled(dB, t));
            return RVector::Length(RVector::Difference(pB, pA));
        }
    }
    // If the lines' nearest points fall outside a segment, the minimum lies at an end of one of
    // them, so these four candidates suffice. Ties keep the earliest.
    RVector q[4];
    double e[4];
    e[0] = ClosestPointOnRaySegment(B0, B1, dB, LB, A0, q[0]);
    e[1] = ClosestPointOnRaySegment(B0, B1, dB, LB, A1, q[1]);
    e[2] = ClosestPointOnRaySegment(A0, A1, dA, LA, B0, q[2]);
    e[3] = ClosestPointOnRaySegment(A0, A1, dA, LA, B1, q[3]);
    int best = 0;
    for (int i = 1; i < 4; ++i) {
        if (e[i] < e[best]) {
            best = i;
        }
    }
    switch (best) {
    case 0:
        pA = A0;
        pB = q[0];
        break;
    case 1:
        pA = A1;
        pB = q[1];
        break;
    case 2:
        pB = B0;
        pA = q[2];
        break;
    default:
        pB = B1;
        pA = q[3];
        break;
    }
    return e[best];
}

// Works in B's frame, where only A moves. Returns 1 with the time of first contact, or 0 with the
// gap and time of closest approach. Equal velocities without overlap return 0 and leave gap and
// time unwritten, so callers must preset them.
int TimeToSphereContact(const RVector& A, const RVector& vA, double rA, const RVector& B, const RVector& vB, double rB,
                        double& gap, double& time)
{
    RVector p = RVector::Difference(vA, vB);
    const double V = p.Normalize();
    const RVector w = RVector::Difference(B, A);
    const double d = RVector::Length(w);
    const double R = rA + rB;
    if (d <= R) {
        gap = 0.0;
        time = 0.0;
        return 1;
    }
    if (V == 0.0) {
        return 0;
    }
    // Half angle of the cone from A that encloses the combined sphere; d is greater than R here,
    // so the ratio stays below 1.
    const double alpha = SafeAsin(R / d);
    const double g = RVector::Dot(RVector::Divided(w, d), p);
    // Moving apart or straight across: the spheres are at their closest now.
    if (g <= 0.0) {
        gap = d - R;
        time = 0.0;
        return 0;
    }
    if (SafeAcos(g) <= alpha) {
        // A course exactly tangent to the sphere can round the radicand below zero.
        const double radicand = std::fmax(d * d * (g * g - 1.0) + R * R, 0.0);
        // The smaller root is the entry into the sphere. Head on with d = 10, R = 2 and V = 2 this
        // is (10 - 2) / 2 = 4.
        time = (g * d - std::sqrt(radicand)) / V;
        gap = 0.0;
        return 1;
    }
    const RVector q = PerpendicularUnit(p, w);
    // A miss: with w = (8,6,0), motion along x at V = 2 and R = 2, the gap is 6 - 2 = 4, reached
    // at time 8 / 2 = 4.
    gap = RVector::Dot(w, q) - R;
    time = RVector::Dot(w, p) / V;
    return 0;
}

// Steps both bodies forward in time. The acceleration acts along A's initial direction of travel,
// while B keeps a constant velocity.
int TimeToSphereContactAccelerating(const RVector& A, const RVector& vA, double accel, double rA, const RVector& B,
                                    const RVector& vB, double rB, double step, double accelTime, double horizon,
                                    double& gap, double& time)
{
    if (accel == 0.0) {
        return TimeToSphereContact(A, vA, rA, B, vB, rB, gap, time);
    }
    const RVector dv = RVector::Scaled(RVector::Normalized(vA), accel * step);
    const double R = rA + rB;
    RVector a = A;
    RVector b = B;
    RVector va = vA;
    double best = RVector::LengthSquared(RVector::Difference(B, A));
    double bestTime = 0.0;
    double t = step;
    for (int i = 0; i < kContactMaxSteps && t <= horizon; ++i) {
        // Positions advance with the velocity from before this step's gain. At speed 10, accel 2
        // and step 0.5, A covers 5 and then 5.5.
        a = RVector::Sum(a, RVector::Scaled(va, step));
        b = RVector::Sum(b, RVector::Scaled(vB, step));
        const double d2 = RVector::LengthSquared(RVector::Difference(b, a));
        if (d2 <= R * R) {
            // Contact is noticed at the end of a step, so the gap here can be negative by the
            // depth of overlap, unlike the 0 that the unaccelerated form reports.
            gap = std::sqrt(d2) - R;
            time = t;
            return 1;
        }
        if (d2 < best) {
            best = d2;
            bestTime = t;
        }
        if (t <= accelTime) {
            va = RVector::Sum(va, dv);
        }
        t += step;
    }
    // No contact: reports the nearest sampled separation, with the starting positions counted as
    // time 0.
    gap = std::sqrt(best) - R;
    time = bestTime;
    return 0;
}

int TimeToSphereContactWithin(const RVector& A, const RVector& vA, double lookAhead, double rA, const RVector& B,
                              const RVector& vB, double rB, double dt, double tolerance, double tMin, double tMax,
                              double& time, double& distance)
{
    // Equal velocities write nothing: no encounter.
    double gap = 1e30;
    double t = 0.0;
    // Tolerance widens A's radius, so a pass within it counts as contact, and a gap is measured
    // beyond it; a negative tolerance is ignored.
    const int contact = TimeToSphereContact(A, vA, rA + std::fmax(tolerance, 0.0), B, vB, rB, gap, t);
    time = t;
    if (contact != 0) {
        // On contact, distance is the relative path covered until then; on a miss it is the gap.
        // Both outputs are written even when the time window below rejects the encounter.
        distance = RVector::Length(RVector::Difference(vA, vB)) * t;
    } else {
        distance = gap;
    }
    if (tMax < dt || t < tMin || t > tMax) {
        return 0;
    }
    // A near miss counts as well when its gap is under lookAhead. With equal velocities and no
    // overlap the gap stays at 1e30, which an ordinary lookAhead does not reach.
    return contact != 0 || gap < lookAhead ? 1 : 0;
}
