#include "game/qvnet/netclock.h"

#include <gtest/gtest.h>

#include "game/qvnet/netsession.h"
#include "game/qvnet/session.h"
#include "host/host_time.h"

namespace timesync_test {

namespace {

uint32_t g_now = 0;
uint32_t fixedClock()
{
    return g_now;
}

// A synchronised estimate: first reply at local 1100 for a request sent at 1000, host 50000.
NetTimeSync synced()
{
    NetTimeSync t;
    t.Reset(0);
    t.MarkSent(1000);
    t.OnReply(50000, 1100);
    return t;
}

TEST(TimeSync, FirstReplySetsTheEstimate)
{
    NetTimeSync t;
    t.Reset(0);
    EXPECT_TRUE(t.RequestDue());
    t.MarkSent(1000);
    EXPECT_FALSE(t.RequestDue());
    EXPECT_EQ(t.countdown, 20000);
    // The best round trip is aged before the comparison: 1e9 + 1e9/256 + 1.
    NetTimeSync aged = t;
    aged.sentAt = 0;
    aged.OnReply(0, 2000000000u);
    EXPECT_EQ(aged.bestRoundTrip, 1003906251u);
    EXPECT_EQ(aged.synced, 0);

    t.OnReply(50000, 1100);
    EXPECT_EQ(t.synced, 1);
    EXPECT_EQ(t.requestPending, 0);
    EXPECT_EQ(t.bestRoundTrip, 100u);
    EXPECT_EQ(t.lastSample, 48950);
    EXPECT_EQ(t.serverTime, 50050u);
    EXPECT_EQ(t.lastAdvance, 0);
}

TEST(TimeSync, ALaterSampleIsTakenInOverTheSlewTime)
{
    NetTimeSync t = synced();
    t.Update(1100);
    const int32_t before = t.currentOffset;
    // A sample 40 ms above the offset, with the same 100 ms round trip.
    t.MarkSent(2000);
    t.OnReply(static_cast<uint32_t>(2050 + before + 40), 2100);
    t.Update(2100 + 50000);
    EXPECT_EQ(t.currentOffset, before + 20);
    EXPECT_EQ(t.serverTime, static_cast<uint32_t>(2100 + 50000 + before + 20));
    t.Update(2100 + 100000);
    EXPECT_EQ(t.currentOffset, before + 40);
    t.Update(2100 + 300000);
    EXPECT_EQ(t.currentOffset, before + 40);
}

TEST(TimeSync, TheEstimateNeverRunsBackwards)
{
    NetTimeSync t = synced();
    t.Update(1100);
    const int32_t offset = t.currentOffset;
    // The host is found 1000 ms behind the estimate: the clock stands until it catches up.
    t.MarkSent(2000);
    t.OnReply(static_cast<uint32_t>(2050 + offset - 1000), 2100);
    uint32_t last = t.serverTime;
    for (uint32_t now = 2100; now <= 2100 + 120000; now += 500) {
        t.Update(now);
        EXPECT_GE(static_cast<int32_t>(t.serverTime - last), 0) << now;
        last = t.serverTime;
    }
    EXPECT_EQ(t.currentOffset, offset - 1000);
}

TEST(TimeSync, ASlowReplyOnlyAgesTheBest)
{
    NetTimeSync t = synced();
    t.Update(1100);
    NetTimeSync before = t;
    t.MarkSent(5000);
    t.OnReply(999999, 5000 + 500);
    EXPECT_EQ(t.requestPending, 0);
    EXPECT_EQ(t.bestRoundTrip, 100u + 100 / 256 + 1);
    EXPECT_EQ(t.lastSample, before.lastSample);
    EXPECT_EQ(t.offsetDelta, before.offsetDelta);
    EXPECT_EQ(t.serverTime, before.serverTime);
    // Ageing lets a slower line in again after enough replies.
    int replies = 0;
    while (t.bestRoundTrip < 500 && replies < 1000) {
        t.MarkSent(6000);
        t.OnReply(0, 6000 + 1000000);
        ++replies;
    }
    EXPECT_LT(replies, 1000);
}

TEST(TimeSync, RequestsFollowTheHostClockEveryTwentySeconds)
{
    NetTimeSync t = synced();
    t.MarkSent(1100);
    t.OnReply(50050, 1100);
    for (uint32_t now = 1100; now < 1100 + 19990; now += 10) {
        t.Update(now);
    }
    EXPECT_FALSE(t.RequestDue());
    t.Update(1100 + 20000);
    EXPECT_TRUE(t.RequestDue());
}

TEST(TimeSync, HoldsAcrossTheClocksWrap)
{
    // Clocks 12 and 49 days after their start: the midpoint and the offsets stay exact.
    struct Case {
        uint32_t sentAt;
        uint32_t hostTime;
    };
    const Case cases[] = {{0x3FFFFFF0u, 0x40000100u}, {0x7FFFFFF0u, 0x00000100u}, {0xFFFFFFC0u, 0x12345678u}};
    for (const Case& c : cases) {
        NetTimeSync t;
        t.Reset(c.sentAt);
        t.MarkSent(c.sentAt);
        t.OnReply(c.hostTime, c.sentAt + 100);
        EXPECT_EQ(t.lastSample, static_cast<int32_t>(c.hostTime - (c.sentAt + 50))) << c.sentAt;
        EXPECT_EQ(t.serverTime, c.hostTime + 50) << c.sentAt;
        t.Update(c.sentAt + 1100);
        EXPECT_EQ(t.serverTime, c.hostTime + 1050) << c.sentAt;
    }
}

TEST(TimeSync, TheHostsClockIsItsOwnAndItAsksNothing)
{
    host_set_tick_source(fixedClock);
    g_now = 123456;
    SetHost(true);
    netClockReset();
    EXPECT_EQ(netGetTime(), 123456u);
    EXPECT_DOUBLE_EQ(netGetTimeSeconds(), 123.456);
    EXPECT_DOUBLE_EQ(netSecondsSince(122456), 1.0);
    SendClockRequest();
    EXPECT_EQ(netTimeSync().requestPending, 0);
    // A client's estimate is what it hands out once synchronised.
    SetHost(false);
    SendClockRequest();
    EXPECT_EQ(netTimeSync().requestPending, 1);
    netTimeSync().OnReply(900000, g_now + 20);
    EXPECT_EQ(netGetTime(), 900010u);
    netClockReset();
    EXPECT_EQ(netGetTime(), 123456u);
    SetHost(true);
    host_set_tick_source(nullptr);
}

}  // namespace

}  // namespace timesync_test
