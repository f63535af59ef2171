// Double-precision 3-vectors and 3x3 matrices of the AI. Plain values, built on the stack.
// An orientation's column j is local axis j in world coordinates (axis 2 is forward), so
// M·v turns local components into world ones and Mᵀ·v the reverse. Float data of 3D objects
// uses the same row-order layout.
#pragma once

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
    double Normalize();

    static RVector Sum(const RVector& a, const RVector& b);
    static RVector Difference(const RVector& a, const RVector& b);
    static RVector Scaled(const RVector& v, double s);
    static RVector Scaled(const RVector& v, int s);
    static RVector Divided(const RVector& v, double s);
    static RVector Negated(const RVector& v);
    static double Dot(const RVector& a, const RVector& b);
    static RVector Cross(const RVector& a, const RVector& b);
    static double Length(const RVector& v);
    static double LengthSquared(const RVector& v);
    static RVector Normalized(const RVector& v);

    void Print(const char* label) const;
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
    double At(int i, int j) const;
    RVector GetColumn(int j) const;
    void SetColumn(int j, const RVector& v);
    static RVector Transform(const RMatrix& m, const RVector& v);
    RVector RowTimes(const RVector& v) const;
    void PostMultiply(const RMatrix& m);
    static RMatrix Product(const RMatrix& a, const RMatrix& b);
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
