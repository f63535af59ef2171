// Scalar services of the AI's numeric library and its random generator and log.
#include "game/ai/motion/rmath.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "game/ai/motion/rmath_kinematics.h"
#include "zwk/debug.h"

namespace {

// L'Ecuyer's two multiplicative generators combined through a Bays-Durham shuffle.
constexpr int32_t kFirstMultiplier = 40014;
constexpr int32_t kFirstModulus = 2147483563;
constexpr int32_t kFirstQuotient = 53668;
constexpr int32_t kSecondMultiplier = 40692;
constexpr int32_t kSecondModulus = 2147483399;
constexpr int32_t kSecondQuotient = 52774;
constexpr int kShuffleSize = 32;
// Maps shuffleOut to a table slot: the largest value it can hold, 2147483562, divided by this
// gives 31, so the index stays inside the 32 entries.
constexpr int32_t kSlotDivisor = 67108862;
constexpr int32_t kWrapAround = 2147483562;
constexpr double kOutputScale = 4.656613057391769e-10;
constexpr double kLargestResult = 0.9999999999999999;

struct RandomState {
    // A negative state1 makes the first RandomUniform(0) take the restart path, which fills the
    // shuffle table before it is used.
    int32_t state1 = -1;
    int32_t state2 = 123456789;
    int32_t shuffleOut = 0;
    int32_t shuffleTable[kShuffleSize] = {};
};

// Carried from one TrapezoidRefinement stage to the next: how many points the next stage adds, and
// the estimate so far.
struct TrapezoidState {
    int newPoints = 0;
    double estimate = 0.0;
};

RandomState gRandom;
TrapezoidState gTrapezoid;

// Schrage's step: a·s − (s div q)·m is exact in 64 bits and fits in 32.
int32_t GeneratorStep(int32_t s, int32_t a, int32_t m, int32_t q)
{
    const int64_t next = static_cast<int64_t>(a) * s - static_cast<int64_t>(s / q) * m;
    int32_t out = static_cast<int32_t>(next);
    // With s = 53668 and the first generator the product is 2147471352 and the quotient 1, so next
    // is -12211; adding m brings it back to 2147471352, inside 1..m-1.
    if (out < 0) {
        out += m;
    }
    return out;
}

}  // namespace

double R1ArgFunction::func2(double)
{
    return 0.0;
}

double R1ArgFunction::deriv2(double)
{
    return 0.0;
}

void R1ArgFunction::func2AndDeriv2(double, double& g, double& dg)
{
    g = 0.0;
    dg = 0.0;
}

double SafeAcos(double x)
{
    if (x > 1.0) {
        return 0.0;
    }
    // The negated test also catches NaN, which therefore yields pi instead of spreading through
    // the caller's geometry.
    if (!(x >= -1.0)) {
        return kRPi;
    }
    return std::acos(x);
}

double SafeAsin(double x)
{
    if (x > 1.0) {
        return kRHalfPi;
    }
    if (!(x >= -1.0)) {
        return -kRHalfPi;
    }
    return std::asin(x);
}

// Newton's method kept inside a bracket, with bisection as the fallback. For x*x = 2 on [1, 2] it
// starts at 1.5, where g is 0.25 and dg is 3, and the first Newton step gives 1.41667.
int FindRootViaNewtonRaphson(RNewtonFunction f, void* data, double target, double x1, double x2, double tolerance,
                             double& out)
{
    double fl = 0.0;
    double fh = 0.0;
    double unused = 0.0;
    f(data, x1, fl, unused);
    f(data, x2, fh, unused);
    fl -= target;
    fh -= target;
    // Strict comparisons let an end that is itself a root pass as a bracket. On this failure out
    // is not written.
    if ((fl < 0.0 && fh < 0.0) || (fl > 0.0 && fh > 0.0)) {
        debug_print("WARNING: Function values don't bracket 0 in FindRootViaNewtonRaphson!\n");
        return 0;
    }
    // xl is kept as the end where the function lies below the target and xh as the one above, so
    // xl may be the larger x when the function falls.
    double xl = x2;
    double xh = x1;
    if (fl <= fh) {
        xl = x1;
        xh = x2;
    }
    double x = (x1 + x2) / 2.0;
    double step = std::fabs(x2 - x1);
    double previousStep = step;
    double g = 0.0;
    double dg = 0.0;
    f(data, x, g, dg);
    g -= target;
    for (int i = 0; i < 40; ++i) {
        // The product is non-negative when the Newton step would land on or outside the bracket;
        // the second test rejects a step that is not at most half the previous one. Either case
        // bisects, which also keeps a zero dg out of the division below.
        if (((x - xh) * dg - g) * ((x - xl) * dg - g) >= 0.0 || std::fabs(2.0 * g) > std::fabs(previousStep * dg)) {
            // Bisect; done once the bracket has collapsed onto its lower end. (Comparing
            // with the previous x would stop at once whenever the first step bisects, since
            // the first bisection lands on the starting midpoint again.)
            previousStep = step;
            step = (xh - xl) / 2.0;
            x = xl + step;
            if (x == xl) {
                out = x;
                return 1;
            }
        } else {
            previousStep = step;
            step = g / dg;
            const double before = x;
            x -= step;
            if (x == before) {
                out = x;
                return 1;
            }
        }
        if (std::fabs(step) < tolerance) {
            out = x;
            return 1;
        }
        f(data, x, g, dg);
        g -= target;
        if (g > 0.0) {
            xh = x;
        } else {
            xl = x;
        }
    }
    // Out of iterations without meeting the tolerance: keep the estimate, report failure.
    debug_print("FindRootViaNewtonRaphson: no convergence in 40 iterations\n");
    out = x;
    return 0;
}

// For a positive a the smaller root goes to out1; a negative a swaps the order. With a = 1, b =
// -3, c = 2 the discriminant is 1 and the roots are 1 and 2. Neither output is written when the
// result is 0.
int QuadraticRoots(double& out1, double& out2, double a, double b, double c)
{
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0 || a == 0.0) {
        return 0;
    }
    const double root = std::sqrt(disc);
    out1 = (-b - root) / (2.0 * a);
    out2 = (-b + root) / (2.0 * a);
    return 1;
}

// Scales the values in place to unit length and returns the former length. A zero array is left as
// it is and gives 0, so callers can tell that there is no direction.
double NormalizeArray(double* values, int n)
{
    if (n <= 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += values[i] * values[i];
    }
    if (sum == 0.0) {
        return 0.0;
    }
    const double root = std::sqrt(sum);
    for (int i = 0; i < n; ++i) {
        values[i] /= root;
    }
    return root;
}

namespace {

// Bulirsch's iterations stop when successive mean terms agree to this fraction.
constexpr double kEllipticConvergence = 1e-5;
// el2 replaces a term that vanishes by √e times this.
constexpr double kEllipticZeroTerm = 1e-12;

}  // namespace

double EllipticIntegralGeneral(double x, double kc, double a, double b)
{
    if (x == 0.0 || kc == 0.0) {
        return 0.0;
    }
    double qc = kc;
    double c = x * x;
    double d = 1.0 + c;
    double p = std::sqrt((1.0 + qc * qc * c) / d);
    d = x / d;
    c = d / (p + p);
    const double z = a - b;
    double eye = a;
    a = 0.5 * (b + a);
    // The iteration runs on the magnitude of 1/x. The sign of x survives in d and c, which is why
    // only the arctangent part has to be negated at the end.
    double y = std::fabs(1.0 / x);
    double f = 0.0;
    double e = 0.0;
    long l = 0;
    double em = 1.0;
    qc = std::fabs(qc);
    // The mean terms converge quadratically; the cap only guards against NaN input.
    for (int iteration = 0; iteration < 64; ++iteration) {
        b = eye * qc + b;
        e = em * qc;
        double g = e / p;
        d = f * g + d;
        f = c;
        eye = a;
        p = g + p;
        c = 0.5 * (d / p + c);
        g = em;
        em = qc + em;
        a = 0.5 * (b / em + a);
        y = -e / y + y;
        // y divides on the next pass and in the final arctangent, so an exact zero is replaced by
        // a tiny positive value.
        if (y == 0.0) {
            y = std::sqrt(e) * kEllipticZeroTerm;
        }
        if (!(std::fabs(g - qc) > kEllipticConvergence * g)) {
            break;
        }
        qc = std::sqrt(e) * 2.0;
        // l counts the half turns that atan cannot see: it doubles with each pass and gains one
        // whenever y is negative, and the final expression adds pi times l.
        l = l + l;
        if (y < 0.0) {
            ++l;
        }
    }
    if (y < 0.0) {
        ++l;
    }
    e = (std::atan(em / y) + kRPi * static_cast<double>(l)) * a / em;
    if (x < 0.0) {
        e = -e;
    }
    return e + c * z;
}

// Uses only the magnitude of kc. With all four arguments 1 the first pass leaves a = 2, b = 4, p =
// 2 and em = 2, and the result is pi/2 * 8/8 = pi/2.
double EllipticIntegralComplete(double kc, double p, double a, double b)
{
    if (kc == 0.0) {
        return 0.0;
    }
    double qc = std::fabs(kc);
    double e = qc;
    double em = 1.0;
    if (p > 0.0) {
        p = std::sqrt(p);
        b /= p;
    } else {
        // For p of zero or below, the arguments are transformed to an equivalent set with a
        // positive p, because the iteration needs a real square root of it.
        double f = qc * qc;
        double q = 1.0 - f;
        const double g = 1.0 - p;
        f -= p;
        q *= b - a * p;
        p = std::sqrt(f / g);
        a = (a - b) / g;
        b = -q / (g * g * p) + a * p;
    }
    for (int iteration = 0; iteration < 64; ++iteration) {
        const double f = a;
        a += b / p;
        double g = e / p;
        b += f * g;
        b += b;
        p = g + p;
        g = em;
        em += qc;
        if (!(std::fabs(g - qc) > g * kEllipticConvergence)) {
            break;
        }
        qc = std::sqrt(e);
        qc += qc;
        e = qc * em;
    }
    return kRHalfPi * (b + a * em) / (em * (em + p));
}

// Stage 1 uses just the two ends; each later stage adds the midpoints of the current intervals and
// averages them in. For x*x on [0, 1] the stages give 0.5, 0.375 and 0.34375. Since the state is
// global, stages of two integrals must not be interleaved, nor may f.func start another integral.
double TrapezoidRefinement(R1ArgFunction& f, double a, double b, int n)
{
    if (n <= 1) {
        gTrapezoid.newPoints = 1;
        gTrapezoid.estimate = (b - a) * (f.func(a) + f.func(b)) / 2.0;
        return gTrapezoid.estimate;
    }
    // The count comes from the stored state, not from n, so stage 1 must have run first: after a
    // reset it is 0 and would be a divisor here.
    const int k = gTrapezoid.newPoints;
    const double h = (b - a) / k;
    double x = a + h / 2.0;
    double sum = 0.0;
    for (int i = 0; i < k; ++i, x += h) {
        sum += f.func(x);
    }
    gTrapezoid.newPoints = 2 * k;
    gTrapezoid.estimate = (gTrapezoid.estimate + (b - a) * sum / k) / 2.0;
    return gTrapezoid.estimate;
}

// Neville's scheme: evaluates at x the polynomial through the points and leaves the last
// correction in dy as an error estimate. With xa = {1, 0.25}, ya = {0.5, 0.375} and x = 0, it
// starts from 0.375 and adds -0.041667, giving 1/3. With n below 1 or above 8, y and dy are not
// written.
void polint_for_romberg(const double* xa, const double* ya, int n, double x, double& y, double& dy)
{
    constexpr int kMaxPoints = 8;
    if (n > kMaxPoints) {
        debug_print("n too large for polint_for_romberg!\n");
        return;
    }
    if (n < 1) {
        return;
    }
    // Zero-based here: ns and i are one less than the textbook's one-based indices.
    double c[kMaxPoints];
    double d[kMaxPoints];
    int ns = 0;
    double dif = std::fabs(x - xa[0]);
    for (int i = 0; i < n; ++i) {
        const double dift = std::fabs(x - xa[i]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[i] = ya[i];
        d[i] = ya[i];
    }
    y = ya[ns];
    double correction = 0.0;
    for (int m = 1; m < n; ++m) {
        for (int i = 0; i < n - m; ++i) {
            const double ho = xa[i] - x;
            const double hp = xa[i + m] - x;
            // Going up in i matters: c[i + 1] still holds the previous column, while c[i] and d[i]
            // are overwritten in place.
            const double w = c[i + 1] - d[i];
            double den = ho - hp;
            if (den == 0.0) {
                debug_print("Error in routine POLINT\n");
            }
            den = w / den;
            d[i] = hp * den;
            c[i] = ho * den;
        }
        // One-based: when ns ≤ n − m take c_ns, else d_(ns−1) and step ns back.
        if (ns + 1 <= n - m) {
            correction = c[ns];
        } else {
            // ns is at least 1 here, because n - m never falls below 1 and ns = 0 takes the other
            // branch.
            correction = d[ns - 1];
            --ns;
        }
        y += correction;
    }
    dy = correction;
}

// Zero continues from state1 and a negative seed rebuilds the whole state. A positive seed only
// replaces the first generator's state, leaving the second generator and the shuffle table as they
// were.
double RandomUniform(int32_t seed)
{
    RandomState& r = gRandom;
    if (seed == 0) {
        seed = r.state1;
    }
    int32_t s = seed;
    if (seed <= 0) {
        // The most negative seed has no positive negation; like every seed below 1 it gives 1.
        s = seed == INT32_MIN ? 1 : -seed;
        if (s < 1) {
            s = 1;
        }
        r.state2 = s;
        // Forty steps: the first eight are discarded as warm-up, the rest fill the table from slot
        // 31 down to 0.
        for (int j = kShuffleSize + 7; j >= 0; --j) {
            s = GeneratorStep(s, kFirstMultiplier, kFirstModulus, kFirstQuotient);
            if (j < kShuffleSize) {
                r.shuffleTable[j] = s;
            }
        }
        r.shuffleOut = r.shuffleTable[0];
    }
    s = GeneratorStep(s, kFirstMultiplier, kFirstModulus, kFirstQuotient);
    r.state1 = s;
    r.state2 = GeneratorStep(r.state2, kSecondMultiplier, kSecondModulus, kSecondQuotient);
    // The previous output picks the slot, and the slot is refilled with the new state1 after being
    // read, which breaks up serial correlation.
    const int j = r.shuffleOut / kSlotDivisor;
    int64_t out = static_cast<int64_t>(r.shuffleTable[j]) - r.state2;
    r.shuffleTable[j] = r.state1;
    // The difference can be zero or negative; the wrap brings it into 1..2147483562, so the result
    // is never 0.
    if (out < 1) {
        out += kWrapAround;
    }
    r.shuffleOut = static_cast<int32_t>(out);
    const double result = r.shuffleOut * kOutputScale;
    return result > kLargestResult ? kLargestResult : result;
}

// Opens and closes the file on each call, so a line does not wait in a buffer between calls. No
// newline is added; the format must bring its own. Returns the characters written, or 0 on
// failure.
int AppendLogLine(const char* fileName, const char* format, ...)
{
    std::FILE* file = std::fopen(fileName, "a");
    if (file == nullptr) {
        return 0;
    }
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(file, format, args);
    va_end(args);
    std::fclose(file);
    return written < 0 ? 0 : written;
}

// After this the next RandomUniform(0) repeats the sequence from its start, and a trapezoid
// integral has to begin again at stage 1.
void RMathReset()
{
    gRandom = RandomState{};
    gTrapezoid = TrapezoidState{};
    RMathResetSplint();
}
