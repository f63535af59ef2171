/*
 * Checks the random generator, log helper, scalar solvers, elliptic integrals and rotation
 * routines that the motion code builds on. Expected values come from closed forms, from a plain
 * Simpson sum used as an independent reference, or from properties that must hold for random
 * input, such as orthonormality and round trips. The generator keeps its state between calls, so
 * the fixture resets it around each test and the property tests start from a negative seed, which
 * makes their draws repeat from run to run. Debug text is captured so that warnings can be
 * compared word for word.
 */
#include "game/ai/motion/rmath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zwk/debug.h"

namespace rmath_test {

namespace {

// Filled by CaptureDebug and emptied in SetUp, so a test sees only the messages it caused itself.
std::string gDebugText;

int CaptureDebug(const char* text)
{
    // Text is added rather than replaced, so a test sees all messages in the order they came.
    gDebugText += text;
    return 1;
}

class RMathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RMathReset();
        gDebugText.clear();
        // Saved before the capture goes in, so that TearDown can restore the handler that was
        // active earlier.
        previous_ = debug_get_output();
        debug_set_output(CaptureDebug);
    }
    void TearDown() override
    {
        debug_set_output(previous_);
        RMathReset();
    }
    DebugOutputFn previous_ = nullptr;
};

// The tolerance applies to each component separately, not to the distance between the vectors.
void ExpectNear(const RVector& a, const RVector& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// An argument of 0 takes the next number of the running sequence. A draw of 0.25 with limits -3
// and 3 gives -1.5.
double Uniform(double lo, double hi)
{
    return lo + (hi - lo) * RandomUniform(0);
}

// Draws fill x, y and z in that order, because braced initialisers are evaluated from left to
// right. The points fill a cube, so their length can reach scale times the square root of 3.
RVector RandomVector(double scale)
{
    return {Uniform(-scale, scale), Uniform(-scale, scale), Uniform(-scale, scale)};
}

// --- random generator ---

TEST_F(RMathTest, GoldenSequenceFromTheBuiltInState)
{
    // These are the first six draws after RMathReset, so an extra draw earlier in the test would
    // shift every comparison.
    const double expected[] = {0.2853808990946861, 0.2533581892659171, 0.09346853100919404,
                               0.6084968907396475, 0.90342026007861,   0.19587319281381618};
    for (double e : expected) {
        EXPECT_DOUBLE_EQ(RandomUniform(0), e);
    }
    EXPECT_DOUBLE_EQ(RandomUniform(-5), 0.005088107861806251);
    EXPECT_DOUBLE_EQ(RandomUniform(0), 0.531311694142173);
    EXPECT_DOUBLE_EQ(RandomUniform(7), 0.1202025931408724);
}

TEST_F(RMathTest, SeedsBelowOneAllStartFromOne)
{
    const double first = RandomUniform(0);
    // INT_MIN has no positive counterpart in 32 bits, so a generator that simply negates its seed
    // would overflow on it.
    for (int32_t seed : {-1, INT_MIN, 0}) {
        // Without the reset, seed 0 would carry on with the sequence instead of starting it.
        RMathReset();
        EXPECT_EQ(RandomUniform(seed), first) << seed;
    }
}

TEST_F(RMathTest, NegativeSeedRepeatsTheSequence)
{
    std::vector<double> a;
    // The number returned by the seeding call itself is dropped both times; the fifty draws that
    // follow must match bit for bit.
    RandomUniform(-5);
    for (int i = 0; i < 50; ++i) {
        a.push_back(RandomUniform(0));
    }
    RandomUniform(-5);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(RandomUniform(0), a[i]);
    }
}

TEST_F(RMathTest, ResultsStayInsideTheOpenInterval)
{
    double lo = 1.0;
    double hi = 0.0;
    // With 200000 draws, the chance that none falls in an outer band of width 1e-4 is about e^-20,
    // so the bounds below also show that the range is filled right up to its ends.
    for (int i = 0; i < 200000; ++i) {
        const double r = RandomUniform(0);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_GT(lo, 0.0);
    EXPECT_LT(hi, 1.0);
    EXPECT_LT(lo, 1e-4);
    EXPECT_GT(hi, 1 - 1e-4);
}

TEST_F(RMathTest, AppendLogLineAppendsAndFailsOnMissingFolder)
{
    const char* base = std::getenv("VH_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / "rmath_append_log";
    // The log helper appends, so a file left behind by an earlier run would add to the text read
    // back below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "attack.log").string();
    // The result is the number of characters written: "ship 12" and the line break make 8.
    EXPECT_EQ(AppendLogLine(file.c_str(), "ship %d\n", 12), 8);
    EXPECT_EQ(AppendLogLine(file.c_str(), "%s\n", "done"), 5);
    std::FILE* f = std::fopen(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[64] = {};
    // One byte of the zeroed buffer stays free, and the count read, not a terminator, sets the
    // length of the string compared.
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "ship 12\ndone\n");
    // The folders are not created on demand; a file that cannot be opened gives 0.
    EXPECT_EQ(AppendLogLine((dir / "no/such/file.log").string().c_str(), "x\n"), 0);
    std::filesystem::remove_all(dir);
}

// --- scalar services ---

TEST_F(RMathTest, GuardedInverseTrigonometry)
{
    struct Case {
        double x;
        double acos;
        double asin;
    };
    const double nan = std::nan("");
    // Input outside [-1, 1] is pulled to the nearer end, so 1.5 acts as 1 and -2 as -1. NaN is
    // treated like -1, giving pi and -pi/2 instead of spreading into later results.
    for (const Case& c :
         {Case{1.5, 0.0, kRHalfPi}, Case{-2, kRPi, -kRHalfPi}, Case{nan, kRPi, -kRHalfPi},
          Case{0.5, std::acos(0.5), std::asin(0.5)}, Case{1.0, 0.0, kRHalfPi}, Case{-1.0, kRPi, -kRHalfPi}}) {
        EXPECT_DOUBLE_EQ(SafeAcos(c.x), c.acos) << c.x;
        EXPECT_DOUBLE_EQ(SafeAsin(c.x), c.asin) << c.x;
    }
}

// x^3 - 2x - 5 is -1 at 2 and 16 at 3, so [2, 3] brackets its root near 2.0946.
void Cubic(void*, double x, double& value, double& derivative)
{
    value = x * x * x - 2 * x - 5;
    derivative = 3 * x * x - 2;
}

// A steep arctangent that crosses zero at 0.3 but reports a slope of 0, which rules out a Newton
// step. The data pointer must lead to an int, which counts the evaluations.
void Flat(void* data, double x, double& value, double& derivative)
{
    ++*static_cast<int*>(data);
    value = std::atan(1e6 * (x - 0.3));
    derivative = 0.0;
}

TEST_F(RMathTest, NewtonRaphsonFindsBracketedRoots)
{
    double out = 0.0;
    ASSERT_EQ(FindRootViaNewtonRaphson(Cubic, nullptr, 0.0, 2.0, 3.0, 1e-12, out), 1);
    EXPECT_NEAR(out, 2.0945514815423265, 1e-10);
    // A target shifts the equation; a zero at an end is a valid bracket.
    ASSERT_EQ(FindRootViaNewtonRaphson(Cubic, nullptr, -1.0, 2.0, 3.0, 1e-12, out), 1);
    // The cubic is 8 - 4 - 5 = -1 at 2, so with a target of -1 the lower end is itself the answer.
    EXPECT_NEAR(out, 2.0, 1e-10);
    EXPECT_EQ(gDebugText, "");

    // On [3, 4] the cubic goes from 16 to 51 without a sign change. The call then returns 0 and
    // must leave the output alone, which 42 makes visible.
    double untouched = 42.0;
    EXPECT_EQ(FindRootViaNewtonRaphson(Cubic, nullptr, 0.0, 3.0, 4.0, 1e-12, untouched), 0);
    EXPECT_EQ(untouched, 42.0);
    EXPECT_EQ(gDebugText, "WARNING: Function values don't bracket 0 in FindRootViaNewtonRaphson!\n");
}

TEST_F(RMathTest, NewtonRaphsonReportsIterationsRunningOut)
{
    // A zero derivative forces bisection from the first step on: 40 halvings of [0, 1]
    // close in on the root but cannot reach a tolerance of 1e-30.
    int calls = 0;
    double out = -1.0;
    EXPECT_EQ(FindRootViaNewtonRaphson(Flat, &calls, 0.0, 0.0, 1.0, 1e-30, out), 0);
    // A run that exhausts its iterations still stores its last point, unlike the bracket failure,
    // which stores nothing. Forty halvings of [0, 1] leave about 9e-13.
    EXPECT_NEAR(out, 0.3, 1e-9);
    // At one evaluation per halving, 40 of the 43 calls belong to the loop and three come before
    // it.
    EXPECT_EQ(calls, 43);
    EXPECT_EQ(gDebugText, "FindRootViaNewtonRaphson: no convergence in 40 iterations\n");
    // With a reachable tolerance the same bisection succeeds.
    EXPECT_EQ(FindRootViaNewtonRaphson(Flat, &calls, 0.0, 0.0, 1.0, 1e-9, out), 1);
    EXPECT_NEAR(out, 0.3, 1e-8);
}

TEST_F(RMathTest, QuadraticRootsAndNormalizeArray)
{
    double r1 = 0;
    double r2 = 0;
    // Outputs come first, then the coefficients from the highest power down: x^2 - 3x + 2 has the
    // roots 1 and 2, smaller one first.
    ASSERT_EQ(QuadraticRoots(r1, r2, 1, -3, 2), 1);
    EXPECT_DOUBLE_EQ(r1, 1.0);
    EXPECT_DOUBLE_EQ(r2, 2.0);
    // Zero is returned both for a vanishing leading coefficient and, on the next line, for x^2 +
    // 1, whose discriminant is -4.
    EXPECT_EQ(QuadraticRoots(r1, r2, 0, 1, 1), 0);
    EXPECT_EQ(QuadraticRoots(r1, r2, 1, 0, 1), 0);

    double v[2] = {3, 4};
    // The old length is returned while the array is scaled in place: 3 and 4 become 0.6 and 0.8.
    EXPECT_DOUBLE_EQ(NormalizeArray(v, 2), 5.0);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    EXPECT_DOUBLE_EQ(v[1], 0.8);
    double zeros[3] = {0, 0, 0};
    // A length of 0 is reported without dividing by it. An element count of 0 gives the same
    // answer and leaves the array as it was.
    EXPECT_EQ(NormalizeArray(zeros, 3), 0.0);
    EXPECT_EQ(NormalizeArray(v, 0), 0.0);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
}

// The trapezoid rule has no error on a straight line, so each stage must already give 0.5 over [0,
// 1].
class Linear : public R1ArgFunction {
public:
    double func(double t) override { return t; }
    double deriv(double) override { return 1.0; }
    void funcAndDeriv(double t, double& f, double& df) override
    {
        f = t;
        df = 1.0;
    }
};

// Leaves the second-function methods to the base class, whose defaults are checked through it.
class Sine : public R1ArgFunction {
public:
    double func(double t) override { return std::sin(t); }
    double deriv(double t) override { return std::cos(t); }
    void funcAndDeriv(double t, double& f, double& df) override
    {
        f = std::sin(t);
        df = std::cos(t);
    }
};

TEST_F(RMathTest, TrapezoidRefinementStages)
{
    Linear line;
    EXPECT_DOUBLE_EQ(TrapezoidRefinement(line, 0, 1, 1), 0.5);
    EXPECT_DOUBLE_EQ(TrapezoidRefinement(line, 0, 1, 2), 0.5);
    Sine sine;
    double estimate = 0;
    for (int n = 1; n <= 12; ++n) {
        // Stages are requested in rising order from 1, each a finer estimate of the same integral,
        // whose exact value is 2.
        estimate = TrapezoidRefinement(sine, 0, kRPi, n);
    }
    EXPECT_NEAR(estimate, 2.0, 1e-6);
    // Base class second-function slots are zero.
    double g = 1;
    double dg = 1;
    // Both outputs start at 1, so reading 0 afterwards proves that the base class writes them.
    sine.func2AndDeriv2(0.3, g, dg);
    EXPECT_EQ(g, 0.0);
    EXPECT_EQ(dg, 0.0);
    EXPECT_EQ(sine.func2(1.0), 0.0);
}

// Simpson's rule, fine enough to check the elliptic integrals to 1e-9.
template <class F>
double Simpson(F f, double a, double b)
{
    // Simpson's rule pairs up its strips, so n has to be even.
    const int n = 20000;
    // When b is less than a, h is negative and so is the sum, which is what the negative upper
    // limits below rely on.
    const double h = (b - a) / n;
    double sum = f(a) + f(b);
    for (int i = 1; i < n; ++i) {
        sum += f(a + i * h) * (i % 2 == 1 ? 4 : 2);
    }
    return sum * h / 3;
}

TEST_F(RMathTest, EllipticIntegralsMatchTheirDefinitions)
{
    for (double k : {0.0, 0.3, 0.8, 0.95}) {
        // The routines take the complementary modulus and not k itself: k = 0.6, for example, is
        // passed as 0.8. With k = 0 both integrands are 1 and the integral is simply the angle.
        const double kc = std::sqrt(1 - k * k);
        auto first = [k](double t) { return 1 / std::sqrt(1 - k * k * std::sin(t) * std::sin(t)); };
        auto second = [k](double t) { return std::sqrt(1 - k * k * std::sin(t) * std::sin(t)); };
        // Complete: K(k) = cel(kc, 1, 1, 1), E(k) = cel(kc, 1, 1, kc²).
        EXPECT_NEAR(EllipticIntegralComplete(kc, 1, 1, 1), Simpson(first, 0, kRHalfPi), 1e-9) << k;
        EXPECT_NEAR(EllipticIntegralComplete(kc, 1, 1, kc * kc), Simpson(second, 0, kRHalfPi), 1e-9) << k;
        // Incomplete up to φ = atan x: F = el2(x, kc, 1, 1), E = el2(x, kc, 1, kc²).
        for (double x : {0.4, 1.0, 3.0, -2.0}) {
            // The incomplete routine takes the tangent of the upper angle, so x = 1 means 45
            // degrees; x = -2 checks that a negative limit gives a negative result.
            const double phi = std::atan(x);
            EXPECT_NEAR(EllipticIntegralGeneral(x, kc, 1, 1), Simpson(first, 0, phi), 1e-9) << k << " " << x;
            EXPECT_NEAR(EllipticIntegralGeneral(x, kc, 1, kc * kc), Simpson(second, 0, phi), 1e-9) << k << " " << x;
        }
    }
    // Third kind through p: Π(n, k) = cel(kc, 1 − n, 1, 1).
    const double k = 0.6;
    const double n = 0.5;
    auto third = [k, n](double t) {
        const double s = std::sin(t) * std::sin(t);
        return 1 / ((1 - n * s) * std::sqrt(1 - k * k * s));
    };
    // 0.8 is the complementary modulus of k = 0.6, and the second argument is 1 - 0.5 = 0.5.
    EXPECT_NEAR(EllipticIntegralComplete(0.8, 1 - n, 1, 1), Simpson(third, 0, kRHalfPi), 1e-9);
    EXPECT_EQ(EllipticIntegralGeneral(0.0, 0.5, 1, 1), 0.0);
    // A zero complementary modulus is answered with 0 by this routine and by the complete one, so
    // a caller must not read that 0 as the value of the integral.
    EXPECT_EQ(EllipticIntegralGeneral(1.0, 0.0, 1, 1), 0.0);
    EXPECT_EQ(EllipticIntegralComplete(0.0, 1, 1, 1), 0.0);
}

TEST_F(RMathTest, PolynomialExtrapolation)
{
    // Through points of a cubic, any x is reproduced exactly.
    const double xa[4] = {0.0, 1.0, 2.5, 4.0};
    double ya[4];
    for (int i = 0; i < 4; ++i) {
        // Four points fix the cubic 2x^3 - x + 3 completely. The x values tried include a node,
        // where y must be 3, and two places outside the sampled range.
        ya[i] = 2 * xa[i] * xa[i] * xa[i] - xa[i] + 3;
    }
    for (double x : {0.0, 0.7, 3.2, 5.0, -1.0}) {
        double y = 0;
        double dy = 0;
        polint_for_romberg(xa, ya, 4, x, y, dy);
        EXPECT_NEAR(y, 2 * x * x * x - x + 3, 1e-9) << x;
    }
    double xs[9] = {};
    double y = 123;
    double dy = 456;
    // Nine points are over the limit, so the routine only prints its message and y keeps its
    // marker.
    polint_for_romberg(xs, xs, 9, 0.5, y, dy);
    EXPECT_EQ(y, 123);
    EXPECT_EQ(gDebugText, "n too large for polint_for_romberg!\n");
}

// --- rotations ---

TEST_F(RMathTest, RotationMatrixBasics)
{
    EXPECT_EQ(RotationMatrixFromVector(RVector()) == RMatrix::Identity(), 1);
    // Pins the sense of rotation: a positive quarter turn about z carries x onto y.
    const RVector turned = RMatrix::Transform(RMatrix(RVector(0, 0, kRHalfPi)), RVector(1, 0, 0));
    ExpectNear(turned, RVector(0, 1, 0));
    ExpectNear(RotationVectorFromMatrix(RMatrix::Identity()), RVector());
}

TEST_F(RMathTest, RotationPropertiesOverRandomVectors)
{
    RandomUniform(-17);
    for (int i = 0; i < 500; ++i) {
        RVector v = RandomVector(1.0);
        RVector axis = v;
        axis.Normalize();
        // The angle stays away from 0, where the axis is undefined, and from pi, where opposite
        // axes describe the same rotation. The recovered vector could otherwise differ from the
        // one put in and still be right.
        const double angle = Uniform(0.01, kRPi - 0.01);
        const RVector rv = RVector::Scaled(axis, angle);
        const RMatrix m = RotationMatrixFromVector(rv);
        const RMatrix mtm = m.TransposeProduct(m);
        for (int r = 0; r < 3; ++r) {
            ExpectNear(mtm.row[r], RMatrix::Identity().row[r], 1e-12);
        }
        // A reflection would pass the orthonormality check above as well; a determinant of +1
        // excludes it.
        EXPECT_NEAR(m.Determinant(), 1.0, 1e-12);
        ExpectNear(RotationVectorFromMatrix(m), rv, 1e-7);
        ExpectNear(RMatrix::Transform(m, axis), axis, 1e-12);
        // Right-handed: turning a perpendicular gives axis × perpendicular at 90°.
        const RVector p = AnyPerpendicularUnit(axis);
        EXPECT_NEAR(RVector::Dot(p, axis), 0.0, 1e-12);
        EXPECT_NEAR(RVector::Length(p), 1.0, 1e-12);
        const RVector q = RMatrix::Transform(RotationMatrixFromVector(RVector::Scaled(axis, kRHalfPi)), p);
        ExpectNear(q, RVector::Cross(axis, p), 1e-12);

        const RVector b = RandomVector(5.0);
        const RVector pu = PerpendicularUnit(axis, b);
        EXPECT_NEAR(RVector::Dot(pu, axis), 0.0, 1e-9);
        // The result must lean towards b, not away from it; being perpendicular alone would allow
        // either sign.
        EXPECT_GT(RVector::Dot(pu, b), 0.0);
    }
}

TEST_F(RMathTest, PerpendicularsOfAxesAndDegenerateDirections)
{
    // Any perpendicular would be valid mathematically, but the choice is fixed here because the
    // fallback for parallel input gives the same vector.
    ExpectNear(AnyPerpendicularUnit(RVector(0, 0, 1)), RVector(1, 0, 0));
    ExpectNear(AnyPerpendicularUnit(RVector(1, 0, 0)), RVector(0, 1, 0));
    // b along u falls back to any perpendicular.
    ExpectNear(PerpendicularUnit(RVector(0, 0, 1), RVector(0, 0, 3)), RVector(1, 0, 0));
}

TEST_F(RMathTest, AngleWrapping)
{
    RVector axis;
    double angle = 0;
    AxisAngleOfRotationVector(RVector(0, 4, 0), axis, angle);
    // Four radians is more than pi, so the same turn is given as 4 - 2 pi, about -2.28. The axis
    // keeps its direction and the angle carries the sign.
    EXPECT_DOUBLE_EQ(angle, 4 - kRTwoPi);
    ExpectNear(axis, RVector(0, 1, 0));

    RVector out;
    WrapScaledRotationVector(RVector(1, 0, 0), out, 4.0);
    ExpectNear(out, RVector(4 - kRTwoPi, 0, 0));
    // Three radians is within pi and passes through unchanged.
    WrapScaledRotationVector(RVector(1, 0, 0), out, 3.0);
    ExpectNear(out, RVector(3, 0, 0));

    // Between 3 and −3 about one axis the short way passes through π.
    const RVector mid = InterpolateRotationVectors(RVector(0, 0, 3), 0.5, RVector(0, 0, -3));
    // Plain averaging of 3 and -3 would give 0. Either sign of pi is the same half turn, hence the
    // absolute value.
    EXPECT_NEAR(std::fabs(mid.z), kRPi, 1e-12);
    const RVector quarter = InterpolateRotationVectors(RVector(0, 0, 1), 0.25, RVector(0, 0, 0.2));
    // The fraction weighs the first vector, not the second: 0.2 + 0.25 × (1 - 0.2) = 0.4. A
    // fraction of 1 would give the first vector back.
    EXPECT_NEAR(quarter.z, 0.4, 1e-12);
}

TEST_F(RMathTest, RelativeRotationTurnsAIntoB)
{
    RandomUniform(-3);
    for (int i = 0; i < 50; ++i) {
        const RMatrix a = RotationMatrixFromVector(RandomVector(1.5));
        const RMatrix b = RotationMatrixFromVector(RandomVector(1.5));
        RMatrix turned = a;
        // The relative rotation is multiplied on the right, so its vector is expressed in the axes
        // of a and not in world axes.
        turned.PostMultiply(RotationMatrixFromVector(RelativeRotationVector(a, b)));
        for (int r = 0; r < 3; ++r) {
            ExpectNear(turned.row[r], b.row[r], 1e-9);
        }
    }
}

TEST_F(RMathTest, TurningAnAxisOntoADirection)
{
    const RMatrix m = RotationMatrixFromVector(RVector(0.3, -0.2, 0.9));
    RMatrix same = m;
    // Aiming the axis where it already points must leave the whole matrix alone, including the
    // turn about that axis.
    PointAxisZAlong(same, m.GetColumn(2));
    EXPECT_EQ(same.ApproxEqual(m, 1e-12), 1);

    // Exactly opposite directions (exact unit columns): a half turn.
    RMatrix q;
    q.Set(1, 0, 0, 0, 0, -1, 0, 1, 0);
    RMatrix flipped = q;
    // For opposite directions the cross product is zero and gives no turning axis, so one of the
    // matrix's own axes has to be used. The checks pin down which one, because it decides where
    // the other two columns end up.
    PointAxisZAlong(flipped, RVector::Negated(q.GetColumn(2)));
    ExpectNear(flipped.GetColumn(2), RVector::Negated(q.GetColumn(2)));
    ExpectNear(flipped.GetColumn(1), q.GetColumn(1));  // about local axis 1
    ExpectNear(flipped.GetColumn(0), RVector::Negated(q.GetColumn(0)));
    RMatrix yFlip = q;
    PointAxisYAlong(yFlip, RVector::Negated(q.GetColumn(1)));
    ExpectNear(yFlip.GetColumn(0), q.GetColumn(0));  // about local axis 0
    ExpectNear(yFlip.GetColumn(2), RVector::Negated(q.GetColumn(2)));

    RMatrix untouched;
    untouched.Set(9, 9, 9, 9, 9, 9, 9, 9, 9);
    // Axis indices run from 0 to 2; an index of 3 must leave the output matrix as it was.
    RotationTurningAxisToward(m, RVector(1, 0, 0), untouched, 3);
    EXPECT_EQ(untouched.At(1, 1), 9.0);

    RandomUniform(-9);
    for (int i = 0; i < 200; ++i) {
        const RVector d = RVector::Normalized(RandomVector(1.0));
        for (int j = 0; j < 3; ++j) {
            // Each axis starts again from m, so a turn made for one does not feed into the next.
            RMatrix o = m;
            RMatrix r;
            RotationTurningAxisToward(o, d, r, j);
            o.PostMultiply(r);
            // ExpectNear reports the line inside the helper, so the trace adds which axis failed.
            SCOPED_TRACE(j);
            ExpectNear(o.GetColumn(j), d, 1e-9);
            EXPECT_EQ(o.IsOrthonormal(), 1);
        }
    }
}

TEST_F(RMathTest, SlerpAndRotateToward)
{
    const RVector half = SlerpDirection(RVector(1, 0, 0), RVector(0, 1, 0), 0.5);
    ExpectNear(half, RVector(std::sqrt(0.5), std::sqrt(0.5), 0));
    const RVector u(0, 0.6, 0.8);
    // Equal directions span no angle, which would mean dividing by the sine of 0 in the usual
    // formula. Fractions outside 0 to 1 must give the same direction here as well.
    for (double t : {-1.0, 0.0, 0.3, 1.0, 2.0}) {
        ExpectNear(SlerpDirection(u, u, t), u);
    }
    // A fraction of 1.5 stops at the target instead of running past it.
    ExpectNear(SlerpDirection(RVector(1, 0, 0), RVector(0, 1, 0), 1.5), RVector(0, 1, 0));
    // The target only sets the plane and sense of the turn. It lies 45 degrees away, yet the
    // direction goes the full 90 degrees and passes it.
    const RVector r = RotateDirectionTowardByAngle(RVector(1, 0, 0), RVector(1, 1, 0), kRHalfPi);
    ExpectNear(r, RVector(0, 1, 0));
    // The axis has length 5, which must not change the angle turned.
    ExpectNear(RotateAboutAxis(RVector(1, 0, 0), RVector(0, 0, 5), kRHalfPi), RVector(0, 1, 0));

    RVector dir;
    DirectionFromOrientationAngles(RMatrix::Identity(), dir, kRHalfPi, kRHalfPi);
    ExpectNear(dir, RVector(0, 1, 0));
}

TEST_F(RMathTest, EulerAnglesRoundTrip)
{
    RandomUniform(-11);
    for (int i = 0; i < 200; ++i) {
        // Angles stay inside ±pi, and the middle one inside ±pi/2. Beyond that another triple
        // describes the same matrix, and the round trip could return that one.
        const double a = Uniform(-3.0, 3.0);
        const double b = Uniform(-1.5, 1.5);
        const double g = Uniform(-3.0, 3.0);
        RMatrix m;
        MatrixFromEulerAngles(m, a, b, g);
        EXPECT_NEAR(m.Determinant(), 1.0, 1e-12);
        double a2 = 0;
        double b2 = 0;
        double g2 = 0;
        EulerAnglesFromMatrix(m, a2, b2, g2);
        EXPECT_NEAR(a2, a, 1e-9);
        EXPECT_NEAR(b2, b, 1e-9);
        EXPECT_NEAR(g2, g, 1e-9);
    }
    // At β = ±π/2 only the difference of α and γ is known; γ becomes 0.
    RMatrix m;
    MatrixFromEulerAngles(m, 0.4, -kRHalfPi, 0.0);
    // The cosine of the rounded half pi is about 6e-17 and not 0. Clearing both entries makes the
    // matrix exactly degenerate.
    m.row[2].y = 0.0;
    m.row[2].z = 0.0;
    double a = 0;
    double b = 0;
    double g = 1;
    EulerAnglesFromMatrix(m, a, b, g);
    EXPECT_EQ(g, 0.0);
    EXPECT_DOUBLE_EQ(b, -kRHalfPi);
}

TEST_F(RMathTest, LookAtWithRollClosesAFractionOfTheRoll)
{
    const RMatrix m = RMatrix::Identity();
    const RMatrix n = RotationMatrixFromVector(RVector(0, 0, 0.6));  // same forward, rolled
    RMatrix out;
    LookAtWithRollToward(m, n, RVector(0, 0, 2), 3, out);
    ExpectNear(out.GetColumn(2), RVector(0, 0, 1));
    // The divisor of 3 closes a third of the roll of 0.6, leaving 0.2 about the forward axis.
    ExpectNear(RotationVectorFromMatrix(out), RVector(0, 0, 0.2), 1e-12);

    float fm[9];
    float fn[9];
    float fo[9];
    m.ToFloats(fm);
    n.ToFloats(fn);
    const float a[3] = {1, 1, 1};
    const float b[3] = {1, 6, 1};
    LookAtWithRollTowardFloats(fm, fn, a, b, 1, fo);
    RMatrix o;
    o.FromFloats(fo);
    // The two points are 5 apart along y, so that becomes the forward axis. The wider tolerance
    // allows for the passage through floats.
    ExpectNear(o.GetColumn(2), RVector(0, 1, 0), 1e-6);
}

TEST_F(RMathTest, ConeIntersections)
{
    RVector o1;
    RVector o2;
    const RVector u(1, 0, 0);
    EXPECT_EQ(TwoConeBoundaryDirections(u, 0.3, u, 0.5, o1, o2), 0);
    // Cones about the same axis with different half angles have no common boundary. The call
    // returns 0 but still fills o1 with a direction on the wider one.
    EXPECT_NEAR(std::acos(RVector::Dot(o1, u)), 0.5, 1e-9);

    const RVector v(0, 1, 0);
    const double r = kRPi / 3;
    // The axes are 90 degrees apart and the half angles add up to 120, so the cones overlap and 1
    // is returned.
    ASSERT_EQ(TwoConeBoundaryDirections(u, r, v, r, o1, o2), 1);
    EXPECT_NEAR(RVector::Dot(o1, u), 0.0, 1e-9);
    EXPECT_NEAR(RVector::Dot(o2, u), 0.0, 1e-9);
    EXPECT_NEAR(RVector::Length(o1), 1.0, 1e-12);
    // The two bearings mirror each other across the plane of U and V.
    EXPECT_NEAR(o1.y, o2.y, 1e-9);
    EXPECT_NEAR(o1.z, -o2.z, 1e-9);

    EXPECT_EQ(TwoConeBoundaryDirections(u, 0.2, v, 0.3, o1, o2), 0);
    // Half angles of 0.2 and 0.3 cannot bridge axes 90 degrees apart. Each output then lies on the
    // boundary of its own cone.
    EXPECT_NEAR(std::acos(RVector::Dot(o1, u)), 0.2, 1e-9);
    EXPECT_NEAR(std::acos(RVector::Dot(o2, v)), 0.3, 1e-9);
}

TEST_F(RMathTest, TangentPointOnSphere)
{
    const RVector c(0, 0, 0);
    const RVector a(2, 0, 0);
    const RVector t = TangentPointOnSphere(a, RVector(0, 1, 0), c, 1.0);
    // The centre is the origin, so the length of t is its distance from the centre. With A at
    // distance 2 and radius 1, the point is (0.5, 0.866, 0).
    EXPECT_NEAR(RVector::Length(t), 1.0, 1e-12);
    // Tangent: the radius is perpendicular to the line from A.
    EXPECT_NEAR(RVector::Dot(t, RVector::Difference(a, t)), 0.0, 1e-12);
    // There is a tangent point on either side; the direction passed in selects the one towards +y.
    EXPECT_GT(t.y, 0.0);
    // From inside the sphere the point lies straight out from the centre.
    ExpectNear(TangentPointOnSphere(RVector(0.5, 0, 0), RVector(0, 1, 0), c, 1.0), RVector(1, 0, 0));
    // From the centre itself no direction leads outwards, so the result falls back to +x at the
    // full radius.
    ExpectNear(TangentPointOnSphere(c, RVector(0, 1, 0), c, 2.0), RVector(2, 0, 0));
}

}  // namespace

}  // namespace rmath_test
