/*
 * Measures round trips between the host and scripted peers over real session streams, on a clock
 * that moves only when a test moves it. A peer joins, the running game is started, and a request
 * then carries the host's send time out and the peer's reply brings it back; the table entry keeps
 * the difference. The ping table, its clock and the overlay switch are shared state outside the
 * fixture, so set-up and tear-down both reset them.
 */
#include "game/qvnet/ping.h"

#include <gtest/gtest.h>

#include "game/qvnet/chat.h"
#include "game/qvnet/session.h"
#include "game/qvnet/peerconn.h"
#include "session_fixture.h"

namespace ping_test {

namespace {

using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;

uint32_t g_now = 0;

uint32_t fakeNow()
{
    return g_now;
}

// The host with players 1 and 2 joined; the ping table reads a clock the test moves.
class Ping : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Starts far from zero, so a time just before the first send, 49999, is still an ordinary
        // earlier time and does not wrap.
        g_now = 50000;
        pingSetClock(fakeNow);
        netPingReset();
        pingSetShown(false);
    }
    void TearDown() override
    {
        pingSetShown(false);
        netPingReset();
        pingSetClock(nullptr);
        netEndLocalSession();
        chatFreeLines();
        SessionTest::TearDown();
    }
    // The joined players taken into the running game.
    static void startGame()
    {
        // Call this after the joins, since it takes in the connections that exist now. Game
        // messages are queued until netProcessDeferred has run and are dispatched at once
        // afterwards.
        netStartLocalSession(0);
        TakeConnectionsIntoGame();
        netProcessDeferred();
    }
    // The packet is taken by value, so reading moves the read position of a copy.
    static uint32_t timeOf(NetPacket p)
    {
        uint32_t t = 0;
        p.ReadInt(t);
        return t;
    }
    static void reply(Peer* p, uint32_t time)
    {
        p->stream->Send(message(kNetMsgPingReply).WriteInt(time).Finish());
    }
};

TEST_F(Ping, TheOverlayPingsEveryOtherPlayerAndAgainAfterEachAnswer)
{
    Peer* a = join("One");
    Peer* b = join("Two");
    startGame();
    ASSERT_TRUE(pingIsOtherPlayer(1));
    ASSERT_TRUE(pingIsOtherPlayer(2));
    EXPECT_FALSE(pingIsOtherPlayer(LocalPlayerId()));
    EXPECT_FALSE(pingIsOtherPlayer(15));

    // Hidden: nobody is pinged.
    netPingUpdate();
    EXPECT_EQ(pingEntry(1)->pinged, 0);

    netTogglePingDisplay();
    ASSERT_TRUE(pingIsShown());
    netPingUpdate();
    ASSERT_TRUE(pump([a, b] { return a->count(kNetMsgPingRequest) == 1 && b->count(kNetMsgPingRequest) == 1; }));
    EXPECT_EQ(timeOf(a->last(kNetMsgPingRequest)), 50000u);
    EXPECT_EQ(pingEntry(0)->pinged, 0);

    // Answered at 50040 against a send time of 50000, which gives 40. The second player answers 20
    // ms later and gets 60, so each entry keeps its own result.
    g_now += 40;
    reply(a, 50000);
    ASSERT_TRUE(pump([] { return pingEntry(1)->answered != 0; }));
    EXPECT_EQ(pingEntry(1)->roundTrip, 40u);
    EXPECT_EQ(pingEntry(1)->hasResult, 1);
    g_now += 20;
    reply(b, 50000);
    ASSERT_TRUE(pump([] { return pingEntry(2)->answered != 0; }));
    EXPECT_EQ(pingEntry(2)->roundTrip, 60u);

    // Not again until more than 5000 ms after the answer.
    g_now = 50040 + kPingIntervalMs;
    // At 55040 exactly 5000 ms have passed since the answer at 50040, which is not yet enough.
    netPingUpdate();
    EXPECT_EQ(pingEntry(1)->sentTime, 50000u);
    // 55041 is 5001 ms after player 1's answer but only 4981 ms after player 2's at 50060, so only
    // player 1 is pinged again.
    g_now += 1;
    netPingUpdate();
    EXPECT_EQ(pingEntry(1)->sentTime, g_now);
    EXPECT_EQ(pingEntry(1)->answered, 0);
    EXPECT_EQ(pingEntry(2)->sentTime, 50000u);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgPingRequest) == 2; }));
}

TEST_F(Ping, AReplyToAnOlderRequestIsDropped)
{
    Peer* a = join("One");
    startGame();
    pingSend(1);
    const uint32_t sent = pingEntry(1)->sentTime;
    g_now += 500;
    reply(a, sent - 1);
    // Nothing is expected to change, so there is no condition to pump for; settling gives the
    // stale reply time to arrive.
    sessiontest::settle();
    EXPECT_EQ(pingEntry(1)->answered, 0);
    EXPECT_EQ(pingEntry(1)->hasResult, 0);
    // A player who leaves has its entry cleared; ids outside the table are ignored.
    netPingResetPlayer(1);
    EXPECT_EQ(pingEntry(1)->pinged, 0);
    pingReceiveReply(15, 1);
    pingSend(-1);
    EXPECT_EQ(pingEntry(15), nullptr);
}

TEST_F(Ping, ARequestIsAnsweredWithItsOwnTime)
{
    Peer* a = join("One");
    startGame();
    a->stream->Send(message(kNetMsgPingRequest).WriteInt(1234).Finish());
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgPingReply) == 1; }));
    EXPECT_EQ(timeOf(a->last(kNetMsgPingReply)), 1234u);
    // Cut or oversized, it is dropped.
    testdebug::text.clear();
    // Two bytes where the time needs four; the reply after it has one byte too many.
    a->stream->Send(message(kNetMsgPingRequest).WriteShort(1).Finish());
    a->stream->Send(message(kNetMsgPingReply).WriteInt(1).WriteByte(0).Finish());
    EXPECT_TRUE(pump([] { return testdebug::text.find("message 67 dropped") != std::string::npos; }));
    EXPECT_NE(testdebug::text.find("message 66 dropped"), std::string::npos);
    // Still the one reply from before, so the cut request was not answered.
    EXPECT_EQ(a->count(kNetMsgPingReply), 1);
}

}  // namespace

}  // namespace ping_test
