// The after-mission screens built into a managed window of a started window system: the blocks
// of the debriefing store printed in the block font (5 x 7 glyphs, 6 pixels a character), read
// back from the window's pixels by their colour.
#include "game/ui/debriefscreen.h"

#include "game/base/debrief.h"
#include "game/base/driver.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/station/objectives.h"
#include "game/ui/mainmenu.h"
#include "game/ui/optionpage.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class DebriefScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_NE(db_open_database(nullptr, nullptr, (std::filesystem::current_path().string() + "/").c_str(), 0),
                  nullptr);
        ASSERT_EQ(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_EQ(windowSelect("fullscreen"), 0);
        windowFill(0.0f, 0.0f, 0.0f);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        mainResetDebrief();
    }
    void TearDown() override
    {
        debriefScreenLeave();
        optionPageReset();
        mainResetDebrief();
        debug_set_output(nullptr);
        trackedCloseAll();
        testui::stop();
    }
    static int colour(unsigned r, unsigned g, unsigned b)
    {
        return color_index_of_rgb555((r << 10) | (g << 5) | b);
    }
    // The span of a colour on a row of the block box (x 30..409): first and last x, or -1.
    static std::pair<int, int> span(int y, int c)
    {
        int first = -1;
        int last = -1;
        for (int x = 30; x < 410; ++x) {
            if (testui::pixel(x, y) == c) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        return {first, last};
    }
    // A text of n characters centred in the box 380 wide at x 30.
    static std::pair<int, int> centred(const std::string& text)
    {
        const int width = static_cast<int>(text.size()) * 6 - 1;
        const int left = 30 + (380 - width - 1) / 2;
        return {left, left + width - 1};
    }
};

TEST_F(DebriefScreensTest, ObjectivesShowTheirOutcomeAndSkipUnknownStates)
{
    mainAddObjectiveBlock("Hold", 0);
    mainAddObjectiveBlock("Win", 2);
    mainAddObjectiveBlock("Odd", 7);
    mainAddObjectiveBlock("Live", 5);
    ASSERT_EQ(objectivesScreenEnter(), 1);
    // One line each, 8 rows and 12 between blocks: at y 90, 110, then the skipped one takes no room.
    struct Row {
        int y;
        std::string text;
        int colour;
    };
    const Row rows[] = {{90, "Hold", colour(31, 31, 11)},
                        {110, "Win (PASSED)", colour(31, 31, 31)},
                        {130, "Live (FAILED)", colour(31, 0, 0)}};
    for (const Row& r : rows) {
        const auto [first, last] = span(r.y + 3, r.colour);
        const auto [left, right] = centred(r.text);
        EXPECT_NEAR(first, left, 1) << r.text;
        EXPECT_NEAR(last, right, 6) << r.text;
    }
    EXPECT_NE(testdebug::text.find("Unrecognizable objective state!!!\n"), std::string::npos);
    EXPECT_EQ(objectivesScreenLeave(), 1);
}

// In flight (the in-game menu's page) the objectives are the player's ship's visible ones as they
// stand, not what an earlier mission stored; out of space the stored ones show.
TEST_F(DebriefScreensTest, InFlightTheObjectivesAreTheShipsOwn)
{
    Ship* ship = shipNew();
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(objectiveAdd(ship, "raiders", "Raiders", 1), 1);
    ASSERT_EQ(objectiveSetState(ship, "raiders", 1), 1);
    ASSERT_EQ(objectiveAdd(ship, "hidden", "Hidden", 0), 1);
    ASSERT_EQ(objectiveAdd(ship, "vesk", "Vesk", 1), 1);
    // Entering space empties the stores: what the flight stores after that is kept for the title.
    shipSetPlayer(ship);
    mainAddObjectiveBlock("Stored", 0);
    mainSetInSpace(1);
    ASSERT_EQ(objectivesScreenEnter(), 1);
    const int plain = colour(31, 31, 11);
    EXPECT_NEAR(span(93, colour(31, 31, 31)).first, centred("Raiders (PASSED)").first, 1);
    EXPECT_NEAR(span(113, plain).first, centred("Vesk").first, 1);
    EXPECT_EQ(span(133, plain).first, -1) << "a hidden or stored objective shown in flight";
    objectivesScreenLeave();
    mainSetInSpace(0);
    windowFill(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(objectivesScreenEnter(), 1);
    EXPECT_NEAR(span(93, plain).first, centred("Stored").first, 1);
    objectivesScreenLeave();
    shipSetPlayer(nullptr);
    shipFree(ship);
    shipReleaseFreed();
}

// Escape on any of the three pages goes back to the menu's first screen; other codes stay.
TEST_F(DebriefScreensTest, EscapeGoesBackToTheFirstScreen)
{
    struct Page {
        int (*enter)();
        int (*frame)(int);
        int (*leave)();
        int row;
    };
    const Page pages[] = {
        {debriefScreenEnter, debriefScreenFrame, debriefScreenLeave, kMenuDebrief},
        {statsScreenEnter, statsScreenFrame, statsScreenLeave, kMenuStats},
        {objectivesScreenEnter, objectivesScreenFrame, objectivesScreenLeave, kMenuObjectives},
    };
    for (const Page& p : pages) {
        mainMenuSetCurrentScreen(p.row);
        ASSERT_EQ(p.enter(), 1);
        EXPECT_EQ(p.frame('x'), 1);
        EXPECT_EQ(mainMenuCurrentScreen(), p.row);
        EXPECT_EQ(p.frame(27), 1);
        EXPECT_EQ(mainMenuCurrentScreen(), kMenuTitle) << "row " << p.row;
        p.leave();
    }
    mainMenuSetCurrentScreen(-1);
}

TEST_F(DebriefScreensTest, BlocksThatNoLongerFitAreNotPrinted)
{
    // 20 rows apiece from y 90: the nineteenth ends above 460, the twentieth has no room left.
    for (int i = 0; i < 30; ++i) {
        mainAddDebriefBlock("Block", nullptr);
    }
    ASSERT_EQ(debriefScreenEnter(), 1);
    const int c = colour(31, 31, 11);
    EXPECT_NE(span(90 + 18 * 20 + 3, c).first, -1);
    for (int y = 90 + 19 * 20; y < 480; ++y) {
        EXPECT_EQ(span(y, c).first, -1) << "row " << y;
    }
}

TEST_F(DebriefScreensTest, SpeechGoesBlockByBlockAndNothingIsMadeWithoutBlocks)
{
    ASSERT_EQ(debriefScreenEnter(), 1);
    EXPECT_EQ(debriefScreenFrame(-1), 1);
    EXPECT_EQ(debriefScreenSpeech(), nullptr);
    EXPECT_EQ(testdebug::text.find("sound file"), std::string::npos);
    debriefScreenLeave();

    // Speech that cannot be loaded is skipped, the next block's in the next frame, once a visit.
    mainAddDebriefBlock("First", "first");
    mainAddDebriefBlock("Second", "second");
    ASSERT_EQ(debriefScreenEnter(), 1);
    const std::string skipped = "Couldn't load sound file for debrief dialog.\n";
    auto skips = [&] {
        int n = 0;
        for (size_t at = testdebug::text.find(skipped); at != std::string::npos;
             at = testdebug::text.find(skipped, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(skips(), 1);
    debriefScreenFrame(-1);
    EXPECT_EQ(skips(), 2);
    debriefScreenFrame(-1);
    debriefScreenFrame(-1);
    EXPECT_EQ(skips(), 2);
    // A second enter within the visit does not start over; a new visit does.
    debriefScreenEnter();
    EXPECT_EQ(skips(), 2);
    debriefScreenLeave();
    debriefScreenEnter();
    EXPECT_EQ(skips(), 3);
}

}  // namespace
