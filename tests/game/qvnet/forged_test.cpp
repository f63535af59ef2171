// Messages that speak for someone else: a joined player posing as another in the lobby's chat,
// a connection that never joined posting or marking anything, and a player in a running game
// naming the host's ship, slot or player. Each is refused, the victim's state stays as it was, and
// the same message about the sender's own ship or slot still applies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/qvnet/chat.h"
#include "game/qvnet/shipchange.h"
#include "game/qvnet/shipmsg.h"
#include "game/ship/ship.h"
#include "session_fixture.h"

namespace forged_test {

namespace {

using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;
using sessiontest::settle;

size_t countOf(const std::string& text, const char* what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::string lobbyChatName(const Peer* p)
{
    NetPacket m = p->last(kNetMsgLobbyChat);
    char from[32] = "";
    m.ReadString(from);
    return from;
}

using ForgedLobby = SessionTest;

TEST_F(ForgedLobby, ChatShowsTheSendersOwnNameAndStrangersAreNotHeard)
{
    Peer* pilot = join("Pilot");
    Peer* gunner = join("Gunner");
    // Written as the host's: shown and passed on as the pilot's.
    pilot->stream->Send(message(kNetMsgLobbyChat).WriteString("Captain").WriteString("I resign").Finish());
    ASSERT_TRUE(pump([gunner] { return gunner->count(kNetMsgLobbyChat) == 1; }));
    EXPECT_STREQ(lobbyLastChatLine(), "Pilot: I resign");
    EXPECT_EQ(lobbyChatName(gunner), "Pilot");

    // A connection that never joined: neither shown nor passed on, however often it posts.
    Peer* stranger = connect();
    testdebug::text.clear();
    for (int i = 0; i < 50; ++i) {
        stranger->stream->Send(message(kNetMsgLobbyChat).WriteString("Captain").WriteString("game over").Finish());
    }
    ASSERT_TRUE(pump([] { return testdebug::text.find("refused") != std::string::npos; }));
    settle();
    EXPECT_STREQ(lobbyLastChatLine(), "Pilot: I resign");
    EXPECT_EQ(gunner->count(kNetMsgLobbyChat), 1);
    EXPECT_EQ(countOf(testdebug::text, "message 5 from a connection that has not joined refused"), 1u);
}

TEST_F(ForgedLobby, AStrangerMayOnlyJoinAskTheClockAndLeave)
{
    Peer* pilot = join("Pilot");
    SetSlotText(1, 2, "pilot's own", true);
    Peer* stranger = connect();
    testdebug::text.clear();
    const std::vector<NetPacket> forged = {
        message(kNetMsgSlotText).WriteShort(1).WriteShort(2).WriteString("forged").Finish(),
        message(kNetMsgHostRouted).WriteShort(1).Finish(),
        message(kNetMsgSlotSettings).WriteBool(true).WriteShort(0).WriteShort(0).WriteShort(5).WriteShort(0xFFFF).Finish(),
        message(kNetMsgPingRequest).WriteInt(1).Finish(),
        message(kNetMsgAdvertise).WriteString("Fake").WriteBool(false).WriteBool(true).Finish(),
    };
    for (const NetPacket& m : forged) {
        stranger->stream->Send(m);
    }
    ASSERT_TRUE(pump([&forged] { return countOf(testdebug::text, "not joined refused") == forged.size(); }))
        << testdebug::text;
    EXPECT_STREQ(SlotText(1, 2), "pilot's own");
    EXPECT_FALSE(SlotHostRouted(1));
    EXPECT_EQ(SlotTeam(1), 1);
    // What it may do: the clock answers, and a join after all of it gets the player in.
    stranger->stream->Send(message(kNetMsgClockRequest).Finish());
    ASSERT_TRUE(pump([stranger] { return stranger->count(kNetMsgClockReply) == 1; }));
    stranger->stream->Send(message(kNetMsgJoin).WriteString("Late").WriteString("").Finish());
    ASSERT_TRUE(pump([] { return SlotState(2) == kSlotHuman; }));
    EXPECT_STREQ(SlotName(2), "Late");
    // A joined player's mark or text for another slot is refused too; its own text applies.
    pilot->stream->Send(message(kNetMsgHostRouted).WriteShort(2).Finish());
    pilot->stream->Send(message(kNetMsgSlotText).WriteShort(2).WriteShort(0).WriteString("forged").Finish());
    pilot->stream->Send(message(kNetMsgSlotText).WriteShort(1).WriteShort(2).WriteString("changed").Finish());
    ASSERT_TRUE(pump([] { return std::strcmp(SlotText(1, 2), "changed") == 0; }));
    EXPECT_FALSE(SlotHostRouted(2));
    EXPECT_STREQ(SlotText(2, 0), "");
}

TEST_F(ForgedLobby, AJoinWhoseStringsDoNotReadIsAnsweredWithThemEmpty)
{
    Peer* p = connect();
    // A name whose length byte runs past the body: both strings read as empty.
    NetPacket bad = message(kNetMsgJoin).WriteByte(40).WriteByte('A').Finish();
    p->stream->Send(bad);
    ASSERT_TRUE(pump([p] { return p->count(kNetMsgJoinReply) == 1; }));
    NetPacket reply = p->last(kNetMsgJoinReply);
    char game[32];
    bool ok = false;
    reply.ReadString(game).ReadBool(ok);
    EXPECT_STREQ(game, "Arena");
    EXPECT_TRUE(ok);  // the empty password is the game's
    EXPECT_STREQ(SlotName(1), "");
    // With a password set, the empty one read is refused, and the connection stays to retry.
    netSetGamePassword("pw");
    Peer* q = connect();
    q->stream->Send(bad);
    ASSERT_TRUE(pump([q] { return q->count(kNetMsgJoinReply) == 1; }));
    reply = q->last(kNetMsgJoinReply);
    reply.ReadString(game).ReadBool(ok);
    EXPECT_FALSE(ok);
    q->stream->Send(message(kNetMsgJoin).WriteString("Second").WriteString("pw").Finish());
    ASSERT_TRUE(pump([] { return SlotState(2) == kSlotHuman; }));
}

// A running game of the host (slot 0, flying ship 00000003) and player 1.
class ForgedGame : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        pilot = join("Pilot");
        netStartLocalSession(0);
        TakeConnectionsIntoGame();
        netProcessDeferred();
        hostShip = shipNew();
        hostShip->netId = 0x00000003u;
        hostShip->team = 2;
        shipSetName(hostShip, "Valiant");
        shipSetPlayer(hostShip);
        SetSlotShipNetId(0, hostShip->netId);
        SetSlotShipFlag(0, true);
        computer = shipNew();
        computer->netId = 0x00000007u;
        computer->team = 2;
        shipSetName(computer, "Drone");
        pilotShip = shipNew();
        pilotShip->netId = 0x01000004u;
        SetSlotShipNetId(1, pilotShip->netId);
        SetSlotShipFlag(1, true);
    }
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        for (Ship* s : {hostShip, computer, pilotShip}) {
            shipFree(s);
        }
        netLeaveSpace();
        netEndLocalSession();
        chatFreeLines();
        SessionTest::TearDown();
    }

    Peer* pilot = nullptr;
    Ship* hostShip = nullptr;
    Ship* computer = nullptr;
    Ship* pilotShip = nullptr;
};

TEST_F(ForgedGame, MessagesAboutAnothersShipOrSlotAreRefusedAndLeaveItAlone)
{
    const uint32_t host = hostShip->netId;
    const uint32_t drone = computer->netId;
    struct Case {
        const char* what;
        NetPacket m;
    };
    std::vector<Case> cases;
    const auto add = [&cases](const char* what, NetPacket m) { cases.push_back({what, m.Finish()}); };
    add("the computer ship renamed", message(kNetMsgShipName).WriteInt(drone).WriteString("Traitor"));
    add("the host's ship renamed", message(kNetMsgShipName).WriteInt(host).WriteString("Traitor"));
    add("the host's slot given the pilot's ship", message(kNetMsgSlotShip).WriteShort(0).WriteInt(0x01000004u).WriteBool(true));
    add("the host's slot emptied", message(kNetMsgSlotShip).WriteShort(0).WriteInt(0).WriteBool(false));
    add("the host's player ship taken over", message(kNetMsgNewNetId).WriteInt(host).WriteInt(0x01000009u));
    add("the host's ship given to player 2", message(kNetMsgNewNetId).WriteInt(drone).WriteInt(0x02000009u));
    add("the host lost", message(kNetMsgConnectionLost).WriteShort(0));
    add("itself lost", message(kNetMsgConnectionLost).WriteShort(1));
    add("the host's team", message(kNetMsgTeam).WriteInt(host).WriteInt(0));
    add("the host's alert", message(kNetMsgAlertLevel).WriteInt(host).WriteInt(2));
    add("a switch of the host's ships",
        message(kNetMsgShipSwitch).WriteShort(0).WriteInt(host).WriteShort(0xFFFF).WriteInt(0));
    add("a host-routed mark", message(kNetMsgHostRouted).WriteShort(1));
    add("a player's arrival", message(kNetMsgPlayerJoined).WriteShort(2));
    add("the host's slot text", message(kNetMsgSlotText).WriteShort(0).WriteShort(1).WriteString("forged"));
    testdebug::text.clear();
    chatFreeLines();
    const int switches = netShipSwitchCount();
    for (const Case& c : cases) {
        pilot->stream->Send(c.m);
        pilot->stream->Send(c.m);
    }
    // Every refusal logged, once for each type, though each came twice.
    ASSERT_TRUE(pump([] { return countOf(testdebug::text, "from player 1 refused") >= 10; })) << testdebug::text;
    settle();
    EXPECT_EQ(countOf(testdebug::text, "message 55 from player 1 refused"), 1u);
    EXPECT_EQ(countOf(testdebug::text, "message 19 from player 1 refused"), 1u);
    EXPECT_STREQ(computer->name, "Drone");
    EXPECT_STREQ(hostShip->name, "Valiant");
    EXPECT_EQ(SlotShipNetId(0), host);
    EXPECT_TRUE(SlotShipFlag(0));
    EXPECT_EQ(hostShip->netId, host);
    EXPECT_EQ(computer->netId, drone);
    EXPECT_EQ(shipGetPlayer(), hostShip);
    EXPECT_EQ(hostShip->team, 2);
    EXPECT_EQ(hostShip->previousAlertLevel, 0);
    EXPECT_EQ(netShipSwitchCount(), switches);
    EXPECT_FALSE(SlotHostRouted(1));
    EXPECT_STREQ(SlotText(0, 1), "");
    EXPECT_EQ(countOf(testdebug::text, "from player 1 refused"), 10u);
    // No "Connection lost" line, nor any other.
    EXPECT_STREQ(chatLastLine(), "") << chatLastLine();
}

TEST_F(ForgedGame, TheSameMessagesAboutItsOwnShipAndSlotApply)
{
    const int switches = netShipSwitchCount();
    pilot->stream->Send(message(kNetMsgShipName).WriteInt(pilotShip->netId).WriteString("Arrow").Finish());
    pilot->stream->Send(message(kNetMsgTeam).WriteInt(pilotShip->netId).WriteInt(3).Finish());
    pilot->stream->Send(message(kNetMsgAlertLevel).WriteInt(pilotShip->netId).WriteInt(1).Finish());
    pilot->stream->Send(message(kNetMsgSlotText).WriteShort(1).WriteShort(1).WriteString("ready").Finish());
    // Its ship lost: the slot released, then the switch to nothing.
    pilot->stream->Send(message(kNetMsgSlotShip).WriteShort(1).WriteInt(0).WriteBool(false).Finish());
    pilot->stream->Send(message(kNetMsgShipSwitch).WriteShort(1).WriteInt(pilotShip->netId).WriteShort(0xFFFF)
                            .WriteInt(0).Finish());
    // It takes over the computer ship nobody flies.
    pilot->stream->Send(message(kNetMsgNewNetId).WriteInt(computer->netId).WriteInt(0x01000009u).Finish());
    ASSERT_TRUE(pump([this] { return computer->netId == 0x01000009u; })) << testdebug::text;
    EXPECT_STREQ(pilotShip->name, "Arrow");
    EXPECT_EQ(pilotShip->team, 3);
    EXPECT_EQ(pilotShip->previousAlertLevel, 1);
    EXPECT_STREQ(SlotText(1, 1), "ready");
    EXPECT_EQ(SlotShipNetId(1), 0u);
    EXPECT_EQ(netShipSwitchCount(), switches + 1);
    EXPECT_EQ(testdebug::text.find("refused"), std::string::npos) << testdebug::text;
}

}  // namespace

}  // namespace forged_test
