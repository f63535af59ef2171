/*
 * Runs numerical integrators, minimisers, polynomial helpers and root finders against answers
 * known in closed form. The fixture resets the shared math state and routes debug output into a
 * capture buffer, so a test can check a solver's complaint as well as its number. Integrands and
 * equations are lambdas wrapped in a counting adapter, which lets some tests compare the work done
 * too. Several inputs are chosen to fail, because the value returned after giving up and the exact
 * message are part of what callers see.
 */
#include "game/ai/motion/rmath_solvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace rmath_solvers_test {

namespace {

class Solvers : public ::testing::Test {
protected:
    void SetUp() override
    {
        RMathReset();
        testdebug::text.clear();
        // The old handler has to be read before the capture is installed; otherwise TearDown would
        // put the capture back instead of the original.
        previous_ = debug_get_output();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(previous_);
        RMathReset();
    }
    DebugOutputFn previous_ = nullptr;
};

// f (and optionally g) from lambdas; counts evaluations of f.
class Function : public R1ArgFunction {
public:
    // Without g the second function is zero everywhere, so a test that passes only f must not ask
    // a solver to use func2.
    explicit Function(std::function<double(double)> f, std::function<double(double)> g = nullptr)
        : f_(std::move(f)), g_(std::move(g))
    {
    }
    double func(double t) override
    {
        // Only evaluations of f are counted. funcAndDeriv goes through func and is counted as
        // well, while func2 is not.
        ++calls;
        return f_(t);
    }
    double func2(double t) override { return g_ ? g_(t) : 0.0; }
    // The slope is a constant zero and not the real derivative, so this adapter suits only solvers
    // that work from values alone.
    double deriv(double) override { return 0.0; }
    void funcAndDeriv(double t, double& f, double& df) override
    {
        f = func(t);
        df = 0.0;
    }
    int calls = 0;

private:
    std::function<double(double)> f_;
    std::function<double(double)> g_;
};

// The search resumes one character after the start of the last match, so overlapping occurrences
// are counted separately.
int Count(const std::string& text, const std::string& line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(Solvers, RombergConvergesOnASmoothIntegral)
{
    Function sine([](double x) { return std::sin(x); });
    EXPECT_NEAR(Romberg(sine, 0.0, kRPi), 2.0, 2e-6);
    EXPECT_EQ(Count(testdebug::text, "Error"), 0);
}

// With both limits equal, every estimate and its error are 0, and a strict "error less than
// tolerance" test cannot hold for 0 < 0. The routine therefore runs through all its steps, prints
// the estimate for steps 5 to 20 (sixteen lines), reports the failure and still returns 0.
TEST_F(Solvers, RombergOverAnEmptyIntervalNeverMeetsItsStrictTest)
{
    Function anything([](double x) { return 3.0 + x; });
    EXPECT_EQ(Romberg(anything, 2.0, 2.0), 0.0);
    std::string expected;
    for (int j = 5; j <= 20; ++j) {
        expected += "ss 0.000000\n";
    }
    expected += "Error: too many steps in routine Romberg!\n";
    EXPECT_EQ(testdebug::text, expected);
}

// A ten-point Gauss rule integrates polynomials exactly up to degree 2 × 10 − 1 = 19. The sum of
// all powers up to 19 checks every one of those degrees at once.
TEST_F(Solvers, GaussLegendreIsExactUpToDegreeNineteen)
{
    // Σ x^k for k = 0..19 over [-1, 1.5], against the exact antiderivative.
    const auto poly = [](double x) {
        double sum = 0.0;
        for (int k = 0; k <= 19; ++k) {
            sum += std::pow(x, k);
        }
        return sum;
    };
    const auto integral = [](double a, double b) {
        double sum = 0.0;
        for (int k = 0; k <= 19; ++k) {
            sum += (std::pow(b, k + 1) - std::pow(a, k + 1)) / (k + 1);
        }
        return sum;
    };
    Function f(poly);
    for (const auto& [a, b] : {std::pair{-1.0, 1.0}, std::pair{0.2, 0.9}, std::pair{-0.7, 0.4}}) {
        const double exact = integral(a, b);
        EXPECT_NEAR(GaussLegendre10(f, a, b), exact, 1e-7 * std::fabs(exact)) << a << " " << b;
        // Swapping the limits must flip the sign and nothing else.
        EXPECT_NEAR(GaussLegendre10(f, b, a), -exact, 1e-7 * std::fabs(exact)) << a << " " << b;
    }
    // The loop above has already raised the counter, so it is cleared before checking that one
    // integration costs ten evaluations.
    f.calls = 0;
    GaussLegendre10(f, 0.0, 1.0);
    EXPECT_EQ(f.calls, 10);
    // Degree 20 is beyond it.
    Function twenty([](double x) { return std::pow(x, 20); });
    // The integral of x^20 over [-1, 1] is 2/21. The error must be visible here, which shows that
    // the rule has ten points and no more.
    EXPECT_GT(std::fabs(GaussLegendre10(twenty, -1.0, 1.0) - 2.0 / 21.0), 1e-6);
}

TEST_F(Solvers, BrentFindsTheMinimumWithTheBracketInEitherOrder)
{
    Function f([](double x) { return std::cos(x) + 0.1 * (x - 3.0) * (x - 3.0); });
    double forward = 0.0;
    double backward = 0.0;
    const double value = BRENT(f, 2.0, 3.0, 5.0, 1e-8, forward);
    const int calls = f.calls;
    f.calls = 0;
    // Equality is exact on purpose: a reversed bracket has to lead through the same sequence of
    // points, giving identical bits and the same number of evaluations.
    EXPECT_EQ(BRENT(f, 5.0, 3.0, 2.0, 1e-8, backward), value);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(f.calls, calls);
    // At the minimum the derivative vanishes: -sin x + 0.2 (x - 3) = 0.
    EXPECT_NEAR(-std::sin(forward) + 0.2 * (forward - 3.0), 0.0, 1e-6);
    EXPECT_EQ(testdebug::text, "");
}

double Quartic(double x)
{
    return x * x * x * x - 3.0 * x * x + x;
}

// The slope vanishes near -1.30, 0.17 and 1.13: two wells with a local maximum between them.
double QuarticSlope(double x)
{
    return 4.0 * x * x * x - 6.0 * x + 1.0;
}

TEST_F(Solvers, DerivativeMinimisersAgreeOnAPolynomial)
{
    // Coefficients run from the constant term upwards, so this is x - 3x^2 + x^4. The solver is
    // given the degree, 4, and not the number of entries, 5.
    const double c[] = {0.0, 1.0, -3.0, 0.0, 1.0};
    double fromFunctions = 0.0;
    double fromPolynomial = 0.0;
    // The middle point must lie below both ends: the quartic is 51 at -3, -3 at -1 and 0 at 0.
    const double value = DBRENT(Quartic, QuarticSlope, -3.0, -1.0, 0.0, 1e-10, fromFunctions);
    // Horner's rule rounds differently from the direct formula.
    EXPECT_NEAR(MinOfPoly(c, 4, -3.0, -1.0, 0.0, 1e-10, fromPolynomial), value, 1e-12);
    EXPECT_NEAR(fromPolynomial, fromFunctions, 1e-8);
    EXPECT_NEAR(QuarticSlope(fromFunctions), 0.0, 1e-7);
    EXPECT_NEAR(value, Quartic(fromFunctions), 1e-15);
    // The other well, bracket given backwards.
    DBRENT(Quartic, QuarticSlope, 2.0, 1.0, 0.3, 1e-10, fromFunctions);
    EXPECT_NEAR(QuarticSlope(fromFunctions), 0.0, 1e-7);
    // A zero slope alone would also fit the maximum near 0.17 or the left well, so the position is
    // checked too.
    EXPECT_GT(fromFunctions, 0.3);
    EXPECT_EQ(testdebug::text, "");
}

// Serves as both the function and its slope for DBRENT.
double Flat(double)
{
    return 0.0;
}

TEST_F(Solvers, MinimisersGiveUpAfterAHundredPasses)
{
    // A flat function over a huge bracket keeps every minimiser stepping.
    double xmin = std::nan("");
    Function flat(Flat);
    EXPECT_EQ(BRENT(flat, -1e30, 0.0, 1e30, 0.0, xmin), 0.0);
    // xmin started as NaN, so this proves that BRENT stores a point even when it gives up.
    EXPECT_FALSE(std::isnan(xmin));
    EXPECT_EQ(testdebug::text, "Too many iterations in subroutine BRENT\n");
    testdebug::text.clear();
    EXPECT_EQ(DBRENT(Flat, Flat, -1e30, 0.0, 1e30, 0.0, xmin), 0.0);
    EXPECT_EQ(testdebug::text, "Too many iterations in subroutine DBRENT\n");
    testdebug::text.clear();
    const double zero[] = {0.0};
    EXPECT_EQ(MinOfPoly(zero, 0, -1e30, 0.0, 1e30, 0.0, xmin), 0.0);
    EXPECT_EQ(testdebug::text, "Too many iterations in subroutine MinOfPoly\n");
}

TEST_F(Solvers, PolynomialValueDerivativeAndDeflation)
{
    const double c[] = {-4.0, 3.0, -1.0, 2.0};
    double p = 0.0;
    double dp = 0.0;
    PolyValueAndDerivative(c, 3, 1.5, p, dp);
    // By hand, -4 + 3x - x^2 + 2x^3 at 1.5 is 5, and its derivative 3 - 2x + 6x^2 is 13.5.
    EXPECT_DOUBLE_EQ(p, -4.0 + 4.5 - 2.25 + 6.75);
    EXPECT_DOUBLE_EQ(dp, 3.0 - 3.0 + 13.5);

    const double square[] = {-1.0, 0.0, 1.0};
    // Dividing x^2 - 1 by x - 1 gives x + 1. The quotient array needs degree + 1 entries, since
    // the top one is written as 0; the nines would expose a slot left alone.
    double q[3] = {9, 9, 9};
    double rem = 9.0;
    DeflatePolynomial(2, square, 1.0, q, rem);
    EXPECT_EQ(q[0], 1.0);
    EXPECT_EQ(q[1], 1.0);
    EXPECT_EQ(q[2], 0.0);
    EXPECT_EQ(rem, 0.0);
    // Off a root the remainder is the value there.
    double q4[4];
    DeflatePolynomial(3, c, 1.5, q4, rem);
    EXPECT_DOUBLE_EQ(rem, p);
}

TEST_F(Solvers, BrentRootFinding)
{
    // The last argument of zbrent picks the function: 0 solves cos x = 0, 1 solves x^2 - 2 = 0.
    Function f([](double x) { return std::cos(x); }, [](double x) { return x * x - 2.0; });
    EXPECT_NEAR(zbrent(f, 0.0, 2.0, 1e-12, 0), kRHalfPi, 1e-11);
    EXPECT_NEAR(zbrent(f, 0.0, 2.0, 1e-12, 1), std::sqrt(2.0), 1e-11);
    EXPECT_EQ(testdebug::text, "");

    // A zero at either end is accepted.
    Function line([](double x) { return x - 1.0; });
    EXPECT_EQ(zbrent(line, 0.0, 1.0, 1e-12, 0), 1.0);
    // Two evaluations are the two ends alone, so a zero found there ends the search before any
    // iteration.
    EXPECT_EQ(line.calls, 2);
    EXPECT_EQ(zbrent(line, 1.0, 3.0, 1e-12, 0), 1.0);

    // The line is 1 at 2 and 2 at 3, so there is no sign change. The 0.0 returned is a failure
    // value, and only the message tells it from a root at 0.
    EXPECT_EQ(zbrent(line, 2.0, 3.0, 1e-12, 0), 0.0);
    EXPECT_EQ(testdebug::text, "Root must be bracketed in zbrent!\n");
    testdebug::text.clear();

    // A sign change without a zero and a tolerance nothing can meet: the passes run out.
    Function step([](double x) { return x < 0.3 ? -1.0 : 1.0; });
    EXPECT_EQ(zbrent(step, 0.0, 1.0, -1.0, 0), 0.0);
    EXPECT_EQ(testdebug::text, "Error - maximum number of iterations exceeded in zbrent.\n");
}

TEST_F(Solvers, BisectionRejectsAZeroEndAndCountsItsHalvings)
{
    Function line([](double x) { return x - 1.0; });
    // The line is exactly 0 at the lower end. zbrent accepts that, but bisection does not count it
    // as a sign change.
    EXPECT_EQ(zbisection(line, 1.0, 3.0, 1e-9), 0.0);
    EXPECT_EQ(testdebug::text, "Error - root must be bracketed for bisection in zbisection!\n");
    testdebug::text.clear();

    Function falling([](double x) { return 2.0 - x * x; });
    EXPECT_NEAR(zbisection(falling, 0.0, 2.0, 1e-9), std::sqrt(2.0), 1e-9);
    EXPECT_EQ(testdebug::text, "");
    // Forty halvings of [0, 2] cannot reach an accuracy of 0.
    const double root = zbisection(falling, 0.0, 2.0, 0.0);
    // Forty halvings shrink a width of 2 to about 1.8e-12. Unlike zbrent, bisection hands back its
    // last estimate when it runs out.
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-11);
    EXPECT_EQ(testdebug::text, "Error - too many bisections in zbisection!\n");
}

TEST_F(Solvers, CubicRoots)
{
    // Coefficients go from the constant term up. An empty roots list means the order is left open
    // and only the residuals are checked.
    struct Case {
        const char* name;
        double c[4];
        int count;
        std::vector<double> roots;  // in the order written
    };
    const std::vector<Case> cases = {
        {"x^3 - x", {0, -1, 0, 1}, 3, {-1, 1, 0}},
        {"x^3 - 1", {-1, 0, 0, 1}, 1, {1}},
        {"x^3", {0, 0, 0, 1}, 3, {0, 0, 0}},
        {"(x - 2)^3 scaled", {-16, 24, -12, 2}, 3, {2, 2, 2}},
        {"(x - 1)(x - 2)(x + 3)", {6, -7, 0, 1}, 3, {}},
        {"x^3 + x + 10", {10, 1, 0, 1}, 1, {-2}},
    };
    for (const Case& c : cases) {
        int count = 0;
        // Seven is a root of none of the cubics, so it marks outputs that SolveCubic did not
        // write.
        double r[3] = {7, 7, 7};
        SolveCubic(c.c, count, r[0], r[1], r[2]);
        EXPECT_EQ(count, c.count) << c.name;
        for (size_t i = 0; i < c.roots.size(); ++i) {
            EXPECT_NEAR(r[i], c.roots[i], 1e-12) << c.name << " root " << i;
        }
        for (int i = 0; i < count; ++i) {
            const double x = r[i];
            // Putting each root back into the cubic also covers the case that lists no expected
            // roots.
            const double value = ((c.c[3] * x + c.c[2]) * x + c.c[1]) * x + c.c[0];
            EXPECT_NEAR(value, 0.0, 1e-9) << c.name << " root " << i;
        }
        for (int i = count; i < 3; ++i) {
            EXPECT_EQ(r[i], 7) << c.name << " unwritten root " << i;
        }
    }
    int count = 0;
    double r1 = 7;
    double r2 = 7;
    double r3 = 7;
    // A zero leading coefficient makes this a quadratic, which is refused with a count of -1 and
    // untouched outputs.
    const double quadratic[] = {1, 2, 3, 0};
    SolveCubic(quadratic, count, r1, r2, r3);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(r1, 7);
}

}  // namespace

}  // namespace rmath_solvers_test
