#include "game/station/hud.h"

#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

class HudMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        hudMessagesFree();
    }
    void TearDown() override
    {
        hudMessagesFree();
        testclock::uninstall();
    }
};

TEST_F(HudMessages, SmallestPriorityShowsAndTheLaterWinsATie)
{
    const int low = hudMessageAdd("a", "first", -1.0f, 1);
    const int urgent = hudMessageAdd("b", "second", -1.0f, 0);
    const int tie = hudMessageAdd("c", "third", -1.0f, 0);
    EXPECT_LT(low, urgent);
    EXPECT_EQ(hudMessageShown(), tie);
    hudMessageExpire(tie);
    EXPECT_EQ(hudMessageShown(), urgent);
    hudMessageExpire(urgent);
    EXPECT_EQ(hudMessageShown(), low);
    hudMessageExpire(low);
    hudMessageExpire(999);
    EXPECT_EQ(hudMessageShown(), 0);
    EXPECT_EQ(hudMessageCount(), 3) << "expired messages stay until cleared";
    // Ids go on counting after the list is emptied.
    hudMessagesFree();
    EXPECT_GT(hudMessageAdd(nullptr, nullptr, -1.0f, 1), tie);
}

TEST_F(HudMessages, TimedMessageEndsOnTheWallClock)
{
    const int id = hudMessageAdd("t", "b", 5.0f, 1);
    testclock::set(5999);
    EXPECT_EQ(hudMessageShown(), id);
    testclock::set(6000);
    EXPECT_EQ(hudMessageShown(), 0);
}

TEST_F(HudMessages, LogListsEveryMessageInOrder)
{
    int count = -1;
    EXPECT_EQ(hudMessagesLog(&count), nullptr);
    EXPECT_EQ(count, 0);
    hudMessageAdd("Helm", "Course laid in.", -1.0f, 1);
    hudMessageAdd("", "No title.", 0.0f, 1);
    hudMessageAdd(nullptr, nullptr, -1.0f, 1);
    char** log = hudMessagesLog(&count);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(log[0], "Helm:  Course laid in.");
    EXPECT_STREQ(log[1], ":  No title.");
    EXPECT_STREQ(log[2], ":  ");
    hudMessagesLogFree(log, count);
}

}  // namespace
