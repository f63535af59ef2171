// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/qvnet/protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/qvnet/chat.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/slot.h"
#include "game/ship/ship.h"
#include "session_fixture.h"

namespace {

using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;
using sessiontest::settle;

struct Reply {
    char game[32] = "";
    bool passwordOk = false;
    bool slotFree = false;
    bool open = false;
    int16_t offered = -2;
};

Reply replyOf(const Peer* p)
{
    Reply r;
    NetPacket m = p->last(kNetMsgJoinReply);
    m.ReadString(r.game).ReadBool(r.passwordOk).ReadBool(r.slotFree).ReadBool(r.open).ReadShort(r.offered);
    return r;
}

// The host's answer to a join: the game's name, whether the password was right, a free slot and an
// open game, and the id offered.
NetPacket joinReply(const char* game, bool passwordOk, int offered)
{
    return message(kNetMsgJoinReply)
        .WriteString(game)
        .WriteBool(passwordOk)
        .WriteBool(true)
        .WriteBool(true)
        .WriteShort(static_cast<uint16_t>(offered))
        .Finish();
}

class SessionProtocol : public SessionTest {
protected:
    void BecomeClient()
    {
        becomeClient();
    }
    Peer& hostSide_ = hostSide;
};

TEST_F(SessionProtocol, WrongPasswordKeepsTheConnectionForAnotherTry)
{
    netSetGamePassword("swordfish");
    Peer* p = connect();
    p->stream->Send(message(kNetMsgJoin).WriteString("Pilot").WriteString("guess").Finish());
    ASSERT_TRUE(pump([p] { return p->count(kNetMsgJoinReply) == 1; }));
    Reply r = replyOf(p);
    EXPECT_STREQ(r.game, "Arena");
    EXPECT_FALSE(r.passwordOk);
    EXPECT_TRUE(r.slotFree);
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.offered, 1);
    EXPECT_EQ(SlotState(1), kSlotOpen);
    // Passwords never reach the debug output.
    EXPECT_EQ(testdebug::text.find("guess"), std::string::npos);

    p->stream->Send(message(kNetMsgJoin).WriteString("Pilot").WriteString("swordfish").Finish());
    ASSERT_TRUE(pump([p] { return p->count(kNetMsgGameSettings) == 1; }));
    EXPECT_TRUE(replyOf(p).passwordOk);
    EXPECT_EQ(SlotState(1), kSlotHuman);
    EXPECT_STREQ(SlotName(1), "Pilot");
    EXPECT_STREQ(SlotConfiguration(1)->name, "Pilot");
    EXPECT_EQ(SlotAddress(1).Port(), nettest::streamPort());
    // Every slot's record came before the settings.
    EXPECT_GE(p->count(kNetMsgSlotRecord), kNetSlots);
    EXPECT_EQ(testdebug::text.find("swordfish"), std::string::npos);
}

TEST_F(SessionProtocol, AFullGameOffersNoSlot)
{
    for (int i = 1; i < kNetSlots; ++i) {
        SetSlotState(i, kSlotComputer);
    }
    Peer* p = connect();
    p->stream->Send(message(kNetMsgJoin).WriteString("Late").WriteString("").Finish());
    ASSERT_TRUE(pump([p] { return p->count(kNetMsgJoinReply) == 1; }));
    Reply r = replyOf(p);
    EXPECT_TRUE(r.passwordOk);
    EXPECT_FALSE(r.slotFree);
    EXPECT_EQ(r.offered, -1);
    EXPECT_EQ(netSession().AuthSocketGroup->Count(), 0);
}

TEST_F(SessionProtocol, ClientTakesItsIdAndTheHostsRecords)
{
    BecomeClient();
    SendJoin("A name longer than twenty-four characters", "pw");
    ASSERT_TRUE(pump([this] { return hostSide_.count(kNetMsgJoin) == 1; }));
    NetPacket join = hostSide_.last(kNetMsgJoin);
    char name[64];
    join.ReadString(name);
    EXPECT_STREQ(name, "A name longer than twent");
    EXPECT_TRUE(netSession().joinPending);

    hostSide_.stream->Send(joinReply("Far Arena", true, 2));
    ASSERT_TRUE(pump([] { return !netSession().joinPending; }));
    EXPECT_EQ(LocalPlayerId(), 2);
    EXPECT_STREQ(netGameName(), "Far Arena");
    EXPECT_EQ(lobbyCurrentPage(), 3);
    EXPECT_EQ(netGetGamePhase(), 1);
    EXPECT_EQ(shipNewNetId() >> 24, 2u);

    // The host's record of slot 2 and its settings arrive.
    ResetSlot(2);
    lobbyTakeSlot("Me", 2, false, kSlotHuman, NetAddress{}, 0, 0, 6, -1, false);
    SetSlotText(2, 7, "seven", true);
    NetPacket record6;
    lobbyWriteSlotRecord(2, record6);
    ResetSlot(2);
    hostSide_.stream->Send(record6);
    GameSettings agreed;
    agreed.difficulty = 4;
    NetPacket settings30 = message(kNetMsgGameSettings);
    agreed.write(settings30);
    hostSide_.stream->Send(settings30.Finish());
    ASSERT_TRUE(pump([] { return lobbyAgreedSettings().difficulty == 4; }));
    EXPECT_STREQ(SlotName(2), "Me");
    EXPECT_EQ(SlotTeam(2), 6);
    EXPECT_STREQ(SlotText(2, 7), "seven");
    EXPECT_EQ(lobbyWorkingSettings().difficulty, 4);

    // The client's own settings go to the host (8).
    lobbySetLocalLock(true);
    lobbySendOwnSlot(2);
    ASSERT_TRUE(pump([this] { return hostSide_.count(kNetMsgSlotSettings) == 1; }));
    NetPacket own = hostSide_.last(kNetMsgSlotSettings);
    bool locked = false;
    own.ReadBool(locked);
    EXPECT_TRUE(locked);

    // A client sends to a player it has no line to through the host.
    sendToPlayer(4, message(40).WriteByte(9).Finish());
    ASSERT_TRUE(pump([this] { return hostSide_.count(kNetMsgRouteRequest) == 1; }));
    NetPacket route = hostSide_.last(kNetMsgRouteRequest);
    int16_t to = 0;
    NetPacket inner;
    route.ReadShort(to).ReadMessage(inner);
    EXPECT_EQ(to, 4);
    EXPECT_EQ(inner.Type(), 40);
}

// A program that hosted a game, went back to the menu and joins the next game another copy hosts
// takes that host's answer: the end of its own game ended its host role. It used to drop the
// answer as a host would and ask again every two seconds, which the new host refused as a
// repeated join.
TEST_F(SessionProtocol, AProgramThatHostedAGameJoinsTheNextOne)
{
    netSetInGame(true);
    netEndGame();
    EXPECT_FALSE(IsHost());
    becomeClient(true);
    SendJoin("Pilot", "");
    ASSERT_TRUE(pump([this] { return hostSide_.count(kNetMsgJoin) == 1; }));
    hostSide_.stream->Send(joinReply("Second Arena", true, 1));
    ASSERT_TRUE(pump([] { return !netSession().joinPending; }));
    EXPECT_EQ(LocalPlayerId(), 1);
    EXPECT_EQ(lobbyCurrentPage(), 3);
}

TEST_F(SessionProtocol, ClientRetriesAWrongPasswordTwiceThenGivesUp)
{
    BecomeClient();
    for (int attempt = 0; attempt < 3; ++attempt) {
        SendJoin("Pilot", "guess");
        ASSERT_TRUE(pump([this, attempt] { return hostSide_.count(kNetMsgJoin) == attempt + 1; }));
        hostSide_.stream->Send(joinReply("Arena", false, 1));
        ASSERT_TRUE(pump([] { return !netSession().joinPending; }));
        if (attempt < 2) {
            EXPECT_EQ(lobbyCurrentPage(), 5);
            EXPECT_NE(netSession().hostConnection, nullptr);
        }
    }
    EXPECT_EQ(netSession().hostConnection, nullptr);
    EXPECT_STREQ(lobbyLastFailure(), "Incorrect password");
}

TEST_F(SessionProtocol, DeferredGameMessagesWaitForSpaceAndKeepTheirOrder)
{
    for (uint8_t type : {40, 44, 42}) {
        NetPacket m = message(type).WriteByte(type).Finish();
        NetPacket in;
        in.LoadFromWire(m.Data(), m.BodyLength());
        HandleGameMessage(in, 1);
    }
    EXPECT_EQ(netDeferredCount(), 3);
    EXPECT_EQ(netDeferredBytes(), 15u);
    EXPECT_EQ(testdebug::text.find("no receiver"), std::string::npos);
    EXPECT_EQ(netProcessDeferred(), 3);
    const size_t a = testdebug::text.find("message 40");
    const size_t b = testdebug::text.find("message 44");
    const size_t c = testdebug::text.find("message 42");
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(netDeferredCount(), 0);
    // In space they are dispatched at once.
    NetPacket m = message(43).Finish();
    HandleGameMessage(m, 1);
    EXPECT_EQ(netDeferredCount(), 0);
    netLeaveSpace();
}

TEST_F(SessionProtocol, DeferredQueueStopsAtItsLimit)
{
    NetPacket big = message(40);
    big.WriteString("x");
    while (big.BodyLength() + 8 < kNetBodyMax) {
        big.WriteInt(0x01010101);
    }
    big.Finish();
    int kept = 0;
    for (int i = 0; i < 300; ++i) {
        NetPacket in;
        in.LoadFromWire(big.Data(), big.BodyLength());
        HandleGameMessage(in, 1);
        kept = netDeferredCount();
    }
    EXPECT_LE(netDeferredBytes(), kNetDeferredLimit);
    EXPECT_EQ(kept, static_cast<int>(kNetDeferredLimit / static_cast<size_t>(big.WireSize())));
    EXPECT_NE(testdebug::text.find("the deferred queue is full"), std::string::npos);
}

TEST_F(SessionProtocol, AFullGameStartsWhenEveryPlayerIsReadyEachCountingOnce)
{
    Peer* a = join("Pilot");
    Peer* b = join("Gunner");
    netSlot(1)->locked = 1;
    netSlot(2)->locked = 1;
    ASSERT_TRUE(lobbyCanStart());
    ASSERT_TRUE(pump([a, b] { return a->count(kNetMsgStartConnecting) == 1 && b->count(kNetMsgStartConnecting) == 1; }));
    // The two clients report their connection to each other; then the host takes them in.
    a->stream->Send(message(kNetMsgPeerResult).WriteShort(2).WriteBool(true).Finish());
    b->stream->Send(message(kNetMsgPeerResult).WriteShort(1).WriteBool(true).Finish());
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgConnectResult) == 1; }));
    EXPECT_EQ(netSession().PlayerSocketGroup->Count(), 2);
    EXPECT_EQ(netNotReadyCount(), 2);
    a->stream->Send(message(kNetMsgReady).Finish());
    a->stream->Send(message(kNetMsgReady).Finish());
    ASSERT_TRUE(pump([] { return testdebug::text.find("repeated ready") != std::string::npos; }));
    EXPECT_EQ(netNotReadyCount(), 1);
    EXPECT_NE(netGetGamePhase(), 4);
    b->stream->Send(message(kNetMsgReady).Finish());
    ASSERT_TRUE(pump([a, b] { return a->count(kNetMsgReady) == 1 && b->count(kNetMsgReady) == 1; }));
    EXPECT_EQ(netGetGamePhase(), 4);

    // In game, a chat from player 1 reaches the host-routed player 2 through the host (16).
    netSlot(2)->hostRouted = 1;
    a->stream->Send(message(kNetMsgChat).WriteBool(false).WriteInt(0).WriteFloat(1.0f).WriteString("hello").Finish());
    ASSERT_TRUE(pump([b] { return b->count(kNetMsgRelayed) == 1; }));
    NetPacket relayed = b->last(kNetMsgRelayed);
    int16_t from = -1;
    NetPacket inner;
    relayed.ReadShort(from).ReadMessage(inner);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(inner.Type(), kNetMsgChat);
    EXPECT_STREQ(chatLastLine(), "Pilot: hello");
}

TEST_F(SessionProtocol, LossesAreReportedOnceAndPlayersAreTold)
{
    Peer* a = join("Pilot");
    Peer* b = join("Gunner");
    TakeConnectionsIntoGame();
    chatFreeLines();
    // Another live connection to player 1 remains: nothing is said.
    ConnectionLost(0, 1, true);
    EXPECT_STREQ(chatLastLine(), "");
    ConnectionLost(0, 1, false);
    EXPECT_STREQ(chatLastLine(), "Connection lost (Captain<->Pilot)");
    ASSERT_TRUE(pump([b] { return b->count(kNetMsgConnectionLost) == 1; }));
    NetPacket told = b->last(kNetMsgConnectionLost);
    int16_t x = -1;
    int16_t y = -1;
    told.ReadShort(x).ReadShort(y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);

    // A player that goes away in game is reported by its reap callback.
    chatFreeLines();
    b->stream->Kill("test");
    ASSERT_TRUE(pump([] { return std::strstr(chatLastLine(), "Gunner") != nullptr; }));
    EXPECT_STREQ(chatLastLine(), "Connection lost (Captain<->Gunner)");
    (void)a;
}

TEST_F(SessionProtocol, LeavingTellsTheHostAndTheHostClearsTheSlot)
{
    Peer* a = join("Pilot");
    a->stream->Send(message(kNetMsgLeave).Finish());
    ASSERT_TRUE(pump([] { return SlotState(1) == kSlotOpen; }));
    EXPECT_NE(testdebug::text.find("HandleByePacket"), std::string::npos);
    // The host's leave reaches every connection.
    Peer* b = join("Gunner");
    SendLeave();
    ASSERT_TRUE(pump([b] { return b->count(kNetMsgLeave) == 1; }));
}

}  // namespace
