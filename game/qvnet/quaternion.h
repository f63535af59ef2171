// Unit quaternions for orientations and spins sent over the network: w is the scalar part. The
// quaternion q and the rotation matrix R describe the same rotation when R·v is the vector part
// of q·(0, v)·q⁻¹; a·b applies b first, then a.
#pragma once

#include "game/ai/motion/rvector.h"

struct Quaternion {
    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    void SetIdentity();
    void Copy(const Quaternion& q);
    // In place: divided by its length when that is positive.
    void Normalize();
    // In place: the conjugate divided by the squared length.
    void Inverse();
    // In place: the rotation about the same axis by f times the angle; returns the new angle.
    double ScaleAngle(double f);

    static Quaternion FromMatrix(const RMatrix& r);
    static RMatrix ToMatrix(const Quaternion& q);
    // Column-major 4x4 (element (i, j) at m[4j + i]).
    static void ToMatrix4(const Quaternion& q, double* m);
    static Quaternion FromMatrix4(const double* m);
    // The axis must not be zero.
    static Quaternion FromAxisAngle(const RVector& axis, double angle);
    // Returns the angle; axis (0, 0, 1) and angle 0 for a rotation too small to name its axis.
    static double ToAxisAngle(const Quaternion& q, RVector& axis);
    static Quaternion FromEuler(double a, double b, double c);
    // The rotation turning unit direction u onto unit direction v.
    static Quaternion FromTwoDirections(const RVector& u, const RVector& v);
    // The Hamilton product, normalised.
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
    // q need not be a unit quaternion.
    static RVector Rotate(const Quaternion& q, const RVector& v);
    // Along the shorter arc; not normalised again.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, double t);
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, double t);
    static double Dot(const Quaternion& a, const Quaternion& b);
    static Quaternion InverseNormalized(const Quaternion& q);
    static Quaternion AddNormalized(const Quaternion& a, const Quaternion& b);
    static Quaternion SubtractNormalized(const Quaternion& a, const Quaternion& b);
    static Quaternion Square(const Quaternion& q);
    static double Length(const Quaternion& q);
    static Quaternion Exp(const RVector& v);
    static Quaternion Log(const Quaternion& q);
    // The logarithm form of a⁻¹·b.
    static Quaternion RelativeLog(const Quaternion& a, const Quaternion& b);
};

Quaternion SlerpReversed(const Quaternion& a, const Quaternion& b, double t);
Quaternion QuaternionFromRotationVector(const RVector& v);
RVector RotationVectorFromQuaternion(const Quaternion& q);
