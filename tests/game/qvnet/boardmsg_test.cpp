/*
 * Plays through the boarding messages of a network game from both ends. Tests that send go through
 * netSendBoardingParty or netReturnPeople and then pump the connection until the joined peer has
 * the packet; tests that receive build a packet by hand and pass it to netDispatchGameMessage.
 * Results are read from the ships, marine groups and party records in the shared world. Which side
 * acts depends on the owner in a ship's net id and on the player number given to
 * netStartLocalSession.
 */
#include "game/qvnet/boardmsg.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/qvnet/chat.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/session.h"
#include "game/qvnet/shipmsg.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "netgame_support.h"
#include "session_fixture.h"
#include "tests/support/ai_world.h"

namespace boardmsg_test {

namespace {

using netgametest::addSystem;
using netgametest::received;
using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;

// The top byte of a net id is the number of the owning player: 0 for the host, 1 for the joined
// player.
constexpr uint32_t kHostShip = 0x00000007u;
constexpr uint32_t kPlayerShip = 0x01000005u;

// Takes the packet by value, so reading it to the end does not move the caller's read position.
// Fewer than four trailing bytes are ignored.
std::vector<int32_t> intsOf(NetPacket p)
{
    std::vector<int32_t> out;
    while (p.Remaining() >= 4) {
        int32_t v = 0;
        p.ReadInt(v);
        out.push_back(v);
    }
    return out;
}

// The host (player 0) in a running game with player 1.
class BoardingMessages : public SessionTest {
protected:
    void TearDown() override
    {
        // The session is wound down before the base fixture takes the connections away. The world
        // is a member, so its ships still exist while this runs.
        netLeaveSpace();
        netEndLocalSession();
        chatFreeLines();
        SessionTest::TearDown();
    }
    Peer* inGame()
    {
        // The peer joins first, then the local session starts as player 0 and the connections are
        // moved into the game. netProcessDeferred comes last to work off what the earlier steps
        // put aside.
        Peer* a = join("Pilot");
        netStartLocalSession(0);
        TakeConnectionsIntoGame();
        netProcessDeferred();
        return a;
    }
    // A ship with a Security system whose marine record holds the given healthy marines.
    Ship* withMarines(const char* name, uint32_t id, int marines)
    {
        Ship* ship = world.AddShip(name, 1);
        ship->netId = id;
        ship->security = addSystem(ship, nullptr, "Security");
        // Passing 0 still creates the marine record, so the ship can take people in later.
        PeopleSetQuantity(marinesNewRecord(ship->security)->group, kPeopleHealthy, marines);
        return ship;
    }
    bool dispatch(const NetPacket& m, int sender = 1)
    {
        // The built packet is turned into its received form first, because the dispatcher reads
        // from it. The sender is player 1 unless a test says otherwise.
        NetPacket in = received(m);
        return netDispatchGameMessage(in, sender);
    }
    aiworld::World world;
};

TEST_F(BoardingMessages, APartyIsCutToTheHealthyMarinesAndRecordedHere)
{
    Peer* a = inGame();
    Ship* home = withMarines("Home", kHostShip, 8);
    const char* const targets[] = {"Warp", "Sensors"};
    shipSetSabotageTargets(home, targets, 2);
    Ship* target = world.AddShip("Target", 2);
    target->netId = kPlayerShip;

    // Twelve are asked for but 8 are healthy, so 8 go and the ship keeps none.
    EXPECT_EQ(netSendBoardingParty(home, target, 12), 8);
    EXPECT_EQ(PeopleGetQuantity(shipGetMarines(home), kPeopleHealthy), 0);
    BoardingParty* party = shipFindBoardingParty(home, target);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(PeopleGetQuantity(party->group, kPeopleHealthy), 8);
    EXPECT_EQ(party->combatEvent, nullptr);  // the owner of the target fights the rounds
    // Nothing left to send: nothing goes.
    EXPECT_EQ(netSendBoardingParty(home, target, 3), 0);

    ASSERT_TRUE(pump([a] { return a->count(kNetMsgBoardingParty) == 1; }));
    NetPacket m = a->last(kNetMsgBoardingParty);
    uint32_t homeId = 0;
    uint32_t targetId = 0;
    int32_t count = 0;
    int32_t n = 0;
    char first[32];
    char second[32];
    // The packet holds the home id, the target id, the number of marines and the number of
    // sabotage targets, followed by that many names. Remaining() of 0 below shows that nothing
    // else is sent.
    m.ReadInt(homeId).ReadInt(targetId).ReadInt(count).ReadInt(n).ReadString(first).ReadString(second);
    EXPECT_EQ(homeId, kHostShip);
    EXPECT_EQ(targetId, kPlayerShip);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(first, "Warp");
    EXPECT_STREQ(second, "Sensors");
    EXPECT_EQ(m.Remaining(), 0);
}

TEST_F(BoardingMessages, AReceivedPartyBoardsWithItsTargetsOrTheDefaults)
{
    Ship* home = withMarines("Home", kPlayerShip, 0);
    Ship* target = world.AddShip("Target", 2);
    target->netId = kHostShip;
    netStartLocalSession(0);
    NetPacket m = message(kNetMsgBoardingParty);
    // Six marines with a target count of 0, so no names follow and the party gets the default list
    // of 8 targets.
    m.WriteInt(kPlayerShip).WriteInt(kHostShip).WriteInt(6).WriteInt(0).Finish();
    EXPECT_TRUE(dispatch(m));
    BoardingParty* party = shipFindBoardingParty(home, target);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(PeopleGetQuantity(party->group, kPeopleHealthy), 6);
    EXPECT_EQ(party->targetCount, 8);
    // The target ship belongs to this machine, so the combat rounds are run here.
    EXPECT_NE(party->combatEvent, nullptr);
    // A second transport joins the same party.
    NetPacket more = message(kNetMsgBoardingParty);
    // Two more marines bring the existing party from 6 to 8; no second record is made for the same
    // pair of ships.
    more.WriteInt(kPlayerShip).WriteInt(kHostShip).WriteInt(2).WriteInt(1).WriteString("Warp").Finish();
    EXPECT_TRUE(dispatch(more));
    EXPECT_EQ(shipFindBoardingParty(home, target), party);
    EXPECT_EQ(PeopleGetQuantity(party->group, kPeopleHealthy), 8);
}

TEST_F(BoardingMessages, ReturningPeopleEmptiesTheCategoriesInOrder)
{
    Peer* a = inGame();
    Ship* home = withMarines("Home", kPlayerShip, 1);
    Ship* target = world.AddShip("Target", 2);
    target->netId = kHostShip;
    // The party has 3 healthy and, after the next line, 4 wounded. Returning 5 takes all 3 healthy
    // first and then 2 wounded, which leaves 2 wounded aboard.
    BoardingParty* party = netRecordBoardingParty(home, target, 3, nullptr, 0, false);
    PeopleSetQuantity(party->group, kPeopleWounded, 4);

    EXPECT_EQ(netReturnPeople(party, 5), 5);
    EXPECT_EQ(PeopleGetQuantity(party->group, kPeopleHealthy), 0);
    EXPECT_EQ(PeopleGetQuantity(party->group, kPeopleWounded), 2);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgPeopleReturned) == 1; }));
    // After the ship id come pairs of category and number, 0 with 3 and 1 with 2, and -1 ends the
    // list.
    EXPECT_EQ(intsOf(a->last(kNetMsgPeopleReturned)), (std::vector<int32_t>{int32_t(kPlayerShip), 0, 3, 1, 2, -1}));

    // The home ship's owner takes them in.
    netStartLocalSession(1);
    EXPECT_TRUE(dispatch(a->last(kNetMsgPeopleReturned), 0));
    EXPECT_EQ(PeopleGetQuantity(shipGetMarines(home), kPeopleHealthy), 4);
    EXPECT_EQ(PeopleGetQuantity(shipGetMarines(home), kPeopleWounded), 2);
}

TEST_F(BoardingMessages, ReportsFindTheHomeMachinesRecordOfTheParty)
{
    Ship* home = withMarines("Home", kHostShip, 0);
    Ship* target = world.AddShip("Target", 2);
    target->netId = kPlayerShip;
    const char* const targets[] = {"Warp", "Sensors"};
    BoardingParty* party = netRecordBoardingParty(home, target, 5, targets, 2, false);
    netStartLocalSession(0);
    // Reports name the target ship first and the home ship second, the reverse of the boarding
    // message. The caller appends the rest and finishes the packet.
    auto report = [](uint8_t type) {
        NetPacket m = message(type);
        m.WriteInt(kPlayerShip).WriteInt(kHostShip);
        return m;
    };
    // Removing index 0 moves Sensors down to the front, so a later report with index 0 means
    // Sensors.
    EXPECT_TRUE(dispatch(report(kNetMsgSabotageDone).WriteInt(0).Finish()));
    ASSERT_EQ(party->targetCount, 1);
    EXPECT_STREQ(party->targets[0], "Sensors");
    EXPECT_EQ(party->flags & kPartyTargetsEmpty, 0u);
    // An index past the list is refused; the last target done empties it.
    EXPECT_TRUE(dispatch(report(kNetMsgSabotageDone).WriteInt(1).Finish()));
    EXPECT_EQ(party->targetCount, 1);
    EXPECT_TRUE(dispatch(report(kNetMsgSabotageDone).WriteInt(0).Finish()));
    EXPECT_EQ(party->targetCount, 0);
    EXPECT_NE(party->flags & kPartyTargetsEmpty, 0u);

    // The exact losses are left open; the test asks only that fewer than 5 healthy marines remain.
    EXPECT_TRUE(dispatch(report(kNetMsgPartyDamage).WriteFloat(400.0f).Finish()));
    EXPECT_LT(PeopleGetQuantity(party->group, kPeopleHealthy), 5);
}

TEST_F(BoardingMessages, ACapturedShipTakesAnIdOfTheCapturingMachine)
{
    Peer* a = inGame();
    Ship* home = withMarines("Home", kHostShip, 0);
    Ship* target = world.AddShip("Target", 2);
    target->netId = kPlayerShip;
    netRecordBoardingParty(home, target, 5, nullptr, 0, false);
    NetPacket m = message(kNetMsgShipCaptured);
    m.WriteInt(kPlayerShip).WriteInt(kHostShip).Finish();
    // Sent over the peer's real connection instead of through dispatch, so the reply travels back
    // to the peer as well.
    a->stream->Send(m);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgNewNetId) == 1; })) << testdebug::text;
    // The new id has top byte 0, so the host now owns the ship. The party record is gone, and the
    // peer is told the old and new ids so that it can rename its copy.
    EXPECT_EQ(target->netId >> 24, 0u);
    EXPECT_NE(target->netId, kPlayerShip);
    EXPECT_EQ(shipFindBoardingParty(home, target), nullptr);
    NetPacket renamed = a->last(kNetMsgNewNetId);
    uint32_t oldId = 0;
    uint32_t newId = 0;
    renamed.ReadInt(oldId).ReadInt(newId);
    EXPECT_EQ(oldId, kPlayerShip);
    EXPECT_EQ(newId, target->netId);
}

TEST_F(BoardingMessages, LocationsWarpArrivalsAndEscortLinksReachTheCopies)
{
    Ship* leader = world.AddShip("Leader", 1);
    leader->netId = kPlayerShip;
    Ship* escort = world.AddShip("Escort", 1);
    escort->netId = 0x01000006u;
    netStartLocalSession(0);

    NetPacket where = message(kNetMsgGalaxyLocation);
    where.WriteInt(kPlayerShip);
    // Nine numbers follow the ship id. The sixth, 2, ends up in sector[2] and the seventh, 30, in
    // system[0].
    for (int v : {1, 2, 3, 0, 1, 2, 30, 4, 5}) {
        where.WriteInt(static_cast<uint32_t>(v));
    }
    EXPECT_TRUE(dispatch(where.Finish()));
    EXPECT_EQ(leader->sector[2], 2);
    EXPECT_EQ(leader->system[0], 30);

    EXPECT_TRUE(dispatch(message(kNetMsgWarpArrival).WriteInt(kPlayerShip).Finish()));
    EXPECT_NE(leader->flags2 & kShip2WarpArrival, 0u);

    // The first number is 1 to link and 0 to unlink, followed by the leader and the escort.
    // Unlinking sends 0 for the leader, so the escort's id alone has to be enough.
    EXPECT_TRUE(dispatch(message(kNetMsgEscortLink).WriteInt(1).WriteInt(kPlayerShip).WriteInt(0x01000006u).Finish()));
    EXPECT_EQ(shipGetEscortLeader(escort), leader);
    EXPECT_TRUE(dispatch(message(kNetMsgEscortLink).WriteInt(0).WriteInt(0).WriteInt(0x01000006u).Finish()));
    EXPECT_EQ(shipGetEscortLeader(escort), nullptr);
}

}  // namespace

}  // namespace boardmsg_test
