/*
 * Builds quaternions from matrices, axes, Euler angles and pairs of directions, converts them
 * back, and multiplies, blends and takes logarithms of them. Matrix input, 3x3 or 4x4, is copied
 * into a row and column array so that one extraction routine serves both. The raw product stays an
 * internal helper; the public one rescales its result to unit length. A turn is stored as the
 * cosine and sine of half its angle, and no state is kept between calls.
 */
#include "game/qvnet/quaternion.h"

#include <cmath>

#include "game/ai/motion/rmath.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSmallVectorPart = 1e-6;  // squared length below which the axis is unknown

Quaternion Make(double w, double x, double y, double z)
{
    Quaternion q;
    q.w = w;
    q.x = x;
    q.y = y;
    q.z = z;
    return q;
}

Quaternion Product(const Quaternion& a, const Quaternion& b)
{
    return Make(a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
}

double Element(const double r[3][3], int i, int j)
{
    return r[i][j];
}

// Each branch takes one component from a square root and divides by that root to get the others,
// so the branch is chosen to keep it away from zero. With a positive trace the root is 2w: the
// identity has t = 3, s = 2 and w = 1.
Quaternion FromElements(const double r[3][3])
{
    Quaternion q;
    const double t = r[0][0] + r[1][1] + r[2][2];
    if (t > 0.0) {
        const double s = std::sqrt(t + 1.0);
        const double k = 0.5 / s;
        return Make(s / 2.0, k * (r[2][1] - r[1][2]), k * (r[0][2] - r[2][0]), k * (r[1][0] - r[0][1]));
    }
    // For a rotation, a trace of zero or less means w is at most 0.5 in size, and the largest
    // diagonal element then marks a component of at least 0.5. A half turn about z has diagonal
    // (-1, -1, 1): i = 2, s = sqrt(1 + 2 + 1) = 2, z = 1 and w = 0.
    int i = 0;
    if (r[1][1] > r[0][0]) {
        i = 1;
    }
    if (r[2][2] > r[i][i]) {
        i = 2;
    }
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const double s = std::sqrt(Element(r, i, i) - (Element(r, j, j) + Element(r, k, k)) + 1.0);
    double v[3];
    v[i] = s / 2.0;
    const double h = s != 0.0 ? 0.5 / s : s;
    q.w = h * (r[k][j] - r[j][k]);
    v[j] = h * (r[i][j] + r[j][i]);
    v[k] = h * (r[i][k] + r[k][i]);
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
    return q;
}

}  // namespace

void Quaternion::SetIdentity()
{
    *this = Make(1.0, 0.0, 0.0, 0.0);
}

void Quaternion::Copy(const Quaternion& q)
{
    *this = q;
}

void Quaternion::Normalize()
{
    const double n = w * w + x * x + y * y + z * z;
    if (n > 0.0) {
        const double len = std::sqrt(n);
        w /= len;
        x /= len;
        y /= len;
        z /= len;
    }
}

void Quaternion::Inverse()
{
    // A zero quaternion has no inverse; it stays zero rather than becoming NaN.
    const double n = w * w + x * x + y * y + z * z;
    if (n > 0.0) {
        *this = Make(w / n, -x / n, -y / n, -z / n);
    }
}

// Needs a unit quaternion, since it goes through ToAxisAngle. A turn too small to name its axis
// becomes the identity, and a negative w counts as more than half a circle before scaling.
double Quaternion::ScaleAngle(double f)
{
    RVector axis;
    const double angle = ToAxisAngle(*this, axis) * f;
    axis.Normalize();
    const double s = std::sin(angle / 2.0);
    *this = Make(std::cos(angle / 2.0), axis.x * s, axis.y * s, axis.z * s);
    return angle;
}

Quaternion Quaternion::FromMatrix(const RMatrix& r)
{
    double e[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            e[i][j] = r.At(i, j);
        }
    }
    return FromElements(e);
}

// Holds for unit quaternions; the length is not divided out. For 90 degrees about z, w = z =
// 0.7071, so 2wz = 1 and the x axis turns onto y.
RMatrix Quaternion::ToMatrix(const Quaternion& q)
{
    RMatrix m;
    m.Set(1.0 - 2.0 * (q.y * q.y + q.z * q.z), 2.0 * (q.x * q.y - q.w * q.z), 2.0 * (q.x * q.z + q.w * q.y),
          2.0 * (q.x * q.y + q.w * q.z), 1.0 - 2.0 * (q.x * q.x + q.z * q.z), 2.0 * (q.y * q.z - q.w * q.x),
          2.0 * (q.x * q.z - q.w * q.y), 2.0 * (q.y * q.z + q.w * q.x), 1.0 - 2.0 * (q.x * q.x + q.y * q.y));
    return m;
}

void Quaternion::ToMatrix4(const Quaternion& q, double* m)
{
    const RMatrix r = ToMatrix(q);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            m[4 * j + i] = (i < 3 && j < 3) ? r.At(i, j) : (i == 3 && j == 3 ? 1.0 : 0.0);
        }
    }
}

// Reads the upper left 3x3 block; a translation in the last column is ignored.
Quaternion Quaternion::FromMatrix4(const double* m)
{
    double e[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            e[i][j] = m[4 * j + i];
        }
    }
    return FromElements(e);
}

Quaternion Quaternion::FromAxisAngle(const RVector& axis, double angle)
{
    const RVector a = RVector::Divided(axis, RVector::Length(axis));
    const double s = std::sin(angle / 2.0);
    return Make(std::cos(angle / 2.0), a.x * s, a.y * s, a.z * s);
}

double Quaternion::ToAxisAngle(const Quaternion& q, RVector& axis)
{
    const double n = q.x * q.x + q.y * q.y + q.z * q.z;
    // The limit is on the squared length: 1e-6 means a vector part of length 0.001, a turn of
    // about 0.002 radians. Close to a full turn it is just as short, and angle 0 is then nearly
    // the same rotation.
    if (n > kSmallVectorPart) {
        const double len = std::sqrt(n);
        axis = RVector(q.x / len, q.y / len, q.z / len);
        // Rounding may leave w a hair outside [-1, 1].
        return 2.0 * std::acos(std::fmax(-1.0, std::fmin(1.0, q.w)));
    }
    axis = RVector(0.0, 0.0, 1.0);
    return 0.0;
}

// Equals the product of the turns c about z, b about y and a about x, so a acts first, about fixed
// axes.
Quaternion Quaternion::FromEuler(double a, double b, double c)
{
    const double sa = std::sin(a / 2.0), ca = std::cos(a / 2.0);
    const double sb = std::sin(b / 2.0), cb = std::cos(b / 2.0);
    const double sc = std::sin(c / 2.0), cc = std::cos(c / 2.0);
    return Make(ca * cb * cc + sa * sb * sc, sa * cb * cc - ca * sb * sc, sa * cb * sc + ca * sb * cc,
                ca * cb * sc - sa * sb * cc);
}

Quaternion Quaternion::FromTwoDirections(const RVector& u, const RVector& v)
{
    const double c = RVector::Dot(u, v);
    if (c > 0.99999) {
        return Make(1.0, 0.0, 0.0, 0.0);
    }
    // The half-angle formulas need no arc cosine: perpendicular directions have c = 0 and give
    // 0.7071 for both sine and cosine.
    if (c >= -0.99999) {
        const RVector n = RVector::Normalized(RVector::Cross(u, v));
        const double s = std::sqrt((1.0 - c) / 2.0);
        return Make(std::sqrt((1.0 + c) / 2.0), n.x * s, n.y * s, n.z * s);
    }
    // The cross product of opposite directions vanishes and names no axis, so a half turn about a
    // perpendicular of u is used.
    const RVector n = AnyPerpendicularUnit(u);
    return Make(0.0, n.x, n.y, n.z);
}

Quaternion Quaternion::Multiply(const Quaternion& a, const Quaternion& b)
{
    Quaternion q = Product(a, b);
    q.Normalize();
    return q;
}

// The inverse divides by the squared length, which cancels the scale of q: at length 2 the
// products grow by 4 and the inverse takes the 4 out. A zero q gives a zero vector.
RVector Quaternion::Rotate(const Quaternion& q, const RVector& v)
{
    Quaternion inv = q;
    inv.Inverse();
    const Quaternion r = Product(Product(q, Make(0.0, v.x, v.y, v.z)), inv);
    return {r.x, r.y, r.z};
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, double t)
{
    double c = Dot(a, b);
    Quaternion e = b;
    // b and -b are the same rotation; the sign with the non-negative dot product lies on the
    // shorter arc.
    if (c < 0.0) {
        e = Make(-b.w, -b.x, -b.y, -b.z);
        c = -c;
    }
    double sa = 1.0 - t;
    double sb = t;
    // sin(phi) nears zero for close inputs, so the linear weights set above are kept there. At c =
    // 0.7071 and t = 0.5, phi is 45 degrees and both weights are 0.5412.
    if (1.0 - c > 1e-6) {
        const double phi = std::acos(std::fmin(c, 1.0));
        sa = std::sin((1.0 - t) * phi) / std::sin(phi);
        sb = std::sin(t * phi) / std::sin(phi);
    }
    return Make(sa * a.w + sb * e.w, sa * a.x + sb * e.x, sa * a.y + sb * e.y, sa * a.z + sb * e.z);
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, double t)
{
    const double k = Dot(a, b) < 0.0 ? -1.0 : 1.0;
    return Make((1.0 - t) * a.w + t * k * b.w, (1.0 - t) * a.x + t * k * b.x, (1.0 - t) * a.y + t * k * b.y,
                (1.0 - t) * a.z + t * k * b.z);
}

double Quaternion::Dot(const Quaternion& a, const Quaternion& b)
{
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

Quaternion Quaternion::InverseNormalized(const Quaternion& q)
{
    Quaternion r = Make(q.w, -q.x, -q.y, -q.z);
    r.Normalize();
    return r;
}

Quaternion Quaternion::AddNormalized(const Quaternion& a, const Quaternion& b)
{
    Quaternion r = Make(a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z);
    r.Normalize();
    return r;
}

Quaternion Quaternion::SubtractNormalized(const Quaternion& a, const Quaternion& b)
{
    Quaternion r = Make(a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z);
    r.Normalize();
    return r;
}

Quaternion Quaternion::Square(const Quaternion& q)
{
    return Make(q.w * q.w - q.x * q.x - q.y * q.y - q.z * q.z, 2.0 * q.w * q.x, 2.0 * q.w * q.y, 2.0 * q.w * q.z);
}

double Quaternion::Length(const Quaternion& q)
{
    return std::sqrt(Dot(q, q));
}

// The length of v is half the turn: (0, 0, pi/4) gives 90 degrees about z. The zero case avoids 0
// / 0.
Quaternion Quaternion::Exp(const RVector& v)
{
    const double theta = RVector::Length(v);
    if (theta == 0.0) {
        return Make(1.0, v.x, v.y, v.z);
    }
    const double s = std::sin(theta) / theta;
    return Make(std::cos(theta), v.x * s, v.y * s, v.z * s);
}

namespace {

// The vector part is the axis times half the angle. The arc tangent stays within a quarter circle
// of zero, so a negative denominator gives the logarithm of -q, which is the same rotation. A zero
// denominator is the half turn, with theta at pi/2.
Quaternion LogForm(const Quaternion& q, double denominator)
{
    const RVector part(q.x, q.y, q.z);
    const double len = RVector::Length(part);
    const RVector n = len > 0.0 ? RVector::Divided(part, len) : part;
    const double theta = denominator == 0.0 ? kPi / 2.0 : std::atan(len / denominator);
    return Make(0.0, n.x * theta, n.y * theta, n.z * theta);
}

}  // namespace

Quaternion Quaternion::Log(const Quaternion& q)
{
    return LogForm(q, q.w);
}

// Dot(a, b) equals the scalar part of the product when a has unit length, so a must be normalised.
Quaternion Quaternion::RelativeLog(const Quaternion& a, const Quaternion& b)
{
    Quaternion inv = a;
    inv.Inverse();
    return LogForm(Product(inv, b), Dot(a, b));
}

Quaternion SlerpReversed(const Quaternion& a, const Quaternion& b, double t)
{
    return Quaternion::Slerp(a, b, 1.0 - t);
}

Quaternion QuaternionFromRotationVector(const RVector& v)
{
    RVector axis;
    double angle = 0.0;
    AxisAngleOfRotationVector(v, axis, angle);
    if (angle == 0.0) {
        return Quaternion();
    }
    return Quaternion::FromAxisAngle(axis, angle);
}

// Needs a unit q, since ToAxisAngle takes the angle from w.
RVector RotationVectorFromQuaternion(const Quaternion& q)
{
    RVector axis;
    const double angle = Quaternion::ToAxisAngle(q, axis);
    RVector out;
    WrapScaledRotationVector(axis, out, angle);
    return out;
}
