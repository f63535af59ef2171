// Quadratures, Brent minimisers, bracketing root finders and the cubic and polynomial helpers.
// Each routine reports trouble through a debug line and a defined result, never by stopping.
#include "game/ai/motion/rmath_solvers.h"

#include <cmath>

#include "zwk/debug.h"

namespace {

// Integrates, minimises and finds roots of functions of one variable, with a fixed pass limit on
// each iterative loop. Objects passed as R1ArgFunction are sampled through func, while DBRENT
// takes plain function pointers. DBRENT and MinOfPoly run the same derivative minimiser, and
// MinOfPoly feeds it from PolyValueAndDerivative. Romberg builds on TrapezoidRefinement, whose
// stages depend on one another, so one integral must finish before the next begins. SolveCubic and
// DeflatePolynomial work in closed form or a single sweep and need no starting guess.
constexpr int kRombergSteps = 20;
constexpr int kRombergPoints = 5;
constexpr double kRombergAccuracy = 1e-6;
constexpr int kMinimiserPasses = 100;
// (3 - √5)/2, the share of the larger segment at which a golden-section probe is placed.
constexpr double kGoldenSection = 0.381966;
// Absolute floor of a minimiser step, for a minimum at 0.
constexpr double kMinimiserFloor = 1e-10;
constexpr int kBrentRootPasses = 100;
constexpr double kBrentRootPrecision = 6e-12;
// Forty halvings shrink the interval by 2^40, about 1.1e12.
constexpr int kBisections = 40;

// Ten-point Gauss-Legendre abscissae and weights; the fifth pair is carried to eight digits.
constexpr double kGaussAbscissae[5] = {0.1488743389, 0.4333953941, 0.6794095682, 0.8650633666, 0.97390652};
// The five weights add up to 1 and each serves two mirrored points, which gives 2, the length of
// the interval [-1, 1].
constexpr double kGaussWeights[5] = {0.2955242247, 0.2692667193, 0.2190863625, 0.1494513491, 0.06667134};

// a with the sign of b (positive when b is 0).
double WithSignOf(double a, double b)
{
    // The comparison makes -0.0 count as positive too, which std::copysign would not do.
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

// Brent's minimisation with derivatives; value and deriv are f and f′ at one abscissa.
template <typename Value, typename Deriv>
double MinimiseWithDerivative(Value value, Deriv deriv, double ax, double bx, double cx, double tol, double& xmin,
                              const char* limitMessage)
{
    // The bracket is kept as a < b whichever way round the ends came in. Inside it x is the best
    // point so far, w the second best and v the previous w; all three start at bx.
    double a = ax < cx ? ax : cx;
    double b = ax < cx ? cx : ax;
    double x = bx;
    double w = bx;
    double v = bx;
    double fx = value(x);
    double fw = fx;
    double fv = fx;
    double dx = deriv(x);
    double dw = dx;
    double dv = dx;
    // d is the latest step and e the one before it. With e at 0 the first pass cannot take a
    // secant step and bisects.
    double d = 0.0;
    double e = 0.0;
    for (int pass = 0; pass < kMinimiserPasses; ++pass) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tol * std::fabs(x) + kMinimiserFloor;
        const double tol2 = 2.0 * tol1;
        // The left side equals the distance from x to the farther end. With a = 0, b = 4 and x = 1
        // it is 1 + 2 = 3, which is b - x. The search ends once both ends lie within tol2 of x.
        if (std::fabs(x - xm) + 0.5 * (b - a) <= tol2) {
            xmin = x;
            return fx;
        }
        bool bisect = true;
        if (std::fabs(e) > tol1) {
            // Secant steps on the derivative from w and from v.
            double d1 = 2.0 * (b - a);
            // Twice the bracket width lands outside the bracket, so a secant that cannot be
            // formed, because the two slopes are equal, fails the range test below.
            double d2 = d1;
            if (dw != dx) {
                // Estimates where the slope crosses zero. For f = (x - 1)² with x = 2 and w = 0
                // the slopes are 2 and -2, so d1 = -2 · 2 / 4 = -1 and the trial point is 1, the
                // minimum.
                d1 = (w - x) * dx / (dx - dw);
            }
            if (dv != dx) {
                d2 = (v - x) * dx / (dx - dv);
            }
            const double u1 = x + d1;
            const double u2 = x + d2;
            // The product is positive just when u1 lies strictly between a and b. The second test
            // demands a step that does not go up the slope.
            const bool ok1 = (a - u1) * (u1 - b) > 0.0 && dx * d1 <= 0.0;
            const bool ok2 = (a - u2) * (u2 - b) > 0.0 && dx * d2 <= 0.0;
            const double olde = e;
            e = d;
            if (ok1 || ok2) {
                if (ok1 && ok2) {
                    d = std::fabs(d1) < std::fabs(d2) ? d1 : d2;
                } else {
                    d = ok1 ? d1 : d2;
                }
                // A secant step must be at most half the step before last. This forces the steps
                // to shrink; otherwise the pass falls back to bisection.
                if (std::fabs(d) <= std::fabs(0.5 * olde)) {
                    bisect = false;
                    const double u = x + d;
                    // A trial point this close to an end would tell little, so the step becomes
                    // the smallest one, taken towards the middle.
                    if (u - a < tol2 || b - u < tol2) {
                        d = WithSignOf(tol1, xm - x);
                    }
                }
            }
        }
        if (bisect) {
            // Halve the side the slope falls towards. (Choosing the side by the refused step's
            // sign instead would always bisect uphill, since an acceptable step opposes the
            // slope, and leave x stranded away from the minimum.)
            e = dx >= 0.0 ? a - x : b - x;
            d = 0.5 * e;
        }
        double u = 0.0;
        double fu = 0.0;
        // f is not sampled closer to x than tol1, where the difference in values would be mostly
        // rounding noise.
        if (std::fabs(d) >= tol1) {
            u = x + d;
            fu = value(u);
        } else {
            u = x + WithSignOf(tol1, d);
            fu = value(u);
            if (fu > fx) {
                // The smallest step already goes uphill: x is the minimum.
                xmin = x;
                return fx;
            }
        }
        const double du = deriv(u);
        if (fu <= fx) {
            // u is at least as good as x, so the old x becomes the bracket end on the side away
            // from u.
            if (u >= x) {
                a = x;
            } else {
                b = x;
            }
            // The shift runs from the oldest point to the newest, so each value is copied before
            // it is overwritten.
            v = w;
            fv = fw;
            dv = dw;
            w = x;
            fw = fx;
            dw = dx;
            x = u;
            fx = fu;
            dx = du;
        } else {
            // u is worse than x and becomes the end on its own side; x stays inside the bracket.
            if (u < x) {
                a = u;
            } else {
                b = u;
            }
            // While w or v still coincide with a better point they hold no information of their
            // own, so u may replace them even with a higher value.
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                dv = dw;
                w = u;
                fw = fu;
                dw = du;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
                dv = du;
            }
        }
    }
    debug_print("%s", limitMessage);
    xmin = x;
    return fx;
}

}  // namespace

double Romberg(R1ArgFunction& f, double a, double b)
{
    double s[kRombergSteps + 1] = {};
    // Both arrays are used from index 1. h has one more element than s because the last pass still
    // writes h[21].
    double h[kRombergSteps + 2] = {};
    double ss = 0.0;
    double dss = 0.0;
    // h stands for the squared step size up to a constant factor. The starting value is free,
    // since extrapolating to zero depends on the ratios alone.
    h[1] = 4.0;
    for (int j = 1; j <= kRombergSteps; ++j) {
        // Stage j refines the result of stage j - 1, so the stages must run in order from 1 and f
        // must not start another Romberg integral itself.
        s[j] = TrapezoidRefinement(f, a, b, j);
        if (j >= kRombergPoints) {
            // Extrapolate the latest five estimates to a zero step.
            const int first = j - kRombergPoints + 1;
            // At j = 5 this uses entries 1 to 5, at j = 20 entries 16 to 20. ss receives the
            // extrapolated integral and dss its error estimate.
            polint_for_romberg(&h[first], &s[first], kRombergPoints, 0.0, ss, dss);
            if (std::fabs(dss) < kRombergAccuracy * std::fabs(ss)) {
                return ss;
            }
            debug_print("ss %f\n", ss);
        }
        // Halving the trapezoid step quarters its square, and the trapezoid error is a series in
        // that square.
        h[j + 1] = 0.25 * h[j];
    }
    debug_print("Error: too many steps in routine Romberg!\n");
    return ss;
}

double GaussLegendre10(R1ArgFunction& f, double a, double b)
{
    const double xm = 0.5 * (b + a);
    // The half-width keeps its sign, so swapping a and b negates the integral. For a = 2 and b = 6
    // the midpoint is 4 and xr is 2.
    const double xr = 0.5 * (b - a);
    double sum = 0.0;
    for (int j = 0; j < 5; ++j) {
        const double dx = xr * kGaussAbscissae[j];
        const double below = f.func(xm - dx);
        const double above = f.func(xm + dx);
        sum += kGaussWeights[j] * (below + above);
    }
    // Scales from [-1, 1] to [a, b]. For f = 1 the sum is 2, and 2 · xr is b - a.
    return sum * xr;
}

// Keeps the same bracket and the same x, w and v bookkeeping as MinimiseWithDerivative, but needs
// function values alone: a parabola through the three points replaces the secant, and a
// golden-section step replaces the bisection.
double BRENT(R1ArgFunction& f, double ax, double bx, double cx, double tol, double& xmin)
{
    double a = ax < cx ? ax : cx;
    double b = ax < cx ? cx : ax;
    double x = bx;
    double w = bx;
    double v = bx;
    double fx = f.func(x);
    double fw = fx;
    double fv = fx;
    double d = 0.0;
    double e = 0.0;
    for (int pass = 0; pass < kMinimiserPasses; ++pass) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tol * std::fabs(x) + kMinimiserFloor;
        const double tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) + 0.5 * (b - a) <= tol2) {
            xmin = x;
            return fx;
        }
        bool golden = true;
        if (std::fabs(e) > tol1) {
            // A parabola through x, w and v.
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            // The parabola's vertex lies at x + p/q. For f = (x - 1)² with x = 2, w = 0 and v = 4:
            // r = -16, q = 0, p = 32, then q = 32. The sign change below makes p = -32, so the
            // step is -1 and lands on the minimum at 1.
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) {
                p = -p;
            } else {
                q = -q;
            }
            const double etemp = e;
            e = d;
            // All three tests are multiplied through by q, which is not negative here. When the
            // points lie on a line q is 0, the first test holds and the division below is not
            // reached.
            const bool refused = std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x);
            if (!refused) {
                golden = false;
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) {
                    d = WithSignOf(tol1, xm - x);
                }
            }
        }
        if (golden) {
            // The probe goes into the larger segment. With a = 0, b = 10 and x = 2, e is 8, d is
            // about 3.06 and u about 5.06.
            e = x >= xm ? a - x : b - x;
            d = kGoldenSection * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : x + WithSignOf(tol1, d);
        const double fu = f.func(u);
        if (fu <= fx) {
            if (u >= x) {
                a = x;
            } else {
                b = x;
            }
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            if (u < x) {
                a = u;
            } else {
                b = u;
            }
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    debug_print("Too many iterations in subroutine BRENT\n");
    xmin = x;
    return fx;
}

double DBRENT(double (*f)(double), double (*df)(double), double ax, double bx, double cx, double tol, double& xmin)
{
    return MinimiseWithDerivative(f, df, ax, bx, cx, tol, xmin, "Too many iterations in subroutine DBRENT\n");
}

double MinOfPoly(const double* c, int n, double ax, double bx, double cx, double tol, double& xmin)
{
    // The lambdas keep the pointer c, not a copy, and each runs the full evaluation and drops the
    // half it does not need.
    const auto value = [c, n](double x) {
        double p = 0.0;
        double dp = 0.0;
        PolyValueAndDerivative(c, n, x, p, dp);
        return p;
    };
    const auto deriv = [c, n](double x) {
        double p = 0.0;
        double dp = 0.0;
        PolyValueAndDerivative(c, n, x, p, dp);
        return dp;
    };
    return MinimiseWithDerivative(value, deriv, ax, bx, cx, tol, xmin, "Too many iterations in subroutine MinOfPoly\n");
}

void PolyValueAndDerivative(const double* c, int n, double x, double& p, double& dp)
{
    if (n < 0) {
        // No coefficients: the zero polynomial.
        p = 0.0;
        dp = 0.0;
        return;
    }
    p = c[n];
    dp = 0.0;
    for (int i = n - 1; i >= 0; --i) {
        // dp must be updated before p because it needs p from the previous round. For 1 + 2x + 3x²
        // at x = 2, (p, dp) goes (3, 0), (8, 3), (17, 14).
        dp = dp * x + p;
        p = p * x + c[i];
    }
}

double zbrent(R1ArgFunction& f, double x1, double x2, double tol, int useSecond)
{
    const auto h = [&f, useSecond](double t) { return useSecond != 0 ? f.func2(t) : f.func(t); };
    double a = x1;
    double b = x2;
    double fa = h(a);
    double fb = h(b);
    // A zero at either end gives a product of 0 and passes; the loop then returns that end.
    if (fa * fb > 0.0) {
        debug_print("Root must be bracketed in zbrent!\n");
        return 0.0;
    }
    // Starting c at b makes the first pass set c to a, unless f(b) is 0 and b is returned at once.
    double c = b;
    double fc = fb;
    double d = 0.0;
    double e = 0.0;
    for (int pass = 0; pass < kBrentRootPasses; ++pass) {
        // The root must lie between b and c. When b has crossed to the same side as c, the
        // previous point a takes over as c.
        if (fb * fc > 0.0) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        // Keeps b as the end with the smaller |f|, since b is the value returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = kBrentRootPrecision * std::fabs(b) + 0.5 * tol;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0.0) {
            return b;
        }
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p = 0.0;
            double q = 0.0;
            // With two distinct points this is a secant step; with three it is inverse quadratic
            // interpolation. Either way the step is p/q.
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                const double qa = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) {
                q = -q;
            }
            p = std::fabs(p);
            // The step is accepted only if it stays within about three quarters of the way from b
            // to c and is shorter than half the step before last. Otherwise the interval is
            // bisected.
            const double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
            const double min2 = std::fabs(e * q);
            if (2.0 * p < (min1 < min2 ? min1 : min2)) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        if (std::fabs(d) > tol1) {
            b += d;
        } else {
            // Moves at least tol1 towards c, so that the two ends can close around the root.
            b += xm > 0.0 ? std::fabs(tol1) : -std::fabs(tol1);
        }
        fb = h(b);
    }
    debug_print("Error - maximum number of iterations exceeded in zbrent.\n");
    return 0.0;
}

double zbisection(R1ArgFunction& f, double x1, double x2, double xacc)
{
    const double f1 = f.func(x1);
    const double f2 = f.func(x2);
    // Unlike zbrent, this also refuses a root lying exactly on an end.
    if (f1 * f2 >= 0.0) {
        debug_print("Error - root must be bracketed for bisection in zbisection!\n");
        return 0.0;
    }
    // rtb keeps the end where f is negative.
    double rtb = x1;
    double dx = x2 - x1;
    // dx points from the negative end to the other one, so x1 and x2 may come in either order.
    if (!(f1 < 0.0)) {
        rtb = x2;
        dx = x1 - x2;
    }
    for (int halving = 0; halving < kBisections; ++halving) {
        dx *= 0.5;
        const double xmid = rtb + dx;
        const double fmid = f.func(xmid);
        // For f = x - 5 on [0, 8] the midpoints are 4, 6 and 5, rtb goes 0, 4, 4, 5, and the exact
        // zero ends the search.
        if (fmid <= 0.0) {
            rtb = xmid;
        }
        if (std::fabs(dx) < xacc || fmid == 0.0) {
            return rtb;
        }
    }
    debug_print("Error - too many bisections in zbisection!\n");
    return rtb;
}

void SolveCubic(const double* c, int& count, double& r1, double& r2, double& r3)
{
    if (c[3] == 0.0) {
        count = -1;
        return;
    }
    const double A = c[2] / c[3];
    const double B = c[1] / c[3];
    const double C = c[0] / c[3];
    const double Q = (A * A - 3.0 * B) / 9.0;
    const double R = (2.0 * A * A * A - 9.0 * A * B + 27.0 * C) / 54.0;
    // The sign of D decides the case: positive means one real root, otherwise all three are real,
    // possibly with repeats.
    const double D = R * R - Q * Q * Q;
    if (D > 0.0) {
        count = 1;
        // Adding |R| avoids subtracting nearly equal numbers, and D > 0 keeps S above 0 for the
        // division. The sign of R is put back when r1 is formed.
        const double S = std::cbrt(std::fabs(R) + std::sqrt(D));
        const double T = S + Q / S;
        r1 = R >= 0.0 ? -T - A / 3.0 : T - A / 3.0;
        return;
    }
    count = 3;
    if (Q == 0.0) {
        // A triple root (R is 0 too): the angle below would be 0/0.
        r1 = -A / 3.0;
        r2 = r1;
        r3 = r1;
        return;
    }
    // D <= 0 and Q not 0 imply Q > 0, so the power is defined. Rounding can still push y slightly
    // past ±1, where acos would give no number.
    const double y = R / std::pow(Q, 1.5);
    double theta = 0.0;
    if (y > 1.0) {
        theta = 0.0;
    } else if (y < -1.0) {
        theta = kRPi;
    } else {
        theta = std::acos(y);
    }
    const double scale = -2.0 * std::sqrt(Q);
    // The roots come out unsorted. For (x - 1)(x - 2)(x - 3), Q = 1/3, R = 0 and theta = π/2,
    // which gives r1 = 1, r2 = 3 and r3 = 2.
    r1 = scale * std::cos(theta / 3.0) - A / 3.0;
    r2 = scale * std::cos((theta + kRTwoPi) / 3.0) - A / 3.0;
    r3 = scale * std::cos((theta + 2.0 * kRTwoPi) / 3.0) - A / 3.0;
}

void DeflatePolynomial(int n, const double* c, double root, double* q, double& rem)
{
    if (n < 0) {
        rem = 0.0;
        return;
    }
    rem = c[n];
    q[n] = 0.0;
    for (int i = n - 1; i >= 0; --i) {
        // q[i] is written before c[i] is read, so q must not share storage with c. For x² - 5x + 6
        // and root 2: q[1] = 1, q[0] = -3 and rem = 0.
        q[i] = rem;
        rem = rem * root + c[i];
    }
}
