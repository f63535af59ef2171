/*
 * Checks the vector and 3x3 matrix arithmetic that the motion code builds on. Results are compared
 * with hand-worked values or with a second route to the same answer, such as a product applied at
 * once against its factors applied in turn. Matrices are filled row by row and multiply column
 * vectors, so the columns of an orientation are the local axes in world terms. Edge cases include
 * zero and denormal vectors, singular matrices and the borders of the tolerances.
 */
#include "game/ai/motion/rvector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The result is X * Y * Z, so a vector is turned about z first and about x last. Being a product
// of rotations it is orthonormal, which the tests below rely on when they use the transpose as the
// inverse.
RMatrix Rotated(double ax, double ay, double az)
{
    RMatrix m;
    m.Set(1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax));
    RMatrix y;
    y.Set(std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay));
    RMatrix z;
    z.Set(std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1);
    return RMatrix::Product(RMatrix::Product(m, y), z);
}

TEST(RVector, ElementaryOperations)
{
    const RVector a(1, 2, 3);
    const RVector b(-4, 5, 0.5);
    const RVector c = RVector::Cross(a, b);
    EXPECT_DOUBLE_EQ(c.x, 2 * 0.5 - 3 * 5);
    EXPECT_DOUBLE_EQ(c.y, 3 * -4 - 1 * 0.5);
    EXPECT_DOUBLE_EQ(c.z, 1 * 5 - 2 * -4);
    // A cross product is perpendicular to both factors; here the sum is -14 - 25 + 39 = 0.
    EXPECT_DOUBLE_EQ(RVector::Dot(c, a), 0.0);
    EXPECT_DOUBLE_EQ(RVector::Dot(a, b), -4 + 10 + 1.5);
    const RVector d = RVector::Difference(a, b);
    EXPECT_DOUBLE_EQ(d.x, 5);
    EXPECT_DOUBLE_EQ(RVector::Scaled(a, 2).z, 6);
    EXPECT_DOUBLE_EQ(RVector::Divided(a, 4).y, 0.5);
    RVector e;
    e.SetAll(3);
    // The calls return the vector itself and can be chained: x becomes 3 + 1 = 4, y becomes 3 - 1
    // = 2 and z becomes 3 - 1 = 2.
    e.AddComponents(1, 0, -1).SubtractComponents(0, 1, 0);
    EXPECT_DOUBLE_EQ(e.x, 4);
    EXPECT_DOUBLE_EQ(e.y, 2);
    EXPECT_DOUBLE_EQ(e.z, 2);
}

TEST(RVector, NormalizeFollowsTheEngineRule)
{
    RVector zero;
    EXPECT_EQ(zero.Normalize(), 0.0);
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(RVector::Normalized(RVector()).y, 0.0);

    // Components this small are left alone and x is reported as the length.
    const double tiny = std::numeric_limits<double>::denorm_min() * 5;
    RVector small(tiny, -tiny, 0.0);
    EXPECT_EQ(small.Normalize(), tiny);
    EXPECT_EQ(small.y, -tiny);

    RVector v(3, 0, 4);
    EXPECT_DOUBLE_EQ(v.Normalize(), 5.0);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.z, 0.8);
}

TEST(RMatrix, SolveAndSingularMatrices)
{
    RMatrix m;
    m.Set(2, 1, 0, 0, 3, 1, 1, 0, 4);
    const RVector x(1, -2, 0.5);
    // Building b from a known x, here (0, -5.5, 3), lets Solve be checked by getting x back.
    const RVector b = RMatrix::Transform(m, x);
    RVector out;
    ASSERT_EQ(m.Solve(b, out), 1);
    EXPECT_NEAR(out.x, 1, 1e-12);
    EXPECT_NEAR(out.y, -2, 1e-12);
    EXPECT_NEAR(out.z, 0.5, 1e-12);

    // Zero determinants of either sign are refused and leave the output alone.
    RMatrix singular;
    // The second row is twice the first, which makes the determinant 0.
    singular.Set(1, 2, 3, 2, 4, 6, 0, 1, 1);
    RMatrix negZero;
    negZero.Set(-1, 0, 0, 0, 0, 0, 0, 0, 1);
    for (const RMatrix& s : {singular, negZero, RMatrix()}) {
        RVector untouched(7, 8, 9);
        EXPECT_EQ(s.Solve(b, untouched), 0);
        EXPECT_EQ(untouched.x, 7);
        EXPECT_EQ(untouched.z, 9);
    }
}

TEST(RMatrix, OrthonormalityTolerance)
{
    // Columns (1, 0, 0) and (e, 1, 0): the off-diagonal of Mᵀ·M is e, the diagonal 1 + e².
    for (const double e : {0.1, -0.1, 0.11, -0.11}) {
        RMatrix m = RMatrix::Identity();
        m.row[0].y = e;
        EXPECT_EQ(m.IsOrthonormal(), std::fabs(e) <= 0.1 ? 1 : 0) << e;
    }
    EXPECT_EQ(RMatrix::Identity().IsOrthonormal(), 1);
    EXPECT_EQ(RMatrix().IsOrthonormal(), 0);
}

TEST(RMatrix, ApproxEqualIsRelativeExceptAtZero)
{
    const double tol = 1e-3;
    RMatrix a = RMatrix::Identity();
    RMatrix b = RMatrix::Identity();
    // The entry compared against is 0, where a relative difference has no meaning, so tol counts
    // as an absolute bound: half of it passes and twice it fails.
    b.row[0].y = 0.5 * tol;
    EXPECT_EQ(a.ApproxEqual(b, tol), 1);
    b.row[0].y = 2 * tol;
    EXPECT_EQ(a.ApproxEqual(b, tol), 0);
    RMatrix big = a;
    big.row[1].y = 1000.0;
    RMatrix bigB = big;
    bigB.row[1].y = 1000.5;  // relative 5e-4
    EXPECT_EQ(big.ApproxEqual(bigB, tol), 1);
    EXPECT_EQ(a == a, 1);
    // The comparison operators use no tolerance, unlike ApproxEqual.
    EXPECT_EQ(a != b, 1);
}

TEST(RMatrix, FloatRoundTripAndLocalWorld)
{
    const float f[9] = {0.1f, 0.2f, 0.3f, -0.4f, 0.5f, 0.6f, 0.7f, -0.8f, 0.9f};
    RMatrix m;
    m.FromFloats(f);
    // Entry (1, 0) is f[3], the first of the second row. Widening a float to double loses nothing,
    // so the way back must give the very same floats.
    EXPECT_DOUBLE_EQ(m.At(1, 0), static_cast<double>(-0.4f));
    float back[9];
    m.ToFloats(back);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(back[k], f[k]);
    }

    const RMatrix o = Rotated(0.3, -1.1, 2.0);
    const RVector w(3, -7, 11);
    // RowTimes multiplies by the transpose and takes a world vector into local axes; Transform
    // takes it back. The round trip holds only because o is orthonormal.
    const RVector again = RMatrix::Transform(o, o.RowTimes(w));
    EXPECT_NEAR(again.x, w.x, 1e-12);
    EXPECT_NEAR(again.y, w.y, 1e-12);
    EXPECT_NEAR(again.z, w.z, 1e-12);
    // Column 2 is local axis 2 in world terms.
    const RVector forward = RMatrix::Transform(o, RVector(0, 0, 1));
    EXPECT_DOUBLE_EQ(forward.x, o.GetColumn(2).x);
    EXPECT_DOUBLE_EQ(forward.y, o.GetColumn(2).y);
}

TEST(RMatrix, ProductsAgree)
{
    const RMatrix a = Rotated(0.2, 0.4, 0.6);
    RMatrix b;
    b.Set(1, 2, 3, 4, 5, 6, 7, 8, 10);
    const RMatrix p = RMatrix::Product(a, b);
    const RVector v(1, -1, 2);
    // In a product the right factor acts first, so p * v has to equal a * (b * v).
    const RVector lhs = RMatrix::Transform(p, v);
    const RVector rhs = RMatrix::Transform(a, RMatrix::Transform(b, v));
    EXPECT_NEAR(lhs.x, rhs.x, 1e-12);
    EXPECT_NEAR(lhs.z, rhs.z, 1e-12);
    // This is the transpose of a times b without a separate transpose step, so it must match
    // RowTimes applied after b.
    const RMatrix tp = a.TransposeProduct(b);
    const RVector t1 = RMatrix::Transform(tp, v);
    const RVector t2 = a.RowTimes(RMatrix::Transform(b, v));
    EXPECT_NEAR(t1.y, t2.y, 1e-12);
    // Along the first row: 1 * 2 - 2 * (-2) + 3 * (-3) = -3.
    EXPECT_NEAR(b.Determinant(), -3.0, 1e-12);
}

TEST(RMatrix, OrthonormalizeKeepsAxisZeroDirection)
{
    RMatrix m = Rotated(0.5, 0.1, -0.7);
    // The three changes stretch and skew the axes slightly, as accumulated error would. Axis 0 is
    // only rescaled, and the other two are fitted to it.
    m.row[0].x *= 1.05;
    m.row[1].z += 0.03;
    m.row[2].y -= 0.02;
    const RVector axis0 = RVector::Normalized(m.GetColumn(0));
    m.Orthonormalize();
    const RMatrix p = m.TransposeProduct(m);
    EXPECT_EQ(RMatrix::Identity().ApproxEqual(p, 1e-12), 1);
    EXPECT_NEAR(m.GetColumn(0).x, axis0.x, 1e-15);
    EXPECT_NEAR(m.GetColumn(0).y, axis0.y, 1e-15);
    // A negative determinant would mean that one axis had been flipped and the frame mirrored.
    EXPECT_GT(m.Determinant(), 0.0);

    float f[9];
    // The float version gets a fresh and larger distortion, since m was already repaired above.
    m.row[2].z *= 1.3;
    m.ToFloats(f);
    OrthonormalizeFloatMatrix(f);
    RMatrix g;
    g.FromFloats(f);
    EXPECT_EQ(g.IsOrthonormal(), 1);
}

}  // namespace
