/*
 * Tests how combat, boarding and movement messages are written, routed to a ship's owner, applied
 * and refused. Some tests run the host against a joined peer and pump the connection until the
 * peer has received a given count of messages. The others build a packet, turn it into a received
 * one and hand it straight to the dispatcher with a sender number. Which side is being played
 * depends on the number last given to netStartLocalSession, so that call has to come before the
 * dispatch it affects. The mount fire recorder, the statistics and the debug text are shared
 * state, cleared between tests or before each use.
 */
#include "game/qvnet/combatmsg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/object.h"
#include "game/qvnet/boardmsg.h"
#include "game/qvnet/chat.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netscript.h"
#include "game/qvnet/shipchange.h"
#include "game/qvnet/session.h"
#include "game/ship/damage.h"
#include "game/ship/damage_stats.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "netgame_support.h"
#include "session_fixture.h"
#include "tests/support/ai_world.h"

namespace combatmsg_test {

namespace {

using netgametest::addSystem;
using netgametest::received;
using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;

// The two ids differ in their top byte, 0 against 1, matching the player numbers of the host and
// of player 1. The tests rely on that to make a ship local or remote, so a new id needs the right
// top byte.
constexpr uint32_t kHostShip = 0x00000007u;
constexpr uint32_t kPlayerShip = 0x01000005u;
// The top two bits select the statistics tables to sum. Alone they ask for damage; further low
// bits ORed in ask for casualties instead.
constexpr unsigned kBothTables = 0xC0000000u;

// Counts occurrences by restarting one character past each match, so overlapping matches count
// too: "aa" occurs twice in "aaa". The pump condition in the last test compares this with the
// number of packets sent.
size_t countOf(const std::string& text, const char* what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// A mount fire that records what it saw instead of launching anything.
struct FireLog {
    int calls = 0;
    uint32_t flagsSeen = 0;
    // Starts at -1 so that a call with 0, a real fire, can be told from no call at all.
    int testOnly = -1;
};
// A bank's fire hook is a plain function pointer with nowhere to keep context, so the record has
// to live at file scope and be reset in SetUp.
FireLog g_fire;

// Takes the flags at the moment of the call, because the receiver changes them only for the
// duration of the fire and a look afterwards would miss it.
int recordFire(WeaponMount* mount, int testOnly)
{
    ++g_fire.calls;
    g_fire.flagsSeen = mount->flags;
    g_fire.testOnly = testOnly;
    return 1;
}

// Bank 1 of the ship gets two mounts firing through recordFire.
void giveMounts(Ship* ship)
{
    WeaponBank& bank = ship->banks[1];
    bank.ship = ship;
    bank.fire = recordFire;
    bank.mountCount = 2;
    // Zeroed C allocation, so each mount starts with no flags, aim or target; freeMounts has to
    // release it with the matching std::free.
    bank.mounts = static_cast<WeaponMount*>(std::calloc(2, sizeof(WeaponMount)));
    for (int i = 0; i < 2; ++i) {
        // The mount needs its way back to the bank and its own index, since the code that writes a
        // fire message is handed only the ship and a mount pointer.
        bank.mounts[i].bank = &bank;
        bank.mounts[i].index = i;
    }
}

// Undoes giveMounts. The pointer and count are cleared as well, so that whatever walks the bank
// later, while the ship is still in the world, finds it empty instead of freed memory.
void freeMounts(Ship* ship)
{
    std::free(ship->banks[1].mounts);
    ship->banks[1].mounts = nullptr;
    ship->banks[1].mountCount = 0;
}

// The host (player 0) in a running game with player 1, whose messages it dispatches as they come.
class CombatMessages : public SessionTest {
protected:
    // The base fixture comes first. The recorder and the statistics outlive a single test, so both
    // are cleared here and no test sees the counts of the one before.
    void SetUp() override
    {
        SessionTest::SetUp();
        g_fire = FireLog{};
        statsReset();
    }
    // The world is a member and is destroyed only after this returns, so its ships still exist
    // while the network side leaves space and ends the session. The base fixture goes last,
    // mirroring SetUp.
    void TearDown() override
    {
        netLeaveSpace();
        netEndLocalSession();
        chatFreeLines();
        statsReset();
        SessionTest::TearDown();
    }
    // Brings player 1 into a running game. The order matters: the peer joins while still in the
    // lobby, the local session then starts as player 0, and only then are the lobby connections
    // taken into the game. The returned peer records what the host sends it.
    Peer* inGame()
    {
        Peer* a = join("Pilot");
        netStartLocalSession(0);
        TakeConnectionsIntoGame();
        netProcessDeferred();
        return a;
    }
    aiworld::World world;
};

TEST_F(CombatMessages, ARemoteHitGoesToTheOwnerWhoseCopyReachesEveryone)
{
    Peer* a = inGame();
    Ship* theirs = world.AddShip("Theirs", 1);
    theirs->netId = kPlayerShip;
    Ship* mine = world.AddShip("Mine", 2);
    mine->netId = kHostShip;

    // The host hits player 1's ship: the hit goes to player 1 and is not applied here.
    netSendDamage(theirs, 3, 12.5f, 4, mine, 2, 1);
    // Sending only queues work on a connection, so the test pumps until the peer has the message
    // before reading it.
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgAreaDamage) == 1; }));
    NetPacket hit = a->last(kNetMsgAreaDamage);
    uint32_t shipId = 0;
    float damage = 0.0f;
    int16_t area = 0;
    int16_t fallback = 0;
    uint32_t attackerId = 0;
    uint8_t type = 0;
    uint8_t mode = 0;
    // The reads have to follow the body's order: ship, damage, area, fallback area, attacker, then
    // type and mode as single bytes. Distinct values for area (3) and fallback (4) would expose a
    // swap.
    hit.ReadInt(shipId).ReadFloat(damage).ReadShort(area).ReadShort(fallback).ReadInt(attackerId);
    hit.ReadByte(type).ReadByte(mode);
    EXPECT_EQ(shipId, kPlayerShip);
    EXPECT_EQ(damage, 12.5f);
    EXPECT_EQ(area, 3);
    EXPECT_EQ(fallback, 4);
    EXPECT_EQ(attackerId, kHostShip);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(mode, 1);
    // A ship this machine owns is hit here, not sent anywhere.
    netSendDamage(mine, 0, 1.0f, 0, theirs, 0, 0);

    // Player 1 hits the host's ship: the host applies it and tells everyone, the attacker
    // included, with damage 0.
    NetPacket back;
    // The peer writes the message with the same writer the host uses, naming the host's ship as
    // target and its own as attacker.
    netWriteAreaDamage(back, mine, 30.0f, 0, 0, theirs, 1, 0);
    a->stream->Send(back);
    // The count of 2 is the first hit plus the host's copy of this one. The local hit in between
    // is expected to add nothing.
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgAreaDamage) == 2; })) << testdebug::text;
    EXPECT_EQ(mine->lastAttacker, theirs);
    NetPacket copy = a->last(kNetMsgAreaDamage);
    copy.ReadInt(shipId).ReadFloat(damage).ReadShort(area).ReadShort(fallback).ReadInt(attackerId);
    EXPECT_EQ(shipId, kHostShip);
    // 30 went in and 0 comes out: the copy tells who hit whom, while the amount stays with the
    // owner, which has already applied it.
    EXPECT_EQ(damage, 0.0f);
    EXPECT_EQ(attackerId, kPlayerShip);
}

// Player 1 asks the host, which owns the target, to send its ship after the target: the host
// answers its owner with where the target is.
TEST_F(CombatMessages, APursuitRequestIsAnsweredToThePursuersOwner)
{
    Peer* a = inGame();
    Ship* theirs = world.AddShip("Theirs", 1);
    theirs->netId = kPlayerShip;
    Ship* mine = world.AddShip("Mine", 2);
    mine->netId = kHostShip;
    // Gives quadrant (0, 0, 0), sector (1, 0, 0) and system (0, 7, 0). The two nonzero values sit
    // on different axes of different triples, so a mix-up of axes or triples would show in the
    // answer.
    for (int i = 0; i < 3; ++i) {
        mine->quadrant[i] = 0;
        mine->sector[i] = i == 0 ? 1 : 0;
        mine->system[i] = i == 1 ? 7 : 0;
    }

    NetPacket request = message(kNetMsgWarpToShip);
    // The pursuer comes first and the target second. The answer repeats only the pursuer, followed
    // by a place instead of the target's id.
    request.WriteInt(kPlayerShip).WriteInt(kHostShip).Finish();
    a->stream->Send(request);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgWarpOrder) == 1; })) << testdebug::text;
    NetPacket order = a->last(kNetMsgWarpOrder);
    uint32_t shipId = 0;
    order.ReadInt(shipId);
    EXPECT_EQ(shipId, kPlayerShip);
    // Nine integers in the order quadrant, sector, system, three each, so the 1 lands at index 3
    // and the 7 at index 7.
    const int32_t expected[9] = {0, 0, 0, 1, 0, 0, 0, 7, 0};
    for (int32_t want : expected) {
        uint32_t v = 0;
        order.ReadInt(v);
        EXPECT_EQ(static_cast<int32_t>(v), want);
    }
    EXPECT_EQ(theirs->warpDestination, nullptr) << "the pursuer's own machine sets its destination";
}

TEST_F(CombatMessages, AShieldDrivenBelowZeroCollapsesOnEveryCopy)
{
    Peer* a = inGame();
    Ship* mine = world.AddShip("Mine", 2);
    mine->netId = kHostShip;
    Resource* fore = addSystem(mine, nullptr, "Fore Shield");
    fore->maxCharge = 10.0f;
    // A charge of 5 against a drain of 8 would leave -3, which is what triggers the collapse: the
    // charge stops at 0 and the owner sends out a drain of its own.
    fore->charge = 5.0f;

    NetPacket drain = message(kNetMsgShieldDrain);
    drain.WriteInt(kHostShip).WriteString("Fore Shield").WriteRaw8(8.0).Finish();
    a->stream->Send(drain);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgShieldDrain) == 1; })) << testdebug::text;
    EXPECT_EQ(fore->charge, 0.0f);
    NetPacket collapse = a->last(kNetMsgShieldDrain);
    uint32_t id = 0;
    char name[64];
    double amount = 0.0;
    collapse.ReadInt(id).ReadString(name).ReadRaw8(amount);
    EXPECT_EQ(id, kHostShip);
    EXPECT_STREQ(name, "Fore Shield");
    // The host sends the fixed collapse amount, not the 8 it received or the 3 left over, so a
    // copy with a different charge also ends at 0.
    EXPECT_EQ(amount, kNetShieldCollapseAmount);

    // Player 1's copy of the ship (owned elsewhere there) shows the collapse and sends nothing.
    netStartLocalSession(1);
    // The charge is raised again so that the 0 expected below has to come from the replayed
    // message and not from the first half of the test.
    fore->charge = 7.0f;
    NetPacket again = a->last(kNetMsgShieldDrain);
    // The peer's recorded message is dispatched as coming from player 0, the owner of the ship,
    // while this machine now plays player 1.
    EXPECT_TRUE(netDispatchGameMessage(again, 0));
    EXPECT_EQ(fore->charge, 0.0f);
}

TEST_F(CombatMessages, ABlastReachesTheOwnerRelativeToTheShip)
{
    Peer* a = inGame();
    Ship* theirs = world.AddShip("Theirs", 1, RVector(100.0, 20.0, -5.0));
    theirs->netId = kPlayerShip;
    // The ship stands at (100, 20, -5) and the blast at (100, 20, 5), so the offset sent is (0, 0,
    // 10). Being relative, it does not depend on where the owner's copy of the ship stands.
    const float point[3] = {100.0f, 20.0f, 5.0f};
    netSendBlastDamage(theirs, point, 40.0f, 25.0f, nullptr, 3, 1);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgBlastDamage) == 1; }));
    NetPacket blast = a->last(kNetMsgBlastDamage);
    uint32_t id = 0;
    float offset[3];
    float amount = 0.0f;
    int16_t unused = 0;
    float radius = 0.0f;
    blast.ReadInt(id);
    netReadVector(blast, offset);
    // The short between amount and radius is read only to step over it; without that read the
    // radius would come from the wrong bytes.
    blast.ReadFloat(amount).ReadShort(unused).ReadFloat(radius);
    EXPECT_EQ(id, kPlayerShip);
    EXPECT_FLOAT_EQ(offset[0], 0.0f);
    EXPECT_FLOAT_EQ(offset[1], 0.0f);
    EXPECT_FLOAT_EQ(offset[2], 10.0f);
    EXPECT_EQ(amount, 40.0f);
    EXPECT_EQ(radius, 25.0f);
}

// Needs no peer: the packet is written from the mount, the mount is wiped, and dispatching the
// packet has to restore it.
TEST_F(CombatMessages, AWeaponFireCopiesTheMountAndFiresItsCopy)
{
    Ship* firing = world.AddShip("Firing", 1);
    firing->netId = kPlayerShip;
    Ship* target = world.AddShip("Target", 2);
    target->netId = kHostShip;
    giveMounts(firing);
    WeaponMount& sent = firing->banks[1].mounts[1];
    sent.flags = 0x1;
    sent.aim[2] = 1.0f;
    sent.target[0] = 250.0f;
    sent.speed = 3.5;
    sent.pulseDuration = 400;
    NetPacket fire;
    netWriteWeaponFire(fire, firing, &sent, target);
    WeaponMount& copy = firing->banks[1].mounts[1];
    // This is the same mount the packet was written from. Blanking it proves that the values
    // checked later come from the message. The back pointer to the bank goes too, so it is set
    // again on the next line.
    copy = WeaponMount{};
    copy.bank = &firing->banks[1];

    NetPacket in = received(fire);
    netStartLocalSession(0);
    EXPECT_TRUE(netDispatchGameMessage(in, 1));
    EXPECT_EQ(g_fire.calls, 1);
    EXPECT_EQ(g_fire.testOnly, 0);
    // The copy fires as the peer's repeat, then its flags are back as sent.
    EXPECT_EQ(g_fire.flagsSeen, 0x1Du);
    EXPECT_EQ(copy.flags, 0x1u);
    // Exact comparison is fine here because 1, 250 and 3.5 have exact binary representations.
    EXPECT_EQ(copy.aim[2], 1.0f);
    EXPECT_EQ(copy.target[0], 250.0f);
    EXPECT_EQ(copy.speed, 3.5);
    EXPECT_EQ(copy.pulseDuration, 400);
    EXPECT_EQ(firing->targetShip, target);
    freeMounts(firing);
}

TEST_F(CombatMessages, AnExplosionNamesItsNodeByItsPathFromTheRoot)
{
    // root -> first child -> its third child -> that one's second child.
    Object3D nodes[8] = {};
    Object3D& root = nodes[0];
    // Hooks the children under a parent as a singly linked sibling list, the last one ending in
    // null. The list must not be empty, as front() is taken without a check.
    auto link = [](Object3D& parent, std::vector<Object3D*> children) {
        parent.firstChild = children.front();
        for (size_t i = 0; i < children.size(); ++i) {
            children[i]->parent = &parent;
            children[i]->nextSibling = i + 1 < children.size() ? children[i + 1] : nullptr;
        }
    };
    link(root, {&nodes[1]});
    link(nodes[1], {&nodes[2], &nodes[3], &nodes[4]});
    link(nodes[4], {&nodes[5], &nodes[6]});
    Object3D stranger = {};

    struct Case {
        const Object3D* node;
        std::vector<int32_t> path;
    };
    // A path holds 1-based child positions closed by a 0. For nodes[6] that is child 1 of the
    // root, child 3 of that, child 2 of that, then 0. The root, a null node and a node outside the
    // tree all give a lone 0.
    const Case cases[] = {
        {&nodes[6], {1, 3, 2, 0}},
        {&nodes[4], {1, 3, 0}},
        {&root, {0}},
        {nullptr, {0}},
        {&stranger, {0}},
    };
    for (const Case& c : cases) {
        NetPacket m;
        m.Begin(kNetMsgExplosion);
        netWriteExplosionPath(m, &root, c.node);
        m.Finish();
        NetPacket r = received(m);
        std::vector<int32_t> got;
        // Reads to the end of the body, so the closing 0 is part of what is compared and a stray
        // extra value would fail the test.
        while (r.Remaining() > 0) {
            int32_t v = 0;
            r.ReadInt(v);
            got.push_back(v);
        }
        EXPECT_EQ(got, c.path);
        // A null node and the stranger are written just like the root, so walking their path back
        // would reach the root and not the node itself.
        if (c.node != &stranger && c.node != nullptr) {
            // The walk takes the steps without the closing 0, hence the size minus one. For the
            // root that leaves zero steps.
            EXPECT_EQ(netWalkModelPath(&root, got.data(), static_cast<int>(got.size()) - 1), c.node);
        }
    }
    // A path past the tree leads nowhere.
    const int32_t lost[] = {1, 4};
    // nodes[1] has three children, so a fourth step does not exist.
    EXPECT_EQ(netWalkModelPath(&root, lost, 2), nullptr);
}

TEST_F(CombatMessages, DestroyedAndRepairedSystemsFollowTheOwner)
{
    Ship* ship = world.AddShip("Theirs", 1);
    ship->netId = kPlayerShip;
    Resource* sensors = addSystem(ship, nullptr, "Sensors");
    netStartLocalSession(0);
    // The ship belongs to player 1 and the message is dispatched as from player 1, so it is the
    // owner speaking about its own ship.
    NetPacket destroyed = message(kNetMsgSystemDestroyed);
    destroyed.WriteInt(kPlayerShip).WriteString("Sensors").WriteBool(false).Finish();
    NetPacket in = received(destroyed);
    EXPECT_TRUE(netDispatchGameMessage(in, 1));
    EXPECT_NE(sensors->flags & kResDestroyed, 0u);
    // This machine does not repair a ship owned elsewhere by itself...
    resourceRestore(sensors);
    EXPECT_NE(sensors->flags & kResDestroyed, 0u);
    // ...its owner tells it.
    NetPacket repaired = message(kNetMsgSystemRepaired);
    repaired.WriteInt(kPlayerShip).WriteString("Sensors").Finish();
    in = received(repaired);
    EXPECT_TRUE(netDispatchGameMessage(in, 1));
    EXPECT_EQ(sensors->flags & kResDestroyed, 0u);
}

TEST_F(CombatMessages, AReceivedStatisticIsFiledUnderItsPair)
{
    Ship* attacker = world.AddShip("A", 1);
    attacker->netId = kPlayerShip;
    Ship* target = world.AddShip("T", 2);
    target->netId = kHostShip;
    // Builds a statistic in body order: kind, one more integer, attacker, target, value, then
    // three integers whose use depends on the kind. It returns the dispatcher's result.
    auto stat = [&](int kind, double value, int a, int b, int c) {
        NetPacket m = message(kNetMsgDamageStatistic);
        m.WriteInt(static_cast<uint32_t>(kind)).WriteInt(1).WriteInt(kPlayerShip).WriteInt(kHostShip).WriteRaw8(value);
        m.WriteInt(static_cast<uint32_t>(a)).WriteInt(static_cast<uint32_t>(b)).WriteInt(static_cast<uint32_t>(c)).Finish();
        NetPacket in = received(m);
        return netDispatchGameMessage(in, 1);
    };
    netStartLocalSession(0);
    EXPECT_TRUE(stat(0, 42.5, 0, 0, 0));
    // For kind 4 the value is left at 0 and the three integers carry the data: category 1, counter
    // index 3 and an amount of 6, which is the total read back below.
    EXPECT_TRUE(stat(4, 0.0, 1, 3, 6));
    // Both tables: damage, then casualties of kind 3 (dead) over the rows.
    EXPECT_DOUBLE_EQ(statsTotal(attacker, target, kBothTables), 42.5);
    EXPECT_DOUBLE_EQ(statsTotal(attacker, target, kBothTables | 0x8000u | 3u), 6.0);
}

// Every combat message bad in its own way, cut, oversized or out of order: each is dropped with a
// line naming the type and what was wrong, and the game goes on.
class CombatHostile : public CombatMessages {};

TEST_F(CombatHostile, BadFieldsAreDroppedByName)
{
    Ship* ship = world.AddShip("Theirs", 1);
    ship->netId = kPlayerShip;
    // With two damage areas, 0 and 1 are the valid indices, so the 7 and 9 used below are both out
    // of range.
    ship->damageAreaCount = 2;
    giveMounts(ship);
    Resource* fore = addSystem(ship, nullptr, "Fore Shield");
    fore->charge = 5.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        NetPacket message;
        const char* line;
    };
    // Sized up front because the code below holds references into the vector while filling it;
    // growing it would invalidate them. The helpers write to the case at n, and the caller moves n
    // on when it stores the expected line.
    std::vector<Case> cases(12);
    size_t n = 0;
    auto fire = [&](uint8_t bank, uint8_t mount, float aim) -> NetPacket& {
        NetPacket& m = cases[n].message;
        m.Begin(kNetMsgWeaponFire).WriteInt(kPlayerShip).WriteByte(bank).WriteByte(mount).WriteInt(0);
        m.WriteFloat(aim).WriteFloat(0).WriteFloat(0).WriteFloat(0).WriteFloat(0).WriteFloat(0);
        return m.WriteRaw8(1.0).WriteInt(0).WriteInt(0).Finish();
    };
    // The three fire cases go wrong one field at a time: bank 5, then mount 2 in a bank whose two
    // mounts are 0 and 1, then a NaN in an otherwise good aim.
    fire(5, 0, 0.0f);
    cases[n++].line = "message 32 dropped: bad bank";
    fire(1, 2, 0.0f);
    cases[n++].line = "message 32 dropped: bad mount";
    fire(1, 0, nan);
    cases[n++].line = "message 32 dropped: bad mount vector";
    NetPacket& deep = cases[n].message;
    deep.Begin(kNetMsgExplosion).WriteInt(kPlayerShip);
    // One step more than the longest path allowed. The closing 0 still follows, so length is the
    // only thing wrong.
    for (int k = 0; k < kNetModelPathMax + 1; ++k) {
        deep.WriteInt(1);
    }
    deep.WriteInt(0).Finish();
    cases[n++].line = "message 34 dropped: bad model path";
    auto area = [&](float damage, int16_t first, int16_t second) {
        NetPacket& m = cases[n].message;
        m.Begin(kNetMsgAreaDamage).WriteInt(kPlayerShip).WriteFloat(damage).WriteShort(static_cast<uint16_t>(first));
        m.WriteShort(static_cast<uint16_t>(second)).WriteInt(0).WriteByte(0).WriteByte(0).Finish();
    };
    // The hit area is good here, yet the fallback is still checked. In the next case the area
    // itself is out of range, and the line again names the fallback, which is -1.
    area(1.0f, 0, 9);
    cases[n++].line = "message 35 dropped: bad fallback area";
    area(1.0f, 7, -1);
    cases[n++].line = "message 35 dropped: bad fallback area";
    area(nan, 1, 0);
    cases[n++].line = "message 35 dropped: bad damage";
    cases[n].message.Begin(kNetMsgShieldDrain).WriteInt(kPlayerShip).WriteString("Fore Shield").WriteRaw8(inf).Finish();
    cases[n++].line = "message 37 dropped: bad amount";
    NetPacket& blast = cases[n].message;
    blast.Begin(kNetMsgBlastDamage).WriteInt(kPlayerShip).WriteFloat(0).WriteFloat(0).WriteFloat(0).WriteFloat(1.0f);
    blast.WriteShort(0).WriteFloat(nan).WriteFloat(0).WriteInt(0).WriteInt(0).WriteInt(0).WriteByte(0).WriteByte(0).Finish();
    cases[n++].line = "message 38 dropped: bad radius";
    auto stat = [&](int kind, int a, int b) {
        NetPacket& m = cases[n].message;
        m.Begin(kNetMsgDamageStatistic).WriteInt(static_cast<uint32_t>(kind)).WriteInt(0).WriteInt(0).WriteInt(0);
        m.WriteRaw8(1.0).WriteInt(static_cast<uint32_t>(a)).WriteInt(static_cast<uint32_t>(b)).WriteInt(1).Finish();
    };
    stat(5, 0, 0);
    cases[n++].line = "message 49 dropped: bad kind";
    stat(4, 3, 0);
    cases[n++].line = "message 49 dropped: bad category";
    stat(4, 0, -1);
    cases[n++].line = "message 49 dropped: bad counter index";
    // A case left unfilled would have a null expected line, and searching the text for that is
    // undefined, so the test stops here if the count is off.
    ASSERT_EQ(n, cases.size());

    netStartLocalSession(0);
    for (Case& c : cases) {
        testdebug::text.clear();
        NetPacket in = received(c.message);
        // True only means that the type has a receiver, not that the message was accepted. The
        // debug text, cleared for each case, is what shows the refusal and its reason.
        EXPECT_TRUE(netDispatchGameMessage(in, 1));
        EXPECT_NE(testdebug::text.find(c.line), std::string::npos) << c.line << " / " << testdebug::text;
    }
    // No mount fired, the shield kept its 5 and no damage was filed, so the messages were refused
    // before they had any effect.
    EXPECT_EQ(g_fire.calls, 0);
    EXPECT_EQ(fore->charge, 5.0f);
    EXPECT_EQ(statsTotal(nullptr, nullptr, kBothTables), 0.0);
    freeMounts(ship);
}

TEST_F(CombatHostile, BadBoardingAndMovementFieldsAreDroppedByName)
{
    Ship* home = world.AddShip("Home", 1);
    home->netId = kPlayerShip;
    home->security = addSystem(home, nullptr, "Security");
    // Marines hang off the security system, which therefore has to be assigned first. Four healthy
    // ones at home and a party of two on the target are the numbers that must survive all the bad
    // messages.
    PeopleSetQuantity(marinesNewRecord(home->security)->group, kPeopleHealthy, 4);
    Ship* target = world.AddShip("Target", 2);
    target->netId = kHostShip;
    netRecordBoardingParty(home, target, 2, nullptr, 0, false);
    const int sectorBefore = home->sector[2];
    struct Case {
        NetPacket message;
        const char* line;
    };
    std::vector<Case> cases(11);
    size_t n = 0;
    // More names than the body could hold, and a negative party.
    cases[n].message.Begin(kNetMsgBoardingParty).WriteInt(kPlayerShip).WriteInt(kHostShip).WriteInt(3).WriteInt(1000000).WriteString("Warp").Finish();
    // The body claims a million names but holds one, so the count has to be refused before it is
    // used to read or allocate.
    cases[n++].line = "message 25 dropped: bad name count";
    cases[n].message.Begin(kNetMsgBoardingParty).WriteInt(kPlayerShip).WriteInt(kHostShip).WriteInt(static_cast<uint32_t>(-3)).WriteInt(0).Finish();
    cases[n++].line = "message 25 dropped: bad marines";
    // After the ship come pairs of category and count, closed by -1. Each caller passes the tail
    // as it should stand in the body, including any missing end.
    auto returned = [&](std::initializer_list<int32_t> tail) {
        NetPacket& m = cases[n].message;
        m.Begin(kNetMsgPeopleReturned).WriteInt(kPlayerShip);
        for (int32_t v : tail) {
            m.WriteInt(static_cast<uint32_t>(v));
        }
        m.Finish();
    };
    returned({4, 1, -1});
    cases[n++].line = "message 26 dropped: bad category";
    returned({0, -5, -1});
    cases[n++].line = "message 26 dropped: bad count";
    // Pairs that run to the end of the body without the closing -1.
    returned({0, 1, 1, 1});
    cases[n++].line = "message 26 dropped: bad length";
    // This machine plays player 1 below, so the host's ship is not one it can take people back
    // for. The pairs themselves are well formed.
    cases[n].message.Begin(kNetMsgPeopleReturned).WriteInt(kHostShip).WriteInt(0).WriteInt(1).WriteInt(static_cast<uint32_t>(-1)).Finish();
    cases[n++].line = "message 26 dropped: bad home ship";
    // The party is expected to have 8 targets, as checked at the end, which makes index 8 the
    // first one past them.
    cases[n].message.Begin(kNetMsgSabotageDone).WriteInt(kHostShip).WriteInt(kPlayerShip).WriteInt(8).Finish();
    cases[n++].line = "message 51 dropped: bad index";
    for (uint8_t type : {kNetMsgGalaxyLocation, kNetMsgWarpOrder}) {
        NetPacket& m = cases[n].message;
        // A location comes from its ship's owner, a warp order goes to it.
        m.Begin(type).WriteInt(type == kNetMsgGalaxyLocation ? kHostShip : kPlayerShip);
        // Only the third value is wrong. In the order quadrant, sector, system it is the
        // quadrant's last axis, set to 4.
        for (int v : {0, 0, 4, 0, 0, 0, 0, 0, 0}) {
            m.WriteInt(static_cast<uint32_t>(v));
        }
        m.Finish();
        cases[n++].line = type == kNetMsgGalaxyLocation ? "message 42 dropped: bad location" : "message 43 dropped: bad location";
    }
    cases[n].message.Begin(kNetMsgEscortLink).WriteInt(2).WriteInt(0).WriteInt(kPlayerShip).Finish();
    cases[n++].line = "message 56 dropped: bad mode";
    cases[n].message.Begin(kNetMsgPartyDamage).WriteInt(kHostShip).WriteInt(kPlayerShip).WriteFloat(std::numeric_limits<float>::infinity()).Finish();
    cases[n++].line = "message 52 dropped: bad damage";
    ASSERT_EQ(n, cases.size());

    // Here the receiver is player 1 and the sender player 0, the reverse of the previous test,
    // because the messages concern the home ship that player 1 owns.
    netStartLocalSession(1);
    for (Case& c : cases) {
        testdebug::text.clear();
        NetPacket in = received(c.message);
        EXPECT_TRUE(netDispatchGameMessage(in, 0));
        EXPECT_NE(testdebug::text.find(c.line), std::string::npos) << c.line << " / " << testdebug::text;
    }
    EXPECT_EQ(PeopleGetQuantity(shipGetMarines(home), kPeopleAll), 4);
    BoardingParty* party = shipFindBoardingParty(home, target);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->targetCount, 8);
    EXPECT_EQ(PeopleGetQuantity(party->group, kPeopleHealthy), 2);
    EXPECT_EQ(home->sector[2], sectorBefore);
    // Out of order: a capture of a ship that holds no party of that home ship is ignored.
    NetPacket capture = message(kNetMsgShipCaptured);
    capture.WriteInt(kPlayerShip).WriteInt(kHostShip).Finish();
    NetPacket in = received(capture);
    EXPECT_TRUE(netDispatchGameMessage(in, 0));
    // The recorded party went from home to target, while the message claims a capture in the other
    // direction. The ship keeps its id and so its owner.
    EXPECT_EQ(home->netId, kPlayerShip);
}

TEST_F(CombatHostile, EveryCombatMessageCutAtEveryLengthOrOversized)
{
    Peer* a = inGame();
    Ship* ship = world.AddShip("Theirs", 1);
    ship->netId = kPlayerShip;
    giveMounts(ship);
    addSystem(ship, nullptr, "Fore Shield");
    Ship* mine = world.AddShip("Mine", 2);
    mine->netId = kHostShip;

    // Fixed size for the same reason as the case lists: several packets are filled through
    // references that a reallocation would break. The count is asserted once the list is complete.
    std::vector<NetPacket> whole(25);
    size_t n = 0;
    whole[n++].Begin(kNetMsgCollision).WriteInt(kPlayerShip).WriteInt(0).Finish();
    netWriteWeaponFire(whole[n++], ship, &ship->banks[1].mounts[0], mine);
    whole[n++].Begin(kNetMsgShieldFlash).WriteInt(kPlayerShip).WriteInt(0).WriteInt(-1).WriteFloat(1.0f).Finish();
    NetPacket& boom = whole[n++];
    boom.Begin(kNetMsgExplosion).WriteInt(kPlayerShip).WriteInt(1).WriteInt(0).WriteInt(0);
    for (int k = 0; k < 3 + 9; ++k) {
        boom.WriteInt(0);
    }
    boom.WriteFloat(1.0f).WriteInt(0).WriteInt(0).WriteInt(static_cast<uint32_t>(-1)).Finish();
    netWriteAreaDamage(whole[n++], mine, 5.0f, 0, 0, ship, 0, 0);
    NetPacket& hit = whole[n++];
    hit.Begin(kNetMsgShieldHit).WriteInt(kHostShip).WriteString("Fore Shield").WriteFloat(1.0f).WriteByte(0).WriteByte(0);
    for (int k = 0; k < 6; ++k) {
        hit.WriteFloat(0.0f);
    }
    hit.WriteShort(0).WriteInt(kPlayerShip).WriteBool(false).WriteBool(false).Finish();
    whole[n++].Begin(kNetMsgShieldDrain).WriteInt(kHostShip).WriteString("Fore Shield").WriteRaw8(1.0).Finish();
    NetPacket& blast = whole[n++];
    blast.Begin(kNetMsgBlastDamage).WriteInt(kHostShip).WriteFloat(0).WriteFloat(0).WriteFloat(0).WriteFloat(1.0f);
    blast.WriteShort(0).WriteFloat(5.0f).WriteFloat(0).WriteInt(0).WriteInt(0).WriteInt(0).WriteByte(0).WriteByte(0).Finish();
    whole[n++].Begin(kNetMsgSystemDestroyed).WriteInt(kPlayerShip).WriteString("Fore Shield").WriteBool(true).Finish();
    whole[n++].Begin(kNetMsgSystemRepaired).WriteInt(kPlayerShip).WriteString("Fore Shield").Finish();
    NetPacket& stat = whole[n++];
    stat.Begin(kNetMsgDamageStatistic).WriteInt(0).WriteInt(0).WriteInt(0).WriteInt(0).WriteRaw8(1.0);
    stat.WriteInt(0).WriteInt(0).WriteInt(0).Finish();
    // Boarding, movement, escort, slot ship and script callback messages.
    whole[n++].Begin(kNetMsgWarpPhase).WriteInt(kPlayerShip).WriteInt(1).Finish();
    whole[n++].Begin(kNetMsgBoardingParty).WriteInt(kPlayerShip).WriteInt(kHostShip).WriteInt(3).WriteInt(1).WriteString("Warp").Finish();
    whole[n++].Begin(kNetMsgPeopleReturned).WriteInt(kHostShip).WriteInt(0).WriteInt(2).WriteInt(static_cast<uint32_t>(-1)).Finish();
    for (uint8_t type : {kNetMsgGalaxyLocation, kNetMsgWarpOrder}) {
        NetPacket& m = whole[n++];
        m.Begin(type).WriteInt(kPlayerShip);
        for (int k = 0; k < 9; ++k) {
            m.WriteInt(1);
        }
        m.Finish();
    }
    whole[n++].Begin(kNetMsgWarpToShip).WriteInt(kPlayerShip).WriteInt(kHostShip).Finish();
    whole[n++].Begin(kNetMsgWarpArrival).WriteInt(kPlayerShip).Finish();
    whole[n++].Begin(kNetMsgSabotageDone).WriteInt(kPlayerShip).WriteInt(kHostShip).WriteInt(0).Finish();
    whole[n++].Begin(kNetMsgPartyDamage).WriteInt(kPlayerShip).WriteInt(kHostShip).WriteFloat(1.0f).Finish();
    whole[n++].Begin(kNetMsgEscortLink).WriteInt(1).WriteInt(kHostShip).WriteInt(kPlayerShip).Finish();
    whole[n++].Begin(kNetMsgShipCaptured).WriteInt(kPlayerShip).WriteInt(kHostShip).Finish();
    whole[n++].Begin(kNetMsgSlotShip).WriteShort(1).WriteInt(kPlayerShip).WriteBool(true).Finish();
    whole[n++].Begin(kNetMsgShipSwitch).WriteShort(1).WriteInt(kPlayerShip).WriteShort(2).WriteInt(0).Finish();
    netWriteScriptCallback(whole[n++], 1, 1, 0, 0, "x");
    ASSERT_EQ(n, whole.size());

    size_t sent = 0;
    testdebug::text.clear();
    for (const NetPacket& w : whole) {
        // Every cut short of the whole body, and the whole body with a byte too many.
        for (int32_t cut = 0; cut <= w.BodyLength() + 1; ++cut) {
            if (cut == w.BodyLength()) {
                continue;
            }
            NetPacket c;
            // Each damaged copy starts as a new packet of the same type, so its header matches the
            // shortened or lengthened body. The connection can still frame it, and the receiver of
            // that type has to notice the fault.
            c.Begin(w.Type());
            for (int32_t i = 0; i < cut; ++i) {
                // The original's body begins after the header, hence the offset. The one byte past
                // its end is filled with 0.
                c.WriteByte(i < w.BodyLength() ? w.Data()[kNetHeaderSize + i] : 0);
            }
            a->stream->Send(c.Finish());
            ++sent;
        }
    }
    // Waits for at least as many drop lines as packets sent. The text was cleared just before the
    // sending, so earlier lines do not count.
    ASSERT_TRUE(pump([sent] { return countOf(testdebug::text, " dropped") >= sent; }))
        << testdebug::text;
    // Each check matches messages in the list: no fire, no area damage passed on to the peer, no
    // script callback queued, no ship put in slot 1, no capture.
    EXPECT_EQ(g_fire.calls, 0);
    EXPECT_EQ(a->count(kNetMsgAreaDamage), 0);
    EXPECT_EQ(netPendingCallbackCount(), 0);
    EXPECT_EQ(SlotShipNetId(1), 0u);
    EXPECT_EQ(ship->netId, kPlayerShip);
    // The game goes on: a line of chat still arrives.
    a->stream->Send(message(kNetMsgChat).WriteBool(false).WriteInt(0).WriteFloat(1.0f).WriteString("still here").Finish());
    // The chat line uses the same connection as the damaged packets, so its arrival shows that
    // they neither closed the connection nor left it out of step.
    EXPECT_TRUE(pump([] { return std::string(chatLastLine()) == "Pilot: still here"; }));
    freeMounts(ship);
}

}  // namespace

}  // namespace combatmsg_test
