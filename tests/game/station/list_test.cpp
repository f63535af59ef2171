/*
 * Drives the list and scroll devices on a headless screen and checks them by the pixels they draw
 * and the callbacks they make. The callbacks append numbers to one shared log, so a test can
 * compare both what was reported and in which order. The first tests build their own device, while
 * the later ones share a ready list, a fake clock and simulated clicks. That later fixture is
 * itself called ListDevice, which is why the code sits in its own namespace and the fixture names
 * the device type as ::ListDevice.
 */
#include "game/station/list.h"

#include "game/station/scroll.h"
#include "game/ui/window.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_screen.h"
#include "zwk/mouse.h"

#include <gtest/gtest.h>

#include <vector>

namespace list_test {

namespace {

using testui::pixel;

// The log of all callbacks in call order. Plain numbers are selected items or scroll values;
// offsets mark the other kinds: 1000 for a new top row, 100 for a double click and 200 for an
// activation.
std::vector<int> g_calls;

void record(int value)
{
    g_calls.push_back(value);
}

// Opens a screen named after the running test and selects a window at (0, 0), so device
// coordinates and the points read by pixel() agree.
class StationDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("station", 0, 0, 200, 100, 0, 0), 0);
        ASSERT_GE(windowSelect("station"), 0);
        g_calls.clear();
    }
    void TearDown() override { testui::stop(); }
};

const char* const kItems[] = {"zero", "one", "two", "three", "four", "five", "six", "seven"};

TEST_F(StationDeviceTest, ListFitsWholeRowsOrWrappedItemsFromTheEnd)
{
    ListDevice* list = listNew();
    ASSERT_NE(list, nullptr);
    // Rows of 7 + 2: a fourth row needs 27 + 7 pixels, so 33 holds three and 34 four.
    listSetItems(list, kItems, 8, 0, 2, 200, 100);
    // With n rows the height needed is 9 x (n - 1) + 7, or 25 for three. A height of 6 holds no
    // whole row, and 500 is capped by the eight items.
    for (const auto& [height, fit] : {std::pair{33, 3}, {34, 4}, {6, 0}, {500, 8}}) {
        listSetBox(list, 0, 0, 100, height);
        EXPECT_EQ(listFitItems(list), fit) << "height " << height;
    }
    // Wrapped to 28 pixels: "seven" takes two lines, "six" one; each item adds the gap of 2.
    listSetStyle(list, kListWrapped);
    // Fitting counts back from the last item. "seven" needs 2 x 7 + 2 = 16, which fills this box;
    // "six" adds 7 + 2, so both fit at 25.
    listSetBox(list, 0, 0, 28, 16);
    EXPECT_EQ(listItemLines(list, 7), 2);
    EXPECT_EQ(listItemLines(list, 6), 1);
    EXPECT_EQ(listFitItems(list), 1);
    listSetBox(list, 0, 0, 28, 25);
    EXPECT_EQ(listFitItems(list), 2);
    listFree(list);
}

TEST_F(StationDeviceTest, SelectionIsRefusedOutsideTheItemsAndScrolledIntoView)
{
    ListDevice* list = listNew();
    listSetBox(list, 10, 10, 100, 21);  // three rows of 7
    listSetItems(list, kItems, 8, 0, 0, 200, 100);
    listSetCallbacks(list, record, nullptr, nullptr);
    listSetScrollCallback(list, [](int top) { g_calls.push_back(1000 + top); });
    // Draws the rows and sets the visible count. It adds nothing to the log, or the check for
    // {1003} below would fail.
    listSetTop(list, 0);
    EXPECT_EQ(list->visible, 3);
    EXPECT_EQ(pixel(10, 10), 200) << "first row in the item colour";

    // Valid indices are 0 to 7. A refused selection leaves the old one, here none, in place.
    EXPECT_EQ(listSetSelection(list, 8), 0);
    EXPECT_EQ(listSetSelection(list, -1), 0);
    EXPECT_EQ(listGetSelected(list), -1);

    ASSERT_EQ(listSetSelection(list, 5), 1);
    // Three rows are visible, so the top becomes 5 - 3 + 1 = 3 and item 5 is drawn in the third
    // row, at y = 10 + 2 x 7 = 24.
    EXPECT_EQ(listGetTop(list), 3) << "the selection becomes the last visible row";
    EXPECT_EQ(pixel(10, 24), 100) << "selected row in the second colour";
    EXPECT_EQ(g_calls, (std::vector<int>{1003})) << "setting a selection does not report it";
    g_calls.clear();
    // Unlike listSetSelection this also reports the item, after the scroll it caused. Moving
    // upwards, the selection becomes the first visible row.
    ASSERT_EQ(listSelect(list, 1), 1);
    EXPECT_EQ(listGetTop(list), 1);
    EXPECT_EQ(g_calls, (std::vector<int>{1001, 1}));
    listFree(list);
}

TEST_F(StationDeviceTest, ScrollValueIsClampedReportedOnceAndDrawn)
{
    ScrollDevice* bar = scrollNew();
    ASSERT_NE(bar, nullptr);
    const uint8_t face[4 * 4] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    scrollSetBox(bar, 150, 10, 4, 44);
    scrollSetThumb(bar, face, 4, 4, 4);
    scrollSetFlags(bar, kScrollVertical);
    scrollSetCallbacks(bar, record, nullptr, nullptr);
    scrollSetLimits(bar, -1, 8);
    scrollSetRange(bar, 10, 2);

    scrollSetValue(bar, 5);
    // (44 - 4) x 5 / 10 = 20 pixels down the track.
    EXPECT_EQ(pixel(150, 30), 9);
    EXPECT_NE(pixel(150, 29), 9);
    // Setting the same value again must not call back, so the log holds 5 only once.
    scrollSetValue(bar, 5);
    scrollSetValue(bar, 12);
    EXPECT_EQ(bar->position, 8) << "held at the high limit";
    EXPECT_EQ(g_calls, (std::vector<int>{5, 8})) << "an unchanged value is not reported";
    EXPECT_EQ(scrollGetCurrent(), bar);

    // A disabled bar ignores new values; it is enabled again so that the next part can move it.
    scrollDisable(bar);
    scrollSetValue(bar, 1);
    EXPECT_EQ(bar->position, 8);
    scrollEnable(bar);

    // An empty range has no place for the thumb: nothing is drawn, nothing divides by it.
    scrollSetRange(bar, 0, 0);
    scrollSetValue(bar, 0);
    EXPECT_EQ(g_calls.back(), 0);
    scrollFree(bar);
    // Freeing the current bar also clears the current pointer, which would otherwise dangle.
    EXPECT_EQ(scrollGetCurrent(), nullptr);
}

TEST_F(StationDeviceTest, ArrowFacesAreCopiedAndDrawnPressedOrNormal)
{
    ScrollDevice* bar = scrollNew();
    // A sheet of pitch 6 holding a 2 x 2 normal face (5) and a pressed one (7) side by side.
    uint8_t sheet[2 * 6] = {5, 5, 7, 7, 0, 0, 5, 5, 7, 7, 0, 0};
    // Each sheet row is two normal pixels, two pressed pixels and two of padding, so the pressed
    // face starts at sheet + 2 and both faces step by the pitch of 6.
    scrollSetUpArrow(bar, sheet, sheet + 2, 20, 20, 2, 2, 6);
    // The down arrow gets no normal face, for the missing-face check at the end.
    scrollSetDownArrow(bar, nullptr, sheet + 2, 30, 20, 2, 2, 6);
    sheet[0] = 1;  // the device keeps its own copy
    // The two flags are the pressed states of the up and the down arrow.
    scrollDrawArrow(bar, 0, 1);
    EXPECT_EQ(pixel(20, 20), 5);
    EXPECT_EQ(pixel(21, 21), 5);
    EXPECT_EQ(pixel(31, 21), 7);
    EXPECT_TRUE(bar->downShown);
    // The down arrow goes back to normal but has no face for it, so its pressed pixels stay on the
    // screen.
    scrollDrawArrow(bar, 1, 0);
    EXPECT_EQ(pixel(20, 20), 7);
    EXPECT_EQ(pixel(31, 21), 7) << "a missing face is not drawn";
    scrollFree(bar);
}

// A list of rows 7 pixels high in the box (10, 10, 100, 21): three rows visible.
class ListDevice : public StationDeviceTest {
protected:
    void SetUp() override
    {
        // The base part comes first: it opens the window the list draws in and empties the log.
        StationDeviceTest::SetUp();
        testclock::install(10000);
        list = listNew();
        ASSERT_NE(list, nullptr);
        listSetBox(list, 10, 10, 100, 21);
        listSetItems(list, kNames, 6, 0, 0, 200, 100);
        listSetCallbacks(list, record, nullptr, nullptr);
        listSetDoubleClickCallback(list, [](int index) { g_calls.push_back(100 + index); });
        listSetActivateCallback(list, [](int index) { g_calls.push_back(200 + index); });
        listSetTop(list, 0);
    }
    // Undoes SetUp in reverse. The activation delay is set without naming a list, so it outlives
    // this one and is put back to the 1000 ms that the arrow key test counts on.
    void TearDown() override
    {
        listFree(list);
        textRegionSetDelay(1000);
        testclock::uninstall();
        StationDeviceTest::TearDown();
    }
    // A press and release at a screen point, after a while.
    void click(int x, int y, uint32_t after_ms = 0)
    {
        // Time passes before the press, so after_ms is the gap since the previous click; press and
        // release share one moment.
        testclock::advance(after_ms);
        for (int buttons : {1, 0}) {
            int hx = 0;
            int hy = 0;
            mouse_get_position(&hx, &hy);
            // The mouse takes movements, not positions, so the point is fed as a difference from
            // where the pointer is now.
            mouse_feed_event(x - hx, y - hy, buttons);
            listUpdate(list);
        }
    }
    static constexpr const char* kNames[] = {"alpha", "beta", "bravo", "brick", "charlie", "delta"};
    ::ListDevice* list = nullptr;
};

TEST_F(ListDevice, SecondClickWithin250MsIsADoubleClick)
{
    // The row is (18 - 10) / 7 = 1, so item 1 is selected.
    click(20, 18);
    EXPECT_EQ(g_calls, (std::vector<int>{1}));
    click(20, 18, 249);
    EXPECT_EQ(g_calls, (std::vector<int>{1, 101}));
    // The limit is exclusive: 249 ms made a double click, 250 does not. The item is already
    // selected, so this click reports nothing at all.
    click(20, 18, 250);
    EXPECT_EQ(g_calls, (std::vector<int>{1, 101})) << "250 ms apart is two clicks";
    click(20, 12, 10);
    EXPECT_EQ(g_calls.back(), 0) << "another item is a new selection";

    g_calls.clear();
    listSetClickMode(list, 1);
    click(20, 12, 10);
    click(20, 12, 10);
    EXPECT_EQ(g_calls, (std::vector<int>{0, 0})) << "single-click mode selects again, never a double click";
}

TEST_F(ListDevice, PressesOutsideTheRowsSelectNothing)
{
    // Static because a lambda without captures can reach it; it is zeroed here since it would keep
    // its value if the test ran again.
    static int outside = 0;
    outside = 0;
    listSetOutsideCallback(list, [] { ++outside; });
    // x = 5 is left of the box, which starts at 10.
    click(5, 12);
    EXPECT_EQ(outside, 1);
    listSetItems(list, kNames, 2, 0, 0, 200, 100);
    listSetTop(list, 0);
    click(20, 26);  // the third row is empty
    EXPECT_EQ(listGetSelected(list), -1);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ListDevice, HeldDownArrowMovesOnceThenRepeatsAfterHalfASecond)
{
    // The first press moves at once. While the key is held, calls are refused until 500 ms have
    // passed, and after that each call moves one item without further waiting.
    EXPECT_EQ(textRegionKey(list, 336, kTextKeyArrows), 1);
    EXPECT_EQ(listGetSelected(list), 0) << "nothing selected: the first item";
    testclock::advance(499);
    EXPECT_EQ(textRegionKey(list, 336, kTextKeyArrows), 0);
    testclock::advance(1);
    EXPECT_EQ(textRegionKey(list, 336, kTextKeyArrows), 1);
    EXPECT_EQ(textRegionKey(list, 336, kTextKeyArrows), 1);
    EXPECT_EQ(textRegionKey(list, 336, kTextKeyArrows), 1);
    EXPECT_EQ(listGetSelected(list), 3);
    EXPECT_EQ(listGetTop(list), 1) << "scrolled into view";
    // Reports that no key is down, which ends the hold, so the next arrow acts at once as a first
    // press.
    textRegionKey(list, -1, kTextKeyArrows);
    EXPECT_EQ(textRegionKey(list, 328, kTextKeyArrows), 1);
    EXPECT_EQ(listGetSelected(list), 2);
    // A second after the last arrow key the pending activation fires, handling no key.
    testclock::advance(1000);
    EXPECT_EQ(textRegionKey(list, -1, kTextKeyArrows), 0);
    EXPECT_EQ(g_calls.back(), 2) << "not yet: the keyboard must rest longer than the delay";
    testclock::advance(1);
    // At 1001 ms the pending activation fires for item 2 and uses up the call. It is then cleared,
    // so firing it again by hand returns 0.
    EXPECT_EQ(textRegionKey(list, 336, kTextKeyArrows), 0);
    EXPECT_EQ(g_calls.back(), 202);
    EXPECT_EQ(listGetSelected(list), 2) << "the key of the firing call is not handled";
    EXPECT_EQ(listFirePendingActivation(list), 0);
}

TEST_F(ListDevice, TypingFindsItemsByTheirFirstLetters)
{
    const int keys = kTextKeyTyping;
    // Case is ignored. Each further letter extends the prefix: "b" finds beta, "br" bravo and
    // "bri" brick.
    EXPECT_EQ(textRegionKey(list, 'B', keys), 1);
    EXPECT_EQ(listGetSelected(list), 1) << "the first item starting with b";
    EXPECT_EQ(textRegionKey(list, 'r', keys), 1);
    EXPECT_EQ(listGetSelected(list), 2) << "then the next whose second letter is r";
    EXPECT_EQ(textRegionKey(list, 'i', keys), 1);
    EXPECT_EQ(listGetSelected(list), 3);
    EXPECT_EQ(textRegionKey(list, 'x', keys), 0) << "no match ends the search";
    // "charlie" would match, but after a failed letter the search stays ended until an activation
    // clears it.
    EXPECT_EQ(textRegionKey(list, 'c', keys), 0);
    EXPECT_EQ(listGetSelected(list), 3);
    listFirePendingActivation(list);
    EXPECT_EQ(textRegionKey(list, 'd', keys), 1) << "a new search after the activation";
    EXPECT_EQ(listGetSelected(list), 5);
    EXPECT_EQ(textRegionKey(list, 'z', kTextKeyArrows), 0) << "typing needs its flag";
}

TEST_F(ListDevice, WrappedItemsAreHitByTheirLinesAndMayDrawThemselves)
{
    // 28 pixels hold four glyphs: "charlie" takes two lines of 7, the others one.
    static const char* const wrapped[] = {"charlie", "beta", "gamma"};
    listSetStyle(list, kListWrapped);
    listSetBox(list, 10, 10, 28, 40);
    listSetItems(list, wrapped, 3, 0, 0, 200, 100);
    static std::vector<int> drawn;
    drawn.clear();
    // The callback draws in place of the list and returns how many lines it used. Clicks follow
    // those lines: "charlie" covers y 10 to 23, "beta" 24 to 30 and "gamma" 31 to 37.
    listSetDrawItemCallback(list, [](int, const char* text, int, int, int, int, int, int, int index) {
        drawn.push_back(index);
        return text[0] == 'c' ? 2 : 1;
    });
    listSetTop(list, 0);
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list->visible, 3);
    click(20, 18);  // the second line of "charlie"
    EXPECT_EQ(listGetSelected(list), 0);
    click(20, 25);  // "beta" starts below both lines
    EXPECT_EQ(listGetSelected(list), 1);
    // Inside the box but past "gamma", so the selection stays on "beta".
    click(20, 45);  // below the last item
    EXPECT_EQ(listGetSelected(list), 1);
}

TEST_F(ListDevice, EmptyListHasNothingToSelect)
{
    listSetItems(list, nullptr, 0, 0, 0, 200, 100);
    listSetTop(list, 0);
    // With items and no selection, the down arrow picks the first one; with a count of 0 there is
    // nothing to pick, so the call returns 0 and the selection stays -1.
    EXPECT_EQ(listSelectNext(list), 0);
    EXPECT_EQ(listSelectPrevious(list), 0);
    EXPECT_EQ(textRegionKey(list, 'a', kTextKeyTyping), 0);
    EXPECT_EQ(listGetSelected(list), -1);
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace

}  // namespace list_test
