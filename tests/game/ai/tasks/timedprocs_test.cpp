/*
 * Checks two processes that wait a number of seconds and then end, one in success and the other in
 * failure. The fixture puts a fake clock under the game clock, so a test moves time by hand and
 * steps the process to see whether it still runs. The wait comes from a variable cell, and some
 * tests change that cell, the clock's rate or its setting in the middle of a wait.
 */
#include "game/ai/tasks/timedprocs.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/base/clock.h"
#include "tests/support/fake_clock.h"

namespace {

class TimedProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        RRSVar::InitPool();
        testclock::install(5000);
        timeReset();
        timeSetClock(10.0);
        processes_ = RProcess::LiveCount();
        inUse_ = RRSVar::InUseCount();
    }
    // The tests never free the cells they pass in, so equal counts show that each process gave its
    // cell back when it was destroyed.
    void TearDown() override
    {
        testclock::uninstall();
        timeReset();
        EXPECT_EQ(RProcess::LiveCount(), processes_);
        EXPECT_EQ(RRSVar::InUseCount(), inUse_);
    }
    static RRSVar* Seconds(double n)
    {
        RRSVar* cell = RRSVar::New();
        cell->type = RRSVar::kDouble;
        cell->value.d = n;
        return cell;
    }
    int32_t processes_ = 0;
    int32_t inUse_ = 0;
};

// Steps the process a fake millisecond at a time until it ends; what the game clock read (ms
// since the first step) at the end and at the step before. The clock turns seconds into whole
// ms, so a reading can skip one.
struct Reading {
    int64_t end = -1;
    int64_t before = -1;
};

// A wait that ends on the first step leaves before at -1, which still lies below a limit of 0. A
// process that outlasts the loop leaves end at -1, which fails the check against the limit.
Reading RunToEnd(RProcess& p)
{
    const uint32_t start = timeGetMs();
    Reading run;
    for (int ms = 0; ms <= 5000; ++ms) {
        const int64_t now = static_cast<int64_t>(timeGetMs() - start);
        if (RProcess::HasEnded(p.Step())) {
            run.end = now;
            return run;
        }
        run.before = now;
        testclock::advance(1);
    }
    return run;
}

TEST_F(TimedProcesses, EndsAfterTheTruncatedLimitWithItsOwnResult)
{
    struct Case {
        double seconds;
        int64_t limitMs;
    };
    // 2.9999 s is 2999.9 ms and counts as 2999; a negative wait counts as 0.
    const Case cases[] = {{0.0, 0}, {-3.0, 0}, {0.001, 1}, {2.9999, 2999}, {3.0, 3000}};
    for (const Case& c : cases) {
        SucceedAfterWaitingNSeconds ok(Seconds(c.seconds));
        EXPECT_STREQ(ok.Name(), "SucceedAfterWaitingNSeconds");
        const Reading a = RunToEnd(ok);
        EXPECT_GE(a.end, c.limitMs) << c.seconds;
        EXPECT_LT(a.before, c.limitMs) << c.seconds;
        EXPECT_EQ(ok.State(), RProcess::SUCCEEDED);

        FailAfterWaitingNSeconds fail(Seconds(c.seconds));
        EXPECT_STREQ(fail.Name(), "FailAfterWaitingNSeconds");
        const Reading b = RunToEnd(fail);
        EXPECT_GE(b.end, c.limitMs) << c.seconds;
        EXPECT_LT(b.before, c.limitMs) << c.seconds;
        EXPECT_EQ(fail.State(), RProcess::FAILED);
    }
}

TEST_F(TimedProcesses, MissingVariableEndsOnTheFirstStep)
{
    SucceedAfterWaitingNSeconds p(nullptr);
    EXPECT_EQ(p.Step(), RProcess::SUCCEEDED);
}

TEST_F(TimedProcesses, RaisingNWhileRunningExtendsTheWait)
{
    RRSVar* n = Seconds(1.0);
    SucceedAfterWaitingNSeconds p(n);
    EXPECT_EQ(p.Step(), RProcess::RUNNING);
    testclock::advance(900);
    n->value.d = 2.0;
    // 1100 ms have now passed, beyond the old limit of 1000 but short of the new 2000, which the
    // next 900 reach.
    testclock::advance(200);
    EXPECT_EQ(p.Step(), RProcess::RUNNING);
    testclock::advance(900);
    EXPECT_EQ(p.Step(), RProcess::SUCCEEDED);
}

TEST_F(TimedProcesses, PausedClockHoldsAndResetTakesANewStart)
{
    FailAfterWaitingNSeconds p(Seconds(0.5));
    EXPECT_EQ(p.Step(), RProcess::RUNNING);
    timeSetRate(0.0);  // paused: the frame clock barely moves
    testclock::advance(10000);
    EXPECT_EQ(p.Step(), RProcess::RUNNING);
    timeSetRate(1.0);
    testclock::advance(500);
    EXPECT_EQ(p.Step(), RProcess::FAILED);

    p.Reset();
    EXPECT_EQ(p.Step(), RProcess::RUNNING);
    // One ms short of 500, counted from the step after Reset.
    testclock::advance(499);
    EXPECT_EQ(p.Step(), RProcess::RUNNING);
}

TEST_F(TimedProcesses, ClockRunningBackwardsEndsAtOnce)
{
    SucceedAfterWaitingNSeconds p(Seconds(60.0));
    EXPECT_EQ(p.Step(), RProcess::RUNNING);
    timeSetClock(9.0);
    EXPECT_EQ(p.Step(), RProcess::SUCCEEDED);
}

}  // namespace
