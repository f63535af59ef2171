/*
 * Exercises the replication of ship systems within one process, with the same ship as sender and
 * receiver. The fixture builds a small system tree and writes it out once, so that a later write
 * finds nothing new. A test then changes live fields, calls a writer and checks the count it
 * returns, the bytes it emitted or the sent copy in netSent. For the way back it spoils the live
 * value and hands the packet to the matching receiver. Refused messages are recognised by the
 * debug line captured in testdebug::text. Session, watch list and debug output outlive a test, so
 * teardown puts them back.
 */
#include "game/qvnet/sysrep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../support/debug_capture.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/session.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "netgame_support.h"
#include "tests/support/ai_world.h"
#include "zwk/debug.h"

namespace sysrep_test {

namespace {

using netgametest::addSystem;
using netgametest::Collected;
using netgametest::received;

// The order of the addSystem calls fixes the indices the tests rely on. Top level: Power 0,
// Weapons 1, Engines 2. Under Weapons: Bank A 0, Bank B 1, and Tube is child 0 of Bank B.
class SystemsReplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        saved_ = debug_get_output();
        debug_set_output(testdebug::capture);
        ship = world.AddShip("Source", 1);
        ship->netId = 0x00000021u;
        for (const char* name : {"Power", "Weapons", "Engines"}) {
            addSystem(ship, nullptr, name);
        }
        Resource* weapons = ship->resources[1];
        addSystem(ship, weapons, "Bank A");
        Resource* bankB = addSystem(ship, weapons, "Bank B");
        addSystem(ship, bankB, "Tube");
        // Runs once the tree is complete, so that the drain below covers Bank A, Bank B and Tube.
        netResetShipSystemsSent(ship);
        // Everything below the top level goes once; afterwards the ship is quiet.
        for (int i = 0; i < ship->resourceCount; ++i) {
            // Writing is what records a value as sent, so the output can be thrown away. Without
            // this pass the first write of Weapons in a test would also report its three
            // subsystems.
            Collected drain;
            netWriteSystemState(ship->resources[i], Collected::emit, &drain);
        }
    }
    void TearDown() override
    {
        // The world is a member and is destroyed after TearDown, so the lists are emptied while
        // the ships still exist. Debug output is restored last and these calls still log into the
        // capture.
        netClearWatchList();
        netClearTractorList();
        netEndLocalSession();
        debug_set_output(saved_);
    }
    // Child 1 of Weapons, then child 0 of that: the same 1, 0 that the path bytes of a message
    // carry.
    Resource* tube() const { return ship->resources[1]->subresources[1]->subresources[0]; }

    aiworld::World world;
    Ship* ship = nullptr;
    DebugOutputFn saved_ = nullptr;
};

TEST_F(SystemsReplication, OnlyAChangedFieldTravelsWithItsPath)
{
    Collected quiet;
    // The result counts systems with something to send, not fields or messages. With none, no
    // message is emitted at all.
    EXPECT_EQ(netWriteSystemState(ship->resources[1], Collected::emit, &quiet), 0);
    EXPECT_TRUE(quiet.wire.empty());

    tube()->charge = 42.5f;
    Collected one;
    EXPECT_EQ(netWriteSystemState(ship->resources[1], Collected::emit, &one), 1);
    ASSERT_EQ(one.wire.size(), 1u);
    NetPacket m = one.at(0);
    // The fields are read in wire order: ship id, name of the top-level system, then child indices
    // down to the changed system.
    uint32_t id = 0;
    char name[32];
    m.ReadInt(id).ReadString(name);
    EXPECT_EQ(id, 0x21u);
    EXPECT_STREQ(name, "Weapons");
    uint8_t bytes[4];
    float value = 0;
    // The path has no length in front; kNetFieldsStart closes it. Then come pairs of field id and
    // value, here id 4 for charge.
    m.ReadByte(bytes[0]).ReadByte(bytes[1]).ReadByte(bytes[2]).ReadByte(bytes[3]).ReadFloat(value);
    EXPECT_EQ(bytes[0], 1);  // Bank B
    EXPECT_EQ(bytes[1], 0);  // Tube
    EXPECT_EQ(bytes[2], kNetFieldsStart);
    EXPECT_EQ(bytes[3], 4);
    EXPECT_EQ(value, 42.5f);
    uint8_t end[2];
    m.ReadByte(end[0]).ReadByte(end[1]);
    EXPECT_EQ(end[0], kNetFieldsEnd);
    EXPECT_EQ(end[1], kNetMessageEnd);
    // Nothing is left over, so neither the tube's unchanged fields nor its sibling systems were
    // sent along.
    EXPECT_EQ(m.Remaining(), 0);

    // Received, the value goes back into the same system; the next pass is quiet again.
    tube()->charge = 0.0f;
    // A second packet is taken from the same wire bytes, because m has already been read to its
    // end.
    NetPacket in = one.at(0);
    EXPECT_EQ(netReceiveSystemState(in), 1);
    EXPECT_EQ(tube()->charge, 42.5f);
    Collected after;
    // The sent copy holds 42.5 from the first write and the receive brought charge back to 42.5,
    // so the two agree.
    EXPECT_EQ(netWriteSystemState(ship->resources[1], Collected::emit, &after), 0);
}

TEST_F(SystemsReplication, ALoadedShipSendsItsSubsystemsButNotItsTopLevel)
{
    netResetShipSystemsSent(ship);
    Collected top;
    // After this reset the top level counts as sent, and Power has no subsystems here, which
    // leaves nothing to write.
    EXPECT_EQ(netWriteSystemState(ship->resources[0], Collected::emit, &top), 0);
    Collected below;
    EXPECT_EQ(netWriteSystemState(ship->resources[1], Collected::emit, &below), 3);
    // A player joining marks everything unsent, the top level too.
    netStartLocalSession(0);
    netResetAllSystemsSent();
    Collected all;
    // Weapons itself now joins Bank A, Bank B and Tube: 1 + 3 = 4.
    EXPECT_EQ(netWriteSystemState(ship->resources[1], Collected::emit, &all), 4);
}

TEST_F(SystemsReplication, AnOversizedSubtreeIsSplitWithoutLosingFields)
{
    Resource* power = ship->resources[0];
    for (int i = 0; i < 200; ++i) {
        // The inner call returns the new Cell, which becomes the parent of the Plate. 200 rounds
        // give 400 unsent systems, and Power itself counts as sent, hence the 400 expected below.
        addSystem(ship, addSystem(ship, power, "Cell"), "Plate");
    }
    netResetShipSystemsSent(ship);
    Collected c;
    EXPECT_EQ(netWriteSystemState(power, Collected::emit, &c), 400);
    ASSERT_GT(c.wire.size(), 1u);
    // Each part must fit a packet and carry its own end marker, since the receiver below takes
    // every part as a message of its own.
    for (size_t i = 0; i < c.wire.size(); ++i) {
        EXPECT_LE(c.wire[i].size(), static_cast<size_t>(kNetPacketMax));
        EXPECT_EQ(c.wire[i].back(), kNetMessageEnd);
    }
    // Every value arrives: spoil them, then receive every part.
    for (int i = 0; i < 200; ++i) {
        // The value differs from the 1.0 that was sent, so a Plate missing from the parts would
        // keep -7 and show up by its index.
        power->subresources[i]->subresources[0]->efficiency = -7.0f;
    }
    for (size_t i = 0; i < c.wire.size(); ++i) {
        NetPacket m = c.at(i);
        EXPECT_EQ(netReceiveSystemState(m), 1);
    }
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(power->subresources[i]->subresources[0]->efficiency, 1.0f) << i;
    }
}

TEST_F(SystemsReplication, BadPathsFieldsAndCutBodiesAreRefused)
{
    tube()->charge = 3.0f;
    // Bit 33 lies above the low 32 bits of flags. With charge and powerLowPriority the body holds
    // three fields, yet the write below still counts one system.
    tube()->flags |= 0x1ull << 33;
    tube()->powerLowPriority = 7;
    Collected c;
    ASSERT_EQ(netWriteSystemState(ship->resources[1], Collected::emit, &c), 1);
    const std::vector<uint8_t> good = c.wire[0];
    // Cut at every length: never applied past the cut, always a debug line.
    const int32_t body = static_cast<int32_t>(good.size()) - kNetHeaderSize;
    // The cut counts body bytes without the header: 0 leaves the header alone, and body - 1 lacks
    // just the last byte.
    for (int32_t cut = 0; cut < body; ++cut) {
        testdebug::text.clear();
        NetPacket m;
        m.LoadFromWire(good.data(), cut);
        netReceiveSystemState(m);
        EXPECT_NE(testdebug::text.find("message 31 dropped"), std::string::npos) << cut;
    }
    // The tail is what follows ship id and system name; field is the word expected after "bad " in
    // the debug line.
    struct Case {
        std::vector<uint8_t> tail;
        const char* field;
    };
    // The first case uses a field id that is refused. In the second, four 0xFF bytes read as a
    // float are a NaN, offered for field 0, efficiency. The third has an end marker where the path
    // needs a child index or kNetFieldsStart.
    const Case cases[] = {
        {{1, 0, kNetFieldsStart, 11, 0, 0, 0, 0, kNetFieldsEnd, kNetMessageEnd}, "field id"},
        {{1, 0, kNetFieldsStart, 0, 0xFF, 0xFF, 0xFF, 0xFF, kNetFieldsEnd, kNetMessageEnd}, "field value"},
        {{1, kNetFieldsEnd, kNetMessageEnd}, "path"},
    };
    for (const Case& k : cases) {
        testdebug::text.clear();
        NetPacket m;
        m.Begin(kNetMsgSystemState).WriteInt(ship->netId).WriteString("Weapons");
        for (uint8_t b : k.tail) {
            m.WriteByte(b);
        }
        NetPacket in = received(m.Finish());
        // The dispatcher returns true even though the body is refused, so the debug line is what
        // tells the cases apart.
        EXPECT_TRUE(netDispatchGameMessage(in, 0));
        EXPECT_NE(testdebug::text.find(std::string("bad ") + k.field), std::string::npos) << k.field << testdebug::text;
    }
    // A path below a system that has no such child reads its fields and drops them.
    NetPacket m;
    m.Begin(kNetMsgSystemState).WriteInt(ship->netId).WriteString("Weapons");
    m.WriteByte(9).WriteByte(kNetFieldsStart).WriteByte(4).WriteFloat(99.0f).WriteByte(kNetFieldsEnd);
    m.WriteByte(kNetMessageEnd);
    NetPacket in = received(m.Finish());
    // A result of 1 does not mean that a value was stored. Weapons has children 0 and 1, so the 99
    // meant for child 9 lands nowhere and the tube keeps its 3.
    EXPECT_EQ(netReceiveSystemState(in), 1);
    EXPECT_EQ(tube()->charge, 3.0f);
}

TEST_F(SystemsReplication, WatchedSystemsTravelOnlyWhenTheyChanged)
{
    // Levels the sent copies of the top-level systems by hand, so that the first write finds no
    // change. The index into value is the field id used on the wire: 0 efficiency, 1 interference,
    // 4 charge.
    for (int i = 0; i < ship->resourceCount; ++i) {
        Resource* r = ship->resources[i];
        r->netSent.value[0] = r->efficiency;
        r->netSent.value[1] = r->interference;
        r->netSent.flags = r->flags;
    }
    NetPacket m;
    EXPECT_FALSE(netWriteWatchedSystems(m, ship));
    ship->resources[2]->efficiency = 0.25f;
    ship->resources[2]->charge = 9.0f;
    EXPECT_TRUE(netWriteWatchedSystems(m, ship));
    // The live values are moved away from what was sent, so the checks after the receive can pass
    // only if it stored them.
    ship->resources[2]->efficiency = 1.0f;
    ship->resources[2]->charge = 0.0f;
    // The packet goes in without Finish, unlike those built by hand, because the writer leaves it
    // complete.
    NetPacket in = received(m);
    EXPECT_EQ(netReceiveWatchedSystems(in), 1);
    EXPECT_EQ(ship->resources[2]->efficiency, 0.25f);
    EXPECT_EQ(ship->resources[2]->charge, 9.0f);
    // An index past the ship's systems ends the message.
    NetPacket bad;
    // The ship has systems 0 to 2, so 3 is the first index past the end.
    bad.Begin(kNetMsgWatchedSystems).WriteInt(ship->netId).WriteByte(3).WriteByte(kNetFieldsEnd).WriteByte(kNetMessageEnd);
    NetPacket b = received(bad.Finish());
    EXPECT_EQ(netReceiveWatchedSystems(b), 0);
    EXPECT_NE(testdebug::text.find("message 23 dropped: bad system index"), std::string::npos);

    // A request to watch a ship with nothing changed is kept and answered with nothing.
    netStartLocalSession(0);
    NetPacket request;
    // The watcher id 0x01000001 matches no ship in this world. The request is still accepted and
    // counted; the missing watcher matters at the flush.
    request.Begin(kNetMsgWatchRequest).WriteBool(true).WriteInt(0x01000001u).WriteInt(ship->netId);
    NetPacket r = received(request.Finish());
    EXPECT_EQ(netReceiveWatchRequest(r), 1);
    EXPECT_EQ(netWatchPairCount(), 1);
    // The watcher is gone: the flush drops the pair.
    netFlushWatchList();
    EXPECT_EQ(netWatchPairCount(), 0);
}

// A ship that follows a remote ship's systems stops asking for them when it is freed: its pair
// leaves the watch list at once, not at the next flush.
TEST_F(SystemsReplication, AFreedWatcherLeavesTheWatchList)
{
    netStartLocalSession(0);
    Ship* watcher = world.AddShip("Watcher", 1);
    watcher->netId = 0x00000022u;
    Ship* watched = world.AddShip("Remote", 2);
    watched->netId = 0x01000005u;
    netSetWatch(watcher, watched);
    ASSERT_EQ(netWatchPairCount(), 1);
    // No flush runs between netSetWatch and the last check, so the free alone has to remove the
    // pair.
    shipFree(watcher);
    EXPECT_EQ(netWatchPairCount(), 0);
}

TEST_F(SystemsReplication, PeopleGroupsTravelWhenTheirHashChanges)
{
    PeopleGroup g{};
    g.counts[0] = 10;
    g.experience = 1.0f;
    g.strength = 1.0f;
    const uint64_t a = netPeopleHash(g);
    // Moving one person from slot 0 to slot 1 keeps the total at 10, so the hash has to depend on
    // the slot as well as on the sum.
    g.counts[0] = 9;
    g.counts[1] = 1;
    const uint64_t b = netPeopleHash(g);
    EXPECT_NE(a, b);
    g.counts[0] = 10;
    g.counts[1] = 0;
    // Restoring the counts restores the hash: it follows from the contents, not from earlier
    // changes.
    EXPECT_EQ(netPeopleHash(g), a);

    // Receiving stores the values; a group number other than 0 and 1 is refused.
    ship->crew = peopleNew();
    NetPacket m;
    // The body is ship id, group number, four counts, then two floats with experience first. Group
    // 0 is stored in ship->crew.
    m.Begin(kNetMsgPeopleGroup).WriteInt(ship->netId).WriteInt(0).WriteInt(7).WriteInt(2).WriteInt(1).WriteInt(0);
    m.WriteFloat(2.0f).WriteFloat(0.5f);
    NetPacket in = received(m.Finish());
    EXPECT_EQ(netReceivePeopleGroup(in), 1);
    EXPECT_EQ(ship->crew->counts[0], 7);
    EXPECT_EQ(ship->crew->counts[2], 1);
    EXPECT_EQ(ship->crew->experience, 2.0f);
    NetPacket bad;
    // Everything but the group number is well formed, so the refusal can only come from the 2.
    bad.Begin(kNetMsgPeopleGroup).WriteInt(ship->netId).WriteInt(2);
    for (int k = 0; k < 4; ++k) {
        bad.WriteInt(1);
    }
    bad.WriteFloat(1.0f).WriteFloat(1.0f);
    NetPacket refused = received(bad.Finish());
    EXPECT_EQ(netReceivePeopleGroup(refused), 0);
    EXPECT_NE(testdebug::text.find("message 65 dropped: bad group"), std::string::npos);
    peopleFree(ship->crew);
    ship->crew = nullptr;
}

TEST_F(SystemsReplication, TheRoundRobinTriesEveryTopLevelSystemThenMovesOn)
{
    netStartLocalSession(0);
    Ship* second = world.AddShip("Second", 1);
    second->netId = 0x00000022u;
    Resource* only = addSystem(second, nullptr, "Sensors");
    // After the reset the top level counts as sent, which makes the two charges set next the only
    // changes there.
    netResetShipSystemsSent(second);
    ship->resources[2]->charge = 5.0f;
    only->charge = 6.0f;
    // The first pass sends the first ship's one change.
    netBroadcastShipState();
    // No collector is attached to the broadcast, so the test reads the sent copy: slot 4 holds the
    // charge last sent.
    EXPECT_EQ(ship->resources[2]->netSent.value[4], 5.0f);
    EXPECT_NE(only->netSent.value[4], 6.0f);
    // The next tries the rest of the first ship, finds nothing and moves the cursor on.
    netBroadcastShipState();
    EXPECT_NE(only->netSent.value[4], 6.0f);
    // The third pass starts at the second ship and reaches Sensors, after one pass spent on
    // Engines and one on finding nothing.
    netBroadcastShipState();
    EXPECT_EQ(only->netSent.value[4], 6.0f);
}

TEST_F(SystemsReplication, AHitHullOrShieldTravelsInTheNextPassWhateverTheRound)
{
    netStartLocalSession(0);
    Ship* second = world.AddShip("Second", 1);
    second->netId = 0x00000022u;
    second->hull = addSystem(second, nullptr, "Hull");
    second->shields = addSystem(second, nullptr, "Shields");
    Resource* fore = addSystem(second, second->shields, "ShieldFore");
    netResetShipSystemsSent(second);
    // ShieldFore lies below the top level and is unsent after the reset; the drain clears it, so
    // its later charge is a real change.
    for (int i = 0; i < second->resourceCount; ++i) {
        Collected drain;
        netWriteSystemState(second->resources[i], Collected::emit, &drain);
    }
    // The first ship has a change of its own for the round.
    ship->resources[0]->charge = 3.0f;
    // The round is taken up by Power on the first ship, so these two must travel outside it.
    // ShieldFore is a child of Shields, which shows that the extra check goes below the shield
    // system itself.
    second->hull->efficiency = 0.75f;
    fore->charge = 12.0f;
    netBroadcastShipState();
    EXPECT_EQ(second->hull->netSent.value[0], 0.75f);
    EXPECT_EQ(fore->netSent.value[4], 12.0f);
}

TEST_F(SystemsReplication, TractorMessagesCheckStateAndHoldDistance)
{
    struct Case {
        int32_t state;
        float hold;
        const char* field;
    };
    // State -3 is refused while -2 is accepted further down. NaN needs its own case because it
    // compares false with everything, so a plain test for hold < 0 would let it through.
    const Case cases[] = {{-3, 100.0f, "state"}, {0, -1.0f, "hold distance"}, {0, std::nanf(""), "hold distance"}};
    for (const Case& c : cases) {
        testdebug::text.clear();
        NetPacket m;
        // WriteInt takes an unsigned value; the cast keeps the bits, so -3 travels as 0xFFFFFFFD.
        m.Begin(kNetMsgTractor).WriteInt(ship->netId).WriteInt(0).WriteFloat(c.hold).WriteInt(static_cast<uint32_t>(c.state));
        m.WriteString("").WriteFloat(1.0f);
        NetPacket in = received(m.Finish());
        EXPECT_EQ(netReceiveTractor(in), 0);
        EXPECT_NE(testdebug::text.find(std::string("message 28 dropped: bad ") + c.field), std::string::npos);
    }
    NetPacket refresh;
    // State -2 passes the check, and the hold distance of 250 ends up in the ship's
    // tractorDistance.
    refresh.Begin(kNetMsgTractor).WriteInt(ship->netId).WriteInt(0).WriteFloat(250.0f).WriteInt(static_cast<uint32_t>(-2));
    refresh.WriteString("").WriteFloat(1.0f);
    NetPacket in = received(refresh.Finish());
    EXPECT_EQ(netReceiveTractor(in), 1);
    EXPECT_EQ(ship->tractorDistance, 250.0f);
}

}  // namespace

}  // namespace sysrep_test
