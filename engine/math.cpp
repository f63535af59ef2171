/*
 * Provides vector and matrix arithmetic, approximate scalar functions, a polygon intersection test
 * and bit sets. The approximations rest on shared tables, so mathInitTables must run before the
 * table-angle functions, fastReciprocal, fastSqrt and whatever calls them, including
 * vecSolvePlanar and CheckIfPolygonsIntersect. Two angle units are in use: float angles are
 * radians, while int32_t angles count 262,144 units to a turn. Matrix products apply their
 * arguments in reverse, the second argument being the left factor, and the aiming and table
 * rotations are built on that order.
 */
#include "engine/math.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/object.h"
#include "zwk/debug.h"

namespace {

constexpr int kTableSize = 512;
constexpr int kSeedCount = 16384;

// Guards mathInitTables, which adds to g_depthBias in place and would shift it again on a second
// run.
bool g_tablesBuilt = false;
float g_cosine[kTableSize];
// g_weight0 and g_weight1 are the two interpolation weights for the low nine bits of a table
// angle; at each index they add up to 1.
float g_weight0[kTableSize];
float g_weight1[kTableSize];
float g_isqrtSeeds[kSeedCount];
float g_recipSeeds[kSeedCount];
// Holds only the base value until mathInitTables adds 1.5 * 2^52, the same constant fastFloatToInt
// uses to move an integer into the low mantissa bits.
double g_depthBias = 2147418112.0;

uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float bitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// One Newton step on the inverse-square-root seed of a non-negative float.
float isqrtRefined(float x)
{
    // Dropping 17 bits and masking off the sign leaves the 8 exponent bits and the top 6 mantissa
    // bits as the index. For x = 4 the index is 8256, its seed is 0.5, and the step gives 0.5 * (3
    // - 0.25 * 4) * 0.5 = 0.5. Index 0 holds infinity, so x must be above zero.
    float r = g_isqrtSeeds[(floatBits(x) >> 17) & (kSeedCount - 1)];
    return r * (3.0f - r * r * x) * 0.5f;
}

void tableSinCos(int32_t angle, float* s, float* c)
{
    *c = tableCosine(angle);
    *s = tableSine(angle);
}

// Builds the rotation from the axis-angle formula. The axis must have unit length, or the result
// also scales and skews. A quarter turn about z has s = 1 and c = 0, which gives m[0][1] = -1 and
// m[1][0] = 1, the same as matRotationZ.
void axisAngleFromSinCos(Mat3& r, const Vec3& u, float s, float c)
{
    const float t = 1.0f - c;
    r.m[0][0] = c + t * u.x * u.x;
    r.m[1][1] = c + t * u.y * u.y;
    r.m[2][2] = c + t * u.z * u.z;
    r.m[0][1] = t * u.x * u.y - s * u.z;
    r.m[1][0] = t * u.x * u.y + s * u.z;
    r.m[0][2] = t * u.x * u.z + s * u.y;
    r.m[2][0] = t * u.x * u.z - s * u.y;
    r.m[1][2] = t * u.y * u.z - s * u.x;
    r.m[2][1] = t * u.y * u.z + s * u.x;
}

}  // namespace

void mathInitTables()
{
    if (g_tablesBuilt) {
        return;
    }
    g_tablesBuilt = true;
    for (int k = 0; k < kTableSize; ++k) {
        g_cosine[k] = static_cast<float>(std::cos(k * (2.0 * M_PI / kTableSize)));
        g_weight0[k] = static_cast<float>(kTableSize - k) / kTableSize;
        g_weight1[k] = static_cast<float>(k) / kTableSize;
    }
    for (int k = 0; k < kSeedCount; ++k) {
        // Rebuilds the smallest float of each bucket, so this shift must match the one in
        // isqrtRefined. The seed is exact at the bottom of a bucket and slightly high above it,
        // which the Newton step corrects.
        const double f = bitsFloat(static_cast<uint32_t>(k) << 17);
        g_isqrtSeeds[k] = k == 0 ? INFINITY : static_cast<float>(1.0 / std::sqrt(f));
        g_recipSeeds[k] = k == 0 ? INFINITY : static_cast<float>(1.0 / f);
    }
    g_depthBias += 6755399441055744.0;
}

const float* mathReciprocalSeeds()
{
    return g_recipSeeds;
}
double mathProjectionDepthBias()
{
    return g_depthBias;
}

// Interpolates linearly between neighbouring table entries. Bits 9 to 17 choose the entry and the
// low nine bits the position after it: angle 256 averages entries 0 and 1. The masks reduce
// negative angles and angles beyond one turn, and (i + 1) & 511 joins the last entry back to the
// first.
float tableCosine(int32_t angle)
{
    const int i = (angle >> 9) & 511;
    const int f = angle & 511;
    return g_cosine[i] * g_weight0[f] + g_cosine[(i + 1) & 511] * g_weight1[f];
}

float tableSine(int32_t angle)
{
    // Sine is cosine a quarter turn earlier. The subtraction is unsigned because a signed one
    // could overflow near the lowest int32_t; wrapping is harmless since a turn divides 2^32.
    return tableCosine(static_cast<int32_t>(static_cast<uint32_t>(angle) - kTableAngleQuarter));
}

// Inverts tableCosine by bisection over the first half turn, where cosine falls steadily: a cosine
// below v means the angle is too large. The step count is fixed, so input outside -1..1 still
// ends, close to one end of the range.
int32_t tableAcos(float v)
{
    int32_t lo = 0;
    int32_t hi = kTableAngleHalf;
    int32_t mid = 0;
    for (int step = 0; step < 18; ++step) {
        mid = (lo + hi) >> 1;
        if (tableCosine(mid) < v) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return mid;
}

int32_t tableAsin(float v)
{
    // tableSine subtracts the same quarter turn, so feeding this result back to it gives about v.
    // The angles run from a quarter to three quarters of a turn rather than around zero; v = 0
    // gives about half a turn.
    return tableAcos(v) + kTableAngleQuarter;
}

int32_t atan2ToAngle(double y, double x)
{
    // The factor is 262144 / (2 * pi). The cast truncates toward zero, and the result can be
    // negative, down to minus half a turn, which the table functions accept.
    return static_cast<int32_t>(std::atan2(y, x) * 41721.51224087496);
}

// Squares the approximate inverse square root of |x| and puts the sign back, since 1/|x| =
// (1/sqrt|x|)^2. The result is close to, but not exactly, 1/x, and x must not be zero.
float fastReciprocal(float x)
{
    const float s = std::signbit(x) ? -1.0f : 1.0f;
    const float r = isqrtRefined(std::fabs(x));
    return s * r * r;
}

float fastSqrt(float x)
{
    return x * isqrtRefined(x);
}

int32_t fastFloatToInt(double x)
{
    const double biased = x + 6755399441055744.0;
    uint64_t bits;
    std::memcpy(&bits, &biased, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// Compounds a chance p per unit of time over t units, as one minus the chance that it never
// happens. For p = 0.5 and t = 2 this is 1 - 0.25 = 0.75.
double chanceOverTime(double p, double t)
{
    return 1.0 - std::pow(1.0 - p, t);
}

float vecLength(const Vec3& v)
{
    return std::sqrt(vecLengthSquared(v));
}
float vecDistance(const Vec3& a, const Vec3& b)
{
    const Vec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    return vecLength(d);
}
void vecSet(Vec3& v, float x, float y, float z)
{
    v = Vec3{x, y, z};
}
void vecZero(Vec3& v)
{
    v = Vec3{0.0f, 0.0f, 0.0f};
}
void vecCopy(Vec3& out, const Vec3& v)
{
    out = v;
}
void vecAdd(Vec3& out, const Vec3& a, const Vec3& b)
{
    out = Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
void vecScale(Vec3& out, const Vec3& v, float s)
{
    out = Vec3{v.x * s, v.y * s, v.z * s};
}
void vecNegate(Vec3& v)
{
    v = Vec3{-v.x, -v.y, -v.z};
}
void vecCross(Vec3& out, const Vec3& a, const Vec3& b)
{
    out = Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
void vecMidpoint(Vec3& out, const Vec3& a, const Vec3& b)
{
    out = Vec3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}
// Turns the opposite way to matRotationX applied to a column vector: a quarter turn takes (0, 0,
// 1) to (0, 1, 0). vecRotateY and vecRotateZ are likewise the transposes of their matrix
// counterparts. The new components go through locals because each one needs both old values.
void vecRotateX(Vec3& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float y = c * v.y + s * v.z;
    const float z = c * v.z - s * v.y;
    v.y = y;
    v.z = z;
}

void vecRotateY(Vec3& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float x = c * v.x - s * v.z;
    const float z = c * v.z + s * v.x;
    v.x = x;
    v.z = z;
}

void vecRotateZ(Vec3& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float x = c * v.x + s * v.y;
    const float y = c * v.y - s * v.x;
    v.x = x;
    v.y = y;
}

void vecRotateAxisAngle(Vec3& v, const Vec3& axis, float angle)
{
    Mat3 r;
    matAxisAngle(r, axis, angle);
    matTransform(v, r, v);
}

void vecRotateAxisAngleTable(Vec3& v, const Vec3& axis, int32_t angle)
{
    Mat3 r;
    matAxisAngleTable(r, axis, angle);
    matTransform(v, r, v);
}

// Removes from the axis least aligned with v its part along v, then normalises the rest. Taking
// the smallest component keeps that remainder well away from zero length. For (0, 0, 2) the tie
// between x and y goes to x, giving (1, 0, 0); a zero vector gives the same.
void vecAnyPerpendicular(Vec3& out, const Vec3& v)
{
    double u[3] = {v.x, v.y, v.z};
    const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (len > 0.0) {
        for (double& c : u) {
            c /= len;
        }
    }
    int i = 0;
    for (int k = 1; k < 3; ++k) {
        if (std::fabs(u[k]) < std::fabs(u[i])) {
            i = k;
        }
    }
    double r[3] = {-u[0] * u[i], -u[1] * u[i], -u[2] * u[i]};
    r[i] += 1.0;
    const double rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (rl > 0.0) {
        for (double& c : r) {
            c /= rl;
        }
    }
    out = Vec3{static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2])};
}

// Finds s and t with v = s * a + t * b by dropping one coordinate and applying Cramer's rule to
// the other two. The dropped axis is the one where a and b differ least. With a = (1, 0, 0), b =
// (0, 1, 0) and v = (3, 4, 0), z is dropped, det is -1, and the results are s = 3 and t = 4. The
// two coordinates kept must give a nonzero det.
void vecSolvePlanar(const Vec3& v, const Vec3& a, const Vec3& b, double* s, double* t)
{
    if (s == nullptr || t == nullptr) {
        return;
    }
    int k = 0;
    float best = (a[0] - b[0]) * (a[0] - b[0]);
    for (int axis = 1; axis < 3; ++axis) {
        const float d = (a[axis] - b[axis]) * (a[axis] - b[axis]);
        if (d < best) {
            best = d;
            k = axis;
        }
    }
    const int i = (k + 2) % 3;
    const int j = (k + 1) % 3;
    const float det = a[i] * b[j] - a[j] * b[i];
    const float r = fastReciprocal(det);
    *s = r * (v[i] * b[j] - v[j] * b[i]);
    *t = r * (v[j] * a[i] - v[i] * a[j]);
}

void vecPrint(const Vec3& v)
{
    std::printf("< %g %g %g >", v.x, v.y, v.z);
}

void matIdentity(Mat3& m)
{
    m = Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// Computes b * a. The temporary lets out be the same matrix as a or b.
void matMultiply(const Mat3& a, const Mat3& b, Mat3& out)
{
    Mat3 r;
    matMultiplyFast(a, b, r);
    out = r;
}

// Same product as matMultiply but written straight into out, so out must not be a or b: later
// elements still read the inputs.
void matMultiplyFast(const Mat3& a, const Mat3& b, Mat3& out)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.m[r][c] = b.m[r][0] * a.m[0][c] + b.m[r][1] * a.m[1][c] + b.m[r][2] * a.m[2][c];
        }
    }
}

// Computes transpose(b) * a; when b is a pure rotation this applies its inverse without building
// it.
void matMultiplyTransposed(const Mat3& a, const Mat3& b, Mat3& out)
{
    Mat3 r;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            r.m[row][c] = b.m[0][row] * a.m[0][c] + b.m[1][row] * a.m[1][c] + b.m[2][row] * a.m[2][c];
        }
    }
    out = r;
}

void matAdd(const Mat3& a, const Mat3& b, Mat3& out)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = a.m[i][j] + b.m[i][j];
        }
    }
    out = r;
}

void matSubtract(const Mat3& a, const Mat3& b, Mat3& out)
{
    Mat3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = a.m[i][j] - b.m[i][j];
        }
    }
    out = r;
}

void matNegate(Mat3& m)
{
    for (auto& row : m.m) {
        for (float& e : row) {
            e = -e;
        }
    }
}

void matScale(Mat3& out, const Mat3& m, float s)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.m[i][j] = m.m[i][j] * s;
        }
    }
}

// out must not be m, because the upper elements would be overwritten before the lower ones read
// them.
void matTranspose(Mat3& out, const Mat3& m)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            out.m[i][j] = m.m[j][i];
        }
    }
}

void matRotationX(Mat3& out, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out = Mat3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}

void matRotationY(Mat3& out, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out = Mat3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

void matRotationZ(Mat3& out, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out = Mat3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

void matAxisAngle(Mat3& out, const Vec3& axis, float angle)
{
    axisAngleFromSinCos(out, axis, std::sin(angle), std::cos(angle));
}

void matAxisAngleTable(Mat3& out, const Vec3& axis, int32_t angle)
{
    float s;
    float c;
    tableSinCos(angle, &s, &c);
    axisAngleFromSinCos(out, axis, s, c);
}

// Produces rx * ry * m, with a as the x angle and b as the y angle, both in table units.
void matRotateXYTable(Mat3& out, const Mat3& m, int32_t a, int32_t b)
{
    float sa;
    float ca;
    float sb;
    float cb;
    tableSinCos(a & (kTableAngleTurn - 1), &sa, &ca);
    tableSinCos(b & (kTableAngleTurn - 1), &sb, &cb);
    const Mat3 rx{{{1, 0, 0}, {0, ca, -sa}, {0, sa, ca}}};
    const Mat3 ry{{{cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb}}};
    Mat3 ym;
    matMultiplyFast(m, ry, ym);
    // out may be m: the product is formed in a temporary first.
    Mat3 r;
    matMultiplyFast(ym, rx, r);
    out = r;
}

void matPrint(const Mat3& m)
{
    for (const auto& row : m.m) {
        std::printf("< %g %g %g >\n", row[0], row[1], row[2]);
    }
}

namespace {

// Indexed by turn axis * 3 + point axis, this gives the axis that is neither. The entries for
// equal axes are fillers; both public callers reject that case first.
constexpr int kThirdAxis[9] = {0, 2, 1, 2, 0, 0, 1, 0, 0};

// Steps 2, 3 and 5 of pointMatrix; false when the local target lies on the turn axis.
bool pointMatrixTheta(const Mat3& m, const Vec3& origin, const Vec3& target, int n, int p, float* theta)
{
    const Vec3 d{target.x - origin.x, target.y - origin.y, target.z - origin.z};
    float local[3];
    for (int k = 0; k < 3; ++k) {
        // The columns of m are the local axes, so each dot product is the target's offset along
        // one of them.
        local[k] = d.x * m.m[0][k] + d.y * m.m[1][k] + d.z * m.m[2][k];
    }
    const int o = kThirdAxis[n * 3 + p];
    *theta = std::atan2(local[o], local[p]);
    return !(local[o] == 0.0f && local[p] == 0.0f);
}

}  // namespace

// Turns m about one of its own axes according to where the target lies. With m as identity, turn
// axis 1, point axis 2 and a target straight along +x, theta is a quarter turn and column 2 of the
// result becomes (1, 0, 0). Equal or invalid axes leave out untouched, while a target on the turn
// axis copies m.
void pointMatrix(const Mat3& m, const Vec3& origin, const Vec3& target, int turnAxis, int pointAxis, Mat3& out)
{
    if (turnAxis == pointAxis) {
        return;
    }
    if (turnAxis < 0 || turnAxis > 2 || pointAxis < 0 || pointAxis > 2) {
        std::fputs("Wrong axis given to pointMatrix\n", stdout);
        return;
    }
    float theta;
    if (!pointMatrixTheta(m, origin, target, turnAxis, pointAxis, &theta)) {
        out = m;
        return;
    }
    Mat3 r;
    if (turnAxis == 0) {
        matRotationX(r, -theta);
    } else if (turnAxis == 1) {
        matRotationY(r, theta);
    } else {
        matRotationZ(r, -theta);
    }
    // This is m * r, so the turn happens in the local frame. out may be m.
    matMultiply(r, m, out);
}

// Returns, in radians, the signed angle pointMatrix would hand to its rotation builder, or 0 for
// axes it would reject.
float pointMatrixAngle(const Mat3& m, const Vec3& origin, const Vec3& target, int turnAxis, int pointAxis)
{
    if (turnAxis == pointAxis || turnAxis < 0 || turnAxis > 2 || pointAxis < 0 || pointAxis > 2) {
        return 0.0f;
    }
    float theta;
    pointMatrixTheta(m, origin, target, turnAxis, pointAxis, &theta);
    return turnAxis == 1 ? theta : -theta;
}

namespace {

// The interval along axis k where the polygon's edges cross the other plane.
bool crossingInterval(const Vec3* points, const Polygon& poly, const Vec3& n, float d, int k, float* lo, float* hi)
{
    float ends[2] = {0.0f, 0.0f};
    int found = 0;
    const int count = poly.vertexCount;
    const Vec3* prevP = &points[poly.pointIndices[count - 1]];
    // Starting from the last vertex brings the closing edge into the loop. The polygon needs at
    // least one vertex, which the caller has checked.
    float prev = vecDot(n, *prevP) + d;
    for (int i = 0; i < count; ++i) {
        const Vec3* curP = &points[poly.pointIndices[i]];
        const float cur = vecDot(n, *curP) + d;
        // A product of zero counts as a crossing, so a vertex lying on the plane is reported by
        // both of its edges.
        if (cur * prev <= 0.0f) {
            const float span = cur - prev;
            // Interpolates to where the signed distance reaches zero: distances -1 and 3 at
            // coordinates 0 and 8 give 0 + 1 * 8 / 4 = 2. A zero span means the edge lies in the
            // plane, so its start is used and no reciprocal of zero is taken.
            const float at =
                span == 0.0f ? (*prevP)[k] : (*prevP)[k] - prev * ((*curP)[k] - (*prevP)[k]) * fastReciprocal(span);
            if (found < 2) {
                ends[found++] = at;
            } else {
                debug_print("Warning:  overflow in CheckIfPolygonsIntersect.\n");
            }
        }
        prevP = curP;
        prev = cur;
    }
    if (found != 2) {
        debug_print("Warning:  underflow in CheckIfPolygonsIntersect.\n");
        if (found == 0) {
            return false;
        }
        // A single crossing becomes an interval of zero length.
        ends[1] = ends[0];
    }
    *lo = ends[0] < ends[1] ? ends[0] : ends[1];
    *hi = ends[0] < ends[1] ? ends[1] : ends[0];
    return true;
}

// True when some vertex lies on the other side of (or on) the plane from the first one.
bool straddles(const Vec3* points, const Polygon& poly, const Vec3& n, float d)
{
    if (poly.vertexCount < 2) {
        return false;
    }
    const float e0 = vecDot(n, points[poly.pointIndices[0]]) + d;
    for (int i = 1; i < poly.vertexCount; ++i) {
        if (e0 * (vecDot(n, points[poly.pointIndices[i]]) + d) <= 0.0f) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Each polygon must reach the other's plane; both then cut the line shared by the two planes, and
// they meet if their intervals on that line overlap. pointsB and normalB stand in for b's own data
// and must be in the same space as a->points. The result is 1 or 0.
int CheckIfPolygonsIntersect(const Object3D* a, int polyA, const Object3D* b, int polyB, const Vec3* pointsB,
                             const Vec3& normalB)
{
    const Polygon& pa = a->polygons[polyA];
    const Polygon& pb = b->polygons[polyB];
    const Vec3& nA = pa.normal;
    const float dA = pa.planeD;
    // Nearly parallel planes have no usable common line, so coplanar polygons also count as not
    // intersecting, even when they overlap.
    if (std::fabs(vecDot(nA, normalB)) < 0.001f) {
        return 0;
    }
    if (pa.vertexCount < 2 || pb.vertexCount < 2) {
        return 0;
    }
    // B's plane offset is derived from the supplied points, as one stored with the polygon need
    // not match them.
    const float dB = -vecDot(normalB, pointsB[pb.pointIndices[0]]);
    if (!straddles(a->points, pa, normalB, dB)) {
        return 0;
    }
    if (!straddles(pointsB, pb, nA, dA)) {
        return 0;
    }
    Vec3 line;
    vecCross(line, nA, normalB);
    // Picks the largest component of the line's direction. Measuring along that axis keeps the
    // order of points on the line and spreads them the most.
    int k = 0;
    if (line[0] * line[0] < line[1] * line[1]) {
        k = 1;
    }
    if (line[k] * line[k] < line[2] * line[2]) {
        k = 2;
    }
    float aLo;
    float aHi;
    float bLo;
    float bHi;
    if (!crossingInterval(a->points, pa, normalB, dB, k, &aLo, &aHi)) {
        return 0;
    }
    if (!crossingInterval(pointsB, pb, nA, dA, k, &bLo, &bHi)) {
        return 0;
    }
    if (bLo > aHi) {
        return 0;
    }
    // Touching counts as meeting: intervals 2..5 and 5..9 return 1.
    return bHi >= aLo ? 1 : 0;
}

// Bit n is kept in word n / 32, so 37 sets bit 5 of word 1. Numbers outside 0..4095 are ignored,
// which keeps writes within the 128 words.
void bitSetSet(BitSet& set, int n)
{
    if (n < 0 || n >= 4096) {
        return;
    }
    set.words[n / 32] |= 1u << (n % 32);
}

// Returns 1 once two common bits are found, whether in the same word or in different ones; a
// single shared bit gives 0.
int bitSetsShareTwo(const BitSet& a, const BitSet& b)
{
    int common = 0;
    for (int w = 0; w < 128; ++w) {
        const uint32_t both = a.words[w] & b.words[w];
        if (both == 0) {
            continue;
        }
        common += __builtin_popcount(both);
        if (common > 1) {
            return 1;
        }
    }
    return 0;
}
