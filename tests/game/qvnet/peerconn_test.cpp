// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/qvnet/peerconn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/qvnet/chat.h"
#include "game/qvnet/netclock.h"
#include "game/qvnet/scrctrl.h"
#include "host/host_time.h"
#include "session_fixture.h"

namespace {

using sessiontest::at;
using sessiontest::message;
using sessiontest::peers;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::record;
using sessiontest::SessionTest;
using sessiontest::settle;

// Time seen by the code under test while jumpedClock is installed. Passing nullptr as the tick
// source puts the normal clock back.
uint32_t g_clock = 0;
uint32_t jumpedClock()
{
    return g_clock;
}

struct Result {
    bool success = false;
    bool late = false;
};

// Reads the flags in the order they are written: success, then late. Tests pump until a result has
// arrived before relying on it.
Result resultOf(const Peer* p)
{
    Result r;
    NetPacket m = p->last(kNetMsgConnectResult);
    m.ReadBool(r.success).ReadBool(r.late);
    return r;
}

// Works for message types whose body starts with a player id.
int16_t idOf(const Peer* p, uint8_t type)
{
    NetPacket m = p->last(type);
    int16_t id = -1;
    m.ReadShort(id);
    return id;
}

class PeerConnect : public SessionTest {
protected:
    // A test that stops at a failed assertion can leave the jumped clock or a message box behind,
    // so both are cleared here whatever the test did.
    void TearDown() override
    {
        host_set_tick_source(nullptr);
        if (controlContainer().MessageBoxOpen()) {
            controlContainer().CloseMessageBox();
        }
        SessionTest::TearDown();
    }

    // Joined and locked players 1..n on the host.
    std::vector<Peer*> lockedPlayers(int n)
    {
        // There are four names, so n may be at most 4.
        static const char* const names[] = {"Pilot", "Gunner", "Scout", "Medic"};
        std::vector<Peer*> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(join(names[i]));
            // Slot 0 is the host's, so the peer at index i of the result is player i + 1.
            netSlot(i + 1)->locked = 1;
        }
        return out;
    }

    // Sends the host the word of player `p` on whether it could reach player `peer`.
    static void report(Peer* p, int peer, bool ok)
    {
        p->stream->Send(message(kNetMsgPeerResult).WriteShort(static_cast<uint16_t>(peer)).WriteBool(ok).Finish());
    }

    // A stream that this machine's listener seems to have accepted from `ip`.
    static PacketSockStream* acceptedFrom(uint32_t ip)
    {
        // No connection is made: the stream is built with -1 and a peer address and put in the
        // group of accepted streams, so a test can choose the address a hello appears to come
        // from.
        auto* stream = new PacketSockStream(&netSession(), kSockFamilyTCP, -1, at(ip, 40000));
        netSession().AcceptedSocketGroup->Add(stream);
        return stream;
    }
};

TEST_F(PeerConnect, OneClientNeedsNoPeerConnections)
{
    std::vector<Peer*> p = lockedPlayers(1);
    // This does more than answer: on success the host goes on to tell the players to start
    // connecting.
    ASSERT_TRUE(lobbyCanStart());
    ASSERT_TRUE(pump([&p] { return p[0]->count(kNetMsgConnectResult) == 1; }));
    EXPECT_EQ(p[0]->count(kNetMsgStartConnecting), 1);
    EXPECT_TRUE(resultOf(p[0]).success);
    EXPECT_FALSE(resultOf(p[0]).late);
    EXPECT_EQ(netGetGamePhase(), 3);
    EXPECT_EQ(peerEntryCount(), 1);
    // The one player has its result but has not yet sent its ready message.
    EXPECT_EQ(netNotReadyCount(), 1);
    EXPECT_EQ(lobbyCurrentPage(), 7);
}

TEST_F(PeerConnect, TheEarlierOfAnUnconnectedPairIsRelayedByTheHost)
{
    std::vector<Peer*> p = lockedPlayers(3);
    ASSERT_TRUE(lobbyCanStart());
    // Player 3 is the last to be told, and the reports below must not come before the connecting
    // phase has begun.
    ASSERT_TRUE(pump([&p] { return p[2]->count(kNetMsgStartConnecting) == 1; }));
    EXPECT_EQ(netGetGamePhase(), 2);
    // Players 1 and 2 cannot reach each other; 3 reaches both.
    report(p[0], 2, false);
    report(p[0], 3, true);
    report(p[1], 1, false);
    report(p[1], 3, true);
    report(p[2], 1, true);
    // A repeated report counts once, and an id outside the table is dropped.
    report(p[2], 1, true);
    // Sent after the repeat on the same stream, so once its drop shows in the debug text, the
    // repeat has been handled too.
    report(p[2], 21, true);
    ASSERT_TRUE(pump([] { return testdebug::text.find("message 11 dropped") != std::string::npos; }));
    // Three players owe two reports each. Five different ones are in, so counting the repeat as a
    // sixth would already have ended the phase.
    EXPECT_EQ(netGetGamePhase(), 2);
    // The sixth and last report, which lets the host decide.
    report(p[2], 2, true);
    ASSERT_TRUE(pump([&p] { return p[1]->count(kNetMsgConnectResult) == 1; }));
    EXPECT_TRUE(SlotHostRouted(1));
    EXPECT_FALSE(SlotHostRouted(2));
    EXPECT_FALSE(SlotHostRouted(3));
    // Player 2 is told that player 1 is the relayed one, so it does not wait for a direct line to
    // it.
    EXPECT_EQ(p[1]->count(kNetMsgHostRouted), 1);
    EXPECT_EQ(idOf(p[1], kNetMsgHostRouted), 1);
    EXPECT_TRUE(resultOf(p[2]).success);
    EXPECT_EQ(netGetGamePhase(), 3);
    EXPECT_EQ(netSession().PlayerSocketGroup->Count(), 3);
}

TEST_F(PeerConnect, AtTheDeadlineTheHostRelaysForThoseWhoDidNotReport)
{
    std::vector<Peer*> p = lockedPlayers(3);
    ASSERT_TRUE(lobbyCanStart());
    ASSERT_TRUE(pump([&p] { return p[2]->count(kNetMsgStartConnecting) == 1; }));
    report(p[0], 2, true);
    // The report has to be on record before the clock jumps. Entry 0 is player 1, and its status
    // is indexed by the other player's id.
    ASSERT_TRUE(pump([] { return peerEntry(0)->status[2] == 1; }));
    // One tick past the deadline, without waiting for it.
    g_clock = peerDeadline() + 1;
    host_set_tick_source(jumpedClock);
    CheckConnectDeadline();
    // Put back at once, so that nothing else runs on the frozen time.
    host_set_tick_source(nullptr);
    // 1-2 connected; 1-3 and 2-3 not: 1 and 2 are relayed, 3 keeps its direct lines.
    EXPECT_TRUE(SlotHostRouted(1));
    // The rule is that the lower id of an unconnected pair is relayed. Player 2 is reached by
    // player 1 but not by player 3, so the pair 2-3 decides it.
    EXPECT_TRUE(SlotHostRouted(2));
    EXPECT_FALSE(SlotHostRouted(3));
    // The check marks the relayed players but does not itself move the game on to phase 3.
    EXPECT_EQ(netGetGamePhase(), 2);
}

// The session as client 1 of a game with peers 2 and 3 on machines of their own.
class PeerConnectClient : public PeerConnect {
protected:
    void SetUp() override
    {
        PeerConnect::SetUp();
        becomeClient();
        SetLocalPlayerId(1);
        // The host and this player both live on machine 1; peers 2 and 3 get machines 2 and 3, so
        // a hello can be checked against its sender's address.
        lobbyTakeSlot("Host", 0, true, kSlotHuman, at(nettest::machine(1), nettest::streamPort()), -1, -1, -1, -1, false);
        lobbyTakeSlot("Me", 1, true, kSlotHuman, at(nettest::machine(1), nettest::streamPort()), -1, -1, -1, -1, false);
        for (int i = 0; i < 2; ++i) {
            const uint32_t ip = nettest::machine(static_cast<uint32_t>(2 + i));
            lobbyTakeSlot(i == 0 ? "Bee" : "Cee", 2 + i, true, kSlotHuman, at(ip, nettest::streamPort()), -1, -1, -1, -1, false);
            // Sockets bind to the local address: the far machines' listeners are made as them.
            sockSetLocalAddress(ip);
            listeners[i] = new PacketSockListenStream(&netSession(), kSockFamilyTCP);
            const int listened = listeners[i]->Listen(at(ip, nettest::streamPort()));
            // The address goes back before the assertion, so a failed listen does not leave the
            // rest of the test bound to a far machine.
            sockSetLocalAddress(nettest::machine(1));
            ASSERT_EQ(listened, kSockOk);
            listeners[i]->SetInputHandler(record);
            peers().push_back(&far[i]);
        }
        // The callbacks capture nothing, so they reach the accepted streams through a static
        // function.
        listeners[0]->SetAcceptCallback([](PacketSockStream* s) { farAccepted(0) = s; });
        listeners[1]->SetAcceptCallback([](PacketSockStream* s) { farAccepted(1) = s; });
        // The static pointers outlive a test and would otherwise still show the previous one's
        // streams.
        farAccepted(0) = farAccepted(1) = nullptr;
    }
    // Returns a reference, so callers can assign the stream as well as read it.
    static PacketSockStream*& farAccepted(int i)
    {
        static PacketSockStream* streams[2] = {};
        return streams[i];
    }
    // Counts the reports about `peer` with this outcome that the client has sent to its host.
    int reports(int peer, bool ok)
    {
        int n = 0;
        for (const auto& m : hostSide.got) {
            // Byte 3 is the type, bytes 4 and 5 the player id with the high byte first, byte 6 the
            // outcome. With the 4-byte header that makes 7 bytes: an ending of 0, 2, 1 says that
            // player 2 was reached.
            if (m[3] == kNetMsgPeerResult && m.size() == 7) {
                const int16_t id = static_cast<int16_t>(m[4] << 8 | m[5]);
                n += id == peer && (m[6] != 0) == ok ? 1 : 0;
            }
        }
        return n;
    }

    PacketSockListenStream* listeners[2] = {};
    Peer far[2];
};

TEST_F(PeerConnectClient, HellosReportsAndTheStartOfTheGame)
{
    hostSide.stream->Send(message(kNetMsgStartConnecting).Finish());
    // The client opens a line to each peer on its own; the far ends become usable once both are
    // accepted.
    ASSERT_TRUE(pump([] { return farAccepted(0) != nullptr && farAccepted(1) != nullptr; }));
    far[0].stream = farAccepted(0);
    far[1].stream = farAccepted(1);
    EXPECT_EQ(netGetGamePhase(), 2);
    EXPECT_EQ(peerEntryCount(), 2);
    ASSERT_TRUE(pump([this] { return far[0].count(kNetMsgPeerHello) == 1 && far[1].count(kNetMsgPeerHello) == 1; }));
    EXPECT_EQ(idOf(&far[0], kNetMsgPeerHello), 1);
    // Bee answers as itself; Cee answers with an id that is not the one it was reached as.
    far[0].stream->Send(message(kNetMsgPeerHello).WriteShort(2).Finish());
    far[1].stream->Send(message(kNetMsgPeerHello).WriteShort(2).Finish());
    // The wrong id is reported as a failure for player 3, the one that was being reached, and
    // leaves player 2's success alone.
    ASSERT_TRUE(pump([this] { return reports(2, true) == 1 && reports(3, false) == 1; }));
    EXPECT_NE(testdebug::text.find("XConnect for invalid ID in ConnectInputHandler"), std::string::npos);
    EXPECT_EQ(peerEntry(peerEntryIndex(2))->connected, 1);

    // A second stream from Bee, now that this machine's own line to it is confirmed.
    PacketSockStream* again = acceptedFrom(nettest::machine(2));
    // The message counts as handled although it is refused: the new stream is killed, and the
    // confirmed line to player 2 is kept.
    ASSERT_TRUE(peerconnHandleMessage(again, message(kNetMsgPeerHello).WriteShort(2).Finish()));
    EXPECT_TRUE(again->IsDead());
    EXPECT_NE(testdebug::text.find("Duplicate connections"), std::string::npos);

    // The host's result takes the lines into the game and asks the host's time.
    hostSide.stream->Send(message(kNetMsgConnectResult).WriteBool(true).WriteBool(false).Finish());
    ASSERT_TRUE(pump([this] { return hostSide.count(kNetMsgClockRequest) == 1; }));
    EXPECT_EQ(netGetGamePhase(), 3);
    EXPECT_EQ(netSession().PlayerSocketGroup->Count(), 2);
    EXPECT_NE(netSession().PlayerSocketGroup->FindByPlayerId(2), nullptr);
    // No ready message before the clock's first reply.
    settle();
    // Waits a while first, so that a ready message sent too early would have arrived and been
    // counted.
    EXPECT_EQ(hostSide.count(kNetMsgReady), 0);
    hostSide.stream->Send(message(kNetMsgClockReply).WriteInt(777777).Finish());
    ASSERT_TRUE(pump([this] { return hostSide.count(kNetMsgReady) == 1; }));
    EXPECT_EQ(netTimeSync().synced, 1);
    // The client takes over the host's time, which can only have moved on from 777777 since the
    // reply.
    EXPECT_GE(netGetTime(), 777777u);
    hostSide.stream->Send(message(kNetMsgReady).Finish());
    ASSERT_TRUE(pump([] { return netGetGamePhase() == 4; }));
}

TEST_F(PeerConnectClient, HellosFromElsewhereOrForeignIdsAreRefused)
{
    // Phase and connecting are set up directly; no message from the host is needed to test the
    // hello checks.
    netSetGamePhase(2);
    StartConnecting();
    struct Case {
        uint32_t from;
        int16_t id;
        const char* reason;
    };
    // The first row fails on the address: id 2 is expected, but from machine 2. The others come
    // from machine 1 with ids that no awaited peer has.
    const Case cases[] = {
        {nettest::machine(9), 2, "address"},  // Bee's id from another machine
        {nettest::machine(1), 0, "player id"},  // the host
        {nettest::machine(1), 1, "player id"},  // this machine itself
        {nettest::machine(1), 7, "player id"},  // no such player
        {nettest::machine(1), 99, "player id"},
    };
    for (const Case& c : cases) {
        // Emptied for each row, so the reason found below belongs to this hello.
        testdebug::text.clear();
        PacketSockStream* stream = acceptedFrom(c.from);
        peerconnHandleMessage(stream, message(kNetMsgPeerHello).WriteShort(static_cast<uint16_t>(c.id)).Finish());
        EXPECT_TRUE(stream->IsDead()) << c.id;
        EXPECT_NE(testdebug::text.find(std::string("message 10 dropped: bad ") + c.reason), std::string::npos)
            << testdebug::text;
    }
    // A result before the start, and one from a stranger, are dropped.
    netSetGamePhase(1);
    testdebug::text.clear();
    hostSide.stream->Send(message(kNetMsgConnectResult).WriteBool(true).WriteBool(false).Finish());
    ASSERT_TRUE(pump([] { return testdebug::text.find("message 12 dropped") != std::string::npos; }));
    EXPECT_EQ(netGetGamePhase(), 1);
}

TEST_F(PeerConnectClient, AClientGivesUpAtItsDeadline)
{
    hostSide.stream->Send(message(kNetMsgStartConnecting).Finish());
    ASSERT_TRUE(pump([] { return netGetGamePhase() == 2; }));
    // The deadline has to lie more than 50 seconds ahead right after the start, or real players
    // would have too little time.
    EXPECT_EQ(peerDeadline() - host_time_ms() > 50000u, true);
    g_clock = peerDeadline() + 1;
    host_set_tick_source(jumpedClock);
    CheckConnectDeadline();
    host_set_tick_source(nullptr);
    // Unlike the host, which relays for the missing lines, a client abandons the game and says so
    // in a message box; TearDown closes that box.
    EXPECT_EQ(netGetGamePhase(), 0);
    EXPECT_TRUE(controlContainer().MessageBoxOpen());
    EXPECT_STREQ(controlContainer().messageTitle, "Failure");
    EXPECT_STREQ(controlContainer().messageText, "Not all clients could connect");
}

TEST_F(PeerConnectClient, ItsOwnIdInAJoinNoticeMarksALateJoin)
{
    chatFreeLines();
    hostSide.stream->Send(message(kNetMsgPlayerJoined).WriteShort(1).Finish());
    ASSERT_TRUE(pump([] { return netJoinedLate(); }));
    // The chat was emptied first, so an empty last line shows that the player gets no notice about
    // its own arrival.
    EXPECT_STREQ(chatLastLine(), "");
}

TEST_F(PeerConnect, ANewcomerWithOnlyTheHostIsAdmittedAtOnce)
{
    netStartLocalSession(0);
    netSetGamePhase(4);
    // Opens the running game to newcomers before the join.
    netUpdateGameOpen(true);
    Peer* a = join("Latecomer");
    ASSERT_EQ(SlotState(1), kSlotHuman);
    NetPacket settings = message(kNetMsgSlotSettings);
    settings.WriteBool(true).WriteShort(0).WriteShort(0).WriteShort(1).WriteShort(static_cast<uint16_t>(-1));
    ShipConfiguration config;
    config.write(settings);
    // The newcomer's settings are what sets its admission going. With no other client in the game
    // there is nobody for it to report on, so the result follows without any report.
    a->stream->Send(settings.Finish());
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgPlayerJoined) == 1; }));
    EXPECT_EQ(a->count(kNetMsgStartConnecting), 1);
    EXPECT_TRUE(resultOf(a).success);
    // The late flag tells the newcomer that it enters a running game and not a common start.
    EXPECT_TRUE(resultOf(a).late);
    EXPECT_EQ(idOf(a, kNetMsgPlayerJoined), 1);
    EXPECT_STREQ(chatLastLine(), "Latecomer has joined the game");
    EXPECT_NE(netSession().PlayerSocketGroup->FindByPlayerId(1), nullptr);
    netEndLocalSession();
}

TEST_F(PeerConnect, ANewcomerThatCannotReachAPeerIsRefused)
{
    // A game of the host and player 1 runs.
    std::vector<Peer*> p = lockedPlayers(1);
    ASSERT_TRUE(lobbyCanStart());
    // Player 1 has to be taken into the game first, so that the newcomer has a peer it must reach.
    ASSERT_TRUE(pump([&p] { return p[0]->count(kNetMsgConnectResult) == 1; }));
    netStartLocalSession(0);
    netSetGamePhase(4);
    netUpdateGameOpen(true);
    Peer* b = join("Latecomer");
    NetPacket settings = message(kNetMsgSlotSettings);
    settings.WriteBool(true).WriteShort(0).WriteShort(0).WriteShort(1).WriteShort(static_cast<uint16_t>(-1));
    ShipConfiguration config;
    config.write(settings);
    b->stream->Send(settings.Finish());
    ASSERT_TRUE(pump([b] { return b->count(kNetMsgStartConnecting) == 1; }));
    // The host waits for the newcomer's report on player 1 before it decides.
    EXPECT_EQ(b->count(kNetMsgConnectResult), 0);
    report(b, 1, false);
    ASSERT_TRUE(pump([b] { return b->count(kNetMsgConnectResult) == 1; }));
    EXPECT_FALSE(resultOf(b).success);
    // The flag describes the kind of join and not its outcome, so it is set on a refusal too.
    EXPECT_TRUE(resultOf(b).late);
    // Leaves time for a wrongly sent join notice to reach player 1 before checking that none came.
    settle();
    EXPECT_EQ(p[0]->count(kNetMsgPlayerJoined), 0);
    netEndLocalSession();
}

}  // namespace
