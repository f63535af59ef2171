#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

// The ships' names in the order their updates ran (each ship's in-use system reports every pass).
std::string g_order;

int note_update(Resource* r, int, int)
{
    g_order += r->ship->name;
    return 0;
}

class ShipPassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        mainSetFrameMs(100);
        g_order.clear();
    }
    void TearDown() override
    {
        shipSetObserver(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        teamReset();
        eventQueueFree();
        mainResetFrameState();
        testclock::uninstall();
    }
    // Ships named by the letters, in list order.
    std::map<char, Ship*> makeShips(const char* names)
    {
        std::map<char, Ship*> ships;
        for (const char* c = names; *c != '\0'; ++c) {
            Ship* ship = testship::makeShip(10.0f);
            ship->name[0] = *c;
            Resource* r = testship::addTop(ship, "Probe", 0.0f);
            r->flags |= kResInUse;
            r->callbacks[kResInUseFrame] = note_update;
            ships[*c] = ship;
        }
        return ships;
    }
    static void tow(Ship* tower, Ship* towed)
    {
        tower->tractorTarget = towed;
        towed->tractoredBy = tower;
    }
};

TEST_F(ShipPassTest, TowedShipsFollowTheirTowersAndEveryShipIsUpdatedOnce)
{
    struct Case {
        const char* list;
        const char* tows;  // pairs: tower, towed
        const char* order;
    };
    const Case cases[] = {
        {"AB", "AB", "AB"},
        {"BA", "AB", "AB"},
        {"CAB", "ABBC", "ABC"},    // C at B's own place, after A's
        {"BCA", "ABBC", "CAB"},    // B's place comes first: C, then A with B
        {"XBYA", "AB", "XYAB"},
    };
    for (const Case& c : cases) {
        SetUp();
        std::map<char, Ship*> ships = makeShips(c.list);
        for (const char* t = c.tows; t[0] != '\0'; t += 2) {
            tow(ships[t[0]], ships[t[1]]);
        }
        shipUpdateAll();
        EXPECT_EQ(g_order, c.order) << c.list << " " << c.tows;
        TearDown();
    }
}

TEST_F(ShipPassTest, FreedTowedShipThatWasNextDoesNotBreakTheWalk)
{
    struct Case {
        const char* list;
        char tower;
        char towed;
        const char* order;  // also the list left
    };
    const Case cases[] = {
        {"ABC", 'A', 'B', "AC"},
        // Freed while the pass is already fetching the ships ahead of the tower.
        {"ABCDEF", 'A', 'E', "ABCDF"},
    };
    for (const Case& c : cases) {
        SetUp();
        std::map<char, Ship*> ships = makeShips(c.list);
        tow(ships[c.tower], ships[c.towed]);
        ships[c.towed]->flags |= kShipDeletePending;
        shipUpdateAll();
        EXPECT_EQ(g_order, c.order) << c.list;
        std::string left;
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            left += ship->name[0];
        }
        EXPECT_EQ(left, c.order) << c.list;
        EXPECT_EQ(ships[c.tower]->tractorTarget, nullptr) << c.list;
        TearDown();
    }
}

TEST_F(ShipPassTest, DeletedTowerIsFreedBeforeItsTowedShipAndLetsItGo)
{
    // Freed, the tower lets go of its ship: it is updated in its own place when that comes later
    // in the walk, and from the next frame on in any case.
    struct Case {
        const char* list;
        const char* first;
    };
    for (const Case c : {Case{"AB", "B"}, Case{"BA", ""}}) {
        SetUp();
        std::map<char, Ship*> ships = makeShips(c.list);
        tow(ships['A'], ships['B']);
        ships['A']->flags |= kShipDeletePending;
        shipUpdateAll();
        EXPECT_EQ(g_order, c.first) << c.list;
        EXPECT_EQ(shipNext(nullptr), ships['B']);
        EXPECT_EQ(ships['B']->tractoredBy, nullptr);
        g_order.clear();
        shipUpdateAll();
        EXPECT_EQ(g_order, "B");
        TearDown();
    }
}

TEST_F(ShipPassTest, DeathObserverIsUpdatedLastAndFreedWhenDeleted)
{
    std::map<char, Ship*> ships = makeShips("OAB");
    shipSetObserver(ships['O']);
    shipUpdateAll();
    EXPECT_EQ(g_order, "ABO");
    ships['O']->flags |= kShipDeletePending;
    shipUpdateAll();
    EXPECT_EQ(shipGetObserver(), nullptr);
    EXPECT_EQ(shipNext(nullptr), ships['A']);
    EXPECT_EQ(shipInPass(), 0);
}

TEST_F(ShipPassTest, JammingTotalsTheJammersPowerPerTeam)
{
    std::map<char, Ship*> ships = makeShips("AB");
    for (Ship* ship : {ships['A'], ships['B']}) {
        ship->team = 3;
        ship->jamming = testship::addTop(ship, "Jamming", 4.0f);
    }
    shipUpdateAll();  // the jammers draw their power in this pass
    shipUpdateAll();
    EXPECT_FLOAT_EQ(teamGetJamming(3), 8.0f);
    EXPECT_FLOAT_EQ(teamGetJamming(4), 0.0f);
}

}  // namespace
