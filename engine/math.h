// Engine maths: float 3-vectors and row-major 3x3 matrices, the cosine, reciprocal and
// inverse-square-root lookup tables behind the renderer's hot paths, and the polygon-against-
// polygon intersection test. Tables are built once by mathInitTables before any model loads.
#pragma once

#include <cstdint>

struct Vec3 {
    float x, y, z;
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

// m[r][c]; M·v takes row r · v. Columns of an orientation are the local axes in the parent frame.
struct Mat3 {
    float m[3][3];
};

// Table angle: 2^18 units per turn.
constexpr int32_t kTableAngleTurn = 262144;
constexpr int32_t kTableAngleQuarter = 65536;
constexpr int32_t kTableAngleHalf = 131072;

void mathInitTables();
float tableCosine(int32_t angle);
float tableSine(int32_t angle);
int32_t tableAcos(float v);
int32_t tableAsin(float v);
int32_t atan2ToAngle(double y, double x);
float fastReciprocal(float x);
float fastSqrt(float x);
int32_t fastFloatToInt(double x);
double chanceOverTime(double p, double t);

// The reciprocal seeds (16,384 entries, indexed by a non-negative float's bits >> 17) and the
// projection's depth bias with the rounding constant folded in; read by the perspective projection.
const float* mathReciprocalSeeds();
double mathProjectionDepthBias();

float vecLength(const Vec3& v);
inline float vecLengthSquared(const Vec3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
float vecDistance(const Vec3& a, const Vec3& b);
void vecSet(Vec3& v, float x, float y, float z);
void vecZero(Vec3& v);
void vecCopy(Vec3& out, const Vec3& v);
inline void vecAddTo(Vec3& a, const Vec3& b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
}
inline void vecSubtract(Vec3& a, const Vec3& b)
{
    a.x -= b.x;
    a.y -= b.y;
    a.z -= b.z;
}
void vecAdd(Vec3& out, const Vec3& a, const Vec3& b);
void vecScale(Vec3& out, const Vec3& v, float s);
void vecNegate(Vec3& v);
void vecCross(Vec3& out, const Vec3& a, const Vec3& b);
void vecMidpoint(Vec3& out, const Vec3& a, const Vec3& b);
inline float vecDot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
void vecRotateX(Vec3& v, float angle);
void vecRotateY(Vec3& v, float angle);
void vecRotateZ(Vec3& v, float angle);
void vecRotateAxisAngle(Vec3& v, const Vec3& axis, float angle);
void vecRotateAxisAngleTable(Vec3& v, const Vec3& axis, int32_t angle);
void vecAnyPerpendicular(Vec3& out, const Vec3& v);
void vecSolvePlanar(const Vec3& v, const Vec3& a, const Vec3& b, double* s, double* t);
void vecPrint(const Vec3& v);

void matIdentity(Mat3& m);
inline void matTransform(Vec3& out, const Mat3& m, const Vec3& v)
{
    const Vec3 in = v;
    out.x = m.m[0][0] * in.x + m.m[0][1] * in.y + m.m[0][2] * in.z;
    out.y = m.m[1][0] * in.x + m.m[1][1] * in.y + m.m[1][2] * in.z;
    out.z = m.m[2][0] * in.x + m.m[2][1] * in.y + m.m[2][2] * in.z;
}
inline void matTransformTransposed(Vec3& out, const Mat3& m, const Vec3& v)
{
    const Vec3 in = v;
    out.x = m.m[0][0] * in.x + m.m[1][0] * in.y + m.m[2][0] * in.z;
    out.y = m.m[0][1] * in.x + m.m[1][1] * in.y + m.m[2][1] * in.z;
    out.z = m.m[0][2] * in.x + m.m[1][2] * in.y + m.m[2][2] * in.z;
}
// out = B · A; inputs are read before out is written.
void matMultiply(const Mat3& a, const Mat3& b, Mat3& out);
// out = B · A, written as it goes: out must be neither a nor b.
void matMultiplyFast(const Mat3& a, const Mat3& b, Mat3& out);
// out = Bᵀ · A.
void matMultiplyTransposed(const Mat3& a, const Mat3& b, Mat3& out);
void matAdd(const Mat3& a, const Mat3& b, Mat3& out);
void matSubtract(const Mat3& a, const Mat3& b, Mat3& out);
void matNegate(Mat3& m);
void matScale(Mat3& out, const Mat3& m, float s);
void matTranspose(Mat3& out, const Mat3& m);
void matRotationX(Mat3& out, float angle);
void matRotationY(Mat3& out, float angle);
void matRotationZ(Mat3& out, float angle);
void matAxisAngle(Mat3& out, const Vec3& axis, float angle);
void matAxisAngleTable(Mat3& out, const Vec3& axis, int32_t angle);
void matRotateXYTable(Mat3& out, const Mat3& m, int32_t a, int32_t b);
void matPrint(const Mat3& m);
void pointMatrix(const Mat3& m, const Vec3& origin, const Vec3& target, int turnAxis, int pointAxis, Mat3& out);
float pointMatrixAngle(const Mat3& m, const Vec3& origin, const Vec3& target, int turnAxis, int pointAxis);

struct Object3D;
// B's points and polygon normal are given already in A's frame.
int CheckIfPolygonsIntersect(const Object3D* a, int polyA, const Object3D* b, int polyB, const Vec3* pointsB,
                             const Vec3& normalB);

// 4,096-bit sets.
struct BitSet {
    uint32_t words[128];
};
void bitSetSet(BitSet& set, int n);
int bitSetsShareTwo(const BitSet& a, const BitSet& b);
