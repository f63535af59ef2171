#include "game/qvnet/shipchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/driver.h"
#include "game/base/keymap.h"
#include "game/qvnet/chat.h"
#include "game/qvnet/dispatch.h"
#include "game/qvnet/session.h"
#include "game/qvnet/shipmsg.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "netgame_support.h"
#include "session_fixture.h"
#include "tests/support/ai_world.h"

namespace shipchange_test {

namespace {

using netgametest::received;
using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;

// The host (player 0, team 0) in a running game with player 1; slots 2..4 fly computer ships.
class ShipChange : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        setShipPromptShown(false);
    }
    void TearDown() override
    {
        setShipPromptShown(false);
        shipSetPlayer(nullptr);
        // The first player's ship entered space, as in the game: the test leaves it as the game
        // does, or the tests after it start in space.
        mainLeaveSpace();
        netLeaveSpace();
        netEndLocalSession();
        chatFreeLines();
        SessionTest::TearDown();
    }
    Peer* inGame()
    {
        Peer* a = join("Pilot");
        netStartLocalSession(0);
        TakeConnectionsIntoGame();
        netProcessDeferred();
        return a;
    }
    // A ship with the id, flown by the slot (state computer, on the team) unless slot is -1.
    Ship* slotShip(int slot, uint32_t id, int team = 0, bool flown = false)
    {
        Ship* ship = world.AddShip("Escort", team);
        ship->netId = id;
        if (slot >= 0) {
            SetSlotState(slot, kSlotComputer);
            SetSlotTeam(slot, team);
            SetSlotShipNetId(slot, id);
            SetSlotShipFlag(slot, flown);
        }
        return ship;
    }
    // The types of the game messages the peer got since `from`, in order.
    static std::vector<int> typesSince(const Peer* p, size_t from, std::initializer_list<int> of)
    {
        std::vector<int> out;
        for (size_t i = from; i < p->got.size(); ++i) {
            for (int t : of) {
                out.push_back(p->got[i][3] == t ? t : -1);
            }
        }
        std::erase(out, -1);
        return out;
    }
    aiworld::World world;
};

TEST_F(ShipChange, KeysChooseAmongTheCandidates)
{
    netStartLocalSession(0);
    SetSlotTeam(0, 0);
    slotShip(2, 0x00000021u);
    slotShip(3, 0x00000022u, 1);               // another team
    slotShip(4, 0x00000023u, 0, true);         // flown by a player
    slotShip(5, 0);                            // no ship
    Ship* second = slotShip(6, 0x00000024u);
    ASSERT_EQ(shipPromptCandidateCount(), 2);
    EXPECT_EQ(shipPromptCandidateSlot(0), 2);
    EXPECT_EQ(shipPromptCandidateSlot(1), 6);
    EXPECT_EQ(shipPromptKeyChar(11), 'b');

    setShipPromptShown(true);
    struct Case {
        int code;
        int result;
    };
    // Escape closes; cursor and function codes and "no input" pass on; a missing candidate and
    // any other key are taken without effect.
    const Case cases[] = {{27, 0}, {319, -1}, {348, -1}, {-1, -1}, {-2, -1}, {'2', 1}, {'A', 1}, {'#', 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(shipPromptKey(c.code), c.result) << c.code;
    }
    EXPECT_EQ(shipGetPlayer(), nullptr);
    EXPECT_EQ(shipPromptKey('1'), 0);
    EXPECT_EQ(shipGetPlayer(), second);
    // The host's own ship keeps its id and its slot is now flown.
    EXPECT_EQ(second->netId, 0x00000024u);
    EXPECT_TRUE(SlotShipFlag(6));
}

TEST_F(ShipChange, TheHostTakingItsOwnShipClaimsTheSlotBeforeTheSwitch)
{
    Peer* a = inGame();
    Ship* ship = slotShip(2, 0x00000031u);
    const size_t from = a->got.size();
    shipTransferPlayer(nullptr, ship);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgShipSwitch) == 1; }));
    EXPECT_EQ(typesSince(a, from, {kNetMsgSlotShip, kNetMsgNewNetId, kNetMsgShipSwitch}),
              (std::vector<int>{kNetMsgSlotShip, kNetMsgShipSwitch}));
    NetPacket slot = a->last(kNetMsgSlotShip);
    int16_t s = 0;
    uint32_t id = 0;
    bool flag = false;
    slot.ReadShort(s).ReadInt(id).ReadBool(flag);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(id, 0x00000031u);
    EXPECT_TRUE(flag);
    NetPacket sw = a->last(kNetMsgShipSwitch);
    int16_t oldSlot = 0;
    uint32_t oldId = 0;
    int16_t newSlot = 0;
    uint32_t newId = 0;
    sw.ReadShort(oldSlot).ReadInt(oldId).ReadShort(newSlot).ReadInt(newId);
    EXPECT_EQ(oldSlot, -1);
    EXPECT_EQ(oldId, 0u);
    EXPECT_EQ(newSlot, 2);
    EXPECT_EQ(newId, 0u);
}

TEST_F(ShipChange, TakingAShipOwnedElsewhereRenamesItAndLeavesTheSlotFree)
{
    Peer* a = inGame();
    // Player 1's computer ship, taken here: it becomes this machine's under a new id.
    Ship* ship = slotShip(2, 0x01000031u);
    const size_t from = a->got.size();
    shipTransferPlayer(nullptr, ship);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgShipSwitch) == 1; }));
    EXPECT_EQ(typesSince(a, from, {kNetMsgSlotShip, kNetMsgNewNetId, kNetMsgShipSwitch}),
              (std::vector<int>{kNetMsgNewNetId, kNetMsgShipSwitch}));
    EXPECT_EQ(ship->netId >> 24, 0u);
    EXPECT_EQ(SlotShipNetId(2), 0x01000031u);
    EXPECT_FALSE(SlotShipFlag(2));
    NetPacket sw = a->last(kNetMsgShipSwitch);
    int16_t oldSlot = 0;
    uint32_t oldId = 0;
    int16_t newSlot = 0;
    uint32_t newId = 0;
    sw.ReadShort(oldSlot).ReadInt(oldId).ReadShort(newSlot).ReadInt(newId);
    EXPECT_EQ(newSlot, 2);
    EXPECT_EQ(newId, ship->netId);

    // Later lost: no slot holds its new id, so the switch names no old slot.
    shipSetPlayer(ship);
    shipChangeOnPlayerShipDied(ship);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgShipSwitch) == 2; }));
    sw = a->last(kNetMsgShipSwitch);
    sw.ReadShort(oldSlot).ReadInt(oldId).ReadShort(newSlot).ReadInt(newId);
    EXPECT_EQ(oldSlot, -1);
    EXPECT_EQ(oldId, ship->netId);
    EXPECT_EQ(newSlot, -1);
    EXPECT_EQ(newId, 0u);
}

TEST_F(ShipChange, ThePlayersShipDyingFreesItsSlotAndShowsThePrompt)
{
    Peer* a = inGame();
    Ship* mine = slotShip(0, 0x00000041u, 0, true);
    SetSlotState(0, kSlotHuman);
    slotShip(3, 0x00000042u);
    shipSetPlayer(mine);
    const int prompts = netShipChangePromptCount();
    shipChangeOnPlayerShipDied(mine);
    EXPECT_TRUE(shipPromptIsShown());
    EXPECT_EQ(netShipChangePromptCount(), prompts + 1);
    EXPECT_EQ(SlotShipNetId(0), 0u);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgShipSwitch) == 1; }));
    NetPacket sw = a->last(kNetMsgShipSwitch);
    int16_t oldSlot = 0;
    uint32_t oldId = 0;
    int16_t newSlot = 0;
    sw.ReadShort(oldSlot).ReadInt(oldId).ReadShort(newSlot);
    EXPECT_EQ(oldSlot, 0);
    EXPECT_EQ(oldId, 0x00000041u);
    EXPECT_EQ(newSlot, -1);
    // The drawing closes the prompt once no candidate is left.
    SetSlotShipFlag(3, true);
    shipPromptDraw();
    EXPECT_FALSE(shipPromptIsShown());
}

TEST_F(ShipChange, ASlotShipMessageIsAppliedOnlyToARealSlot)
{
    netStartLocalSession(1);
    NetPacket good = message(kNetMsgSlotShip);
    good.WriteShort(4).WriteInt(0x02000003u).WriteBool(true).Finish();
    NetPacket in = received(good);
    EXPECT_TRUE(netDispatchGameMessage(in, 0));
    EXPECT_EQ(SlotShipNetId(4), 0x02000003u);
    EXPECT_TRUE(SlotShipFlag(4));
    for (int16_t slot : {int16_t(15), int16_t(-1), int16_t(300)}) {
        testdebug::text.clear();
        NetPacket bad = message(kNetMsgSlotShip);
        bad.WriteShort(static_cast<uint16_t>(slot)).WriteInt(1).WriteBool(true).Finish();
        in = received(bad);
        EXPECT_TRUE(netDispatchGameMessage(in, 0));
        EXPECT_NE(testdebug::text.find("message 50 dropped: bad slot"), std::string::npos) << slot;
    }
}

TEST_F(ShipChange, TheMainLoopRoutesKeysToThePromptAfterTheChatLine)
{
    netStartLocalSession(0);
    SetSlotTeam(0, 0);
    Ship* escort = slotShip(2, 0x00000051u);
    setShipPromptShown(true);
    keySetFireEnabled(0);
    // Taken without effect: no second candidate.
    mainRouteInput('1');
    EXPECT_TRUE(shipPromptIsShown());
    // While the chat line is open it sees the codes first.
    mainRouteInput(13);
    ASSERT_TRUE(netChatIsShown());
    mainRouteInput('0');
    EXPECT_TRUE(shipPromptIsShown());
    chatClose();
    chatShow(false);
    // The first candidate's key gives the ship and closes the prompt with the fire keys back.
    mainRouteInput('0');
    EXPECT_FALSE(shipPromptIsShown());
    EXPECT_EQ(shipGetPlayer(), escort);
    EXPECT_EQ(keyFireEnabled(), 1);
    // Escape closes a prompt shown again.
    setShipPromptShown(true);
    mainRouteInput(27);
    EXPECT_FALSE(shipPromptIsShown());
}

}  // namespace

}  // namespace shipchange_test
