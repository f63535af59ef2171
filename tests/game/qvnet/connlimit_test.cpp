// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// What a peer can make the host hold: a player that asks and asks but never reads its answers is
// dropped, as a lost connection, before its send queue passes the limit; connections that never
// join are capped (the one idle longest goes first) and closed after the join time, and a real
// player joins beside a full set of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/host_net.h"
#include "host/host_time.h"
#include "session_fixture.h"

namespace {

using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;

// A machine outside the socket layer: it connects, may send, and never reads.
struct Silent {
    int handle = kHostNoSocket;
    Silent()
    {
        handle = host_net_socket(kHostFamilyIPv4, kHostSockStream);
        host_net_connect(handle, nettest::machine(1), nettest::streamPort());
    }
    ~Silent() { host_net_close(handle); }
    Silent(const Silent&) = delete;
    Silent& operator=(const Silent&) = delete;
    // Sends what the socket takes now; false once the host has closed the connection.
    bool send(const std::vector<uint8_t>& bytes) const { return host_net_send(handle, bytes.data(), bytes.size()) != kHostNetError; }
    // The host closed the connection (an end of stream or a reset).
    bool closedByHost() const
    {
        std::vector<uint8_t> b(65536);
        for (;;) {
            const long n = host_net_recv(handle, b.data(), b.size());
            if (n == 0 || n == kHostNetError) {
                return true;
            }
            if (n == kHostNetWouldBlock) {
                return false;
            }
        }
    }
};

std::vector<uint8_t> repeated(const NetPacket& m, int times)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), m.Data(), m.Data() + m.WireSize());
    }
    return out;
}

// Accepted connections that have not joined.
int strangers()
{
    const NetSession& s = netSession();
    int n = 0;
    for (int i = 0; i < s.AcceptedSocketGroup->Count(); ++i) {
        const PacketSockStream* stream = s.AcceptedSocketGroup->Member(i);
        n += !stream->IsDead() && stream->PlayerId() < 0 && !s.AuthSocketGroup->Contains(stream) ? 1 : 0;
    }
    return n;
}

int32_t largestQueue()
{
    int32_t most = 0;
    for (int i = 0; i < netSession().AcceptedSocketGroup->Count(); ++i) {
        most = std::max(most, netSession().AcceptedSocketGroup->Member(i)->QueuedBytes());
    }
    return most;
}

using StalledReader = SessionTest;

TEST_F(StalledReader, APlayerThatNeverReadsIsDroppedBeforeItsQueuePassesTheLimit)
{
    Peer* pilot = join("Pilot");
    Silent silent;
    ASSERT_TRUE(pump([] { return netSession().AcceptedSocketGroup->Count() == 2; }));
    ASSERT_TRUE(silent.send(repeated(message(kNetMsgJoin).WriteString("Stalled").WriteString("").Finish(), 1)));
    ASSERT_TRUE(pump([] { return SlotState(2) == kSlotHuman; }));

    const std::vector<uint8_t> asks = repeated(message(kNetMsgClockRequest).Finish(), 4096);
    int32_t peak = 0;
    long sent = 0;
    for (int round = 0; round < 4000 && SlotState(2) == kSlotHuman; ++round) {
        const long n = host_net_send(silent.handle, asks.data(), asks.size());
        sent += n > 0 ? n : 0;
        for (int k = 0; k < 4; ++k) {
            sockPoll();
            netUpdate();
            peak = std::max(peak, largestQueue());
        }
        if (n == kHostNetWouldBlock) {
            host_sleep_ms(1);
        }
    }
    EXPECT_EQ(SlotState(2), kSlotOpen) << "requests sent: " << sent / 4;
    EXPECT_LE(peak, kPacketSendQueueLimit);
    // The queue grew before the drop; how far the last sample before it saw depends on how much
    // the kernel's buffers took in between, so no more than that is asked.
    EXPECT_GT(peak, 0);
    EXPECT_NE(testdebug::text.find("does not read: dropped"), std::string::npos);
    ASSERT_TRUE(pump([&silent] { return silent.closedByHost(); }));
    // The player that reads is still in and still heard.
    EXPECT_EQ(SlotState(1), kSlotHuman);
    pilot->stream->Send(message(kNetMsgLobbyChat).WriteString("").WriteString("still here").Finish());
    ASSERT_TRUE(pump([] { return std::string(lobbyLastChatLine()) == "Pilot: still here"; }));
}

class IdleConnections : public SessionTest {
protected:
    void TearDown() override
    {
        host_set_tick_source(nullptr);
        SessionTest::TearDown();
    }
    static uint32_t& skew()
    {
        static uint32_t ms = 0;
        return ms;
    }
    // The clocks, skew milliseconds ahead.
    static uint32_t ahead()
    {
        host_set_tick_source(nullptr);
        const uint32_t now = host_time_ms() + skew();
        host_set_tick_source(ahead);
        return now;
    }
};

TEST_F(IdleConnections, TheIdlestGoesBeyondTheCapAndARealPlayerStillJoins)
{
    std::vector<std::unique_ptr<Silent>> idle;
    for (int i = 0; i < kNetStrangerLimit + 6; ++i) {
        idle.push_back(std::make_unique<Silent>());
        const int expected = std::min(i + 1, kNetStrangerLimit);
        ASSERT_TRUE(pump([expected] { return strangers() == expected; })) << i;
    }
    // The first ones, idle longest, were closed to make room.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(pump([&idle, i] { return idle[i]->closedByHost(); })) << i;
    }
    EXPECT_FALSE(idle[6]->closedByHost());
    EXPECT_NE(testdebug::text.find("connections wait to join"), std::string::npos);

    join("Pilot");
    EXPECT_EQ(SlotState(1), kSlotHuman);
    EXPECT_EQ(strangers(), kNetStrangerLimit - 1);
}

TEST_F(IdleConnections, ThoseNotJoinedInTimeAreClosedAndPlayersStay)
{
    join("Pilot");
    std::vector<std::unique_ptr<Silent>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<Silent>());
        ASSERT_TRUE(pump([i] { return strangers() == i + 1; }));
    }
    // One that only asks the clock has not joined either.
    const std::vector<uint8_t> ask = repeated(message(kNetMsgClockRequest).Finish(), 1);
    skew() = kNetJoinTimeMs - 2000;
    host_set_tick_source(ahead);
    ASSERT_TRUE(idle[0]->send(ask));
    netUpdate();
    EXPECT_EQ(strangers(), 4);
    skew() = kNetJoinTimeMs + 1000;
    ASSERT_TRUE(pump([] { return strangers() == 0; }));
    for (const auto& s : idle) {
        EXPECT_TRUE(pump([&s] { return s->closedByHost(); }));
    }
    EXPECT_NE(testdebug::text.find("did not join in time"), std::string::npos);
    EXPECT_EQ(SlotState(1), kSlotHuman);
    EXPECT_EQ(netSession().AuthSocketGroup->Count(), 1);
}

// A joiner whose password was refused is a person typing another: the join time does not close
// it, a much longer wait from the refusal does.
TEST_F(IdleConnections, OneTypingAPasswordOutlastsTheJoinTimeButNotForEver)
{
    netSetGamePassword("secret");
    Silent typing;
    ASSERT_TRUE(pump([] { return strangers() == 1; }));
    ASSERT_TRUE(typing.send(repeated(message(kNetMsgJoin).WriteString("Guest").WriteString("guess").Finish(), 1)));
    ASSERT_TRUE(pump([] { return testdebug::text.find("password refused") != std::string::npos; }));
    host_set_tick_source(ahead);
    skew() = kNetJoinTimeMs + 1000;
    for (int i = 0; i < 20; ++i) {
        sockPoll();
        netUpdate();
    }
    EXPECT_EQ(strangers(), 1);
    EXPECT_FALSE(typing.closedByHost());
    skew() = kNetPasswordTimeMs + 1000;
    ASSERT_TRUE(pump([] { return strangers() == 0; }));
    EXPECT_TRUE(pump([&typing] { return typing.closedByHost(); }));
    netSetGamePassword("");
}

}  // namespace
