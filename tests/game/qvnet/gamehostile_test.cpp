// Hostile game traffic on a running session: every game message of the ship, systems and chat
// families cut at every length, and messages out of their order or from the wrong player. Each
// gives its debug line and leaves the session going: a proper chat line still arrives after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/qvnet/chat.h"
#include "game/qvnet/combatmsg.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netclock.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/shipmsg.h"
#include "game/qvnet/sysrep.h"
#include "game/ship/ship.h"
#include "netgame_support.h"
#include "session_fixture.h"

namespace gamehostile_test {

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
    cases[0].line = "message 46 from player 1 refused";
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

// A peer that speaks the wire format but lies: it changes ships it does not own, sends types
// nobody knows, and floods. Each refusal is logged once for that peer and type; the host's ships
// keep their state, the peer's own ship still takes its owner's changes, and the peer still chats.
TEST_F(GameHostile, AHostilePeersSequencesLeaveOtherShipsAlone)
{
    Peer* a = inGame();
    Ship* mine = shipNew();
    mine->netId = 0x00000003u;
    Resource* weapons = addSystem(mine, nullptr, "Weapons");
    weapons->charge = 40.0f;
    Ship* theirs = shipNew();
    theirs->netId = 0x01000005u;
    Resource* engines = addSystem(theirs, nullptr, "Engines");
    Ship* third = shipNew();
    third->netId = 0x02000004u;
    addSystem(third, nullptr, "Shields");
    const uint32_t flagsBefore = mine->flags;

    auto state = [](uint32_t id, const char* system, float charge) {
        NetPacket m;
        m.Begin(kNetMsgSystemState).WriteInt(id).WriteString(system).WriteByte(kNetFieldsStart);
        m.WriteByte(4).WriteFloat(charge).WriteByte(kNetFieldsEnd).WriteByte(kNetMessageEnd).Finish();
        return m;
    };
    struct Case {
        const char* what;
        NetPacket message;
        int repeat;
        const char* line;  // logged once however often it came; nullptr: applied
    };
    std::vector<Case> cases;
    cases.push_back({"the host's ship's systems", state(mine->netId, "Weapons", 1.0f), 3,
                     "message 31 from player 1 refused: ship 00000003"});
    NetPacket motion;
    motion.Begin(kNetMsgShipMotion).WriteInt(mine->netId);
    for (int k = 0; k < 6; ++k) {
        motion.WriteFloat(500.0f);
    }
    for (int k = 0; k < 8; ++k) {
        motion.WriteRaw8(k % 4 == 0 ? 1.0 : 0.0);
    }
    cases.push_back({"the host's ship's motion", motion.WriteInt(1000).Finish(), 2, "message 18 from player 1 refused"});
    NetPacket flags;
    netWriteShipFlags(flags, mine, true, 0x20u, 0x1u);
    cases.push_back({"the host's ship's flags", flags, 2, "message 41 from player 1 refused"});
    NetPacket destroyed;
    destroyed.Begin(kNetMsgSystemDestroyed).WriteInt(mine->netId).WriteString("Weapons").WriteBool(false).Finish();
    cases.push_back({"a system of the host's ship destroyed", destroyed, 2, "message 47 from player 1 refused"});
    NetPacket people;
    people.Begin(kNetMsgPeopleGroup).WriteInt(mine->netId).WriteInt(0).WriteInt(1).WriteInt(0).WriteInt(0).WriteInt(0);
    cases.push_back({"the host's ship's crew", people.WriteFloat(1.0f).WriteFloat(1.0f).Finish(), 2,
                     "message 65 from player 1 refused"});
    // Damage and drain on a third player's ship are that player's to apply, not the host's.
    NetPacket damage;
    damage.Begin(kNetMsgAreaDamage).WriteInt(third->netId).WriteFloat(500.0f).WriteShort(1).WriteShort(1);
    cases.push_back({"damage to a third player's ship", damage.WriteInt(0).WriteByte(0).WriteByte(0).Finish(), 2,
                     "message 35 from player 1 refused: ship 02000004"});
    NetPacket drain;
    drain.Begin(kNetMsgShieldDrain).WriteInt(third->netId).WriteString("Shields").WriteRaw8(100.0);
    cases.push_back({"a third player's shields drained", drain.Finish(), 2, "message 37 from player 1 refused"});
    // Types nobody knows: each dropped by name.
    cases.push_back({"an unknown game type", message(70).WriteInt(1).Finish(), 2, "message 70 from player 1 refused"});
    // Its own ship: applied.
    cases.push_back({"its own ship's systems", state(theirs->netId, "Engines", 7.0f), 1, nullptr});
    // A flood of one refused change.
    cases.push_back({"a flood", state(mine->netId, "Weapons", 2.0f), 400, nullptr});

    for (Case& c : cases) {
        testdebug::text.clear();
        for (int i = 0; i < c.repeat; ++i) {
            a->stream->Send(c.message);
        }
        if (c.line != nullptr) {
            ASSERT_TRUE(pump([&c] { return testdebug::text.find(c.line) != std::string::npos; })) << c.what << testdebug::text;
            // The rest of the sequence is in and refused without a word.
            stillChatting(a);
            EXPECT_EQ(countOf(testdebug::text, c.line), 1u) << c.what;
        } else {
            stillChatting(a);
            EXPECT_EQ(countOf(testdebug::text, "refused"), 0u) << c.what << testdebug::text;
        }
    }
    EXPECT_EQ(weapons->charge, 40.0f);
    EXPECT_EQ(weapons->flags & kResDestroyed, 0u);
    EXPECT_EQ(mine->flags, flagsBefore);
    EXPECT_EQ(engines->charge, 7.0f);
    shipFree(third);
    shipFree(theirs);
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

}  // namespace gamehostile_test
