/*
 * Converts, combines, solves and re-squares the double-precision vectors and matrices. Float
 * arrays come in and go out in row order, while the orientation routines work on columns, reached
 * through GetColumn and SetColumn. Solving rests on the determinant, and the orthonormality test
 * on the product of the transpose with the matrix itself. No state is shared between calls;
 * results land in the object, the return value or an out argument.
 */
#include "game/ai/motion/rvector.h"

#include <cmath>
#include <cstdint>

#include "zwk/debug.h"

namespace {

double& Component(RVector& v, int j)
{
    // Any index other than 0 and 1 selects z; there is no range check.
    return j == 0 ? v.x : (j == 1 ? v.y : v.z);
}

}  // namespace

void RVector::Set(double ax, double ay, double az)
{
    x = ax;
    y = ay;
    z = az;
}

void RVector::Fill(double s)
{
    x = s;
    y = s;
    z = s;
}

void RVector::SetAll(int n)
{
    Fill(static_cast<double>(n));
}

void RVector::FromFloats(const float* f)
{
    x = f[0];
    y = f[1];
    z = f[2];
}

void RVector::ToFloats(float* f) const
{
    f[0] = static_cast<float>(x);
    f[1] = static_cast<float>(y);
    f[2] = static_cast<float>(z);
}

RVector& RVector::AddComponents(double ax, double ay, double az)
{
    x += ax;
    y += ay;
    z += az;
    return *this;
}

RVector& RVector::SubtractComponents(double ax, double ay, double az)
{
    x -= ax;
    y -= ay;
    z -= az;
    return *this;
}

RVector& RVector::ScaleInPlace(double s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

int RVector::DiffersFrom(double s) const
{
    // A NaN component compares unequal to everything, so it always yields 1.
    return x != s || y != s || z != s ? 1 : 0;
}

RVector RVector::Scaled(const RVector& v, int s)
{
    return Scaled(v, static_cast<double>(s));
}

RVector RVector::Divided(const RVector& v, double s)
{
    // Multiplying by one reciprocal can differ from three true divisions in the last bit.
    const double r = 1.0 / s;
    return {v.x * r, v.y * r, v.z * r};
}

void RVector::Print(const char* label) const
{
    debug_print("%s (%lf, %lf, %lf)\n", label, x, y, z);
}

void RMatrix::FromFloats(const float* f)
{
    for (int k = 0; k < 9; ++k) {
        // Entry k belongs to row k / 3 and column k % 3: entry 5 is row 1, column 2.
        Component(row[k / 3], k % 3) = f[k];
    }
}

void RMatrix::ToFloats(float* f) const
{
    for (int k = 0; k < 9; ++k) {
        f[k] = static_cast<float>(At(k / 3, k % 3));
    }
}

void RMatrix::Set(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
                  double m22)
{
    row[0].Set(m00, m01, m02);
    row[1].Set(m10, m11, m12);
    row[2].Set(m20, m21, m22);
}

void RMatrix::Assign(const RMatrix& m)
{
    row[0] = m.row[0];
    row[1] = m.row[1];
    row[2] = m.row[2];
}

void RMatrix::SetColumn(int j, const RVector& v)
{
    const double c[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        Component(row[i], j) = c[i];
    }
}

RMatrix RMatrix::TransposeProduct(const RMatrix& b) const
{
    RMatrix out;
    for (int i = 0; i < 3; ++i) {
        // Row i of the transpose is column i of this matrix, so no transposed copy is needed.
        out.row[i] = b.RowTimes(GetColumn(i));
    }
    return out;
}

double RMatrix::Determinant() const
{
    return RVector::Dot(row[0], RVector::Cross(row[1], row[2]));
}

int RMatrix::Solve(const RVector& b, RVector& out) const
{
    return SolveWithInverseDeterminant(b, out, 1.0 / Determinant());
}

// Takes the reciprocal of this matrix's determinant, so a caller with several right-hand sides can
// compute it once. On refusal out keeps its old value.
int RMatrix::SolveWithInverseDeterminant(const RVector& b, RVector& out, double r) const
{
    // Also refuses NaN: a zero determinant gives +infinity here.
    // A singular matrix gives ±infinity (the sign of a zero determinant varies) or NaN here.
    if (!(std::fabs(r) <= 1e40)) {
        return 0;
    }
    // Cramer's rule: unknown j is the determinant with column j replaced by b, over the full
    // determinant. For the diagonal matrix (2, 4, 5) and b = (2, 8, 15), r is 1/40 and the
    // determinants 40, 80 and 120 give (1, 2, 3).
    RMatrix m0 = *this;
    RMatrix m1 = *this;
    RMatrix m2 = *this;
    m0.SetColumn(0, b);
    m1.SetColumn(1, b);
    m2.SetColumn(2, b);
    out.Set(r * m0.Determinant(), r * m1.Determinant(), r * m2.Determinant());
    return 1;
}

// Gram-Schmidt on the columns: column 0 keeps its direction, while 1 and then 2 (forward) are bent
// to fit. A mirrored matrix stays mirrored, since column 2 is not rebuilt from a cross product.
void RMatrix::Orthonormalize()
{
    RVector c0 = GetColumn(0);
    RVector c1 = GetColumn(1);
    RVector c2 = GetColumn(2);
    c0.Normalize();
    // The projection is right only because c0 already has unit length; the same holds for c1 in
    // the next step.
    c1 = RVector::Difference(c1, RVector::Scaled(c0, RVector::Dot(c0, c1)));
    c1.Normalize();
    c2 = RVector::Difference(
        c2, RVector::Sum(RVector::Scaled(c0, RVector::Dot(c2, c0)), RVector::Scaled(c1, RVector::Dot(c2, c1))));
    c2.Normalize();
    SetColumn(0, c0);
    SetColumn(1, c1);
    SetColumn(2, c2);
}

int RMatrix::IsOrthonormal() const
{
    const RMatrix p = TransposeProduct(*this);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double expected = i == j ? 1.0 : 0.0;
            // The tolerance applies to squared lengths on the diagonal: an axis of length 1.04
            // gives 1.0816 and passes, 1.05 gives 1.1025 and fails. The negated test rejects NaN.
            // Mirrored matrices pass.
            if (!(std::fabs(p.At(i, j) - expected) <= 0.1)) {
                return 0;
            }
        }
    }
    return 1;
}

int RMatrix::operator==(const RMatrix& b) const
{
    for (int k = 0; k < 9; ++k) {
        if (At(k / 3, k % 3) != b.At(k / 3, k % 3)) {
            return 0;
        }
    }
    return 1;
}

int RMatrix::operator!=(const RMatrix& b) const
{
    return *this == b ? 0 : 1;
}

// The error is relative to this matrix's entry, so the order of operands matters: 1.1 against 1 is
// off by 0.091, 1 against 1.1 by 0.1. A zero entry is compared absolutely to avoid dividing by it.
// The strict comparison makes a tolerance of 0 fail even for equal matrices.
int RMatrix::ApproxEqual(const RMatrix& b, double tol) const
{
    for (int k = 0; k < 9; ++k) {
        const double ea = At(k / 3, k % 3);
        const double eb = b.At(k / 3, k % 3);
        if (ea == 0.0) {
            if (!(std::fabs(eb) < tol)) {
                return 0;
            }
        } else if (!(std::fabs((ea - eb) / ea) < tol)) {
            return 0;
        }
    }
    return 1;
}

void RMatrix::Print(const char* label) const
{
    debug_print("%s            \n  (%lf, %lf, %lf)            \n  (%lf, %lf, %lf)            \n"
                "  (%lf, %lf, %lf)\n",
                label, row[0].x, row[0].y, row[0].z, row[1].x, row[1].y, row[1].z, row[2].x, row[2].y, row[2].z);
}

RMatrix RMatrix::Identity()
{
    RMatrix m;
    m.Set(1, 0, 0, 0, 1, 0, 0, 0, 1);
    return m;
}

void OrthonormalizeFloatMatrix(float* f)
{
    RMatrix m;
    m.FromFloats(f);
    m.Orthonormalize();
    m.ToFloats(f);
}
