/*
 * Checks the engine's table-driven trigonometry, fast approximations, matrix and vector helpers,
 * polygon intersection, bit sets and reference-counted arrays. Results are compared with the
 * standard math library, with identities such as a rotation times its transpose, or with values
 * worked out by hand. Table angles are integers with 262144 units to a full turn, and the tables
 * must be filled by mathInitTables first, which the MathTest fixture does before each test. The
 * array tests run without that fixture.
 */
#include "engine/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/array.h"
#include "engine/object.h"

namespace {

class MathTest : public ::testing::Test {
protected:
    void SetUp() override { mathInitTables(); }
};

// Takes the dot product of each pair of rows: a row with itself must give 1, two different rows 0.
void expectOrthonormal(const Mat3& m, float eps = 1e-5f)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float dot = 0.0f;
            for (int k = 0; k < 3; ++k) {
                dot += m.m[i][k] * m.m[j][k];
            }
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, eps);
        }
    }
}

// An eps of 0 demands exactly equal elements, which some callers use on purpose.
void expectNearMat(const Mat3& a, const Mat3& b, float eps)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(a.m[i][j], b.m[i][j], eps) << i << "," << j;
        }
    }
}

TEST_F(MathTest, CosineTableHitsExactAnglesAndWraps)
{
    EXPECT_FLOAT_EQ(tableCosine(0), 1.0f);
    EXPECT_NEAR(tableCosine(65536), 0.0f, 1e-6f);
    EXPECT_NEAR(tableSine(65536), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(tableCosine(262144), 1.0f);
    // Negative angles wrap round: -65536 is the same as 196608, three quarters of a turn.
    EXPECT_FLOAT_EQ(tableCosine(-65536), tableCosine(262144 - 65536));
    EXPECT_FLOAT_EQ(tableCosine(-1000), tableCosine(1000));
    // The range goes beyond a full turn in both directions. The odd step shares no factor with the
    // power-of-two turn, so the samples do not keep landing on round angles.
    for (int32_t a = -300000; a < 300000; a += 7919) {
        EXPECT_NEAR(tableCosine(a), std::cos(a * 2.0 * M_PI / 262144.0), 2e-4) << a;
        EXPECT_NEAR(tableSine(a), std::sin(a * 2.0 * M_PI / 262144.0), 2e-4) << a;
    }
}

TEST_F(MathTest, ArcCosineBisectsInsideTheHalfTurn)
{
    EXPECT_EQ(tableAcos(1.0f), 0);
    // The search closes in on the half turn, 131072, without reaching it, so the result for -1 is
    // only required to be within 4 units below.
    const int32_t minusOne = tableAcos(-1.0f);
    EXPECT_LT(minusOne, 131072);
    EXPECT_GT(minusOne, 131072 - 4);
    // The sine is 0 at the half turn as well as at 0, and this function answers with the half
    // turn.
    EXPECT_NEAR(tableAsin(0.0f), 131072, 2);
    EXPECT_NEAR(tableAcos(0.5f), 262144 / 6, 16);
}

TEST_F(MathTest, FastScalarsAreCloseAndRoundToNearestEven)
{
    EXPECT_NEAR(fastReciprocal(4.0f), 0.25f, 0.001f);
    EXPECT_NEAR(fastReciprocal(-4.0f), -0.25f, 0.001f);
    for (float x : {0.001f, 0.3f, 1.0f, 7.5f, 1234.5f, 1e6f}) {
        // Multiplying by x, or dividing by the true root, makes the error relative, so one
        // tolerance serves from 0.001 up to a million.
        EXPECT_NEAR(fastReciprocal(x) * x, 1.0f, 0.002f) << x;
        EXPECT_NEAR(fastSqrt(x) / std::sqrt(x), 1.0f, 0.002f) << x;
    }
    // Both values lie halfway between two integers and go to the even one, so 2.5 falls to 2 and
    // 3.5 rises to 4.
    EXPECT_EQ(fastFloatToInt(2.5), 2);
    EXPECT_EQ(fastFloatToInt(3.5), 4);
    EXPECT_EQ(fastFloatToInt(-1.4), -1);
    // A quarter turn in double precision lands just below 65,536 and is truncated.
    EXPECT_EQ(atan2ToAngle(1.0, 0.0), 65535);
    EXPECT_EQ(atan2ToAngle(-1.0, 0.0), -65535);
    EXPECT_DOUBLE_EQ(chanceOverTime(0.1, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(chanceOverTime(1.0, 2.5), 1.0);
    // The chance of at least one hit over time t is 1 - (1 - p)^t, here 1 - 0.5 * 0.5 = 0.75.
    EXPECT_NEAR(chanceOverTime(0.5, 2.0), 0.75, 1e-12);
}

TEST_F(MathTest, RotationsAreOrthonormalAndTransposeInverts)
{
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    for (int i = 0; i < 200; ++i) {
        Mat3 rx;
        Mat3 ry;
        Mat3 rz;
        matRotationX(rx, angle(rng));
        matRotationY(ry, angle(rng));
        matRotationZ(rz, angle(rng));
        Mat3 r;
        matMultiply(rx, ry, r);
        // r is both input and output here, so the product must not overwrite elements it still
        // needs.
        matMultiply(r, rz, r);
        expectOrthonormal(r);
        Vec3 axis{coord(rng), coord(rng), coord(rng)};
        // The axis is scaled to length 1 before use; the axis-angle matrices are only orthonormal
        // for a unit axis.
        vecScale(axis, axis, 1.0f / vecLength(axis));
        Mat3 aa;
        matAxisAngle(aa, axis, angle(rng));
        expectOrthonormal(aa);
        Mat3 at;
        matAxisAngleTable(at, axis, static_cast<int32_t>(coord(rng) * 1000.0f));
        expectOrthonormal(at, 1e-4f);  // interpolated table values run slightly short
        Vec3 fixedAxis;
        // A rotation leaves its own axis where it is, which ties the matrix to the axis given and
        // not just to some rotation.
        matTransform(fixedAxis, aa, axis);
        EXPECT_NEAR(vecDistance(fixedAxis, axis), 0.0f, 1e-4f);

        const Vec3 p{coord(rng), coord(rng), coord(rng)};
        Vec3 q;
        matTransform(q, r, p);
        // For a rotation the transpose is the inverse, so q returns to p. The call also reads and
        // writes the same vector.
        matTransformTransposed(q, r, q);
        EXPECT_NEAR(vecDistance(p, q), 0.0f, 1e-3f);
        Mat3 rt;
        matTranspose(rt, r);
        Mat3 product;
        matMultiplyTransposed(r, r, product);  // rᵀ · r
        Mat3 identity;
        matIdentity(identity);
        expectNearMat(product, identity, 1e-5f);
    }
}

TEST_F(MathTest, MultiplyOrderAndAliasing)
{
    Mat3 a;
    Mat3 b;
    matRotationX(a, 0.3f);
    matRotationY(b, 1.1f);
    Mat3 separate;
    matMultiply(a, b, separate);
    Mat3 fast;
    matMultiplyFast(a, b, fast);
    expectNearMat(separate, fast, 0.0f);
    // out = B · A: applying it equals applying A first, then B.
    const Vec3 v{1.0f, 2.0f, 3.0f};
    Vec3 viaProduct;
    matTransform(viaProduct, separate, v);
    Vec3 stepwise;
    matTransform(stepwise, a, v);
    matTransform(stepwise, b, stepwise);
    EXPECT_NEAR(vecDistance(viaProduct, stepwise), 0.0f, 1e-5f);
    // The output is laid over the first input and then over the second, and both must match the
    // separate result exactly.
    Mat3 aliased = a;
    matMultiply(aliased, b, aliased);
    expectNearMat(aliased, separate, 0.0f);
    Mat3 aliasedB = b;
    matMultiply(a, aliasedB, aliasedB);
    expectNearMat(aliasedB, separate, 0.0f);

    Mat3 rotated;
    matRotateXYTable(rotated, a, 65536, 131072);
    Mat3 expect;
    Mat3 rx;
    Mat3 ry;
    matRotationX(rx, static_cast<float>(M_PI / 2));
    matRotationY(ry, static_cast<float>(M_PI));
    // Since the second argument is applied last, this builds rx * ry * a: the half turn about y
    // comes before the quarter turn about x.
    matMultiply(a, ry, expect);
    matMultiply(expect, rx, expect);
    expectNearMat(rotated, expect, 1e-5f);
}

TEST_F(MathTest, VectorRotationsTurnByMinusTheAngle)
{
    Vec3 v{0.0f, 1.0f, 0.0f};
    vecRotateX(v, static_cast<float>(M_PI / 2));
    // An ordinary quarter turn about x would take +y to +z; these helpers turn the other way and
    // give -z.
    EXPECT_NEAR(v.z, -1.0f, 1e-6f);
    Vec3 w{1.0f, 0.0f, 0.0f};
    vecRotateZ(w, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(w.y, -1.0f, 1e-6f);
    Vec3 u{1.0f, 0.0f, 0.0f};
    vecRotateY(u, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(u.z, 1.0f, 1e-6f);
    // Axis-aligned inputs are included because a cross product with one fixed helper axis would
    // vanish for one of them. The result has length 1 whatever the input length.
    for (const Vec3& in : {Vec3{1, 0, 0}, Vec3{0, 0, 5}, Vec3{1, 2, 3}, Vec3{-0.2f, 0.9f, 0.1f}}) {
        Vec3 p;
        vecAnyPerpendicular(p, in);
        EXPECT_NEAR(vecLength(p), 1.0f, 1e-6f);
        EXPECT_NEAR(vecDot(p, in), 0.0f, 1e-5f);
    }
}

TEST_F(MathTest, SolvePlanarRecoversTheFactors)
{
    const Vec3 a{1.0f, 2.0f, 0.5f};
    const Vec3 b{-0.5f, 1.0f, 3.0f};
    Vec3 v;
    Vec3 part;
    // v is built as 1.5 * a - 2 * b, so it lies in the plane of a and b and the factors are known
    // beforehand.
    vecScale(v, a, 1.5f);
    vecScale(part, b, -2.0f);
    vecAddTo(v, part);
    double s = 0.0;
    double t = 0.0;
    vecSolvePlanar(v, a, b, &s, &t);
    EXPECT_NEAR(s, 1.5, 0.01);
    EXPECT_NEAR(t, -2.0, 0.01);
    double untouched = 9.0;
    // With a null second output the first one is not written either, so the 9 stays.
    vecSolvePlanar(v, a, b, &untouched, nullptr);
    EXPECT_EQ(untouched, 9.0);
}

TEST_F(MathTest, PointMatrixSwingsThePointAxisOntoTheTarget)
{
    Mat3 m;
    matRotationZ(m, 0.4f);
    const Vec3 origin{1.0f, 1.0f, 1.0f};
    const Vec3 target{4.0f, -2.0f, 1.5f};
    Mat3 out;
    pointMatrix(m, origin, target, 1, 2, out);  // turn about local y, point local z
    Vec3 d = target;
    vecSubtract(d, origin);
    Vec3 local;
    // Seen from the turned matrix, the target has no sideways part and lies in front. Its local y
    // is left unchecked, since a turn about y cannot change it.
    matTransformTransposed(local, out, d);
    EXPECT_NEAR(local.x, 0.0f, 1e-4f);
    EXPECT_GT(local.z, 0.0f);
    expectOrthonormal(out);

    // Straight along the point axis: no turn; on the turn axis: an exact copy.
    Mat3 identity;
    matIdentity(identity);
    Mat3 same;
    pointMatrix(identity, Vec3{0, 0, 0}, Vec3{0, 0, 5}, 1, 2, same);
    expectNearMat(same, identity, 0.0f);
    Mat3 copy;
    // The target is the matrix's own y column, so it lies on the turn axis, where no turn could
    // bring it closer.
    pointMatrix(m, Vec3{0, 0, 0}, Vec3{m.m[0][1], m.m[1][1], m.m[2][1]}, 1, 2, copy);
    expectNearMat(copy, m, 0.0f);
    // The target is equally far along x and z, hence 45 degrees. In the next check the turn axis
    // and the point axis are the same, and the angle is 0.
    EXPECT_FLOAT_EQ(pointMatrixAngle(identity, Vec3{0, 0, 0}, Vec3{1, 0, 1}, 1, 2), static_cast<float>(M_PI / 4));
    EXPECT_FLOAT_EQ(pointMatrixAngle(identity, Vec3{0, 0, 0}, Vec3{1, 0, 1}, 2, 2), 0.0f);

    Mat3 untouched = identity;
    testing::internal::CaptureStdout();
    // Axes are numbered 0 to 2, so 3 is refused with a message and the output matrix keeps its
    // former contents.
    pointMatrix(m, origin, target, 3, 2, untouched);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrong axis given to pointMatrix\n");
    expectNearMat(untouched, identity, 0.0f);
}

// One square polygon per node, described by its four corners.
struct SquareNode {
    // node and poly point into this object's own arrays, so a copied SquareNode would still refer
    // to the original's points.
    Object3D node{};
    Vec3 points[4];
    uint16_t indices[4] = {0, 1, 2, 3};
    Polygon poly{};

    SquareNode(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3)
    {
        points[0] = c0;
        points[1] = c1;
        points[2] = c2;
        points[3] = c3;
        poly.pointIndices = indices;
        poly.vertexCount = 4;
        // The normal comes from the first two edges only, so the fourth corner has to lie in the
        // plane of the other three.
        Vec3 e1 = c1;
        vecSubtract(e1, c0);
        Vec3 e2 = c2;
        vecSubtract(e2, c1);
        vecCross(poly.normal, e1, e2);
        vecScale(poly.normal, poly.normal, 1.0f / vecLength(poly.normal));
        // Chosen so that dot(normal, p) + planeD is 0 for a point p on the plane.
        poly.planeD = -vecDot(poly.normal, c0);
        node.points = points;
        node.polygons = &poly;
        node.polygonCount = 1;
        node.pointCount = 4;
    }
};

TEST_F(MathTest, PolygonIntersection)
{
    // A square in the plane z = 0.
    SquareNode a(Vec3{-1, -1, 0}, Vec3{1, -1, 0}, Vec3{1, 1, 0}, Vec3{-1, 1, 0});
    // Tilted squares crossing it, and a parallel-offset one that never reaches it.
    SquareNode crossing(Vec3{-0.5f, -0.5f, -1}, Vec3{0.5f, -0.5f, -1}, Vec3{0.5f, 0.5f, 1}, Vec3{-0.5f, 0.5f, 1});
    // This square does cross z = 0, but at x from 3 to 4, outside the first square, which ends at
    // x = 1.
    SquareNode beside(Vec3{3, -0.5f, -1}, Vec3{4, -0.5f, -1}, Vec3{4, 0.5f, 1}, Vec3{3, 0.5f, 1});
    SquareNode above(Vec3{-0.5f, -0.5f, 1}, Vec3{0.5f, -0.5f, 1}, Vec3{0.5f, 0.5f, 3}, Vec3{-0.5f, 0.5f, 3});
    // Upright: the normals are at right angles and the test rejects it.
    SquareNode upright(Vec3{-0.5f, 0, -1}, Vec3{0.5f, 0, -1}, Vec3{0.5f, 0, 1}, Vec3{-0.5f, 0, 1});
    // Touches the plane with one corner exactly at (0.5, 0.5, 0).
    SquareNode touching(Vec3{0.5f, 0.5f, 0}, Vec3{1.5f, 0.5f, 1}, Vec3{1.5f, 1.5f, 2}, Vec3{0.5f, 1.5f, 1});
    struct Case {
        const char* name;
        const SquareNode* b;
        int expect;
    } cases[] = {{"crossing", &crossing, 1},
                 {"beside", &beside, 0},
                 {"above", &above, 0},
                 {"upright", &upright, 0},
                 {"touching", &touching, 1}};
    for (const Case& c : cases) {
        // Index 0 picks the only polygon of each node. The second polygon's points and normal are
        // passed separately besides its node.
        EXPECT_EQ(CheckIfPolygonsIntersect(&a.node, 0, &c.b->node, 0, c.b->points, c.b->poly.normal), c.expect)
            << c.name;
    }
}

TEST_F(MathTest, BitSetsNeedTwoCommonBits)
{
    BitSet a{};
    BitSet b{};
    bitSetSet(a, 5);
    bitSetSet(b, 5);
    // One common bit is not enough; the pair at 4000 makes the second.
    EXPECT_EQ(bitSetsShareTwo(a, b), 0);
    bitSetSet(a, 4000);
    bitSetSet(b, 4000);
    EXPECT_EQ(bitSetsShareTwo(a, b), 1);
    // Bit 4000 falls in word 125 as its lowest bit, since 125 * 32 = 4000.
    EXPECT_EQ(a.words[4000 / 32], 1u << (4000 % 32));
}

TEST(ArrayTest, CountsShareAndFree)
{
    Vec3* points = pointArrayNew(3);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(arrayRefCount(points), 1);
    EXPECT_EQ(points[2].z, 0.0f);
    EXPECT_EQ(pointArrayAddRef(points), points);
    // Release returns 0 while another holder remains and 1 once the last one lets go.
    EXPECT_EQ(pointArrayRelease(points), 0);
    points[1].y = 7.0f;
    // Growing may move the block, so the returned pointer replaces the old one. Contents and count
    // carry over.
    points = pointArrayResize(points, 1000);
    EXPECT_EQ(points[1].y, 7.0f);
    EXPECT_EQ(arrayRefCount(points), 1);
    EXPECT_EQ(pointArrayRelease(points), 1);

    Polygon* polys = polygonArrayNew(2);
    polys[0].vertexCount = 3;
    polys[0].vertexNormals = static_cast<Vec3*>(std::calloc(3, sizeof(Vec3)));
    polys[0].vertexNormals[2].x = 4.0f;
    // polys is not touched after this call. The normals are checked through the new array, and the
    // later release is given 2, the number of polygons in use, not 10.
    Polygon* grown = polygonArrayGrowCopy(polys, 2, 10);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0].vertexNormals[2].x, 4.0f);
    EXPECT_EQ(arrayRefCount(grown), 1);
    EXPECT_EQ(polygonArrayRelease(grown, 2), 1);

    Surface* surfaces = surfaceArrayNew(1);
    // The test never frees this list itself; it is handed over to the surface array.
    surfaces[0].polygonList = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
    EXPECT_EQ(surfaceArrayRelease(surfaces, 1), 1);
}

TEST(ArrayDeathTest, ReleasingPastZeroEndsTheProgram)
{
    // The block runs in a child process, so its exit does not end the test run. The count sits 16
    // bytes before the data; writing 0 there makes the next release go below zero, which must end
    // with exit code 1.
    EXPECT_EXIT(
        {
            uint8_t* bytes = byteArrayNew(4);
            byteArrayRelease(bytes);
            // The freed header is reused by a second allocation of the same size with count 0.
            uint8_t* again = byteArrayNew(4);
            again[-16] = 0;
            byteArrayRelease(again);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
