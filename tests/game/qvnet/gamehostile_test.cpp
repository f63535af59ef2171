// Hostile game traffic on a running session: every game message of the ship, systems and chat
// families cut at every length, and messages out of their order or from the wrong player. Each
// gives its debug line and leaves the session going: a proper chat line still arrives after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/qvnet/chat.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netclock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/shipmsg.h"
#include "game/qvnet/sysrep.h"
#include "game/ship/ship.h"
#include "netgame_support.h"
#include "session_fixture.h"

namespace {

using netgametest::addSystem;
using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;

size_t countOf(const std::string& text, const char* what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class GameHostile : public SessionTest {
protected:
    void TearDown() override
    {
        netLeaveSpace();
        netEndLocalSession();
        chatFreeLines();
        SessionTest::TearDown();
    }
    // Player 1 joined and in the game with the host, whose messages are dispatched as they come.
    Peer* inGame()
    {
        Peer* a = join("Pilot");
        netStartLocalSession(0);
        TakeConnectionsIntoGame();
        netProcessDeferred();
        return a;
    }
    // A line of chat from the peer still reaches the host.
    void stillChatting(Peer* p)
    {
        p->stream->Send(message(kNetMsgChat).WriteBool(false).WriteInt(0).WriteFloat(1.0f).WriteString("still here").Finish());
        EXPECT_TRUE(pump([] { return std::string(chatLastLine()) == "Pilot: still here"; }));
    }
};

TEST_F(GameHostile, EveryGameMessageCutAtEveryLength)
{
    Peer* a = inGame();
    Ship* ship = shipNew();
    ship->team = 1;
    ship->netId = 0x01000005u;
    Resource* top = addSystem(ship, nullptr, "Weapons");
    addSystem(ship, top, "Bank");

    std::vector<NetPacket> whole(16);
    size_t n = 0;
    netWriteShipCreated(whole[n++], ship);
    whole[n].Begin(kNetMsgShipMotion).WriteInt(ship->netId);
    for (int k = 0; k < 6; ++k) {
        whole[n].WriteFloat(1.0f);
    }
    for (int k = 0; k < 8; ++k) {
        whole[n].WriteRaw8(k % 4 == 0 ? 1.0 : 0.0);
    }
    whole[n++].WriteInt(1000).Finish();
    whole[n++].Begin(kNetMsgCloak).WriteInt(ship->netId).WriteBool(true).Finish();
    netWriteShipShaking(whole[n++], ship, 1);
    whole[n++].Begin(kNetMsgDeathSeed).WriteInt(ship->netId).WriteInt(77).WriteBool(true).Finish();
    netWriteShipFlags(whole[n++], ship, true, 0x20u, 0u);
    whole[n++].Begin(kNetMsgNewNetId).WriteInt(ship->netId).WriteInt(0x01000006u).Finish();
    whole[n++].Begin(kNetMsgShipName).WriteInt(ship->netId).WriteString("Renamed").Finish();
    whole[n++].Begin(kNetMsgAlertLevel).WriteInt(ship->netId).WriteInt(2).Finish();
    whole[n++].Begin(kNetMsgTeam).WriteInt(ship->netId).WriteInt(3).Finish();
    whole[n++].Begin(kNetMsgWatchRequest).WriteBool(false).WriteInt(ship->netId).WriteInt(7).Finish();
    NetPacket& state = whole[n++];
    state.Begin(kNetMsgSystemState).WriteInt(ship->netId).WriteString("Weapons").WriteByte(0).WriteByte(kNetFieldsStart);
    state.WriteByte(4).WriteFloat(1.0f).WriteByte(kNetFieldsEnd).WriteByte(kNetMessageEnd).Finish();
    NetPacket& watched = whole[n++];
    watched.Begin(kNetMsgWatchedSystems).WriteInt(ship->netId).WriteByte(0).WriteByte(0).WriteFloat(1.0f);
    watched.WriteByte(kNetFieldsEnd).WriteByte(kNetMessageEnd).Finish();
    whole[n++].Begin(kNetMsgTractor).WriteInt(ship->netId).WriteInt(0).WriteFloat(150.0f).WriteInt(2).WriteString("").WriteFloat(1.0f).Finish();
    netWritePeopleGroup(whole[n++], ship, 0);
    whole[n++].Begin(kNetMsgChat).WriteBool(false).WriteInt(0).WriteFloat(1.0f).WriteString("hi").Finish();
    ASSERT_EQ(n, whole.size());

    size_t sent = 0;
    testdebug::text.clear();
    for (const NetPacket& w : whole) {
        for (int32_t cut = 0; cut < w.BodyLength(); ++cut) {
            NetPacket c;
            c.Begin(w.Type());
            for (int32_t i = 0; i < cut; ++i) {
                c.WriteByte(w.Data()[kNetHeaderSize + i]);
            }
            a->stream->Send(c.Finish());
            ++sent;
        }
    }
    ASSERT_TRUE(pump([sent] { return countOf(testdebug::text, " dropped") >= sent; })) << testdebug::text;
    EXPECT_EQ(ship->netId, 0x01000005u);
    EXPECT_EQ(ship->team, 1);
    stillChatting(a);
    shipFree(ship);
}

TEST_F(GameHostile, MessagesOutOfOrderOrFromTheWrongPlayer)
{
    Peer* a = inGame();
    Ship* mine = shipNew();
    mine->netId = 0x00000003u;
    struct Case {
        NetPacket message;
        const char* line;
    };
    std::vector<Case> cases(4);
    // Player 1 hands the host's ship to player 2, announces a ship in player 2's name, says
    // hello in the game and reports on a player that cannot be.
    cases[0].message.Begin(kNetMsgNewNetId).WriteInt(mine->netId).WriteInt(0x02000001u).Finish();
    cases[0].line = "message 46 dropped: bad new network id";
    cases[1].message.Begin(kNetMsgShipCreated).WriteString("X").WriteString("X").WriteInt(0x02000001u);
    for (int k = 0; k < 12; ++k) {
        cases[1].message.WriteInt(0);
    }
    cases[1].message.WriteString("").Finish();
    cases[1].line = "message 17 dropped: bad network id";
    cases[2].message.Begin(kNetMsgPeerHello).WriteShort(1).Finish();
    cases[2].line = "message 10";
    cases[3].message.Begin(kNetMsgPeerResult).WriteShort(40).WriteBool(true).Finish();
    cases[3].line = "message 11 dropped";
    for (Case& c : cases) {
        testdebug::text.clear();
        a->stream->Send(c.message);
        EXPECT_TRUE(pump([&c] { return testdebug::text.find(c.line) != std::string::npos; })) << c.line;
    }
    EXPECT_EQ(mine->netId, 0x00000003u);
    stillChatting(a);
    shipFree(mine);
}

TEST_F(GameHostile, AClientIgnoresAnswersItDidNotAskFor)
{
    becomeClient();
    SetLocalPlayerId(1);
    struct Case {
        NetPacket message;
        const char* line;
    };
    std::vector<Case> cases(3);
    cases[0].message.Begin(kNetMsgClockReply).WriteInt(5000).Finish();
    cases[0].line = "message 15 dropped: not asked";
    cases[1].message.Begin(kNetMsgConnectResult).WriteBool(true).WriteBool(false).Finish();
    cases[1].line = "message 12 dropped: bad phase";
    cases[2].message.Begin(kNetMsgStartConnecting).WriteByte(1).Finish();
    cases[2].line = "message 9 dropped";
    for (Case& c : cases) {
        testdebug::text.clear();
        hostSide.stream->Send(c.message);
        EXPECT_TRUE(pump([&c] { return testdebug::text.find(c.line) != std::string::npos; })) << c.line << testdebug::text;
    }
    EXPECT_EQ(netTimeSync().synced, 0);
    EXPECT_EQ(netGetGamePhase(), 0);
    // The host connection stays.
    EXPECT_FALSE(netSession().hostConnection->IsDead());
}

}  // namespace
