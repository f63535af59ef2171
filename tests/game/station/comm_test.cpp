// The communications station run headless: the objectives and log views, the hail list and the
// Hail button, the escort orders, the Comm system's set-up and its signal strength.
#include "game/station/comm.h"

#include "engine/object.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/station/objectives.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "tests/game/station/station_ship.h"
#include "tests/support/ui_screen.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CommStationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        small.build();
        small.ship->comm = small.ship->communications;
        std::snprintf(small.ship->comm->name, sizeof small.ship->comm->name, "Comm");
        other = shipNew();
        std::snprintf(other->name, sizeof other->name, "Raider");
        std::snprintf(other->className, sizeof other->className, "Cutter");
    }
    void TearDown() override
    {
        commListFree(small.ship);
        objectiveListFree(small.ship);
        small.ship->comm = nullptr;
        small.free();
        shipFree(other);
        stationReset();
        testui::stop();
    }
    stationtest::SmallShip small;
    Ship* other = nullptr;
};

TEST_F(CommStationTest, BriefListsVisibleObjectivesAndLogSwitches)
{
    objectiveAdd(small.ship, "a", "Find the convoy", 1);
    objectiveAdd(small.ship, "b", "Hidden aim", 0);
    objectiveAdd(small.ship, "c", "Return home", 1);
    commStationEnter(small.ship);
    CommView v = commStationView();
    ASSERT_EQ(v.infoItems, 2);
    EXPECT_STREQ(v.info[0], "Find the convoy");
    EXPECT_STREQ(v.info[1], "Return home");
    EXPECT_EQ(objectiveList(small.ship)->dirty, 0);
    objectiveSetVisible(small.ship, "a", 0);
    commButton(2, kEventPress);  // Log: the messages (none)
    EXPECT_EQ(commStationView().infoItems, 0);
    EXPECT_EQ(win_is_button_down(windowButtonGetId("Brief")), 0);
    commButton(1, kEventPress);
    v = commStationView();
    ASSERT_EQ(v.infoItems, 1);
    EXPECT_STREQ(v.info[0], "Return home");
    commStationLeave();
}

// Each scroll bar runs over the items that do not fit in its list: none for a short list, the
// rest for a long one (a bar over every item but one would scroll the list nearly empty).
TEST_F(CommStationTest, ScrollBarsRunOverTheItemsThatDoNotFit)
{
    objectiveAdd(small.ship, "a", "Find the convoy", 1);
    addCommEntry(small.ship, other, 1);
    commStationEnter(small.ship);
    EXPECT_EQ(commStationView().infoRange, 0);
    EXPECT_EQ(commStationView().hailRange, 0);
    commStationLeave();

    std::vector<Ship*> contacts;
    for (int i = 0; i < 30; ++i) {
        const std::string id = "o" + std::to_string(i);
        objectiveAdd(small.ship, id.c_str(), "Aim", 1);
        contacts.push_back(shipNew());
        addCommEntry(small.ship, contacts.back(), 1);
    }
    commStationEnter(small.ship);
    const CommView v = commStationView();
    EXPECT_GT(v.infoRange, 0);
    EXPECT_LT(v.infoRange, v.infoItems - 1) << "the rows shown at once are not scrolled over";
    EXPECT_GT(v.hailRange, 0);
    EXPECT_LT(v.hailRange, v.hails - 1);
    commStationLeave();
    commListFree(small.ship);
    for (Ship* s : contacts) {
        shipFree(s);
    }
}

TEST_F(CommStationTest, HailNeedsASelectedContact)
{
    addCommEntry(small.ship, other, 1);
    commStationEnter(small.ship);
    EXPECT_EQ(commStationView().hails, 1);
    commButton(0, kEventRelease);
    EXPECT_FALSE(commStationView().hailRequested) << "nothing selected";
    // The ship's second name unless it is flagged to show its own.
    commHailSelect(0);
    commStationFrame(0);
    commStationLeave();
}

TEST_F(CommStationTest, EscortOrderHighlightsOneLabel)
{
    commStationEnter(small.ship);
    commEscortButton(6, kEventPress);
    EXPECT_EQ(commStationView().order, 6);
    commEscortButton(2, kEventPress);
    EXPECT_EQ(commStationView().order, 2);
    EXPECT_EQ(win_is_button_down(windowButtonGetId("escort06")), 0);
    commEscortButton(2, kEventRelease);
    EXPECT_EQ(commStationView().order, -1);
    commStationLeave();
}

// The orders go to the wingman chosen in the hail list, else to the first of the formation; a ship
// that is no wingman of the player is never commanded, and one that leaves the formation is let go.
TEST_F(CommStationTest, EscortOrdersGoToAWingmanOfThePlayer)
{
    Ship* wingman = shipNew();
    Ship* second = shipNew();
    ASSERT_NE(shipAttachEscort(small.ship, wingman), nullptr);
    ASSERT_NE(shipAttachEscort(small.ship, second), nullptr);
    addCommEntry(small.ship, other, 1);
    addCommEntry(small.ship, second, 1);
    commStationEnter(small.ship);
    EXPECT_EQ(commStationView().escort, nullptr) << "none until one is chosen or ordered";
    commHailSelect(0);  // a stranger
    EXPECT_EQ(commStationView().escort, nullptr);
    commEscortButton(3, kEventPress);
    EXPECT_EQ(commStationView().escort, wingman) << "the first of the formation";
    commHailSelect(1);
    EXPECT_EQ(commStationView().escort, second);
    commEscortButton(6, kEventPress);
    EXPECT_EQ(commStationView().escort, second);
    shipDetachEscort(second, 1);
    commStationFrame(0);
    EXPECT_EQ(commStationView().escort, nullptr);
    commStationLeave();
    shipDetachAllEscorts(small.ship);
    shipFree(second);
    shipFree(wingman);
}

TEST_F(CommStationTest, SignalStrengthBySquaredDistance)
{
    Resource* comm = small.ship->comm;
    comm->output = 2.0f;
    Object3D a{};
    Object3D b{};
    small.ship->model = &a;
    other->model = &b;
    const struct {
        float d;  // distance along x; its square is what counts
        float strength;
    } cases[] = {{300.0f, 1.0f}, {200.0f, 2.0f}, {150.0f, 4.0f}, {100.0f, 6.0f}, {50.0f, 8.0f}};
    for (const auto& c : cases) {
        b.position.x = c.d;
        EXPECT_FLOAT_EQ(commSignalStrength(small.ship, other), c.strength) << c.d;
    }
    EXPECT_EQ(commSignalStrength(small.ship, nullptr), 0.0f);
    small.ship->model = nullptr;
    other->model = nullptr;
    EXPECT_EQ(commSignalStrength(other, small.ship), 0.0f) << "no Comm system";
    commResourceSetup(small.ship);
    EXPECT_NE(comm->callbacks[kResInUseFrame], nullptr);
    comm->flags |= kResInUse;
    comm->callbacks[kResInUseFrame](comm, 0, 0);
    EXPECT_EQ(comm->flags & kResInUse, 0u) << "a hail's use ends after its frame";
}

}  // namespace
