/*
 * Checks how lobby slots are taken, cleared, cycled, teamed, escorted and cleared for a start, and
 * how one slot travels as a network record. The slot table, agreed settings and game phase outlive
 * a single test, so the fixture sets them up before each case and tears them down afterwards. The
 * tests act through lobby calls and then read the result back through the slot accessors.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/qvnet/lobby.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/shipcfg.h"
#include "game/qvnet/slot.h"

namespace {

class LobbySlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        lobbyResetState();
        // The ship lists are indexed by race: race 0 has one ship, race 2 has two, and the other
        // races get none here.
        lobbyAgreedSettings().ships[0] = {{"Dreadnought", 150}};
        lobbyAgreedSettings().ships[2] = {{"Skiff", 50}, {"Cutter", 80}};
        InitSlotTable();
        ResetAllSlots();
        SetHost(true);
        netSetGamePhase(0);
    }
    void TearDown() override
    {
        FreeSlotTable();
        lobbyResetState();
        shipcfgClearDefaults();
        // A start leaves the connect phase's peer table and deadline behind.
        peerconnReset();
    }
    // Returns the slot taken, or -1 on refusal. Slot -1 asks for an open one to be picked; the two
    // -1 values after the address leave race and ship unspecified, and the one after team names no
    // escorted slot.
    static int take(const char* name, int slot, int team = -1)
    {
        return lobbyTakeSlot(name, slot, false, kSlotHuman, NetAddress{}, -1, -1, team, -1, false);
    }
};

TEST_F(LobbySlots, TakingAndClearing)
{
    netSlot(0)->race = 2;
    EXPECT_EQ(take("Captain", 0), 0);
    // Race -1 keeps the slot's race.
    EXPECT_EQ(SlotRace(0), 2);
    EXPECT_EQ(take("Pilot", -1), 1);
    EXPECT_STREQ(SlotName(1), "Pilot");
    // Only -1 works as a wildcard: 15 and -2 are refused rather than redirected to an open slot.
    EXPECT_EQ(take("Bad", 15), -1);
    EXPECT_EQ(take("Bad", -2), -1);
    for (int i = 2; i < kNetSlots; ++i) {
        EXPECT_EQ(take("Crew", -1), i);
    }
    EXPECT_TRUE(NoOpenSlot());
    EXPECT_EQ(take("Late", -1), -1);
    lobbyClearSlot(4);
    EXPECT_EQ(SlotState(4), kSlotOpen);
    EXPECT_STREQ(SlotName(4), "");
    EXPECT_EQ(lobbyFirstOpenSlot(), 4);
    // Slot 0 still has race 2, whose list starts with the Skiff, while a cleared slot yields an
    // empty name.
    EXPECT_STREQ(lobbySlotShipName(0), "Skiff");
    EXPECT_STREQ(lobbySlotShipName(4), "");
}

TEST_F(LobbySlots, NewComputerSlotTakesTheLowestFreeTeam)
{
    take("Captain", 0, 1);
    take("Pilot", 1, 0);
    // Teams 1 and 0 are in use, so 2 is the lowest free one. Once slot 5 becomes a computer on
    // team 2, the next answer is 3.
    EXPECT_EQ(lobbyNewComputerTeam(), 2);
    lobbyCycleSlotState(5);  // open -> closed
    EXPECT_EQ(SlotState(5), kSlotClosed);
    lobbyCycleSlotState(5);  // closed -> computer
    EXPECT_EQ(SlotState(5), kSlotComputer);
    EXPECT_EQ(SlotTeam(5), 2);
    EXPECT_EQ(lobbyNewComputerTeam(), 3);
}

TEST_F(LobbySlots, EscortsFollowTheirHumansAcrossTeams)
{
    take("Captain", 0, 3);
    take("Pilot", 1, 3);
    lobbyTakeSlot("", 6, false, kSlotComputer, NetAddress{}, -1, -1, 3, 1, false);
    EXPECT_EQ(SlotEscortedSlot(6), 1);
    // The escorted human moves away: the escort takes the other human of its team.
    lobbyApplyPlayerSettings(1, false, 0, 0, 7, -1);
    EXPECT_EQ(SlotEscortedSlot(6), 0);
    // No human left on the team: no escort.
    lobbyApplyPlayerSettings(0, false, 0, 0, 8, -1);
    EXPECT_EQ(SlotEscortedSlot(6), -1);
}

TEST_F(LobbySlots, StartNeedsEveryJoinedHumanLockedButNotTheHost)
{
    take("Captain", 0);
    take("Pilot", 3);
    // A refusal leaves the phase at 0 and explains itself in chat.
    EXPECT_FALSE(lobbyCanStart());
    EXPECT_STREQ(lobbyLastChatLine(), "Not all players have locked their settings.");
    EXPECT_EQ(netGetGamePhase(), 0);
    netSlot(3)->locked = 1;
    // This is more than a query: success also advances the game phase and switches the lobby page.
    // Slot 0 is still unlocked here.
    EXPECT_TRUE(lobbyCanStart());
    EXPECT_GE(netGetGamePhase(), 2);
    EXPECT_EQ(lobbyCurrentPage(), 7);
}

TEST_F(LobbySlots, SlotRecordReadsBackAndItsFieldsAreChecked)
{
    lobbyTakeSlot("Pilot", 2, true, kSlotHuman, NetAddress{}, 2, 1, 5, -1, true);
    SetSlotText(2, 31, "last", true);
    SlotConfiguration(2)->crew = 12;
    NetPacket out;
    lobbyWriteSlotRecord(2, out);
    NetPacket in;
    in.LoadFromWire(out.Data(), out.BodyLength());
    static SlotRecordBody body;
    // Ship counts by race: race 2 has two, so ship 1 is its last valid index. With the single ship
    // in the second table, the same record is refused.
    const int counts[7] = {1, 0, 2, 0, 0, 0, 0};
    ASSERT_TRUE(netReadSlotRecord(in, body, counts));
    EXPECT_EQ(body.slot, 2);
    EXPECT_STREQ(body.name, "Pilot");
    EXPECT_TRUE(body.locked);
    EXPECT_EQ(body.race, 2);
    EXPECT_EQ(body.ship, 1);
    EXPECT_EQ(body.team, 5);
    EXPECT_TRUE(body.hostRouted);
    EXPECT_EQ(body.config.crew, 12);
    EXPECT_STREQ(body.texts[31], "last");
    EXPECT_STREQ(body.texts[0], "");

    // The ship must lie inside its race's list on this machine.
    const int fewer[7] = {1, 0, 1, 0, 0, 0, 0};
    NetPacket again;
    again.LoadFromWire(out.Data(), out.BodyLength());
    EXPECT_FALSE(netReadSlotRecord(again, body, fewer));
}

}  // namespace
