// Double-precision 3-vectors and 3x3 matrices of the AI. Plain values, built on the stack.
// An orientation's column j is local axis j in world coordinates (axis 2 is forward), so
// M·v turns local components into world ones and Mᵀ·v the reverse. Float data of 3D objects
// uses the same row-order layout.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

struct RVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    RVector() = default;
    RVector(double ax, double ay, double az) : x(ax), y(ay), z(az) {}

    void Set(double ax, double ay, double az);
    void Fill(double s);
    void SetAll(int n);
    void FromFloats(const float* f);
    void ToFloats(float* f) const;
    RVector& AddComponents(double ax, double ay, double az);
    RVector& SubtractComponents(double ax, double ay, double az);
    RVector& ScaleInPlace(double s);
    // 1 when any component differs from s.
    int DiffersFrom(double s) const;

    // In place; returns the former length. Vectors whose components are all ±0 or tiny
    // denormals are left alone and report their x component (0 for a zero vector).
    double Normalize()
    {
        if (UpperBitsWithoutSign(x) == 0 && UpperBitsWithoutSign(y) == 0 && UpperBitsWithoutSign(z) == 0) {
            return x;
        }
        const double length = std::sqrt(x * x + y * y + z * z);
        const double r = 1.0 / length;
        x *= r;
        y *= r;
        z *= r;
        return length;
    }

    // The first three entries of an array, widened where they are floats.
    static RVector FromArray(const double* v) { return {v[0], v[1], v[2]}; }
    static RVector FromArray(const float* v) { return {v[0], v[1], v[2]}; }
    static RVector Sum(const RVector& a, const RVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static RVector Difference(const RVector& a, const RVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static RVector Scaled(const RVector& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
    static RVector Scaled(const RVector& v, int s);
    static RVector Divided(const RVector& v, double s);
    static RVector Negated(const RVector& v) { return {-v.x, -v.y, -v.z}; }
    static double Dot(const RVector& a, const RVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static RVector Cross(const RVector& a, const RVector& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static double Length(const RVector& v) { return std::sqrt(LengthSquared(v)); }
    static double LengthSquared(const RVector& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    static RVector Normalized(const RVector& v)
    {
        RVector copy = v;
        copy.Normalize();
        return copy;
    }

    void Print(const char* label) const;

private:
    // The high word of a double without its sign: 0 for ±0 and the tiniest denormals.
    static uint32_t UpperBitsWithoutSign(double d)
    {
        return static_cast<uint32_t>(std::bit_cast<uint64_t>(d) >> 32) & 0x7FFFFFFFu;
    }
};

struct RMatrix {
    RVector row[3];

    RMatrix() = default;
    // The rotation of a rotation vector (axis = direction, angle = length).
    explicit RMatrix(const RVector& rotation);

    void FromFloats(const float* f);
    void ToFloats(float* f) const;
    void Set(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
             double m22);
    void Assign(const RMatrix& m);
    double At(int i, int j) const
    {
        const RVector& r = row[i];
        return j == 0 ? r.x : (j == 1 ? r.y : r.z);
    }
    RVector GetColumn(int j) const { return {At(0, j), At(1, j), At(2, j)}; }
    void SetColumn(int j, const RVector& v);
    static RVector Transform(const RMatrix& m, const RVector& v)
    {
        return {RVector::Dot(m.row[0], v), RVector::Dot(m.row[1], v), RVector::Dot(m.row[2], v)};
    }
    RVector RowTimes(const RVector& v) const
    {
        return {v.x * row[0].x + v.y * row[1].x + v.z * row[2].x, v.x * row[0].y + v.y * row[1].y + v.z * row[2].y,
                v.x * row[0].z + v.y * row[1].z + v.z * row[2].z};
    }
    void PostMultiply(const RMatrix& m)
    {
        for (RVector& r : row) {
            r = m.RowTimes(r);
        }
    }
    static RMatrix Product(const RMatrix& a, const RMatrix& b)
    {
        RMatrix out = a;
        out.PostMultiply(b);
        return out;
    }
    RMatrix TransposeProduct(const RMatrix& b) const;
    double Determinant() const;
    int Solve(const RVector& b, RVector& out) const;
    int SolveWithInverseDeterminant(const RVector& b, RVector& out, double r) const;
    void Orthonormalize();
    int IsOrthonormal() const;
    int operator==(const RMatrix& b) const;
    int operator!=(const RMatrix& b) const;
    int ApproxEqual(const RMatrix& b, double tol) const;
    void Print(const char* label) const;

    static RMatrix Identity();
};

void OrthonormalizeFloatMatrix(float* f);
