#include "game/qvnet/slot.h"

#include <gtest/gtest.h>

#include "game/qvnet/lobby.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/shipcfg.h"

namespace {

// A slot table without sockets: this machine hosts, as player 0.
class SlotRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        lobbyResetState();
        GameSettings& agreed = lobbyAgreedSettings();
        agreed.ships[0] = {{"Dreadnought", 150}, {"Destroyer", 200}};
        agreed.ships[1] = {{"Skiff", 50}, {"Cutter", 80}};
        agreed.ships[3] = {{"Hulk", 90}};
        InitSlotTable();
        ResetAllSlots();
        SetHost(true);
    }
    void TearDown() override
    {
        FreeSlotTable();
        lobbyResetState();
        shipcfgClearDefaults();
    }
    static void human(int i, int team)
    {
        SetSlotState(i, kSlotHuman);
        SetSlotTeam(i, team);
    }
    static void computer(int i, int team, int escort)
    {
        SetSlotState(i, kSlotComputer);
        SetSlotTeam(i, team);
        netSlot(i)->escortedSlot = static_cast<int16_t>(escort);
    }
};

TEST_F(SlotRules, ChoosingMovesToTheNextRaceWithAnAffordableShip)
{
    lobbyAgreedSettings().maxShipPoints = 100;
    netSlot(4)->race = 0;
    netSlot(4)->ship = 1;
    EXPECT_TRUE(SlotChooseRaceAndShip(4, -1));
    EXPECT_EQ(SlotRace(4), 1);
    EXPECT_EQ(SlotShip(4), 0);
    EXPECT_STREQ(SlotShipClassName(4), "Skiff");
    // Nothing moves the second time.
    EXPECT_FALSE(SlotChooseRaceAndShip(4, -1));

    // From race 2 the search passes the empty races to the Hulk.
    netSlot(4)->race = 2;
    EXPECT_TRUE(SlotChooseRaceAndShip(4, -1));
    EXPECT_EQ(SlotRace(4), 3);

    // No race affordable: back at the start with ship 0.
    lobbyAgreedSettings().maxShipPoints = 10;
    netSlot(4)->race = 1;
    netSlot(4)->ship = 1;
    EXPECT_TRUE(SlotChooseRaceAndShip(4, -1));
    EXPECT_EQ(SlotRace(4), 1);
    EXPECT_EQ(SlotShip(4), 0);

    // A race index beyond the table counts as the first race.
    lobbyAgreedSettings().maxShipPoints = -1;
    netSlot(4)->race = 9;
    SlotChooseRaceAndShip(4, -1);
    EXPECT_EQ(SlotRace(4), 0);
}

TEST_F(SlotRules, ButtonsWrap)
{
    netSlot(2)->race = 6;
    SlotNextRace(2);
    EXPECT_EQ(SlotRace(2), 0);
    EXPECT_STREQ(SlotRaceName(2), "Tarvesh");
    EXPECT_STREQ(RaceName(6), "Non-Aligned");
    SetSlotTeam(2, 14);
    SlotNextTeam(2);
    EXPECT_EQ(SlotTeam(2), 0);
    netSlot(2)->race = 1;
    netSlot(2)->ship = 1;
    SlotNextShip(2);
    EXPECT_EQ(SlotShip(2), 0);
    SlotSetShip(2, 5);
    EXPECT_EQ(SlotShip(2), 0);
    SlotSetShip(2, 1);
    EXPECT_EQ(SlotShip(2), 1);
}

TEST_F(SlotRules, EscortSearchFindsTheNextHumanOfTheTeam)
{
    human(0, 4);
    human(3, 4);
    human(5, 2);
    computer(7, 4, -1);
    SlotNextEscort(7);
    EXPECT_EQ(SlotEscortedSlot(7), 0);
    SlotNextEscort(7);
    EXPECT_EQ(SlotEscortedSlot(7), 3);
    SlotNextEscort(7);
    EXPECT_EQ(SlotEscortedSlot(7), 0);
    EXPECT_TRUE(SlotEscortValid(7));
    // No human on the team: no target, nothing moves.
    computer(8, 9, -1);
    EXPECT_FALSE(SlotHasEscortTarget(8));
    SlotNextEscort(8);
    EXPECT_EQ(SlotEscortedSlot(8), -1);
}

TEST_F(SlotRules, WhichMachineRunsASlot)
{
    human(0, 0);
    human(2, 1);
    computer(5, 0, 0);   // escorts the host
    computer(6, 1, 2);   // escorts player 2
    computer(7, 9, -1);  // a team without humans
    computer(8, 1, -1);  // a team with a human, no escort chosen
    struct Case {
        int local;
        bool host;
        int slot;
        bool runsLocally;
        int controller;
    };
    const Case cases[] = {
        {0, true, 0, true, 0},   {0, true, 2, false, 2},  {0, true, 5, true, 0},  {0, true, 6, false, 2},
        {0, true, 7, true, 0},   {0, true, 8, false, 0},  {0, true, 9, false, -1}, {2, false, 6, true, 2},
        {2, false, 7, false, 0}, {2, false, 5, false, 0}, {2, false, 2, true, 2},
    };
    for (const Case& c : cases) {
        netSession().isHost = c.host;
        netSession().localPlayerId = static_cast<int16_t>(c.local);
        EXPECT_EQ(SlotRunsLocally(c.slot), c.runsLocally) << "local " << c.local << " slot " << c.slot;
        EXPECT_EQ(SlotController(c.slot), c.controller) << "local " << c.local << " slot " << c.slot;
    }
    netSession().localPlayerId = 0;
}

TEST_F(SlotRules, ResetGivesAnOpenSlotOnItsOwnTeam)
{
    human(6, 2);
    SetSlotName(6, "Pilot");
    SetSlotText(6, 4, "text", true);
    netSlot(6)->locked = 1;
    ResetSlot(6);
    EXPECT_EQ(SlotState(6), kSlotOpen);
    EXPECT_EQ(SlotTeam(6), 6);
    EXPECT_STREQ(SlotName(6), "");
    EXPECT_STREQ(SlotText(6, 4), "");
    EXPECT_FALSE(SlotLocked(6));
    // Reset with "None", then the slot's (empty) name.
    EXPECT_STREQ(SlotConfiguration(6)->name, "");
    // Slots outside the table read as closed and are never written.
    EXPECT_EQ(SlotState(15), kSlotClosed);
    EXPECT_EQ(netSlot(-1), nullptr);
    SetSlotState(15, kSlotHuman);
    SetSlotText(3, 32, "x", true);
    EXPECT_STREQ(SlotText(3, 32), "");
}

}  // namespace
