// Orbit-attack geometry, the spiral's turn angle, submunition reach and turn-entry reach.
#include "game/ai/motion/rmath_orbitattack.h"

#include <cmath>

#include "game/ai/motion/rmath_kinematics.h"
#include "zwk/debug.h"

namespace {

// 10000 steps of 0.05 seconds limit the simulated flight to 500 seconds.
constexpr double kSubmunitionStep = 0.05;
constexpr int kSubmunitionSteps = 10000;

// The ship's place relative to the ring: radial direction u, radial distance rho, height z,
// ring tangent n at its bearing and the angle phi of the near and far tests.
struct RingFrame {
    RVector H;
    double D;
    RVector u;
    double rho;
    double z;
    RVector n;
    double phi;
};

// On the axis H has no part across d, so PerpendicularUnit supplies some perpendicular and rho
// comes out about 0.
RingFrame FrameOf(const RVector& P, const RVector& d, double r, const RVector& T)
{
    RingFrame f;
    f.H = RVector::Difference(T, P);
    f.D = RVector::Length(f.H);
    f.u = PerpendicularUnit(d, f.H);
    f.rho = RVector::Dot(f.u, f.H);
    f.z = RVector::Dot(d, f.H);
    f.n = RVector::Cross(d, f.u);
    // tan phi = 2rz/(D² − r²) is the elevation at which the cosine X of the near approach is
    // stationary; atan2 avoids the division when D = r.
    f.phi = std::atan2(2.0 * r * f.z, f.D * f.D - r * r);
    return f;
}

RVector Along(const RVector& base, const RVector& dir, double s)
{
    return RVector::Sum(base, RVector::Scaled(dir, s));
}

double Distance(const RVector& a, const RVector& b)
{
    return RVector::Length(RVector::Difference(a, b));
}

}  // namespace

int OrbitApproachInside(const RVector& P, const RVector& d, double r, const RVector& T, const RVector& V,
                        RVector& centre1, RVector& dir1, RVector& centre2, RVector& dir2, double& turn, double& climb)
{
    const RVector H = RVector::Difference(T, P);
    const RVector Hn = RVector::Normalized(H);
    // Zero for a ship on the axis, where the fallback direction takes over.
    const RVector u = RVector::Normalized(RVector::Difference(Hn, RVector::Scaled(d, RVector::Dot(d, Hn))));
    const double rho = RVector::Dot(u, H);
    const double z = RVector::Dot(d, H);
    if (rho > r) {
        return 0;
    }
    const RVector level = Along(P, d, z);
    double alpha = 0.0;
    // On the axis there is no radial direction, so V gives the heading w and the circles lie to
    // either side of it. Both pass through the axis and touch the ring half a circle on, hence the
    // turn of π.
    if (rho == 0.0) {
        const RVector w = PerpendicularUnit(d, V);
        const RVector m = RVector::Cross(d, w);
        dir1 = w;
        dir2 = w;
        centre1 = Along(level, m, r / 2.0);
        centre2 = Along(level, m, -r / 2.0);
        turn = kRPi;
        alpha = kRHalfPi;
    } else if (rho == r) {
        // At rho = r the two circles coincide and differ in direction of travel alone. The general
        // branch would make m1 equal to u here, leaving no plane to turn in.
        centre1 = Along(T, u, -r / 2.0);
        centre2 = centre1;
        turn = 0.0;
        dir1 = RVector::Normalized(RVector::Cross(d, u));
        dir2 = RVector::Negated(dir1);
    } else {
        // A circle of diameter r through the axis has the polar equation rho = r·cos(alpha), alpha
        // being the angle from the ship to the touching point seen from the axis. Seen from the
        // circle's centre it doubles: r = 100 and rho = 50 give alpha 60° and a turn of 120°.
        alpha = SafeAcos(rho / r);
        turn = 2.0 * alpha;
        const RVector m1 = RotateAboutAxis(u, d, alpha);
        const RVector m2 = RotateAboutAxis(u, d, -alpha);
        // The tangent at the ship makes π/2 − alpha with u: 30° when alpha is 60°, almost straight
        // outward near the axis.
        dir1 = RVector::Normalized(RotateDirectionTowardByAngle(u, m1, kRHalfPi - alpha));
        dir2 = RVector::Normalized(RotateDirectionTowardByAngle(u, m2, kRHalfPi - alpha));
        centre1 = Along(level, m1, r / 2.0);
        centre2 = Along(level, m2, r / 2.0);
    }
    climb = std::atan2(z * std::exp(-alpha), r);
    return 2;
}

int OrbitApproachNear(const RVector& P, const RVector& d, double r, const RVector& T, RVector& W1, RVector& C1,
                      RVector& b1, RVector& W2, RVector& C2, RVector& b2, double& angle)
{
    const RingFrame f = FrameOf(P, d, r, T);
    // Outside the cylinder, no higher than r and within 2r of the ring. The condition is negated
    // as a whole, so a NaN also gives 0.
    if (!(f.rho >= r && f.z <= r && (r - f.rho) * (r - f.rho) + f.z * f.z < 4.0 * r * r)) {
        return 0;
    }
    const double twoPhi = 2.0 * f.phi;
    angle = twoPhi;
    // For z below −r the root is NaN, the next test fails and the result is 0, with angle already
    // written.
    const double reach = r + std::sqrt(r * r - f.z * f.z);
    if (!(std::fabs(r * std::sin(twoPhi)) >= std::fabs(f.z) && reach * reach + r * r >= f.rho * f.rho)) {
        return 0;
    }
    // On the ring itself both arcs shrink to the ship's point. The centre is P, not the point 2r
    // out that the general formula gives for phi = 0.
    if (f.rho == r && f.z == 0.0) {
        W1 = T;
        W2 = T;
        C1 = P;
        C2 = P;
        b1 = d;
        b2 = d;
        return 2;
    }
    const double c2 = std::cos(twoPhi);
    // X follows from requiring the ship to lie at distance r from the arc's centre. With r = 100,
    // rho = 150 and z = 0, twoPhi is 0, X = (100 + 12500/400)/150 = 0.875 and beta is about 29°.
    const double X = (r + c2 * (f.D * f.D - r * r) / (2.0 * r * (1.0 + c2))) / f.rho;
    const double beta = SafeAcos(X);
    const RVector s1 = RotateAboutAxis(f.u, d, beta);
    const RVector s2 = RotateAboutAxis(f.u, d, -beta);
    W1 = Along(P, s1, r);
    W2 = Along(P, s2, r);
    C1 = Along(W1, RotateDirectionTowardByAngle(s1, d, twoPhi), r);
    C2 = Along(W2, RotateDirectionTowardByAngle(s2, d, twoPhi), r);
    // The centre lies at twoPhi from s1 toward d, so a quarter turn more gives the arc's tangent
    // at the ring point.
    b1 = RotateDirectionTowardByAngle(s1, d, kRHalfPi + twoPhi);
    b2 = RotateDirectionTowardByAngle(s2, d, kRHalfPi + twoPhi);
    return 2;
}

int OrbitApproachFar(const RVector& P, const RVector& d, double r, const RVector& T, RVector& K1, RVector& Q1,
                     RVector& L1, RVector& b1, RVector& K2, RVector& Q2, RVector& L2, RVector& b2)
{
    const RingFrame f = FrameOf(P, d, r, T);
    if (!(f.rho > r)) {
        return 0;
    }
    // The distance and height tests of OrbitApproachNear turned round: a ship that passes both
    // there gets 0 here.
    const bool farAway = (r - f.rho) * (r - f.rho) + f.z * f.z >= 4.0 * r * r;
    const bool tooHigh = std::fabs(r * std::sin(2.0 * f.phi)) < std::fabs(f.z);
    if (!farAway && !tooHigh) {
        return 0;
    }
    // Length of the tangent from the ship's place in the ring's plane to the ring, real because
    // rho > r. e1 and e2 run along the two tangents, and K1 is the touching point moved r along
    // e1. For r = 3 and rho = 5, c is 4, k1 4.2, k2 0.6 and e1 = 0.8u − 0.6n.
    const double c = std::sqrt(f.rho * f.rho - r * r);
    const double k1 = (c + r) * r / f.rho;
    const double k2 = (c - r) * r / f.rho;
    const RVector radial = Along(P, f.u, k1);
    K1 = Along(radial, f.n, k2);
    K2 = Along(radial, f.n, -k2);
    const RVector e1 = RVector::Divided(RVector::Difference(RVector::Scaled(f.u, c), RVector::Scaled(f.n, r)), f.rho);
    const RVector e2 = RVector::Divided(RVector::Sum(RVector::Scaled(f.u, c), RVector::Scaled(f.n, r)), f.rho);
    Q1 = Along(P, e1, r);
    Q2 = Along(P, e2, r);
    const RVector g1 = RVector::Normalized(RVector::Difference(T, K1));
    const RVector g2 = RVector::Normalized(RVector::Difference(T, K2));
    // The two sides mirror each other across the plane of u and d, so one angle serves both.
    const double A = SafeAcos(RVector::Dot(g1, e1));
    // T − K1 has components along e1 and d alone, so turning e1 by A reaches g1 and the further
    // quarter turn makes b1 perpendicular to it.
    b1 = RotateDirectionTowardByAngle(e1, g1, A + kRHalfPi);
    b2 = RotateDirectionTowardByAngle(e2, g2, A + kRHalfPi);
    L1 = Along(Q1, g1, r);
    L2 = Along(Q2, g2, r);
    return 2;
}

int CheckOrbitApproachNear(const RVector& P, const RVector& d, double r, const RVector& T, const RVector& W1,
                           const RVector& C1, const RVector& b1, const RVector& W2, const RVector& C2,
                           const RVector& b2, double f)
{
    // The ring directions are recovered from the centres, not from W1 and W2, so that points and
    // centres are tested against one another.
    const RVector s1 = PerpendicularUnit(d, RVector::Difference(C1, P));
    const RVector s2 = PerpendicularUnit(d, RVector::Difference(C2, P));
    // Distances that should equal r are held to 1e-7 of r; points are compared relative to their
    // distance from the origin, as rounding grows with the coordinates.
    const double tol = 1e-7 * r;
    const auto centreFrom = [&](const RVector& W, const RVector& s) {
        return Along(Along(W, s, r * std::cos(f)), d, r * std::sin(f));
    };
    const auto unitFrom = [&P](const RVector& W) { return RVector::Normalized(RVector::Difference(W, P)); };
    const bool fails[15] = {
        std::fabs(SafeAcos(RVector::Dot(d, b1)) - f) > 1e-4,
        std::fabs(SafeAcos(RVector::Dot(d, b2)) - f) > 1e-4,
        Distance(W1, Along(P, s1, r)) > 1e-6 * RVector::Length(W1),
        Distance(W2, Along(P, s2, r)) > 1e-6 * RVector::Length(W2),
        RVector::Dot(unitFrom(W1), s1) < 0.999999,
        RVector::Dot(unitFrom(W2), s2) < 0.999999,
        std::fabs(Distance(W1, P) - r) > tol || std::fabs(Distance(W2, P) - r) > tol,
        std::fabs(Distance(W1, C1) - r) > tol,
        std::fabs(Distance(W2, C2) - r) > tol,
        std::fabs(Distance(T, C1) - r) > tol,
        std::fabs(Distance(T, C2) - r) > tol,
        Distance(C1, centreFrom(W1, s1)) > 1e-6 * RVector::Length(C1),
        Distance(C2, centreFrom(W2, s2)) > 1e-6 * RVector::Length(C2),
        RVector::Dot(b1, RotateDirectionTowardByAngle(d, RVector::Negated(s1), f)) < 0.999999,
        RVector::Dot(b2, RotateDirectionTowardByAngle(d, RVector::Negated(s2), f)) < 0.999999,
    };
    // The array position sets the returned number, so moving an entry changes what callers see.
    for (int i = 0; i < 15; ++i) {
        if (fails[i]) {
            return i + 1;
        }
    }
    return 0;
}

AngleCorrespondingToDistanceAlongHelix::AngleCorrespondingToDistanceAlongHelix(double ringRadius, double height)
    : p1(ringRadius), p2(height)
{
    Init();
}

// Caches what depends on p1 and p2. func reads distance directly, so distance may change without
// another Init.
void AngleCorrespondingToDistanceAlongHelix::Init()
{
    b_ = p1 / 2.0;
    C_ = b_ * b_;
    A_ = p2 * p2 / 4.0;
}

double AngleCorrespondingToDistanceAlongHelix::func(double theta)
{
    // With no height w, w0 and b_ are equal and the closed form would be zero over zero; the path
    // is then a plain arc. For p1 = 100 and distance 100 the root is θ = 2.
    if (A_ == 0.0) {
        return b_ * theta - distance;
    }
    const double w = std::sqrt(C_ + A_ * std::exp(-theta));
    const double w0 = std::sqrt(C_ + A_);
    // Integral of deriv from 0 to θ, solved by substituting w for the root. It is −distance at θ =
    // 0 and its slope is at least b_, so a positive radius gives at most one root.
    return b_ * std::log(((w + b_) * (w0 - b_)) / ((w0 + b_) * (w - b_))) + 2.0 * (w0 - w) - distance;
}

double AngleCorrespondingToDistanceAlongHelix::deriv(double theta)
{
    return std::sqrt(C_ + A_ * std::exp(-theta));
}

void AngleCorrespondingToDistanceAlongHelix::funcAndDeriv(double theta, double& f, double& df)
{
    f = func(theta);
    df = deriv(theta);
}

void submunition(double vmax, double accel, double wmax, double alpha, double& dist, double& time)
{
    if (!(vmax > 0.0 && accel > 0.0 && wmax > 0.0 && alpha > 0.0)) {
        debug_print("ERROR: Some non-positive value given to submunition: vmax %f accel %f wmax %f "
                    "alpha %f\n",
                    vmax, accel, wmax, alpha);
        dist = 1e30;
        time = 1e30;
        return;
    }
    double x = 0.0;
    double y = 0.0;
    // The launch line is the x axis and the launch is along +y; the heading then turns clockwise
    // toward −y.
    double theta = kRHalfPi;
    // A fixed distance per step, not an accumulated speed.
    const double step = std::fmin(accel * kSubmunitionStep, vmax);
    for (int i = 0; i < kSubmunitionSteps; ++i) {
        // The turn still to make toward heading −π/2, as a negative position.
        const double m = -kRHalfPi - theta;
        double next = m;
        PositionTimeDtFromNow(m, kSubmunitionStep, 0.0, wmax, alpha, next);
        // A position moving from −3.14 to −3.00 lowers theta by 0.14, so the next pass starts from
        // −3.00.
        theta -= next - m;
        x += step * std::cos(theta);
        y += step * std::sin(theta);
        if (y < 0.0) {
            // The start of the step that crosses the line: i = 40 gives 2.0 seconds. dist is x at
            // the end of that step.
            time = i * kSubmunitionStep;
            dist = x;
            return;
        }
    }
    time = 1e30;
    dist = x;
}

double TurnEntryForwardDistance(double v, double wmax, double alpha, double angle)
{
    if (!(alpha > 0.0)) {
        return 1e30;
    }
    // The heading after time t is alpha·t²/2, which is s² for s = t·√(alpha/2). s therefore ends
    // at √angle, or at wmax/√(2·alpha) if the rate limit at t = wmax/alpha comes first.
    const double X = std::fmin(std::sqrt(angle), wmax / std::sqrt(2.0 * alpha));
    // Fresnel cosine integral C(X) = ∫₀^X cos(s²) ds by its first five series terms.
    double sum = 0.0;
    double factorial = 1.0;  // (2k)!
    double sign = 1.0;
    for (int k = 0; k < 5; ++k) {
        if (k > 0) {
            factorial *= (2.0 * k - 1.0) * (2.0 * k);
        }
        // The first term left out, X²¹/(21·10!), is about 1.5e-6 for a turn of 90° and 0.002 for
        // 180°; larger angles lose accuracy quickly.
        sum += sign * std::pow(X, 4 * k + 1) / ((4 * k + 1) * factorial);
        sign = -sign;
    }
    return v * std::sqrt(2.0 / alpha) * sum;
}
