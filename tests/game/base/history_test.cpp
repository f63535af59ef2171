/*
 * Checks the message history and its timed display on a fake clock, so that lines expire without
 * real waiting. The fixture sets up the clock, then the event queue, then a history that shows at
 * most 3 lines for 5 seconds. Tests add and show lines, then call run_for, which moves the clock
 * and runs the queue so that due expiries fire.
 */
#include "game/base/history.h"

#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Getter = char** (*)(int*);

// Copies a getter's result and frees it, since the caller owns both the strings and the array.
// count starts at -1, so nothing is copied if the getter leaves it alone.
std::vector<std::string> take(Getter get)
{
    int count = -1;
    char** texts = get(&count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(texts[i]);
        std::free(texts[i]);
    }
    std::free(texts);
    return out;
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        timeReset();
        timeGetMs();
        eventQueueInit();
        historyConfigure(-1, -1, 5.0f);
        historyInit(3, 100, 0);
    }
    void TearDown() override
    {
        historyShutdown();
        eventQueueFree();
        testclock::uninstall();
    }
    static void run_for(uint32_t ms)
    {
        testclock::advance(ms);
        eventQueueRun();
    }
};

TEST_F(HistoryTest, KeepsTheNewestMaxMinusOneOldestFirst)
{
    int count = -1;
    EXPECT_EQ(historyGetAll(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(historyIsEmpty(), 1);
    for (int i = 0; i < 150; ++i) {
        historyAdd(std::to_string(i).c_str());
    }
    const std::vector<std::string> all = take(historyGetAll);
    // A size of 100 keeps 99 lines, so 51..149 remain.
    ASSERT_EQ(all.size(), 99u);
    EXPECT_EQ(all.front(), "51");
    EXPECT_EQ(all.back(), "149");
    historyClear();
    EXPECT_EQ(historyIsEmpty(), 1);
}

TEST_F(HistoryTest, VisibleLinesExpireOldestFirst)
{
    for (const char* text : {"a", "b", "c", "d"}) {
        historyAdd(text);
    }
    // This line is due at 5000 ms, the two shown at 1000 are due at 6000 and the one shown at 2000
    // at 7000; the checks step past those times in turn.
    historyShow();
    run_for(1000);
    historyShowLines(2);
    EXPECT_EQ(historyVisibleCount(), 3);
    EXPECT_EQ(take(historyGetVisible), (std::vector<std::string>{"b", "c", "d"}));

    // A fourth line pushes out the oldest at once; its timed event is gone with it.
    run_for(1000);
    historyShow();
    EXPECT_EQ(historyVisibleCount(), 3);
    run_for(3500);  // the first line would have expired here
    EXPECT_EQ(historyVisibleCount(), 3);
    run_for(500);  // the second line's lifetime is over
    EXPECT_EQ(historyVisibleCount(), 1);
    run_for(1000);
    EXPECT_EQ(historyVisibleCount(), 0);
}

TEST_F(HistoryTest, ClearCancelsVisibleLines)
{
    historyAdd("x");
    historyShowLines(2);
    historyClear();
    EXPECT_EQ(historyVisibleCount(), 0);
    run_for(10000);  // no expiry may touch the cleared array
    EXPECT_EQ(historyVisibleCount(), 0);
}

TEST_F(HistoryTest, LifetimeSettings)
{
    struct Case {
        float seconds;
        double expected;
    };
    // 0.4 and 12 are out of range and give 5, while the limits 0.5 and 10 are accepted.
    for (const Case c : {Case{0.4f, 5.0}, Case{12.0f, 5.0}, Case{2.5f, 2.5}, Case{0.5f, 0.5}, Case{10.0f, 10.0}}) {
        historyConfigure(-1, -1, c.seconds);
        EXPECT_DOUBLE_EQ(historyGetLifetime(), c.expected) << c.seconds;
    }
    historyConfigure(-1, -1, 2.5f);
    historyInit(3, 100, 0);
    EXPECT_DOUBLE_EQ(historyGetLifetime(), 2.5) << "a valid setting becomes the default";
    historyInit(3, 100, 7);
    EXPECT_DOUBLE_EQ(historyGetLifetime(), 7.0);
}

}  // namespace
