// Rotation constructions: rotation vectors, perpendiculars, turning an axis onto a direction,
// interpolation, Euler angles, look-at with roll and crossings of direction cones.
#include <cmath>

#include "game/ai/motion/rmath.h"

// RotationMatrixFromVector must not build its result with this constructor, or the two would call
// each other without end.
RMatrix::RMatrix(const RVector& rotation)
{
    *this = RotationMatrixFromVector(rotation);
}

// Rodrigues' formula, c·I + k·u·uᵀ plus s times the cross-product matrix of u, written row by row.
// u must be a unit vector, otherwise the result is not a rotation.
RMatrix AxisAngleMatrix(const RVector& u, double theta)
{
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double k = 1.0 - c;
    const double x = u.x;
    const double y = u.y;
    const double z = u.z;
    RMatrix m;
    m.Set(c + k * x * x, k * x * y - s * z, k * x * z + s * y,  //
          k * x * y + s * z, c + k * y * y, k * y * z - s * x,  //
          k * x * z - s * y, k * y * z + s * x, c + k * z * z);
    return m;
}

RMatrix RotationMatrixFromVector(const RVector& v)
{
    RVector u = v;
    const double theta = u.Normalize();
    // A zero vector has no axis to turn about, so it has to be caught before the axis is used.
    if (theta == 0.0) {
        return RMatrix::Identity();
    }
    return AxisAngleMatrix(u, theta);
}

RVector RotationVectorFromMatrix(const RMatrix& m)
{
    // The trace of a rotation is 1 + 2·cos(theta). Rounding can push b just past ±1, where acos
    // would give NaN, hence the clamping.
    const double b = (m.At(0, 0) + m.At(1, 1) + m.At(2, 2) - 1.0) / 2.0;
    double theta = 0.0;
    if (b > 1.0) {
        theta = 0.0;
    } else if (b < -1.0) {
        theta = kRPi;
    } else {
        theta = std::acos(b);
    }
    const double w = 2.0 * std::sin(theta);
    if (w == 0.0) {
        return {};
    }
    // The differences across the diagonal are 2·sin(theta) times the axis, so theta / w scales
    // them to the rotation vector. A quarter turn about z has b = 0, w = 2 and d = (0, 0, 2),
    // giving (0, 0, π/2).
    const RVector d(m.At(2, 1) - m.At(1, 2), m.At(0, 2) - m.At(2, 0), m.At(1, 0) - m.At(0, 1));
    return RVector::Scaled(d, theta / w);
}

void RotationVectorFromFloatMatrix(const float* m, float* out)
{
    RMatrix r;
    r.FromFloats(m);
    RotationVectorFromMatrix(r).ToFloats(out);
}

void FloatMatrixFromRotationVector(const float* v, float* out)
{
    RVector r;
    r.FromFloats(v);
    RotationMatrixFromVector(r).ToFloats(out);
}

// The angle may come out negative about an unchanged axis: a length of 1.5π becomes −0.5π. One
// turn is taken off at most, so lengths up to 3π end within ±π.
void AxisAngleOfRotationVector(const RVector& v, RVector& axis, double& angle)
{
    axis = v;
    angle = axis.Normalize();
    if (angle > kRPi) {
        angle -= kRTwoPi;
    }
}

void WrapScaledRotationVector(const RVector& v, RVector& out, double s)
{
    out = RVector::Scaled(v, s);
    const double l2 = RVector::LengthSquared(out);
    if (l2 > kRPi * kRPi) {
        const double l = std::sqrt(l2);
        // l − 2π is negative for lengths under a full turn, which reverses the vector: 1.5π one
        // way becomes 0.5π the other way.
        out = RVector::Scaled(RVector::Divided(out, l), l - kRTwoPi);
    }
}

// t is the weight of a: 1 gives a's rotation and 0 gives b's. Axis and angle are blended
// separately, after both have been brought to comparable forms.
RVector InterpolateRotationVectors(const RVector& a, double t, const RVector& b)
{
    RVector ua = a;
    double thetaA = ua.Normalize();
    RVector ub = b;
    double thetaB = ub.Normalize();
    // True when the axes point more than 90° apart. Negating both axis and angle leaves b's
    // rotation as it was but lets the axes blend without cancelling.
    if (RVector::LengthSquared(RVector::Sum(ua, ub)) < RVector::LengthSquared(RVector::Difference(ua, ub))) {
        ub = RVector::Negated(ub);
        thetaB = -thetaB;
    }
    // A shift by a full turn makes the blend take the short way. For 170° about opposite axes,
    // thetaB becomes −170° and thetaA −190°, so the halfway angle is −180° and not 0.
    if (thetaA - thetaB > kRPi) {
        thetaA -= kRTwoPi;
    } else if (thetaA - thetaB < -kRPi) {
        thetaA += kRTwoPi;
    }
    RVector axis = RVector::Sum(RVector::Scaled(ua, t), RVector::Scaled(ub, 1.0 - t));
    axis.Normalize();
    double theta = (1.0 - t) * thetaB + t * thetaA;
    if (theta > kRPi) {
        theta -= kRTwoPi;
    } else if (theta < -kRPi) {
        theta += kRTwoPi;
    }
    return RVector::Scaled(axis, theta);
}

RVector RelativeRotationVector(const RMatrix& a, const RMatrix& b)
{
    return RotationVectorFromMatrix(a.TransposeProduct(b));
}

// Starts from the coordinate axis on which u is smallest. For a unit u that component is at most
// 1/√3, so what remains after removing u's part is at least 0.81 long and normalizes accurately.
// Ties take the lower index: (0, 0, 1) gives (1, 0, 0).
RVector AnyPerpendicularUnit(const RVector& u)
{
    const double c[3] = {std::fabs(u.x), std::fabs(u.y), std::fabs(u.z)};
    int i = 0;
    if (c[1] < c[i]) {
        i = 1;
    }
    if (c[2] < c[i]) {
        i = 2;
    }
    const double ui = i == 0 ? u.x : (i == 1 ? u.y : u.z);
    RVector e(i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0);
    RVector out = RVector::Difference(e, RVector::Scaled(u, ui));
    out.Normalize();
    return out;
}

void AnyPerpendicularUnit(const RVector& u, RVector& out)
{
    out = AnyPerpendicularUnit(u);
}

void PerpendicularUnitToward(const RVector& u, const RVector& b, RVector& out)
{
    // Removes b's part along u, which must be a unit vector. b may have any length, so the 1e-12
    // below is an absolute length in b's units, under which b counts as parallel to u.
    RVector p = RVector::Difference(b, RVector::Scaled(u, RVector::Dot(u, b)));
    if (p.Normalize() < 1e-12) {
        out = AnyPerpendicularUnit(u);
        return;
    }
    out = p;
}

RVector PerpendicularUnit(const RVector& u, const RVector& b)
{
    RVector out;
    PerpendicularUnitToward(u, b, out);
    return out;
}

// The point lies in the plane through p across the axis, on x's side of it. When x is on the axis
// the side is arbitrary.
RVector RadialPointToward(const RVector& p, const RVector& axis, double distance, const RVector& x)
{
    return RVector::Sum(p, RVector::Scaled(PerpendicularUnit(axis, RVector::Difference(x, p)), distance));
}

// r is a rotation in m's own axes, to be applied as m·r, which brings column j onto d. An index
// outside 0 to 2 leaves r unwritten, so callers with an unchecked j must initialize it.
void RotationTurningAxisToward(const RMatrix& m, const RVector& d, RMatrix& r, int j)
{
    if (j < 0 || j > 2) {
        return;
    }
    RVector dir = d;
    if (dir.Normalize() == 0.0) {
        r = RMatrix::Identity();
        return;
    }
    const RVector a = m.GetColumn(j);
    RVector c = RVector::Cross(a, dir);
    const double l = c.Normalize();
    const double along = RVector::Dot(dir, a);
    if (l != 0.0) {
        // l and along are the sine and cosine of the angle between two unit vectors; atan2 of both
        // stays accurate near 0 and π, where acos does not. RowTimes takes the world axis c into
        // m's own axes.
        const double theta = std::atan2(l, along);
        r = RotationMatrixFromVector(RVector::Scaled(m.RowTimes(c), theta));
    } else if (along > 0.0) {
        r = RMatrix::Identity();
    } else if (j == 1) {
        // The axis points exactly away from d and the cross product gives no turning axis, so a
        // half turn about a different local axis is used: axis 0 for j = 1, axis 1 otherwise.
        r.Set(1, 0, 0, 0, -1, 0, 0, 0, -1);
    } else {
        r.Set(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    }
}

namespace {

// r needs no starting value because the three callers pass 0, 1 or 2. A zero d gives the identity
// and leaves m's orientation as it was.
void PointAxisAlong(RMatrix& m, const RVector& d, int j)
{
    RMatrix r;
    RotationTurningAxisToward(m, d, r, j);
    m.PostMultiply(r);
}

}  // namespace

void PointAxisXAlong(RMatrix& m, const RVector& d)
{
    PointAxisAlong(m, d, 0);
}

void PointAxisYAlong(RMatrix& m, const RVector& d)
{
    PointAxisAlong(m, d, 1);
}

void PointAxisZAlong(RMatrix& m, const RVector& d)
{
    PointAxisAlong(m, d, 2);
}

// Constant-rate turn between unit vectors: at right angles, t = 1/3 gives 30° from u. t outside 0
// to 1 is held to the ends, and for opposite vectors the plane of the turn is arbitrary.
RVector SlerpDirection(const RVector& u, const RVector& v, double t)
{
    const double c = RVector::Dot(u, v);
    if (c >= 1.0 || t <= 0.0) {
        return u;
    }
    if (t >= 1.0) {
        return v;
    }
    const double phi = SafeAcos(c) * t;
    return RVector::Sum(RVector::Scaled(u, std::cos(phi)), RVector::Scaled(PerpendicularUnit(u, v), std::sin(phi)));
}

// The angle is not limited by v, which only picks the plane: a large phi goes past v and a
// negative one turns away from it.
RVector RotateDirectionTowardByAngle(const RVector& u, const RVector& v, double phi)
{
    RVector out =
        RVector::Sum(RVector::Scaled(u, std::cos(phi)), RVector::Scaled(PerpendicularUnit(u, v), std::sin(phi)));
    out.Normalize();
    return out;
}

RVector RotateAboutAxis(const RVector& v, const RVector& a, double phi)
{
    const RVector axis = RVector::Normalized(a);
    RVector out = RMatrix::Transform(RotationMatrixFromVector(RVector::Scaled(axis, phi)), v);
    // The result is a direction; the length of v is lost.
    out.Normalize();
    return out;
}

// a tilts the direction from column 2 toward column 0, and b then carries it round column 2. With
// both at 90° the result is column 1.
void DirectionFromOrientationAngles(const RMatrix& m, RVector& out, double a, double b)
{
    const RVector forward = m.GetColumn(2);
    const RVector w = RVector::Sum(RVector::Scaled(forward, std::cos(a)), RVector::Scaled(m.GetColumn(0), std::sin(a)));
    out = RotateAboutAxis(w, forward, b);
}

void EulerAnglesFromMatrix(const RMatrix& m, double& alpha, double& beta, double& gamma)
{
    // Both entries carry the factor cos(beta), so both being zero means beta is ±π/2. Otherwise
    // beta comes from a non-negative second argument and lies within ±π/2, which keeps g positive.
    if (m.At(2, 2) != 0.0 || m.At(2, 1) != 0.0) {
        beta = std::atan2(-m.At(2, 0), std::sqrt(m.At(1, 0) * m.At(1, 0) + m.At(0, 0) * m.At(0, 0)));
        const double g = 1.0 / std::cos(beta);
        alpha = std::atan2(g * m.At(2, 1), g * m.At(2, 2));
        gamma = std::atan2(g * m.At(1, 0), g * m.At(0, 0));
        return;
    }
    // At beta = ±π/2, alpha and gamma turn about the same line and cannot be told apart, so gamma
    // is set to 0 and alpha carries the whole turn.
    gamma = 0.0;
    if (m.At(2, 0) >= 0.0) {
        beta = -kRHalfPi;
        alpha = -std::atan2(m.At(0, 1), m.At(1, 1));
    } else {
        beta = kRHalfPi;
        alpha = std::atan2(m.At(0, 1), m.At(1, 1));
    }
}

// Rz(gamma)·Ry(beta)·Rx(alpha), the layout that EulerAnglesFromMatrix reads back.
void MatrixFromEulerAngles(RMatrix& out, double alpha, double beta, double gamma)
{
    const double ca = std::cos(alpha);
    const double sa = std::sin(alpha);
    const double cb = std::cos(beta);
    const double sb = std::sin(beta);
    const double cg = std::cos(gamma);
    const double sg = std::sin(gamma);
    out.Set(cg * cb, cg * sa * sb - ca * sg, cg * sb * ca + sa * sg,  //
            cb * sg, sa * sb * sg + ca * cg, sg * sb * ca - sa * cg,  //
            -sb, sa * cb, ca * cb);
}

void LookAtWithRollToward(const RMatrix& m, const RMatrix& n, const RVector& d, int divisor, RMatrix& out)
{
    const RVector dir = RVector::Normalized(d);
    RMatrix r1 = RMatrix::Identity();
    RotationTurningAxisToward(m, dir, r1, 2);
    RMatrix r2 = RMatrix::Identity();
    RotationTurningAxisToward(m, n.GetColumn(2), r2, 2);
    // k is m swung so that its Z lies on n's Z. What still separates it from n is a roll about
    // that axis, measured by where n's X falls between k's X and Y.
    const RMatrix k = RMatrix::Product(m, r2);
    const RVector nx = n.GetColumn(0);
    const double x = RVector::Dot(k.GetColumn(0), nx);
    const double y = RVector::Dot(k.GetColumn(1), nx);
    // A divisor of 4 turns a roll difference of 80° into 20° for this call; 1 takes it up whole.
    // It must not be 0. The roll is applied after the aiming turn, about the new Z, so it does not
    // disturb the aim.
    const double phi = std::atan2(y, x) / divisor;
    out = RMatrix::Product(RMatrix::Product(m, r1), RotationMatrixFromVector(RVector(0, 0, phi)));
}

void LookAtWithRollTowardFloats(const float* m, const float* n, const float* a, const float* b, int divisor, float* out)
{
    RMatrix dm;
    RMatrix dn;
    dm.FromFloats(m);
    dn.FromFloats(n);
    RVector pa;
    RVector pb;
    pa.FromFloats(a);
    pb.FromFloats(b);
    RMatrix result;
    // The look direction runs from a to b.
    LookAtWithRollToward(dm, dn, RVector::Difference(pb, pa), divisor, result);
    result.ToFloats(out);
}

int TwoConeBoundaryDirections(const RVector& u, double r1, const RVector& v, double r2, RVector& out1, RVector& out2)
{
    RVector w = RVector::Difference(v, u);
    const double chord = w.Normalize();
    const double t = SafeAcos(RVector::Dot(u, v));
    // The cones are apart or just touching: the results are the edge directions that face each
    // other. The return value is 1 only when the boundaries cross.
    if (r1 + r2 <= t) {
        out1 = RotateDirectionTowardByAngle(u, w, r1);
        out2 = RotateDirectionTowardByAngle(v, RVector::Negated(w), r2);
        return 0;
    }
    // With nearly equal axes the chord is close to zero and gives no direction, so this must come
    // before the division by chord. The results are opposite edges of the wider cone.
    if (t < 1e-10) {
        const double r = r2 > r1 ? r2 : r1;
        const RVector a = AnyPerpendicularUnit(u);
        out1 = RotateDirectionTowardByAngle(u, a, r);
        out2 = RotateDirectionTowardByAngle(v, RVector::Negated(a), r);
        return 0;
    }
    // One cone lies inside the other: the results are the outer cone's two edges in the plane of
    // the axes.
    if (t + r1 <= r2) {
        out1 = RotateDirectionTowardByAngle(v, w, r2);
        out2 = RotateDirectionTowardByAngle(v, RVector::Negated(w), r2);
        return 0;
    }
    if (t + r2 <= r1) {
        out1 = RotateDirectionTowardByAngle(u, w, r1);
        out2 = RotateDirectionTowardByAngle(u, RVector::Negated(w), r1);
        return 0;
    }
    const double s1 = std::sin(r1);
    const double s2 = std::sin(r2);
    const double y = (s1 * s1 + chord * chord - s2 * s2) / (2.0 * chord * s1 * std::cos(t / 2.0));
    const double phi = SafeAcos(y);
    const RVector p = PerpendicularUnit(u, w);
    out1 = RotateAboutAxis(p, u, phi);
    out2 = RotateAboutAxis(p, u, -phi);
    return 1;
}

RVector TangentPointOnSphere(const RVector& a, const RVector& b, const RVector& c, double r)
{
    RVector q = RVector::Difference(a, c);
    // A point at the centre has no direction from it, so the x axis is used.
    if (q.x == 0.0 && q.y == 0.0 && q.z == 0.0) {
        q.Set(1.0, 0.0, 0.0);
    }
    const double l = q.Normalize();
    RVector u = q;
    // From outside, the tangent touches at acos(r / l) from q, on the side b points to: r = 3 and
    // l = 5 give about 53°. A point inside or on the sphere keeps q, which yields the surface
    // point straight out from the centre.
    if (l > r) {
        const RVector p = PerpendicularUnit(q, b);
        u = RotateDirectionTowardByAngle(q, p, SafeAcos(r / l));
    }
    return RVector::Sum(c, RVector::Scaled(u, r));
}

void PointFloatMatrixZAlong(const float* m, const float* d, float* out)
{
    RMatrix dm;
    dm.FromFloats(m);
    RVector dd;
    dd.FromFloats(d);
    PointAxisZAlong(dm, dd);
    dm.ToFloats(out);
}
