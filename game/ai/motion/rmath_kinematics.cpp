// Kinematics under limits: the position-time-dt family, travel times and the interpolators.
// Each profile is inverted phase by phase with the test x < (end of phase), so a position on a
// boundary belongs to the later phase, then evaluated the same way at the stepped time.
#include "game/ai/motion/rmath_kinematics.h"

#include <cmath>
#include <new>

#include "zwk/debug.h"

namespace {

// An end slope at or above this selects the natural spline end.
constexpr double kNaturalSlope = 1e30;
// The answer for a move that cannot be made.
constexpr double kUnreachableTime = 1e30;

// splint's bracketing pair, kept between calls.
int gSplintLow = 0;
int gSplintHigh = 1;

// Stores a predicted position; 1 when it is negative or not a number.
int Store(double position, double& out)
{
    out = position;
    // Written as a test for non-negative so that a position that is not a number, for which each
    // comparison is false, also yields 1.
    return position >= 0.0 ? 0 : 1;
}

}  // namespace

// Time zero is the passage through position 0. Before it the profile runs at vmax, slows at rate
// from P and reaches v at 0, then keeps v. T and P are negative for v below vmax. With v 10, vmax
// 30 and rate 2, T is -10 and P is -200: x = -260 gives t = -12, a dt of 5 makes it -7, and the
// result is -7 · (10 + 7) = -119.
int PositionTimeDtFromNow(double x, double dt, double v, double vmax, double rate, double& out)
{
    if (rate == 0.0) {
        return Store(x + v * dt, out);
    }
    if (vmax <= 0.0) {
        return Store(x, out);
    }
    const double T = (v - vmax) / rate;
    const double P = (v + vmax) * T / 2.0;
    double t = 0.0;
    if (x < P) {
        t = T - (P - x) / vmax;
    } else if (x < 0.0) {
        // Of the two roots of x = v·t - rate·t²/2 this is the one at or before time zero; the
        // other lies after it, where the slowing is already over.
        t = (v - std::sqrt(v * v - 2.0 * rate * x)) / rate;
    } else if (v != 0.0) {
        t = x / v;
    }
    // The phase is chosen afresh from the stepped time, because dt can carry the position across
    // one or more boundaries.
    t += dt;
    if (t < T) {
        return Store(P + vmax * (t - T), out);
    }
    if (t < 0.0) {
        return Store(t * (v - rate * t / 2.0), out);
    }
    return Store(v * t, out);
}

// Constant v0 up to position 0, which is passed at time zero, then a ramp that reaches vmax at
// time T and position P. With v0 10, vmax 30 and accel 2, T is 10 and P is 200: x = 75 lies on the
// ramp at t = 5, and a dt of 7 leads to t = 12 and position 200 + 30 · 2 = 260.
int PositionTimeDtFromNowForStepUp(double x, double dt, double v0, double vmax, double accel, double& out)
{
    if (vmax <= 0.0) {
        return Store(x, out);
    }
    if (accel == 0.0) {
        return Store(x + v0 * dt, out);
    }
    const double T = (vmax - v0) / accel;
    const double P = (vmax * vmax - v0 * v0) / (2.0 * accel);
    double t = 0.0;
    if (x < 0.0) {
        if (v0 == 0.0) {
            // Standing before the mark: it is never reached.
            out = x;
            return 1;
        }
        t = x / v0;
    } else if (x < P) {
        t = (std::sqrt(v0 * v0 + 2.0 * accel * x) - v0) / accel;
    } else {
        t = T + (x - P) / vmax;
    }
    t += dt;
    if (t < 0.0) {
        return Store(v0 * t, out);
    }
    if (t < T) {
        return Store(t * (v0 + accel * t / 2.0), out);
    }
    return Store(P + vmax * (t - T), out);
}

// Two ramps meet at position 0, the single point where the speed is vLow. T1 and P1 mark the start
// of the slowing, T2 and P2 the end of the recovery. With vmax 30, vLow 10, decel 2 and accel 4
// the slowing starts at P1 = -200, T1 = -10, and vmax is back at P2 = 100, T2 = 5.
int PositionTimeDtFromNowDownUp(double x, double dt, double vLow, double vmax, double decel, double accel, double& out)
{
    if (vmax <= 0.0) {
        return Store(x, out);
    }
    if (decel == 0.0 || accel == 0.0) {
        return Store(x + vmax * dt, out);
    }
    const double span = vmax * vmax - vLow * vLow;
    const double T1 = (vLow - vmax) / decel;
    const double P1 = -span / (2.0 * decel);
    const double T2 = (vmax - vLow) / accel;
    const double P2 = span / (2.0 * accel);
    double t = 0.0;
    if (x < P1) {
        t = T1 - (P1 - x) / vmax;
    } else if (x < 0.0) {
        t = (vLow - std::sqrt(vLow * vLow - 2.0 * decel * x)) / decel;
    } else if (x < P2) {
        t = (std::sqrt(vLow * vLow + 2.0 * accel * x) - vLow) / accel;
    } else {
        t = T2 + (x - P2) / vmax;
    }
    t += dt;
    if (t < T1) {
        return Store(P1 + vmax * (t - T1), out);
    }
    if (t < 0.0) {
        return Store(t * (vLow - decel * t / 2.0), out);
    }
    if (t < T2) {
        return Store(t * (vLow + accel * t / 2.0), out);
    }
    return Store(P2 + vmax * (t - T2), out);
}

// The down-up profile with a stretch of length hold, starting at position 0, that is crossed at
// vLow before the recovery begins. The values numbered 1 lie before time zero, T2 is the end of
// the stretch, and T3 and P3 are where vmax is regained.
int PositionTimeDtFromNowTwoPhase(double x, double dt, double hold, double vLow, double vmax, double decel,
                                  double accel, double& out)
{
    if (vmax <= 0.0) {
        return Store(x, out);
    }
    if (decel == 0.0) {
        return Store(x + vmax * dt, out);
    }
    // Without a recovery ramp the speed stays at vLow after position 0, which is the plain step
    // down, so hold no longer matters.
    if (accel <= 0.0) {
        return PositionTimeDtFromNow(x, dt, vLow, vmax, decel, out);
    }
    const double span = vmax * vmax - vLow * vLow;
    const double T1 = (vLow - vmax) / decel;
    const double P1 = -span / (2.0 * decel);
    const double T2 = hold / vLow;
    const double T3 = T2 + (vmax - vLow) / accel;
    const double P3 = hold + span / (2.0 * accel);
    double t = 0.0;
    if (x < P1) {
        t = T1 - (P1 - x) / vmax;
    } else if (x < 0.0) {
        t = (vLow - std::sqrt(vLow * vLow - 2.0 * decel * x)) / decel;
    } else if (x < hold) {
        t = x / vLow;
    } else if (x < P3) {
        // The recovery ramp is solved in its own coordinates, with distance counted from hold and
        // time from T2; the evaluation below uses the same origin through tau.
        t = T2 + (std::sqrt(vLow * vLow + 2.0 * accel * (x - hold)) - vLow) / accel;
    } else {
        t = T3 + (x - P3) / vmax;
    }
    t += dt;
    if (t < T1) {
        return Store(P1 + vmax * (t - T1), out);
    }
    if (t < 0.0) {
        return Store(t * (vLow - decel * t / 2.0), out);
    }
    if (t < T2) {
        return Store(vLow * t, out);
    }
    if (t < T3) {
        const double tau = t - T2;
        return Store(hold + tau * (vLow + accel * tau / 2.0), out);
    }
    return Store(P3 + vmax * (t - T3), out);
}

// Places the slow stretch from -hold/2 to hold/2 by shifting x into the frame where it starts at 0
// and shifting the result back. The flag is taken in the shifted frame, so it changes where the
// stretch begins.
int PositionTimeDtFromNowTwoPhaseCentred(double x, double dt, double hold, double vLow, double vmax, double decel,
                                         double accel, double& out)
{
    double shifted = 0.0;
    const int ahead = PositionTimeDtFromNowTwoPhase(x + hold / 2.0, dt, hold, vLow, vmax, decel, accel, shifted);
    out = shifted - hold / 2.0;
    return ahead;
}

// Two steps down before position 0: vmax until G, slowing to vLow at P, vLow until B, slowing to
// vEnd at 0, then vEnd. The times F, E and Tm belong to G, P and B and are built backwards from
// time zero. With vEnd 10, vLow 20, vmax 40, rate 2 and P = -200, B is -75 and Tm -5, E is -11.25,
// and G is -500 with F = -21.25.
int PositionTimeDtFromNowForStepDown2x(double x, double dt, double P, double vEnd, double vLow, double vmax,
                                       double rate, double& out)
{
    if (vmax <= 0.0) {
        return Store(x, out);
    }
    if (rate == 0.0) {
        return Store(x + vmax * dt, out);
    }
    if (vLow == 0.0) {
        // Nothing is held at zero speed: the first step alone, measured from P.
        double r = 0.0;
        PositionTimeDtFromNow(x - P, dt, vLow, vmax, rate, r);
        // r is relative to P, so the sum comes to P + r. The inner call's flag is dropped because
        // it compares with P, and Store judges the position against 0 again.
        return Store(x + r - (x - P), out);
    }
    const double Tm = (vEnd - vLow) / rate;
    const double B = (vEnd * vEnd - vLow * vLow) / (2.0 * rate);
    // The last slowing would have to start before P, leaving no room for a stretch at vLow, so one
    // continuous ramp from vmax to vEnd replaces both steps.
    if (B < P) {
        return PositionTimeDtFromNow(x, dt, vEnd, vmax, rate, out);
    }
    const double E = Tm - (B - P) / vLow;
    const double F = E - (vmax - vLow) / rate;
    const double G = P - (vmax * vmax - vLow * vLow) / (2.0 * rate);
    double t = 0.0;
    if (x < G) {
        t = F - (G - x) / vmax;
    } else if (x < P) {
        t = E - (std::sqrt(vLow * vLow + 2.0 * rate * (P - x)) - vLow) / rate;
    } else if (x < B) {
        // This test includes its boundary: x = 0 gives t = 0 here, so the division by vEnd further
        // down is reached only beyond 0.
        t = Tm - (B - x) / vLow;
    } else if (x <= 0.0) {
        t = (vEnd - std::sqrt(vEnd * vEnd - 2.0 * rate * x)) / rate;
    } else {
        if (vEnd == 0.0) {
            // Stopped on the far side of the mark.
            out = x;
            return 1;
        }
        t = x / vEnd;
    }
    t += dt;
    if (t < F) {
        return Store(G + vmax * (t - F), out);
    }
    if (t < E) {
        // u is the time left until P, so the distance still to go is counted back from P with the
        // speed growing from vLow.
        const double u = E - t;
        return Store(P - u * (vLow + rate * u / 2.0), out);
    }
    if (t < Tm) {
        return Store(B + vLow * (t - Tm), out);
    }
    if (t < 0.0) {
        return Store(t * (vEnd - rate * t / 2.0), out);
    }
    return Store(vEnd * t, out);
}

// Speed v0 until position 0, a ramp to vm that ends at Pa, vm until X2, then a second ramp to v1
// that ends at P3. Both ramps use the same accel, and time zero is the passage through 0.
int PositionTimeDtFromNowForStepUp2x(double x, double dt, double X2, double v0, double vm, double v1, double accel,
                                     double& out)
{
    if (v0 <= 0.0) {
        return Store(x, out);
    }
    if (vm == 0.0) {
        debug_print("Unexpected Vm == 0.0 in PositionTimeDtFromNowForStepUp2x\n");
    }
    if (accel <= 0.0) {
        return Store(x + v0 * dt, out);
    }
    const double Pa = (vm * vm - v0 * v0) / (2.0 * accel);
    // The second ramp is due before vm is reached, so the two merge into one ramp from v0 to v1.
    if (X2 < Pa) {
        return PositionTimeDtFromNowForStepUp(x, dt, v0, v1, accel, out);
    }
    const double T1 = (vm - v0) / accel;
    const double T2 = T1 + (X2 - Pa) / vm;
    const double T3 = T2 + (v1 - vm) / accel;
    const double P3 = X2 + (v1 * v1 - vm * vm) / (2.0 * accel);
    double t = 0.0;
    if (x < 0.0) {
        t = x / v0;
    } else if (x < Pa) {
        t = (std::sqrt(v0 * v0 + 2.0 * accel * x) - v0) / accel;
    } else if (x < X2) {
        t = T1 + (x - Pa) / vm;
    } else if (x < P3) {
        t = T2 + (std::sqrt(vm * vm + 2.0 * accel * (x - X2)) - vm) / accel;
    } else {
        t = T3 + (x - P3) / v1;
    }
    t += dt;
    if (t < 0.0) {
        return Store(v0 * t, out);
    }
    if (t < T1) {
        return Store(t * (v0 + accel * t / 2.0), out);
    }
    if (t < T2) {
        return Store(Pa + vm * (t - T1), out);
    }
    if (t < T3) {
        const double tau = t - T2;
        return Store(X2 + tau * (vm + accel * tau / 2.0), out);
    }
    return Store(P3 + v1 * (t - T3), out);
}

// The move starts at position 0 with speed v0 at time zero and passes D at v1; outside that range
// these two speeds are extended unchanged. Whether the ramps fit into D decides the shape: with a
// cruise at vmax, a single ramp, or a rise and fall that peaks without a cruise.
int PositionTimeDtFromNowGeneral(double x, double dt, double D, double v0, double vmax, double v1, double decel,
                                 double accel, double& out)
{
    if (vmax <= 0.0) {
        return Store(x, out);
    }
    if (accel <= 0.0) {
        return Store(x + v0 * dt, out);
    }
    if (decel <= 0.0) {
        return PositionTimeDtFromNowForStepUp(x, dt, v0, vmax, accel, out);
    }
    const double Pa = (vmax * vmax - v0 * v0) / (2.0 * accel);
    const double Pd = (vmax * vmax - v1 * v1) / (2.0 * decel);
    if (Pa + Pd < D) {
        // Accelerate, cruise at vmax, slow to v1 at D.
        const double Ta = (vmax - v0) / accel;
        // Braking begins at Ds, exactly the distance Pd short of D, so that v1 is reached at D.
        const double Ds = D - Pd;
        const double Tc = Ta + (Ds - Pa) / vmax;
        const double Td = Tc + (vmax - v1) / decel;
        double t = 0.0;
        if (x < 0.0) {
            if (v0 <= 0.0) {
                // Standing before the start: it never starts.
                out = x;
                return 0;
            }
            t = x / v0;
        } else if (x < Pa) {
            t = (std::sqrt(v0 * v0 + 2.0 * accel * x) - v0) / accel;
        } else if (x < Ds) {
            t = Ta + (x - Pa) / vmax;
        } else if (x < D) {
            // The smaller root is the first passage through x; the larger would be a return after
            // the speed had turned negative.
            t = Tc + (vmax - std::sqrt(vmax * vmax - 2.0 * decel * (x - Ds))) / decel;
        } else {
            if (v1 <= 0.0) {
                // Stopped at D: the mark is never passed.
                out = x;
                return 1;
            }
            t = Td + (x - D) / v1;
        }
        t += dt;
        if (t < 0.0) {
            return Store(v0 * t, out);
        }
        if (t < Ta) {
            return Store(t * (v0 + accel * t / 2.0), out);
        }
        if (t < Tc) {
            return Store(Pa + vmax * (t - Ta), out);
        }
        if (t < Td) {
            const double tau = t - Tc;
            return Store(Ds + tau * (vmax - decel * tau / 2.0), out);
        }
        return Store(D + v1 * (t - Td), out);
    }
    if (v0 < v1 && (v1 * v1 - v0 * v0) / (2.0 * accel) >= D) {
        // Still speeding up when D is passed.
        return PositionTimeDtFromNowForStepUp(x, dt, v0, v1, accel, out);
    }
    if (v0 >= v1 && (v0 * v0 - v1 * v1) / (2.0 * decel) >= D) {
        // Slowing down all the way to D.
        double r = 0.0;
        // The step-down profile has its end speed at position 0, hence the shift by D. v0 takes
        // the place of the cruising speed, and the flag is dropped because it refers to D instead
        // of 0.
        PositionTimeDtFromNow(x - D, dt, v1, v0, decel, r);
        return Store(D + r, out);
    }
    // No cruise: accelerate to a peak speed, then slow to v1 at D.
    const double S = accel + decel;
    // T is the whole time from 0 to D, found by requiring that both ramps share one peak speed and
    // together cover D. With v0 = v1 = 0, accel 1, decel 4 and D = 40, T is 40 / 4 = 10, Tp is 8,
    // Pp is 32 and Vp is 8; braking then takes 2 seconds and the remaining 8 units.
    const double T =
        (std::sqrt(S * (2.0 * D * accel * decel + v0 * v0 * decel + v1 * v1 * accel)) - v1 * accel - v0 * decel) /
        (accel * decel);
    // Follows from equal speeds at the peak: v0 + accel · Tp = v1 + decel · (T - Tp).
    const double Tp = (T * decel + v1 - v0) / S;
    const double Pp = Tp * (v0 + accel * Tp / 2.0);
    const double Vp = v0 + accel * Tp;
    double t = 0.0;
    if (x < 0.0) {
        if (v0 <= 0.0) {
            out = x;
            return 0;
        }
        t = x / v0;
    } else if (x < Pp) {
        t = (std::sqrt(v0 * v0 + 2.0 * accel * x) - v0) / accel;
    } else if (x < D) {
        t = Tp + (Vp - std::sqrt(Vp * Vp - 2.0 * decel * (x - Pp))) / decel;
    } else {
        if (v1 <= 0.0) {
            out = x;
            return 1;
        }
        t = T + (x - D) / v1;
    }
    t += dt;
    if (t < 0.0) {
        return Store(v0 * t, out);
    }
    if (t < Tp) {
        return Store(t * (v0 + accel * t / 2.0), out);
    }
    if (t < T) {
        const double tau = t - Tp;
        return Store(Pp + tau * (Vp - decel * tau / 2.0), out);
    }
    return Store(D + v1 * (t - T), out);
}

// Compares d with the distance used up while accelerating. With v0 10, vmax 30 and a 2 that is 200
// in 10 seconds: d = 260 takes 10 + 60 / 30 = 12, while d = 75 is covered on the ramp in 5.
double TimeToTravelDistance(double d, double v0, double vmax, double a)
{
    if (d < 0.0 || a == 0.0) {
        // A negative d gives a negative time for a positive v0: how long ago that point was passed
        // at constant speed.
        return d / v0;
    }
    const double T = (vmax - v0) / a;
    const double accelerating = T * (v0 + a * T / 2.0);
    if (d > accelerating) {
        return T + (d - accelerating) / vmax;
    }
    return (std::sqrt(v0 * v0 + 2.0 * a * d) - v0) / a;
}

double MinimumTravelTime(double d, double vmax, double accel, double decel)
{
    // The negated comparisons also turn away values that are not numbers.
    if (!(vmax > 0.0) || !(accel > 0.0) || !(decel > 0.0)) {
        return kUnreachableTime;
    }
    const double h = vmax * vmax / 2.0;
    // The two ramps alone need h/accel + h/decel, so a shorter d never reaches vmax. With vmax 20,
    // accel 2 and decel 4 the limit is 150: d = 96 takes 12 seconds with a peak of 16, and d = 450
    // takes 15 seconds of cruise plus 5 and 10 for the ramps.
    if (h / accel + h / decel >= d) {
        return std::sqrt(2.0 * d * accel * decel * (accel + decel)) / (accel * decel);
    }
    return (d - h / accel - h / decel) / vmax + vmax / decel + vmax / accel;
}

double LerpClamped(double x0, double y0, double x1, double y1, double x)
{
    // Ordering the ends first lets the two clamps below work for either order. They also catch
    // equal ends, so the division is never reached with x0 == x1.
    if (x0 > x1) {
        const double tx = x0;
        const double ty = y0;
        x0 = x1;
        y0 = y1;
        x1 = tx;
        y1 = ty;
    }
    if (x <= x0) {
        return y0;
    }
    if (x >= x1) {
        return y1;
    }
    return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

double RampFraction(double x, double from, double to)
{
    if (from < to) {
        if (x <= from) {
            return 0.0;
        }
        if (x >= to) {
            return 1.0;
        }
        return (x - from) / (to - from);
    }
    if (from > to) {
        if (x <= to) {
            return 1.0;
        }
        if (x >= from) {
            return 0.0;
        }
        // Numerator and denominator are both negative here: from 10, to 4 and x 7 give -3 / -6 =
        // 0.5.
        return (x - from) / (to - from);
    }
    // With equal ends the ramp shrinks to a step that falls with x: 1 up to and including from, 0
    // above.
    return x <= from ? 1.0 : 0.0;
}

int InterpolatePositionPowerLaw(double t0, double x0, double v0, double t1, double x1, double v1, double t, double& out)
{
    const double T = t1 - t0;
    const double r = T * v0;
    const double k = T * (v1 - v0);
    const double s = (t - t0) / T;
    // r + k/2 is the distance covered when the speed changes evenly from v0 to v1; if it matches
    // the actual move exactly, the parabola meets all four end conditions.
    if (x0 + r + k / 2.0 == x1) {
        out = x0 + s * (r + k * s / 2.0);
        return 1;
    }
    const double W = x1 - x0 - r;
    if (k != 0.0 && W != 0.0) {
        // W is the distance beyond what v0 alone would cover. The exponent k / W makes the slope
        // at s = 1 equal r + k, which is v1 in units of T. From x0 0 to x1 4 in 2 seconds with v0
        // 1 and v1 4, r is 2, W is 2 and the exponent 3, so halfway gives 0.25 + 1 = 1.25. s = 0
        // is kept away from pow, where a negative exponent would give infinity.
        out = s == 0.0 ? x0 : x0 + W * std::pow(s, k / W) + r * s;
        return 1;
    }
    out = t1 == t0 ? x0 : x0 + (x1 - x0) * (t - t0) / (t1 - t0);
    return 0;
}

int InterpolateMonotonePositionPowerLaw(double t0, double x0, double v0, double t1, double x1, double v1, double t,
                                        double& out)
{
    if (!(t0 < t1)) {
        return 0;
    }
    // Both end speeds must point the same way as the move; a zero speed at either end or no net
    // movement is refused.
    if (x1 > x0 && v0 > 0.0 && v1 > 0.0) {
        return InterpolatePositionPowerLaw(t0, x0, v0, t1, x1, v1, t, out);
    }
    if (x1 < x0 && v0 < 0.0 && v1 < 0.0) {
        double mirrored = 0.0;
        // A falling move is negated into a rising one, fitted, and negated back.
        const int fitted = InterpolatePositionPowerLaw(t0, -x0, -v0, t1, -x1, -v1, t, mirrored);
        out = -mirrored;
        return fitted;
    }
    return 0;
}

int interpolate(double x0, double y0, double dy0, double x1, double y1, double dy1, double x, double& out)
{
    if (x0 >= x1) {
        debug_print("Error : invalid x-values for function interpolate!\n");
        return 0;
    }
    const double h = x1 - x0;
    const double s = x - x0;
    const double u = x - x1;
    // The factor u² vanishes together with its slope at x1, so this term carries just the value
    // and slope of the start; fromEnd does the same for the other end. x is not clamped, so
    // outside the interval the cubic is extended.
    const double fromStart = u * u * (y0 * (1.0 + 2.0 * s / h) + dy0 * s);
    const double fromEnd = s * s * (y1 * (1.0 - 2.0 * u / h) + dy1 * u);
    out = (fromStart + fromEnd) / (h * h);
    return 1;
}

void spline(const double* xa, const double* ya, int n, double yp1, double ypn, double* y2)
{
    if (n < 2) {
        // A single point has no curvature; no points, nothing to write.
        if (n == 1) {
            y2[0] = 0.0;
        }
        return;
    }
    // Holds the right-hand sides of the sweep. If the allocation fails, y2 is left unwritten.
    double* u = new (std::nothrow) double[n];
    if (u == nullptr) {
        debug_print("Error allocating array for function spline!\n");
        return;
    }
    if (yp1 >= kNaturalSlope) {
        y2[0] = 0.0;
        u[0] = 0.0;
    } else {
        const double h = xa[1] - xa[0];
        // This pair encodes the condition that the spline's first derivative at xa[0] equals yp1.
        y2[0] = -0.5;
        u[0] = (3.0 / h) * ((ya[1] - ya[0]) / h - yp1);
    }
    // Forward sweep of the tridiagonal system.
    for (int i = 1; i < n - 1; ++i) {
        const double sig = (xa[i] - xa[i - 1]) / (xa[i + 1] - xa[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        // Until the back substitution, y2 holds the sweep's coefficients, not second derivatives.
        // The divisions need neighbouring xa values to differ.
        y2[i] = (sig - 1.0) / p;
        const double slopes = (ya[i + 1] - ya[i]) / (xa[i + 1] - xa[i]) - (ya[i] - ya[i - 1]) / (xa[i] - xa[i - 1]);
        u[i] = (6.0 * slopes / (xa[i + 1] - xa[i - 1]) - sig * u[i - 1]) / p;
    }
    double qn = 0.0;
    double un = 0.0;
    if (ypn < kNaturalSlope) {
        const double h = xa[n - 1] - xa[n - 2];
        qn = 0.5;
        un = (3.0 / h) * (ypn - (ya[n - 1] - ya[n - 2]) / h);
    }
    // For a natural end qn and un stay 0, which makes the last second derivative 0.
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    // Must run downwards: each step needs the finished value at k + 1 and replaces its own
    // coefficient.
    for (int k = n - 2; k >= 0; --k) {
        y2[k] = y2[k] * y2[k + 1] + u[k];
    }
    delete[] u;
}

void splint(const double* xa, const double* ya, const double* y2, int n, double x, double& out)
{
    if (n < 1) {
        return;
    }
    // The cached pair may come from a longer array of an earlier call: only trust it inside
    // this one.
    if (gSplintLow + 1 < n && xa[gSplintLow] <= x && x <= xa[gSplintLow + 1]) {
        // Successive lookups in the same interval skip the search. The cached low index is checked
        // against this call's xa and n, because the pair is shared by callers with different
        // arrays.
        gSplintHigh = gSplintLow + 1;
    } else {
        gSplintLow = 0;
        gSplintHigh = n - 1;
        // Bisection over ascending xa. With knots 0, 1, 2, 3, 4 and x = 2.5 the pair goes from 0
        // and 4 to 2 and 4, then 2 and 3. An x outside the knots ends in the first or last
        // interval, and the cubic there is extended.
        while (gSplintHigh - gSplintLow > 1) {
            const int k = (gSplintHigh + gSplintLow) / 2;
            if (xa[k] > x) {
                gSplintHigh = k;
            } else {
                gSplintLow = k;
            }
        }
    }
    const int lo = gSplintLow;
    const int hi = gSplintHigh;
    const double h = xa[hi] - xa[lo];
    // A single point also ends here, since both indices are then 0.
    if (h == 0.0) {
        debug_print("Error - 0-length subinterval in function splint!\n");
        return;
    }
    const double a = (xa[hi] - x) / h;
    const double b = (x - xa[lo]) / h;
    // Both cubic factors are zero where a or b is 0 or 1, so the curve passes exactly through the
    // knots.
    const double curvature = (a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi];
    out = a * ya[lo] + b * ya[hi] + curvature * h * h / 6.0;
}

void RMathResetSplint()
{
    // The next splint call tries the first interval before it searches.
    gSplintLow = 0;
    gSplintHigh = 1;
}

double TimeToTurnThroughAngle(double angle, double rate, double acc, double dec)
{
    if (rate <= 0.0 || acc <= 0.0 || dec <= 0.0) {
        return 1e30;
    }
    // Compares the angle with what the two ramps alone sweep. With rate 2, acc 1 and dec 2 that is
    // 3, and there both formulas agree on 3 seconds. The angle has to be a magnitude: a negative
    // one puts a negative number under the square root.
    if (rate * rate / 2.0 * (1.0 / acc + 1.0 / dec) >= angle) {
        return std::sqrt(2.0 * angle * acc * dec * (acc + dec)) / (acc * dec);
    }
    return (angle - rate * rate / (2.0 * acc) - rate * rate / (2.0 * dec)) / rate + rate / acc + rate / dec;
}
