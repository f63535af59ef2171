/*
 * Checks one-dimensional motion profiles, travel times and interpolation from the rmath_kinematics
 * header against worked numbers and against properties that must hold at every sampled position. A
 * shared table describes each profile by its stepping call, its phase ends and its outer speeds,
 * and three tests sweep that table, so one new row gets all three checks. Degenerate parameters
 * are compared with a fixed answer or with the simpler profile they should reduce to. The fixture
 * captures debug output, which lets tests assert both the exact message and its absence.
 */
#include "game/ai/motion/rmath_kinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/ai/motion/rmath.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

// Tests here compare the whole captured text, not a part of it, so each one has to start with an
// empty capture and its own output handler.
class Kinematics : public ::testing::Test {
protected:
    // The handler in place is read before the capture replaces it; in the other order previous_
    // would hold the capture itself and TearDown could not put the real one back.
    void SetUp() override
    {
        RMathReset();
        testdebug::text.clear();
        previous_ = debug_get_output();
        debug_set_output(testdebug::capture);
    }
    // GoogleTest runs this after failed assertions too, so the process-wide handler is put back in
    // either case. It goes back before RMathReset, so anything printed by that call does not land
    // in the captured text.
    void TearDown() override
    {
        debug_set_output(previous_);
        RMathReset();
    }
    DebugOutputFn previous_ = nullptr;
};

using Step = std::function<int(double x, double dt, double& out)>;

// One row of the sweep. The step lambda fixes all parameters except position and time step, so the
// tests can treat every profile alike. A wrong lo, hi or outer speed shows up in
// EndsContinueAtTheirConstantSpeeds, which starts 1000 beyond both ends.
struct Profile {
    const char* name;
    Step step;
    double lo;  // sampled positions run from lo to hi
    double hi;
    std::vector<double> boundaries;  // phase ends, sampled exactly
    double speedBefore;              // constant speed before the first phase
    double speedAfter;               // and after the last
    // Set when positions are measured from the middle of the hold; centreShift is then half the
    // hold length, and adding it to an output gives the position whose sign the return code
    // reports.
    bool centred = false;
    double centreShift = 0.0;
};

// Phase ends follow from distance = (difference of squared speeds) / (2 · rate). FromNow slows
// from 50 to 10 at 20: (2500 − 100) / 40 = 60, so slowing starts at −60 and ends at the mark, 0.
// DownUp then regains 50 at 40 within 2400 / 80 = 30. A changed parameter in a lambda needs its
// boundaries worked out again, or the sweeps no longer sample the exact phase ends.
std::vector<Profile> Profiles()
{
    // The General rows differ mainly in the distance D. Speeding up takes 30 and slowing from 50
    // to 5 takes 2475 / 40 = 61.875, so D = 200 leaves a cruise from 30 to 138.125, while D = 50
    // is too short to reach 50. With D = 1, slowing from 10 to 5 needs 1.875 and must begin at
    // −0.875, before the start. With D = 0.5, speeding up from 5 to 10 needs 75 / 80 = 0.9375 and
    // ends past D.
    return {
        {"FromNow",
         [](double x, double dt, double& o) { return PositionTimeDtFromNow(x, dt, 10, 50, 20, o); },
         -200,
         100,
         {-60, 0},
         50,
         10},
        {"StepUp",
         [](double x, double dt, double& o) { return PositionTimeDtFromNowForStepUp(x, dt, 10, 50, 20, o); },
         -100,
         200,
         {0, 60},
         10,
         50},
        {"DownUp",
         [](double x, double dt, double& o) { return PositionTimeDtFromNowDownUp(x, dt, 10, 50, 20, 40, o); },
         -200,
         200,
         {-60, 0, 30},
         50,
         50},
        {"TwoPhase",
         [](double x, double dt, double& o) { return PositionTimeDtFromNowTwoPhase(x, dt, 30, 10, 50, 20, 40, o); },
         -200,
         200,
         {-60, 0, 30, 60},
         50,
         50},
        {"TwoPhaseCentred",
         [](double x, double dt, double& o) {
             // Same numbers as TwoPhase, with the hold of 30 running from −15 to 15 instead of 0
             // to 30, so every boundary moves down by 15.
             return PositionTimeDtFromNowTwoPhaseCentred(x, dt, 30, 10, 50, 20, 40, o);
         },
         -200,
         200,
         {-75, -15, 15, 45},
         50,
         50,
         true,
         15},
        {"StepDown2x",
         [](double x, double dt, double& o) {
             // Two slowings at rate 10: 50 to 20 takes 2100 / 20 = 105 and ends at −100, so it
             // starts at −205; 20 to 5 takes 375 / 20 = 18.75 and ends at 0.
             return PositionTimeDtFromNowForStepDown2x(x, dt, -100, 5, 20, 50, 10, o);
         },
         -300,
         50,
         {-205, -100, -18.75, 0},
         50,
         5},
        {"StepUp2x",
         [](double x, double dt, double& o) { return PositionTimeDtFromNowForStepUp2x(x, dt, 100, 10, 30, 50, 20, o); },
         -100,
         250,
         {0, 20, 100, 140},
         10,
         50},
        {"GeneralCruise",
         [](double x, double dt, double& o) { return PositionTimeDtFromNowGeneral(x, dt, 200, 10, 50, 5, 20, 40, o); },
         -100,
         300,
         {0, 30, 138.125, 200},
         10,
         5},
        {"GeneralPeak",
         [](double x, double dt, double& o) { return PositionTimeDtFromNowGeneral(x, dt, 50, 10, 50, 5, 20, 40, o); },
         -100,
         150,
         {0, 50},
         10,
         5},
        {"GeneralSlowing",
         [](double x, double dt, double& o) { return PositionTimeDtFromNowGeneral(x, dt, 1, 10, 50, 5, 20, 40, o); },
         -100,
         100,
         {-0.875, 1},
         10,
         5},
        {"GeneralSpeedingUp",
         [](double x, double dt, double& o) { return PositionTimeDtFromNowGeneral(x, dt, 0.5, 5, 50, 10, 20, 40, o); },
         -100,
         100,
         {0, 0.9375},
         5,
         10},
    };
}

TEST_F(Kinematics, WorkedExampleCruisesThenSlowsShortOfTheMark)
{
    // Slowing starts at −60 (time −2): 0.8 s at 50, then 0.2 s of slowing.
    double out = 0.0;
    // The code is 1 because the resulting position is still short of the mark.
    EXPECT_EQ(PositionTimeDtFromNow(-100, 1, 10, 50, 20, out), 1);
    // From −60, 0.2 s covers 50 · 0.2 − ½ · 20 · 0.2² = 9.6, which gives −50.4.
    EXPECT_NEAR(out, -50.4, 1e-12);
}

// With no time passing, a position turned into a time and back must return itself, so a mismatch
// points at the one phase whose two formulas disagree.
TEST_F(Kinematics, ZeroStepGivesThePositionBackInEveryPhase)
{
    for (const Profile& p : Profiles()) {
        std::vector<double> xs = p.boundaries;
        for (int i = 0; i <= 200; ++i) {
            xs.push_back(p.lo + (p.hi - p.lo) * i / 200.0);
        }
        for (double x : xs) {
            // Starting from NaN makes a call that never writes its output fail the comparison
            // below.
            double out = std::nan("");
            const int ahead = p.step(x, 0.0, out);
            EXPECT_NEAR(out, x, 1e-9 * (1.0 + std::fabs(x))) << p.name << " x=" << x;
            // The centred form reports on its uncentred position, half the hold further on.
            const double reported = p.centred ? out + p.centreShift : out;
            // Landing exactly on the mark counts as reached, so the code is 0 at 0 and 1 only
            // below it.
            EXPECT_EQ(ahead, reported < 0.0 ? 1 : 0) << p.name << " x=" << x;
        }
    }
}

TEST_F(Kinematics, TwoStepsEqualOneAcrossEveryPhase)
{
    // Inversion and evaluation are separate formulas per phase: stepping twice only lands
    // where one long step does when both agree everywhere, the boundaries included.
    for (const Profile& p : Profiles()) {
        std::vector<double> xs = p.boundaries;
        for (int i = 0; i <= 40; ++i) {
            xs.push_back(p.lo + (p.hi - p.lo) * i / 40.0);
        }
        for (double x : xs) {
            // The steps range from staying inside a phase to jumping over several: in DownUp, 3 s
            // from −60 spans the whole 2 s of slowing and 1 s of speeding up.
            for (double dt : {0.05, 0.7, 3.0}) {
                double once = 0.0;
                double half = 0.0;
                double twice = 0.0;
                p.step(x, dt, once);
                p.step(x, dt / 2.0, half);
                // The second half step starts from the computed position alone. No speed is passed
                // along, so the profile has to recover it from where the point is.
                p.step(half, dt / 2.0, twice);
                EXPECT_NEAR(twice, once, 1e-8 * (1.0 + std::fabs(once))) << p.name << " x=" << x << " dt=" << dt;
            }
        }
    }
}

TEST_F(Kinematics, EndsContinueAtTheirConstantSpeeds)
{
    for (const Profile& p : Profiles()) {
        // Half a second covers at most 25 at these speeds, so 1000 beyond either end the point
        // cannot enter a phase during the step.
        const double before = p.lo - 1000.0;
        const double after = p.hi + 1000.0;
        double out = 0.0;
        p.step(before, 0.5, out);
        EXPECT_NEAR(out, before + 0.5 * p.speedBefore, 1e-9) << p.name;
        p.step(after, 0.5, out);
        EXPECT_NEAR(out, after + 0.5 * p.speedAfter, 1e-9) << p.name;
    }
}

// Each row pins which shortcut wins and which speed it moves at. FromNow with rate 0 moves at the
// final speed, −10 + 2 · 3 = −4, even though its vmax is −1, so the rate is tested before vmax.
// DownUp with a zero rate moves at vmax instead: −7 + 2 · 4 = 1. The codes are listed because they
// do not always follow the sign of the position: General standing at −6 gives 0, and stopped at
// 250 gives 1.
TEST_F(Kinematics, DegenerateParametersSelectTheSimplerProfile)
{
    struct Case {
        const char* name;
        std::function<int(double&)> call;
        std::function<int(double&)> expectedCall;  // or null: expected value and code below
        double expected;
        int code;
    };
    // Rows with an expectedCall end in 0, 0; those two values are not compared.
    const std::vector<Case> cases = {
        {"FromNow rate 0 despite vmax <= 0", [](double& o) { return PositionTimeDtFromNow(-10, 2, 3, -1, 0, o); },
         nullptr, -4, 1},
        {"FromNow vmax <= 0", [](double& o) { return PositionTimeDtFromNow(5, 2, 3, 0, 1, o); }, nullptr, 5, 0},
        {"StepUp vmax <= 0", [](double& o) { return PositionTimeDtFromNowForStepUp(-5, 2, 3, 0, 1, o); }, nullptr, -5,
         1},
        {"StepUp accel 0", [](double& o) { return PositionTimeDtFromNowForStepUp(-5, 2, 3, 10, 0, o); }, nullptr, 1, 0},
        {"StepUp standing before the mark",
         [](double& o) { return PositionTimeDtFromNowForStepUp(-5, 100, 0, 10, 1, o); }, nullptr, -5, 1},
        {"DownUp vmax <= 0", [](double& o) { return PositionTimeDtFromNowDownUp(7, 2, 1, -1, 1, 1, o); }, nullptr, 7,
         0},
        {"DownUp decel 0", [](double& o) { return PositionTimeDtFromNowDownUp(-7, 2, 1, 4, 0, 1, o); }, nullptr, 1, 0},
        {"DownUp accel 0", [](double& o) { return PositionTimeDtFromNowDownUp(-9, 2, 1, 4, 1, 0, o); }, nullptr, -1, 1},
        {"TwoPhase decel 0", [](double& o) { return PositionTimeDtFromNowTwoPhase(-9, 2, 5, 1, 4, 0, 1, o); }, nullptr,
         -1, 1},
        {"TwoPhase accel <= 0 is FromNow",
         [](double& o) { return PositionTimeDtFromNowTwoPhase(-100, 1, 30, 10, 50, 20, -1, o); },
         [](double& o) { return PositionTimeDtFromNow(-100, 1, 10, 50, 20, o); }, 0, 0},
        {"StepDown2x vmax <= 0",
         [](double& o) { return PositionTimeDtFromNowForStepDown2x(-3, 1, -50, 5, 20, 0, 10, o); }, nullptr, -3, 1},
        {"StepDown2x rate 0",
         [](double& o) { return PositionTimeDtFromNowForStepDown2x(-30, 1, -50, 5, 20, 40, 0, o); }, nullptr, 10, 0},
        {"StepDown2x vLow 0 is FromNow about P",
         [](double& o) { return PositionTimeDtFromNowForStepDown2x(-300, 1, -100, 5, 0, 50, 20, o); },
         [](double& o) {
             // With vLow 0 the first slowing ends in a stop at P = −100, so x = −300 is 200 short
             // of P. The position is shifted back by P afterwards, while the code stays the one
             // measured from P.
             const int code = PositionTimeDtFromNow(-200, 1, 0, 50, 20, o);
             o += -100;
             return code;
         },
         0, 0},
        {"StepDown2x P past the second slowing is FromNow",
         [](double& o) { return PositionTimeDtFromNowForStepDown2x(-100, 1, -10, 5, 20, 50, 10, o); },
         [](double& o) { return PositionTimeDtFromNow(-100, 1, 5, 50, 10, o); }, 0, 0},
        {"StepDown2x stopped past the mark",
         [](double& o) { return PositionTimeDtFromNowForStepDown2x(3, 5, -100, 0, 20, 50, 10, o); }, nullptr, 3, 1},
        {"StepUp2x v0 <= 0", [](double& o) { return PositionTimeDtFromNowForStepUp2x(4, 1, 100, 0, 30, 50, 20, o); },
         nullptr, 4, 0},
        {"StepUp2x accel <= 0", [](double& o) { return PositionTimeDtFromNowForStepUp2x(4, 2, 100, 3, 30, 50, 0, o); },
         nullptr, 10, 0},
        {"StepUp2x X2 before vm is reached is StepUp to v1",
         [](double& o) { return PositionTimeDtFromNowForStepUp2x(5, 1, 10, 10, 30, 50, 20, o); },
         [](double& o) { return PositionTimeDtFromNowForStepUp(5, 1, 10, 50, 20, o); }, 0, 0},
        {"General vmax <= 0", [](double& o) { return PositionTimeDtFromNowGeneral(6, 1, 200, 10, 0, 5, 20, 40, o); },
         nullptr, 6, 0},
        {"General accel <= 0", [](double& o) { return PositionTimeDtFromNowGeneral(6, 1, 200, 10, 50, 5, 20, 0, o); },
         nullptr, 16, 0},
        {"General decel <= 0 is StepUp",
         [](double& o) { return PositionTimeDtFromNowGeneral(6, 1, 200, 10, 50, 5, 0, 40, o); },
         [](double& o) { return PositionTimeDtFromNowForStepUp(6, 1, 10, 50, 40, o); }, 0, 0},
        {"General standing before the start",
         [](double& o) { return PositionTimeDtFromNowGeneral(-6, 9, 200, 0, 50, 5, 20, 40, o); }, nullptr, -6, 0},
        {"General stopped at D",
         [](double& o) { return PositionTimeDtFromNowGeneral(250, 9, 200, 10, 50, 0, 20, 40, o); }, nullptr, 250, 1},
        {"General stopped at D without cruise",
         [](double& o) { return PositionTimeDtFromNowGeneral(60, 9, 50, 10, 50, 0, 20, 40, o); }, nullptr, 60, 1},
    };
    for (const Case& c : cases) {
        double out = std::nan("");
        const int code = c.call(out);
        // An equivalent call must agree in its return code as well as its position, so delegating
        // to the simpler profile may not translate the code.
        if (c.expectedCall) {
            double expected = std::nan("");
            const int expectedCode = c.expectedCall(expected);
            EXPECT_DOUBLE_EQ(out, expected) << c.name;
            EXPECT_EQ(code, expectedCode) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(out, c.expected) << c.name;
            EXPECT_EQ(code, c.code) << c.name;
        }
    }
    // None of the shortcuts above may print anything; only the zero middle speed in the next test
    // is reported.
    EXPECT_EQ(testdebug::text, "");
}

TEST_F(Kinematics, StepUp2xWithoutMiddleSpeedSaysSoAndStillAnswers)
{
    double out = std::nan("");
    // Before the mark the point still moves at the first speed, 10, so 0.1 s takes −5 to −4
    // despite the message.
    PositionTimeDtFromNowForStepUp2x(-5, 0.1, 100, 10, 0, 50, 20, out);
    EXPECT_EQ(testdebug::text, "Unexpected Vm == 0.0 in PositionTimeDtFromNowForStepUp2x\n");
    EXPECT_DOUBLE_EQ(out, -4);
}

// Rate 0 selects the plain constant-speed branch, which carries the NaN through to the output.
// Every ordering comparison with NaN is false, so the result 1 pins how the sign test is phrased:
// rewriting it as "less than zero" would flip the code to 0.
TEST_F(Kinematics, ReturnCodeTreatsNotANumberAsAhead)
{
    double out = 0.0;
    EXPECT_EQ(PositionTimeDtFromNow(std::nan(""), 1, 10, 50, 0, out), 1);
    EXPECT_TRUE(std::isnan(out));
}

TEST_F(Kinematics, TravelTimes)
{
    // Accelerating from 10 at 20 up to 50 covers 60 in 2 s, then cruises.
    EXPECT_NEAR(TimeToTravelDistance(60, 10, 50, 20), 2.0, 1e-12);
    // The 100 left after the first 60 are covered at 50 in another 2 s.
    EXPECT_NEAR(TimeToTravelDistance(160, 10, 50, 20), 4.0, 1e-12);
    // Still accelerating at 30, so the time is the positive root of 10t + 10t² = 30.
    EXPECT_NEAR(TimeToTravelDistance(30, 10, 50, 20), (std::sqrt(100.0 + 1200.0) - 10) / 20, 1e-12);
    EXPECT_DOUBLE_EQ(TimeToTravelDistance(30, 10, 50, 0), 3.0);
    // A negative distance is divided by the starting speed, with no acceleration applied, and
    // gives a negative time.
    EXPECT_DOUBLE_EQ(TimeToTravelDistance(-30, 10, 50, 20), -3.0);

    // vmax 10, accel 5, decel 10: 10 + 5 to reach cruise and stop, so 100 takes 8.5 + 3.
    EXPECT_NEAR(MinimumTravelTime(100, 10, 5, 10), 8.5 + 3.0, 1e-12);
    // Too short to cruise: peak speed √(2·d·a·b/(a+b)).
    const double peak = std::sqrt(2.0 * 6.0 * 5.0 * 10.0 / 15.0);
    // Peak² is 40 here, so the peak is about 6.32, below the limit of 10, and the trip takes about
    // 1.26 + 0.63 s.
    EXPECT_NEAR(MinimumTravelTime(6, 10, 5, 10), peak / 5 + peak / 10, 1e-12);
    // A limit or rate that is zero or negative gives the huge time 1e30 rather than a division by
    // zero, so callers comparing times see such a trip as the slowest.
    for (const auto& bad : {std::vector<double>{0, 5, 10}, {10, 0, 10}, {10, 5, -1}}) {
        EXPECT_EQ(MinimumTravelTime(100, bad[0], bad[1], bad[2]), 1e30);
    }
}

// Both helpers accept their ends in either order. When the ends coincide they act as a step:
// LerpClamped gives y0 at that x and y1 above it, and RampFraction gives 1 at that x and 0 above
// it.
TEST_F(Kinematics, LerpAndRampClampAtTheirEnds)
{
    struct Lerp {
        double x0, y0, x1, y1, x, expected;
    };
    for (const Lerp& c : {Lerp{0, 10, 4, 30, 1, 15}, Lerp{4, 30, 0, 10, 1, 15}, Lerp{0, 10, 4, 30, -1, 10},
                          Lerp{4, 30, 0, 10, 9, 30}, Lerp{2, 10, 2, 30, 2, 10}, Lerp{2, 10, 2, 30, 2.5, 30}}) {
        EXPECT_DOUBLE_EQ(LerpClamped(c.x0, c.y0, c.x1, c.y1, c.x), c.expected) << c.x0 << " " << c.x1 << " " << c.x;
    }
    struct Ramp {
        double x, from, to, expected;
    };
    for (const Ramp& c : {Ramp{1, 0, 4, 0.25}, Ramp{-1, 0, 4, 0}, Ramp{5, 0, 4, 1}, Ramp{1, 4, 0, 0.75},
                          Ramp{-1, 4, 0, 1}, Ramp{5, 4, 0, 0}, Ramp{2, 2, 2, 1}, Ramp{2.1, 2, 2, 0}}) {
        EXPECT_DOUBLE_EQ(RampFraction(c.x, c.from, c.to), c.expected) << c.x << " " << c.from << " " << c.to;
    }
}

// The curve adds W·sᵖ to the straight line of the starting speed, where s is the elapsed share of
// the interval and W what that line misses at the end. Meeting the final speed needs p = (v1 −
// v0)(t1 − t0) / W: (5 − 1) · 2 / 4 = 2 in the first case and 27 / 9 = 3 in the second.
TEST_F(Kinematics, PowerLawMatchesBothEnds)
{
    double out = 0.0;
    // Constant acceleration 2 from speed 1 fits exactly.
    EXPECT_EQ(InterpolatePositionPowerLaw(0, 0, 1, 2, 6, 5, 1, out), 1);
    EXPECT_DOUBLE_EQ(out, 2.0);
    // A power law: W = 9, k = 27 gives x0 + 9·s³, speed 0 at the start and 27 at the end.
    const double t0 = 1.0, x0 = 2.0, t1 = 2.0, x1 = 11.0;
    EXPECT_EQ(InterpolatePositionPowerLaw(t0, x0, 0.0, t1, x1, 27.0, 1.5, out), 1);
    EXPECT_NEAR(out, 2.0 + 9.0 * 0.125, 1e-12);
    // A general one: ends and end slopes hold.
    const double v0 = 1.0, v1 = 30.0;
    // The slopes are one-sided differences taken inside the interval. With h = 1e-6 the curvature
    // error stays well under the tolerance of 1e-3, and rounding in the positions is smaller
    // still.
    const double h = 1e-6;
    double a = 0.0, b = 0.0;
    InterpolatePositionPowerLaw(t0, x0, v0, t1, x1, v1, t1, out);
    EXPECT_NEAR(out, x1, 1e-12);
    InterpolatePositionPowerLaw(t0, x0, v0, t1, x1, v1, t0, out);
    EXPECT_DOUBLE_EQ(out, x0);
    InterpolatePositionPowerLaw(t0, x0, v0, t1, x1, v1, t1 - h, a);
    InterpolatePositionPowerLaw(t0, x0, v0, t1, x1, v1, t1, b);
    EXPECT_NEAR((b - a) / h, v1, 1e-3);
    InterpolatePositionPowerLaw(t0, x0, v0, t1, x1, v1, t0, a);
    InterpolatePositionPowerLaw(t0, x0, v0, t1, x1, v1, t0 + h, b);
    EXPECT_NEAR((b - a) / h, v0, 1e-3);
    // Equal speeds that do not fit fall back to the straight line.
    EXPECT_EQ(InterpolatePositionPowerLaw(0, 0, 1, 2, 6, 1, 1, out), 0);
    EXPECT_DOUBLE_EQ(out, 3.0);
    // An interval of zero length has no line to follow, so the starting position is returned along
    // with code 0.
    EXPECT_EQ(InterpolatePositionPowerLaw(1, 4, 1, 1, 6, 2, 1, out), 0);
    EXPECT_DOUBLE_EQ(out, 4.0);
}

// Falling motion is the rising curve with all positions and speeds negated. Refused are an empty
// or reversed interval, no net movement, and an end speed that is zero or points against the
// movement. Unlike InterpolatePositionPowerLaw, which writes a fallback position, a refusal here
// leaves the output alone, so callers must check the code.
TEST_F(Kinematics, MonotonePowerLawMirrorsFallingMotionAndRefusesTheRest)
{
    double rising = 0.0;
    double falling = 0.0;
    EXPECT_EQ(InterpolateMonotonePositionPowerLaw(0, 1, 1, 2, 9, 7, 0.5, rising), 1);
    EXPECT_EQ(InterpolateMonotonePositionPowerLaw(0, -1, -1, 2, -9, -7, 0.5, falling), 1);
    EXPECT_DOUBLE_EQ(falling, -rising);
    struct Refused {
        double t0, x0, v0, t1, x1, v1;
    };
    for (const Refused& c : {Refused{2, 1, 1, 2, 9, 7}, Refused{3, 1, 1, 2, 9, 7}, Refused{0, 1, -1, 2, 9, 7},
                             Refused{0, 1, 1, 2, 9, 0}, Refused{0, 9, -1, 2, 1, 1}, Refused{0, 1, 1, 2, 1, 1}}) {
        double out = 123.0;
        EXPECT_EQ(InterpolateMonotonePositionPowerLaw(c.t0, c.x0, c.v0, c.t1, c.x1, c.v1, 1, out), 0);
        EXPECT_EQ(out, 123.0);
    }
}

// Two values and two slopes determine a cubic completely, so the result must match everywhere,
// including x = 3.5 outside the interval, where the same polynomial simply continues.
TEST_F(Kinematics, HermiteReproducesACubic)
{
    const auto f = [](double x) { return 2 * x * x * x - x * x + 3 * x - 4; };
    const auto df = [](double x) { return 6 * x * x - 2 * x + 3; };
    for (double x : {-1.0, 0.3, 1.7, 2.0, 3.5}) {
        double out = 0.0;
        EXPECT_EQ(interpolate(-1, f(-1), df(-1), 2, f(2), df(2), x, out), 1);
        EXPECT_NEAR(out, f(x), 1e-10) << x;
    }
    double out = 7.0;
    EXPECT_EQ(interpolate(2, 0, 0, 2, 1, 0, 2, out), 0);
    EXPECT_EQ(out, 7.0);
    // Comparing the whole text also shows that the five valid calls printed nothing.
    EXPECT_EQ(testdebug::text, "Error : invalid x-values for function interpolate!\n");
}

// The end slopes passed in are f′ = 3x² − 2 at −2 and 3, that is 10 and 25. With those given, the
// spline is the cubic itself, so each stored second derivative must equal 6x, even with the uneven
// spacing of xa.
TEST_F(Kinematics, ClampedSplineOfACubicIsExactAndNaturalEndsAreFlat)
{
    const auto f = [](double x) { return x * x * x - 2 * x; };
    const std::vector<double> xa = {-2, -1, 0, 0.5, 1.5, 3};
    std::vector<double> ya;
    for (double x : xa) {
        ya.push_back(f(x));
    }
    const int n = static_cast<int>(xa.size());
    std::vector<double> y2(n);
    spline(xa.data(), ya.data(), n, 3 * 4 - 2, 3 * 9 - 2, y2.data());
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(y2[i], 6 * xa[i], 1e-9) << i;
    }
    for (double x : {-1.9, -0.2, 0.25, 1.0, 2.9, 0.5}) {
        double out = 0.0;
        splint(xa.data(), ya.data(), y2.data(), n, x, out);
        EXPECT_NEAR(out, f(x), 1e-9) << x;
    }
    // Slopes of 1e30 or more stand for "no slope given" and select natural ends, whose second
    // derivative is zero.
    spline(xa.data(), ya.data(), n, 1e30, 2e30, y2.data());
    EXPECT_EQ(y2[0], 0.0);
    EXPECT_EQ(y2[n - 1], 0.0);
}

TEST_F(Kinematics, SplintOnARepeatedAbscissaLeavesTheOutputAlone)
{
    const double xa[] = {1, 1, 2};
    const double ya[] = {0, 1, 2};
    const double y2[] = {0, 0, 0};
    // 0.5 lies below the first knot, so the first interval is used. Both its ends are 1, and
    // dividing by that width must be avoided.
    double out = 42.0;
    splint(xa, ya, y2, 3, 0.5, out);
    EXPECT_EQ(out, 42.0);
    EXPECT_EQ(testdebug::text, "Error - 0-length subinterval in function splint!\n");
}

// splint remembers an interval between calls, and nothing tells it that the arrays have changed.
// The remembered index therefore has to be checked against the current n before it is used to read
// xa.
TEST_F(Kinematics, SplintIgnoresACachedIntervalBeyondAShorterArray)
{
    // The long call leaves the last interval cached; the short array ends before it.
    std::vector<double> longX;
    std::vector<double> longY;
    for (int i = 0; i < 10; ++i) {
        longX.push_back(i);
        longY.push_back(2.0 * i);
    }
    const std::vector<double> longY2(10, 0.0);
    double out = 0.0;
    // 8.5 falls between indices 8 and 9, both beyond the three-element arrays used next.
    splint(longX.data(), longY.data(), longY2.data(), 10, 8.5, out);
    EXPECT_DOUBLE_EQ(out, 17.0);

    const std::vector<double> shortX = {0, 1, 2};
    const std::vector<double> shortY = {5, 6, 7};
    const std::vector<double> shortY2(3, 0.0);
    splint(shortX.data(), shortY.data(), shortY2.data(), 3, 1.5, out);
    // Halfway between 6 and 7, with zero second derivatives making the spline a straight line; a
    // stale interval would read past the short arrays.
    EXPECT_DOUBLE_EQ(out, 6.5);
    EXPECT_EQ(testdebug::text, "");
}

}  // namespace
