// Quaternions against the rotation matrices and rotation vectors of the AI library.
#include "game/qvnet/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quaternion_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// q and -q are the same rotation, so the sign of the dot product is ignored. A dot of 1 means
// equality only for unit quaternions.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, double tol = 1e-9)
{
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0, tol);
}

void ExpectNearVec(const RVector& a, const RVector& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Sets the components as given, without normalizing, so tests can build zero and double-length
// quaternions.
Quaternion Q(double w, double x, double y, double z)
{
    Quaternion q;
    q.w = w;
    q.x = x;
    q.y = y;
    q.z = z;
    return q;
}

TEST(Quaternion, MatrixConversionsAgreeWithRotationVectors)
{
    // Each vector's direction is the axis and its length the angle. The half turns have w = 0, so
    // a conversion that divides by w would fail on them; the zero vector has no axis at all.
    const RVector rotations[] = {{0.0, 0.0, 0.0}, {0.0, 0.0, kPi}, {kPi, 0.0, 0.0}, {0.3, -1.2, 0.7},
                                 {0.0, 3.0, 0.1}, {-2.0, 0.5, 1.5}};
    const RVector v(0.4, -1.0, 2.5);
    for (const RVector& rv : rotations) {
        const RMatrix m(rv);
        const Quaternion q = Quaternion::FromMatrix(m);
        EXPECT_NEAR(Quaternion::Length(q), 1.0, 1e-9);
        EXPECT_TRUE(Quaternion::ToMatrix(q).ApproxEqual(m, 1e-9)) << rv.x << " " << rv.y << " " << rv.z;
        ExpectNearVec(Quaternion::Rotate(q, v), RMatrix::Transform(m, v));
        ExpectSameRotation(QuaternionFromRotationVector(rv), q);
        double m4[16];
        Quaternion::ToMatrix4(q, m4);
        EXPECT_EQ(m4[15], 1.0);
        // The round trip holds only if both directions use the same element order; a transposed
        // matrix would give the inverse rotation.
        ExpectSameRotation(Quaternion::FromMatrix4(m4), q);
    }
    // Fixed values, as the checks above only compare conversions with each other. A half turn
    // about z has w = cos 90° = 0 and z = sin 90° = 1.
    ExpectSameRotation(Quaternion::FromMatrix(RMatrix::Identity()), Q(1, 0, 0, 0));
    ExpectSameRotation(Quaternion::FromMatrix(RMatrix(RVector(0.0, 0.0, kPi))), Q(0, 0, 0, 1));
}

TEST(Quaternion, AxisAngleAndScaling)
{
    RVector axis;
    // No rotation has no axis of its own, so exactly the z axis is expected, with tolerance 0.
    EXPECT_EQ(Quaternion::ToAxisAngle(Quaternion(), axis), 0.0);
    ExpectNearVec(axis, RVector(0.0, 0.0, 1.0), 0.0);

    // The axis of length 2 must count as a unit axis. ScaleAngle changes q in place and returns
    // the new angle, 1.0 * 0.5.
    Quaternion q = Quaternion::FromAxisAngle(RVector(2.0, 0.0, 0.0), 1.0);
    EXPECT_NEAR(q.ScaleAngle(0.5), 0.5, 1e-12);
    ExpectSameRotation(q, Quaternion::FromAxisAngle(RVector(1.0, 0.0, 0.0), 0.5));

    const RVector rv(0.2, -0.4, 1.1);
    ExpectNearVec(RotationVectorFromQuaternion(QuaternionFromRotationVector(rv)), rv);
    ExpectNearVec(RotationVectorFromQuaternion(Quaternion()), RVector());
}

TEST(Quaternion, ProductsAndRotation)
{
    // The order of these quarter turns matters: x ends at y with b first, but at z with a first.
    const Quaternion a = Quaternion::FromAxisAngle(RVector(0.0, 0.0, 1.0), kPi / 2.0);
    const Quaternion b = Quaternion::FromAxisAngle(RVector(1.0, 0.0, 0.0), kPi / 2.0);
    // b first, then a: x stays x under b, then turns to y.
    ExpectNearVec(Quaternion::Rotate(Quaternion::Multiply(a, b), RVector(1.0, 0.0, 0.0)), RVector(0.0, 1.0, 0.0));
    // A quaternion of length 2 rotates as its unit quaternion.
    const Quaternion twice = Q(2.0 * a.w, 2.0 * a.x, 2.0 * a.y, 2.0 * a.z);
    // Without dividing by the squared length, the result would be 4 times too long.
    ExpectNearVec(Quaternion::Rotate(twice, RVector(1.0, 2.0, 3.0)), Quaternion::Rotate(a, RVector(1.0, 2.0, 3.0)));
    // The zero quaternion has no inverse and does not become NaN.
    Quaternion zero = Q(0, 0, 0, 0);
    zero.Inverse();
    EXPECT_EQ(zero.w, 0.0);
    const Quaternion sq = Quaternion::Square(a);
    ExpectSameRotation(sq, Quaternion::FromAxisAngle(RVector(0.0, 0.0, 1.0), kPi));
}

TEST(Quaternion, SlerpTakesTheShorterArc)
{
    const Quaternion q = Quaternion::FromAxisAngle(RVector(0.0, 1.0, 0.0), 0.8);
    // The same rotation with a dot product of -1. Slerp must flip one end, so even t = 1 gives q
    // and not its negative.
    const Quaternion minus = Q(-q.w, -q.x, -q.y, -q.z);
    for (double t : {0.0, 0.3, 1.0}) {
        const Quaternion s = Quaternion::Slerp(q, minus, t);
        EXPECT_NEAR(s.w, q.w, 1e-9);
        EXPECT_NEAR(s.y, q.y, 1e-9);
    }
    const Quaternion id;
    const Quaternion half = Quaternion::Slerp(id, q, 0.5);
    ExpectSameRotation(half, Quaternion::FromAxisAngle(RVector(0.0, 1.0, 0.0), 0.4));
    // The reversed form counts t from the other end: 0.25 there is 1 - 0.25 = 0.75 here.
    ExpectSameRotation(SlerpReversed(id, q, 0.25), Quaternion::Slerp(id, q, 0.75));
}

TEST(Quaternion, TwoDirections)
{
    const RVector u(1.0, 0.0, 0.0);
    // For the opposite and the equal direction the cross product with u is zero and gives no axis,
    // so both need their own handling.
    for (const RVector& v : {RVector(0.0, 1.0, 0.0), RVector(-1.0, 0.0, 0.0), RVector(1.0, 0.0, 0.0),
                             RVector::Normalized(RVector(-1.0, 1.0, 1.0))}) {
        ExpectNearVec(Quaternion::Rotate(Quaternion::FromTwoDirections(u, v), u), v, 1e-4);
    }
}

}  // namespace

}  // namespace quaternion_test
