/*
 * Runs the game clocks and the timed event queue on a fake millisecond clock, so no test waits for
 * real time. A test sets or advances the fake clock, then reads the clocks or calls eventQueueRun
 * and compares what ran. The clocks take their start from the first timeGetMs after timeReset, so
 * that pair has to be repeated after the fake clock is set to a new value. Event callbacks report
 * through one global list, which each queue test clears first.
 */
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace clock_test {

namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(5000);
        timeReset();
        timeGetMs();  // first advance fixes the start
    }
    void TearDown() override
    {
        // Drops events a failed test left behind, so they cannot fire in a later one.
        eventQueueFree();
        testclock::uninstall();
    }
};

TEST_F(ClockTest, RateScalesBothClocksAndIsClamped)
{
    // Rate 2 turns 1000 ms into 2.0 seconds on both clocks.
    timeSetRate(2.0);
    testclock::advance(1000);
    EXPECT_DOUBLE_EQ(timeGetSeconds(), 2.0);
    EXPECT_DOUBLE_EQ(timeGetGameSeconds(), 2.0);

    // Rates stay between 0.00001 and 3.99999. The upper limit lies just below 4, so asking for
    // exactly 4.0 is clamped too, and zero or a negative rate still leaves the clock moving.
    struct Case {
        double asked;
        double got;
    };
    for (const Case c :
         {Case{10.0, 3.99999}, Case{4.0, 3.99999}, Case{0.0, 0.00001}, Case{-3.0, 0.00001}, Case{0.5, 0.5}}) {
        timeSetRate(c.asked);
        EXPECT_DOUBLE_EQ(timeGetRate(), c.got) << c.asked;
    }
}

TEST_F(ClockTest, GameRateZeroRunsAtOneHundredth)
{
    timeSetGameRate(0.0);
    testclock::advance(10000);
    // 10000 ms at one hundredth is 0.1 game seconds, while the other clock keeps full speed and
    // reads 10.
    EXPECT_NEAR(timeGetGameSeconds(), 0.1, 1e-9);
    EXPECT_NEAR(timeGetSeconds(), 10.0, 1e-9);
}

TEST_F(ClockTest, TickWrapDoesNotDisturbTheClock)
{
    testclock::set(0xFFFFFF00u);
    timeReset();
    timeGetMs();
    testclock::advance(0x200);  // wraps past 2^32
    // The tick ends at 0x100, below its start of 0xFFFFFF00, but the unsigned difference is still
    // 0x200.
    EXPECT_EQ(timeGetMs(), 0x200u);
}

TEST_F(ClockTest, StardateCountsTwentyPerSecond)
{
    timeSetTick20(100);
    testclock::advance(1000);
    // One tick lasts 50 ms, so 1000 ms adds 20 to the 100 that was set.
    EXPECT_EQ(timeGetTick20(), 120u);
    testclock::set(testclock::now() - 2000);  // clock behind the setting: the difference wraps, one less
    // The clock is now 1000 ms before the setting. As an unsigned number, -1000 is 4294966296,
    // which divided by 50 gives 85899325, so the expected tick is 85899424.
    EXPECT_EQ(timeGetTick20(), 100u + (uint32_t(-1000) / 50u) - 1u);
}

TEST_F(ClockTest, AStartedRunCountsEveryClockFromZero)
{
    // Whatever ran before (start-up, a slowed clock, a stardate, a deadline), the run starts at 0.
    testclock::advance(123457);
    timeSetGameRate(0.5);
    timeSetTick20(72000);
    timeSetMissionDeadline(30.0);
    testclock::advance(4000);
    // Has to be measured before timeStartRun. Game time is 0 after it, so the moved deadline
    // equals the time that was left.
    const double left = timeGetMissionDeadline() - timeGetGameSeconds();
    timeStartRun();
    EXPECT_EQ(timeGetMs(), 0u);
    EXPECT_DOUBLE_EQ(timeGetGameSeconds(), 0.0);
    EXPECT_DOUBLE_EQ(timeGetSystemSeconds(), 0.0);
    EXPECT_EQ(timeGetTick20(), 0u);
    EXPECT_DOUBLE_EQ(timeGetMissionDeadline(), left);
    testclock::advance(1000);
    EXPECT_EQ(timeGetMs(), 1000u);
    EXPECT_DOUBLE_EQ(timeGetGameSeconds(), 0.5);  // the rates are kept
    EXPECT_DOUBLE_EQ(timeGetSystemSeconds(), 1.0);
    EXPECT_EQ(timeGetTick20(), 20u);
}

// Values in the order in which the callbacks ran.
std::vector<int> g_order;

void record(void* data)
{
    g_order.push_back(*static_cast<int*>(data));
}

void* boxed(int v)
{
    auto* p = static_cast<int*>(std::malloc(sizeof(int)));
    *p = v;
    return p;
}

TEST_F(ClockTest, EqualDueTimesRunInArrivalOrder)
{
    // Event 2 is added second but is due first, at 50. At 99 ms it runs alone; at 100 ms events 1
    // and 3 fall due together and keep the order in which they were added.
    g_order.clear();
    eventQueueAdd(record, boxed(1), 100, __FILE__, __LINE__);
    eventQueueAdd(record, boxed(2), 50, __FILE__, __LINE__);
    eventQueueAdd(record, boxed(3), 100, __FILE__, __LINE__);
    testclock::advance(99);
    eventQueueRun();
    EXPECT_EQ(g_order, (std::vector<int>{2}));
    testclock::advance(1);
    eventQueueRun();
    EXPECT_EQ(g_order, (std::vector<int>{2, 1, 3}));
}

void add_another(void*)
{
    g_order.push_back(0);
    // A delay of 0 makes the new event due at once, so a queue that kept looking for due events
    // would run it within the same pass.
    eventQueueAdd(record, boxed(9), 0, __FILE__, __LINE__);
}

TEST_F(ClockTest, EventAddedByCallbackWaitsForNextRun)
{
    g_order.clear();
    eventQueueAdd(add_another, nullptr, 0, __FILE__, __LINE__);
    eventQueueRun();
    EXPECT_EQ(g_order, (std::vector<int>{0}));
    eventQueueRun();
    EXPECT_EQ(g_order, (std::vector<int>{0, 9}));
}

TEST_F(ClockTest, PauseKeepsTimeUntilDue)
{
    g_order.clear();
    TimedEvent* e = eventQueueAdd(record, boxed(7), 2000, __FILE__, __LINE__);
    eventQueuePause(1);
    testclock::advance(10000);
    eventQueueRun();  // paused: nothing runs
    EXPECT_TRUE(g_order.empty());
    eventQueuePause(0);
    // The 10000 ms spent paused do not count, so the full 2000 ms are still to go: nothing at
    // 1999, then one more millisecond makes the event due.
    testclock::advance(1999);
    eventQueueRun();
    EXPECT_TRUE(g_order.empty());
    // The handle stays known to the queue through the pause.
    EXPECT_EQ(eventQueueContains(e), 1);
    testclock::advance(1);
    eventQueueRun();
    EXPECT_EQ(g_order, (std::vector<int>{7}));
}

TEST_F(ClockTest, RemoveAndReschedule)
{
    g_order.clear();
    TimedEvent* a = eventQueueAdd(record, boxed(1), 10, __FILE__, __LINE__);
    TimedEvent* b = eventQueueAdd(record, boxed(2), 20, __FILE__, __LINE__);
    eventQueueReschedule(a, 30, __FILE__, __LINE__);
    EXPECT_EQ(eventQueueRemove(b), 1);
    EXPECT_EQ(eventQueueContains(b == a ? nullptr : a), 1);
    // At 25 ms both original times, 10 and 20, have passed. Nothing may run, because one event was
    // moved to 30 and the other removed.
    testclock::advance(25);
    eventQueueRun();
    EXPECT_TRUE(g_order.empty());
    testclock::advance(5);
    eventQueueRun();
    EXPECT_EQ(g_order, (std::vector<int>{1}));
}

}  // namespace

}  // namespace clock_test
