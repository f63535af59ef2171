/*
 * Checks how ship messages are written, accepted and refused, without any sockets. The tests build
 * a packet by hand or with a netWrite function, turn it into an incoming one with received, and
 * hand it to netDispatchGameMessage or a receiver together with the number of the sending player.
 * The result is then read from the ship in the test world and from the debug text, where a refused
 * message leaves a line with its type number and the bad field. Most outcomes hang on the top byte
 * of the network id compared with the sender or with the local player, so a session has to be
 * started with the right player number first.
 */
#include "game/qvnet/shipmsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "../../support/debug_capture.h"
#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/motionsync.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/session.h"
#include "game/qvnet/shipchange.h"
#include "game/ship/ship.h"
#include "game/ship/ship_death.h"
#include "game/ship/team.h"
#include "netgame_support.h"
#include "tests/support/ai_world.h"
#include "zwk/debug.h"

namespace shipmsg_test {

namespace {

using netgametest::addSystem;
using netgametest::received;

// The ships live in the fixture's own world, while the session and the debug output are global and
// have to be put back by hand.
class ShipMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The captured text is shared by the tests, so a refusal left by an earlier one could
        // satisfy a search made here.
        testdebug::text.clear();
        saved_ = debug_get_output();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        // Ending the session here lets a test return with it still running, as most of them do.
        netEndLocalSession();
        debug_set_output(saved_);
    }
    aiworld::World world;
    DebugOutputFn saved_ = nullptr;
};

// An id of 0x02000005 has 2 in its top byte, so the ship is local to player 2 and remote to
// players 0 and 1.
TEST_F(ShipMessages, TheTopByteOfTheIdNamesTheOwner)
{
    Ship* ship = world.AddShip("Owned", 1);
    struct Case {
        uint32_t id;
        int player;
        int remote;
    };
    const Case cases[] = {
        {0x02000005u, 0, 1}, {0x02000005u, 1, 1}, {0x02000005u, 2, 0},
        // Id 0 is the host's.
        {0, 0, 0}, {0, 1, 1},
    };
    for (const Case& c : cases) {
        ship->netId = c.id;
        // The answer depends on the local player number, so the session is started anew for each
        // case.
        netStartLocalSession(c.player);
        EXPECT_EQ(netIsRemoteShip(ship), c.remote) << std::hex << c.id << " on " << c.player;
    }
    // Without a session no ship counts as remote, even one that still carries an id with an owner;
    // a null ship is accepted and is not remote either.
    netEndLocalSession();
    EXPECT_EQ(netIsRemoteShip(ship), 0);
    EXPECT_EQ(netIsRemoteShip(nullptr), 0);
}

// The child's number, counted from 1, goes into the second byte of the parent's id: 0x0300002A
// gives 0x0301002A for fighter 0 and 0x0303002A for fighter 2. The top byte stays 3, so the
// children have the same owner as the parent.
TEST_F(ShipMessages, AttachedShipsTakeTheParentsIdTeamAndPlace)
{
    Ship* parent = world.AddShip("Carrier", 4);
    parent->netId = 0x0300002Au;
    parent->system[2] = 9;
    parent->fighterCount = 3;
    parent->fighters = static_cast<Ship**>(std::calloc(3, sizeof(Ship*)));
    for (int i = 0; i < 3; ++i) {
        // The fighters start on team 1, so the 4 found later can have come only from the parent.
        parent->fighters[i] = world.AddShip("Fighter", 1);
    }
    netInitChildShips(parent);
    EXPECT_EQ(parent->fighters[0]->netId, 0x0301002Au);
    EXPECT_EQ(parent->fighters[2]->netId, 0x0303002Au);
    EXPECT_EQ(parent->fighters[2]->team, 4);
    EXPECT_EQ(parent->fighters[2]->system[2], 9);
}

// The first half reads a written message back field by field; the second half sends variants of it
// and checks which ids are refused.
TEST_F(ShipMessages, CreationListsTheDestroyedTopLevelSystemsAndCountsOnlyFromTheOwner)
{
    Ship* ship = world.AddShip("Wreck", 1);
    ship->netId = 0x02000011u;
    // No ship class has this name, so a message that passes the checks still creates nothing that
    // the test would have to clean up.
    std::snprintf(ship->displayName, sizeof ship->displayName, "%s", "No Such Class");
    Resource* hull = addSystem(ship, nullptr, "Hull");
    addSystem(ship, nullptr, "Warp");
    Resource* shields = addSystem(ship, nullptr, "Shields");
    // Plating is destroyed as well but hangs under Hull, so it must not show up in the list.
    Resource* below = addSystem(ship, hull, "Plating");
    hull->flags |= kResDestroyed;
    shields->flags |= kResDestroyed;
    below->flags |= kResDestroyed;
    NetPacket sent;
    netWriteShipCreated(sent, ship);
    NetPacket in = received(sent);
    char text[64];
    uint32_t id = 0;
    // The body starts with two strings and the id, then come three position floats and nine
    // location integers. They have to be read in this order to reach the system names.
    in.ReadString(text).ReadString(text).ReadInt(id);
    EXPECT_EQ(id, 0x02000011u);
    float v[3];
    netReadVector(in, v);
    int32_t loc = 0;
    for (int k = 0; k < 9; ++k) {
        in.ReadInt(loc);
    }
    std::string names;
    // The names carry no count, so the loop reads until the body is used up.
    while (in.Remaining() > 0) {
        in.ReadString(text);
        names += std::string(text) + ";";
    }
    // Warp is missing because it is intact and Plating because it is a subsystem. The last lone
    // semicolon comes from the empty string that closes the list.
    EXPECT_EQ(names, "Hull;Shields;;");

    // The id is taken: no copy is made whoever sends it; from its owner with a free id an
    // unknown class makes nothing and says nothing.
    netStartLocalSession(0);
    struct Case {
        int sender;
        uint32_t id;
        const char* refusal;
    };
    // Moving the ship to 0x02000012 makes that id the one in use and frees 0x02000011 for the last
    // case.
    ship->netId = 0x02000012u;
    // In order: an id in use, a sender who is not the owner, a sender of -1, an id of 0 that
    // belongs to player 0 and not to 2, and a free id sent by its owner.
    const Case cases[] = {{2, 0x02000012u, "network id"}, {1, 0x02000011u, "network id"}, {-1, 0x02000011u, "network id"},
                          {2, 0, "network id"},           {2, 0x02000011u, nullptr}};
    for (const Case& c : cases) {
        testdebug::text.clear();
        NetPacket m;
        netWriteShipCreated(m, ship);
        // The same body with the case's id.
        NetPacket body;
        body.Begin(kNetMsgShipCreated).WriteString("No Such Class").WriteString("Copy").WriteInt(c.id);
        NetPacket original = received(m);
        original.ReadString(text).ReadString(text);
        original.ReadInt(id);
        // What is left after the strings and the id is copied byte by byte, so position, location
        // and system list stay valid and the id alone decides the outcome.
        while (original.Remaining() > 0) {
            uint8_t b = 0;
            original.ReadByte(b);
            body.WriteByte(b);
        }
        NetPacket r = received(body.Finish());
        // Dispatch returns true for the refused messages too, so the debug text is what tells a
        // refusal from an accepted message.
        EXPECT_TRUE(netDispatchGameMessage(r, c.sender));
        if (c.refusal != nullptr) {
            EXPECT_NE(testdebug::text.find(std::string("message 17 dropped: bad ") + c.refusal), std::string::npos)
                << c.sender << " " << std::hex << c.id << testdebug::text;
        } else {
            EXPECT_EQ(testdebug::text.find("dropped"), std::string::npos) << testdebug::text;
        }
    }
}

// Each case spoils one field and leaves the others good, so the field named in the debug line
// shows which check caught it.
TEST_F(ShipMessages, CreationFieldsOutOfRangeAreRefused)
{
    netStartLocalSession(0);
    struct Case {
        int location;  // which of the nine location values is bad (-1 none)
        int32_t value;
        float x;
        const char* field;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The location values have different limits: 4 is too much for the first and 32 for the last,
    // and a negative one is refused as well. Infinity and NaN are both refused as positions.
    const Case cases[] = {{0, 4, 0.0f, "location"},  {5, -1, 0.0f, "location"}, {8, 32, 0.0f, "location"},
                          {-1, 0, inf, "position"},  {-1, 0, std::nanf(""), "position"}};
    for (const Case& c : cases) {
        testdebug::text.clear();
        NetPacket m;
        // The id belongs to player 1, who is also the sender below, so the owner check passes and
        // the range checks are reached.
        m.Begin(kNetMsgShipCreated).WriteString("Any").WriteString("Any").WriteInt(0x01000001u);
        m.WriteFloat(c.x).WriteFloat(0).WriteFloat(0);
        for (int k = 0; k < 9; ++k) {
            m.WriteInt(static_cast<uint32_t>(k == c.location ? c.value : 0));
        }
        m.WriteString("");
        NetPacket r = received(m.Finish());
        netDispatchGameMessage(r, 1);
        EXPECT_NE(testdebug::text.find(std::string("bad ") + c.field), std::string::npos) << testdebug::text;
    }
}

// The sender must match the top byte of the new id, not of the old one: player 3 may take a ship
// numbered 0x00000007 by renaming it 0x03000002.
TEST_F(ShipMessages, ANewIdCountsOnlyFromItsOwnerAndTakesThePlayersShipAway)
{
    Ship* ship = world.AddShip("Taken", 1);
    ship->netId = 0x00000007u;
    netStartLocalSession(0);
    auto newId = [](uint32_t from, uint32_t to) {
        NetPacket m;
        m.Begin(kNetMsgNewNetId).WriteInt(from).WriteInt(to);
        return received(m.Finish());
    };
    // Player 3 cannot hand the ship to player 2, nor take it under an id in use.
    NetPacket m1 = newId(0x00000007u, 0x02000001u);
    // The receiver is called directly here because its result, 0 for refused and 1 for applied,
    // tells more than that of dispatch.
    EXPECT_EQ(netReceiveNewNetId(m1, 3), 0);
    Ship* other = world.AddShip("Other", 1);
    // This ship holds the id that the next message asks for, which has the right owner byte but is
    // no longer free.
    other->netId = 0x03000001u;
    NetPacket m2 = newId(0x00000007u, 0x03000001u);
    EXPECT_EQ(netReceiveNewNetId(m2, 3), 0);
    EXPECT_EQ(ship->netId, 0x00000007u);
    EXPECT_NE(testdebug::text.find("message 46 dropped: bad new network id"), std::string::npos);

    shipSetPlayer(ship);
    // The counter is never reset here, so the test compares it with its value before the message.
    const int prompts = netShipChangePromptCount();
    NetPacket m3 = newId(0x00000007u, 0x03000002u);
    EXPECT_EQ(netReceiveNewNetId(m3, 3), 1);
    EXPECT_EQ(ship->netId, 0x03000002u);
    EXPECT_EQ(netIsRemoteShip(ship), 1);
    // The ship flown on this machine now belongs to player 3, so the player is asked once to
    // choose another.
    EXPECT_EQ(netShipChangePromptCount(), prompts + 1);
    // The player's ship is kept outside the fixture and TearDown does not clear it, so it would
    // carry over into the next test.
    shipSetPlayer(nullptr);
}

// Flags, team and name are first applied from good messages and then sent again in damaged form,
// which must leave the ship as it was.
TEST_F(ShipMessages, StateMessagesReachTheShip)
{
    Ship* ship = world.AddShip("Target", 1);
    ship->netId = 0x01000003u;
    netStartLocalSession(0);

    NetPacket flags;
    netWriteShipFlags(flags, ship, true, 0x20u, 0x4000u | 0x8u);
    NetPacket f = received(flags);
    const uint32_t flags2 = ship->flags2;
    EXPECT_TRUE(netDispatchGameMessage(f, 1));
    EXPECT_NE(ship->flags & 0x20u, 0u);
    // The message carries 0x4008 for the second flag word, but just 0x8 is added to the value
    // saved before; 0x4000 is filtered out.
    EXPECT_EQ(ship->flags2, flags2 | 0x8u);
    // No peer marks a live ship as a freed record (freeing it would then do nothing).
    NetPacket freed;
    // A forbidden bit is sent along with a permitted one: the first is dropped and 0x40 still
    // arrives, so the message is filtered and not refused as a whole.
    netWriteShipFlags(freed, ship, true, kShipDestroyed | 0x40u, 0u);
    NetPacket d = received(freed);
    EXPECT_TRUE(netDispatchGameMessage(d, 1));
    EXPECT_EQ(ship->flags & kShipDestroyed, 0u);
    EXPECT_NE(ship->flags & 0x40u, 0u);

    NetPacket team;
    team.Begin(kNetMsgTeam).WriteInt(ship->netId).WriteInt(6);
    NetPacket t = received(team.Finish());
    EXPECT_TRUE(netDispatchGameMessage(t, 1));
    EXPECT_EQ(ship->team, 6);
    // A team the game has no slot for (it indexes the team tables) is dropped.
    for (int bad : {-1, kTeams, 1 << 30}) {
        testdebug::text.clear();
        NetPacket wrong;
        wrong.Begin(kNetMsgTeam).WriteInt(ship->netId).WriteInt(bad);
        NetPacket w = received(wrong.Finish());
        netDispatchGameMessage(w, 1);
        EXPECT_NE(testdebug::text.find("message 64 dropped: bad team"), std::string::npos) << bad << testdebug::text;
    }
    EXPECT_EQ(ship->team, 6);

    NetPacket name;
    name.Begin(kNetMsgShipName).WriteInt(ship->netId).WriteString("Renamed");
    NetPacket n = received(name.Finish());
    EXPECT_TRUE(netDispatchGameMessage(n, 1));
    EXPECT_STREQ(ship->name, "Renamed");

    // Every receiver, cut at every length, refuses the body with a debug line and leaves the ship.
    const NetPacket* whole[] = {&flags, &team, &name};
    for (const NetPacket* w : whole) {
        // The cut stops one byte short of the full body, since the complete message would be
        // valid.
        for (int32_t cut = 0; cut < w->BodyLength(); ++cut) {
            testdebug::text.clear();
            NetPacket c;
            c.LoadFromWire(w->Data(), cut);
            netDispatchGameMessage(c, 1);
            EXPECT_NE(testdebug::text.find("dropped: bad length"), std::string::npos) << int(w->Type()) << " " << cut;
        }
    }
    EXPECT_EQ(ship->team, 6);
    EXPECT_STREQ(ship->name, "Renamed");

    NetPacket alert;
    // The message is well formed and names a real ship, so the level of 3 is the reason it is
    // dropped.
    alert.Begin(kNetMsgAlertLevel).WriteInt(ship->netId).WriteInt(3);
    NetPacket a = received(alert.Finish());
    testdebug::text.clear();
    netDispatchGameMessage(a, 1);
    EXPECT_NE(testdebug::text.find("message 60 dropped: bad level"), std::string::npos);
}

// The owner sends the seed with the hulk flag as it blows a ship up. A copy here that its own death
// sequence already made a hulk (its explosion left to the owner) blows up then too, and so does
// one that was not dying yet; neither stays behind as a hulk.
// When a ship stops shaking its owner sends its motion at once, and its motion record starts the
// prediction the others make from that message: the next check finds no drift.
TEST_F(ShipMessages, TheEndOfAShakeSendsTheMotionAndTakesASnapshot)
{
    netStartLocalSession(0);
    Ship* ship = world.AddShip("Owner", 1);
    // The top byte is 0 and the local player is 0, so this machine is the owner that sends.
    ship->netId = 0x00000031u;
    RShipAI* ai = GetShipAI(ship);
    ASSERT_NE(ai->ResetMotionSync(), nullptr);
    // The ship moves after the motion record was reset, so 500 can get into the record only
    // through the snapshot taken on sending.
    ship->model->position = Vec3{500.0f, 0.0f, 0.0f};
    // The 0 says that the shaking has ended.
    netSendShipShaking(ship, 0);
    EXPECT_EQ(ai->motionSync->base.position.x, 500.0) << "the snapshot holds the state sent";
    EXPECT_EQ(ai->motionSync->shown.position.x, 500.0);
}

// The first pass sends the explosion to a copy that is already a hulk, the second to a ship that
// never began to die. Both must end up marked for deletion.
TEST_F(ShipMessages, TheOwnersFinalExplosionBlowsUpTheCopy)
{
    netStartLocalSession(0);
    for (const bool hulkFirst : {true, false}) {
        Ship* ship = world.AddShip("Raider", 1);
        // Each pass has its own id because the ship of the first pass may still be in the world.
        // Both ids belong to player 1, the sender.
        ship->netId = hulkFirst ? 0x01000007u : 0x01000008u;
        if (hulkFirst) {
            NetPacket dying;
            // The body is the ship id, the seed and the hulk flag. With the flag false the ship
            // starts dying but does not blow up yet.
            dying.Begin(kNetMsgDeathSeed).WriteInt(ship->netId).WriteInt(5).WriteBool(false);
            NetPacket d = received(dying.Finish());
            EXPECT_TRUE(netDispatchGameMessage(d, 1));
            EXPECT_NE(ship->flags & kShipDying, 0u);
            // Called directly, this brings the copy to the end of its own death sequence without
            // running the frames in between.
            shipHulkify(ship, -1.0f);
            ASSERT_NE(ship->flags2 & kShip2Hulk, 0u);
            EXPECT_EQ(ship->flags & kShipDeletePending, 0u) << "the copy waits for its owner's explosion";
        }
        NetPacket blown;
        blown.Begin(kNetMsgDeathSeed).WriteInt(ship->netId).WriteInt(9).WriteBool(true);
        NetPacket b = received(blown.Finish());
        EXPECT_TRUE(netDispatchGameMessage(b, 1));
        EXPECT_NE(ship->flags & kShipDeletePending, 0u) << (hulkFirst ? "a hulk" : "a living ship");
    }
}

}  // namespace

}  // namespace shipmsg_test
