/*
 * Tests window regions, polygons that report the pointer to callbacks, from the bare point test
 * through the dispatch of one frame to the tick that reads the mouse. The callbacks append the
 * region's name and event number to a shared list, which a test compares with the expected
 * sequence: 0 is press, 1 release, 2 enter, 3 leave and 4 hold. Dispatch remembers the pointer and
 * buttons of the frame before, so the order of steps within a test matters. The last tests cover
 * input filters and owner-drawn value displays, which the window layer also serves.
 */
#include "game/ui/region.h"
#include "game/ui/widget.h"
#include "game/ui/window.h"
#include "game/ui/window_region.h"
#include "game/ui/winmgr.h"

#include "tests/support/fake_clock.h"
#include "tests/support/ui_screen.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace region_test {

namespace {

using Events = std::vector<std::string>;
// Filled by both callbacks and emptied before each step by frame and tick_at, so it holds the
// events of one step.
Events g_events;
// Name of the region on_region deletes when it gets an enter event; null deletes nothing.
const char* g_delete_on_enter = nullptr;

void on_region(Region* region, int value, int event)
{
    (void)value;
    // Recorded before the deletion, so the enter that causes it is still in the list. The deletion
    // then happens while the dispatcher is in the middle of delivering.
    g_events.push_back(std::string(region->name) + " " + std::to_string(event));
    if (event == kEventEnter && g_delete_on_enter != nullptr) {
        windowRegionDelete(g_delete_on_enter);
    }
}

// The "r" tells right callbacks from left ones, so a test also sees that a region's left callback
// gets enter and leave before its right one.
void on_right(Region* region, int value, int event)
{
    (void)value;
    g_events.push_back(std::string(region->name) + " r" + std::to_string(event));
}

// Needs at least one point, since the first is read again to close the outline. The region belongs
// to the caller, who frees it with regionDelete.
Region* polygon(std::initializer_list<RegionPoint> points)
{
    Region* r = regionNew(0);
    for (const RegionPoint& p : points) {
        regionAddPoint(r, p.x, p.y);
    }
    // Closed as the window layer closes its regions.
    regionAddPoint(r, points.begin()->x, points.begin()->y);
    regionComputeBounds(r);
    return r;
}

class RegionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Time moves only when a test advances it, which makes the hold delay exact.
        testclock::install(1000);
        g_events.clear();
        g_delete_on_enter = nullptr;
        // The window must get id 0: frame dispatches to window 0 and tests look into its record.
        ASSERT_EQ(windowCreate("w", 0, 0, 200, 100, 0, 0), 0);
        ASSERT_EQ(windowSelect("w"), 0);
    }
    void TearDown() override
    {
        testclock::uninstall();
        testui::stop();
    }
    // Adds a region to the selected window. The callbacks are attached by name, so the name has to
    // be set first. A failed assertion leaves only this helper, not the test that called it.
    static void rect(const char* name, int left, int top, int right, int bottom)
    {
        ASSERT_EQ(windowRegionStart(4), 1);
        windowRegionAddRect(left, top, right, bottom, 0);
        ASSERT_EQ(windowRegionSetName(name), 1);
        windowRegionEnd();
        ASSERT_EQ(windowRegionSetCallback(name, on_region, 0), 1);
        ASSERT_EQ(windowRegionSetRightCallback(name, on_right, 0), 1);
    }
    // One frame of the region test; the events it delivered.
    static Events frame(int x, int y, int buttons)
    {
        // Bit 1 of buttons is the left button and 2 the right; 5 adds the held bit 4 to the left
        // one.
        g_events.clear();
        windowRegionDispatch(0, x, y, buttons);
        return g_events;
    }
};

TEST_F(RegionTest, QuadrantWindingPutsLeftAndTopEdgesInsideAndRightAndBottomEdgesOutside)
{
    Region* square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Region* triangle = polygon({{0, 0}, {10, 0}, {0, 10}});
    struct Case {
        const Region* region;
        int x, y;
        int inside;
    };
    // The triangle's slanted edge is x + y = 10. The point 5,4 sums to 9 and is inside, while 5,5
    // and 4,6 sum to 10, lie on the edge and count as outside.
    const Case cases[] = {
        {square, 5, 5, 1},   {square, 0, 0, 1},   {square, 0, 5, 1},   {square, 5, 0, 1},
        {square, 10, 10, 0}, {square, 10, 5, 0},  {square, 5, 10, 0},  {square, 10, 0, 0},
        {square, 0, 10, 0},  {square, 11, 5, 0},  {square, -1, 5, 0},  {triangle, 2, 2, 1},
        {triangle, 5, 4, 1}, {triangle, 5, 5, 0}, {triangle, 4, 6, 0}, {nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(regionContainsPoint(c.region, c.x, c.y), c.inside)
            << (c.region == square ? "square " : "triangle ") << c.x << "," << c.y;
    }
    // Before bounds are computed the box covers everything and the winding alone decides; a
    // region without points contains nothing.
    Region* open = regionNew(1);
    // One point was asked for, and the second place is for the closing copy.
    EXPECT_EQ(open->capacity, 2);
    EXPECT_EQ(regionContainsPoint(open, 0, 0), 0);
    for (const RegionPoint p : {RegionPoint{0, 0}, RegionPoint{10, 0}, RegionPoint{10, 10}, RegionPoint{0, 10}}) {
        regionAddPoint(open, p.x, p.y);
    }
    EXPECT_EQ(open->capacity, 5) << "grown one point at a time, room for the closing copy";
    // The place after the last point repeats the first, so this outline is closed without an
    // explicit closing point.
    EXPECT_EQ(open->points[4].x, 0);
    EXPECT_EQ(regionContainsPoint(open, 5, 5), 1);
    EXPECT_EQ(regionContainsPoint(open, 500, 5), 0);

    regionAddName(open, "0123456789012345678901234567890123456789");
    // Of the 40 characters given, 31 are kept.
    EXPECT_EQ(std::string(regionGetName(open)), "0123456789012345678901234567890");
    EXPECT_STREQ(regionGetName(nullptr), "<null>");
    regionDelete(open);
    regionDelete(square);
    regionDelete(triangle);
}

TEST_F(RegionTest, ButtonSequencesGiveEnterLeavePressReleaseAndHold)
{
    rect("A", 10, 10, 50, 50);
    // Shares the edge x = 50 with A. The left edge is inside and the right edge outside, so a
    // pointer at 50 is in B alone.
    rect("B", 50, 10, 90, 50);
    struct Step {
        int x, y, buttons;
        uint32_t advance;
        Events events;
        const char* why;
    };
    // The steps form one sequence, so inserting or reordering a step changes what the later ones
    // expect. The hold comes at 100 + 150 = 250 ms after the press, and 300 ms more bring no
    // second one.
    const Step steps[] = {
        {20, 20, 1, 0, {"A 2", "A r2"}, "entered with the left button down: enter, no press"},
        {20, 20, 1, 0, {}, "still held"},
        {20, 20, 0, 0, {}, "the release of a press made outside is ignored"},
        {20, 20, 1, 0, {"A 0"}, "a fresh press"},
        {20, 20, 5, 100, {}, "held 100 ms: not yet a hold"},
        {20, 20, 5, 150, {"A 4"}, "held 250 ms: hold"},
        {20, 20, 5, 300, {}, "no second press or hold from the held bits"},
        {120, 80, 1, 0, {"A 3", "A r3"}, "moved out while held: leave"},
        {120, 80, 0, 0, {}, "released outside: no release"},
        {20, 20, 0, 0, {"A 2", "A r2"}, "back in"},
        {20, 20, 1, 0, {"A 0"}, "pressed again: a fresh press"},
        {20, 20, 0, 0, {"A 1"}, "release"},
        {20, 20, 2, 0, {"A r0"}, "right press"},
        {20, 20, 0, 0, {"A r1"}, "right release"},
        {60, 20, 0, 0, {"A 3", "A r3", "B 2", "B r2"}, "A to B in one frame: A's leave before B's enter"},
    };
    for (const Step& s : steps) {
        // Advanced before the dispatch, so a step's time is what has passed since the step before.
        testclock::advance(s.advance);
        EXPECT_EQ(frame(s.x, s.y, s.buttons), s.events) << s.why;
    }
}

TEST_F(RegionTest, ACallbackThatDeletesARegionStopsDeliveryForTheFrame)
{
    rect("A", 10, 10, 50, 50);
    // Covers the same area as A, so both would be entered in one frame. D lies elsewhere, which
    // shows that deleting an untouched region is enough to stop delivery.
    rect("C", 10, 10, 50, 50);
    rect("D", 100, 10, 150, 50);
    g_delete_on_enter = "D";
    EXPECT_EQ(frame(20, 20, 0), (Events{"A 2"})) << "C's enter waits for the next frame";
    g_delete_on_enter = nullptr;
    // A counts as entered already, so its right enter, cut off in the last frame, does not come
    // later.
    EXPECT_EQ(frame(20, 20, 0), (Events{"C 2", "C r2"}));
    EXPECT_EQ(windowRegionExists("D"), 0);
    EXPECT_EQ(windowRegionExists("c"), 1);
    // Deleting a name that is gone gives 0, while a null name is accepted with 1.
    EXPECT_EQ(windowRegionDelete("D"), 0);
    EXPECT_EQ(windowRegionDelete(nullptr), 1);
    EXPECT_EQ(frame(20, 20, 0), (Events{}));
}

TEST_F(RegionTest, NamingBuildingAndDeliveringByHand)
{
    rect("A", 10, 10, 50, 50);
    rect("a", 60, 10, 90, 50);  // replaces the older region of that name
    EXPECT_EQ(frame(20, 20, 0), (Events{}));
    EXPECT_EQ(frame(70, 20, 0), (Events{"a 2", "a r2"}));

    // A region ended without points stays empty instead of reading a missing first point.
    ASSERT_EQ(windowRegionStart(0), 1);
    const int index = windowRegionEnd();
    // windowRegionEnd returns the region's place in the window's array. The name can still be
    // given after the end, as the next call shows.
    const Region* empty = windowGetRecord(0)->regions[index];
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(windowRegionSetName("x"), 1);
    EXPECT_EQ(frame(0, 0, 0), (Events{"a 3", "a r3"}));

    g_events.clear();
    // Events 0 to 4 go to the left callback and 5 to 9 to the right one as 0 to 4, so 7 arrives as
    // "a r2". The name is found in any case.
    for (int event = 0; event <= 9; ++event) {
        EXPECT_EQ(windowRegionRunProc("A", event), 1);
    }
    EXPECT_EQ(g_events, (Events{"a 0", "a 1", "a 2", "a 3", "a 4", "a r0", "a r1", "a r2", "a r3", "a r4"}));
    EXPECT_EQ(windowRegionRunProc("missing", 0), 0);

    int data = 5;
    EXPECT_EQ(windowRegionSetUserData("A", &data), 1);
    EXPECT_EQ(windowRegionGetUserData("a"), &data);
    EXPECT_EQ(windowRegionSetFlags("a", 0x10), 1);
    // The region named "a" was started while A still held place 0, so it sits in place 1.
    EXPECT_EQ(regionGetFlags(windowGetRecord(0)->regions[1]), 0x10);
}

// Moves the pointer to a screen point with these buttons and runs one region step.
void tick_at(int x, int y, int buttons)
{
    int hx = 0;
    int hy = 0;
    mouse_get_position(&hx, &hy);
    // The mouse takes movements, not positions, so the distance from the current position is fed.
    mouse_feed_event(x - hx, y - hy, buttons);
    g_events.clear();
    windowRegionsTick();
}

TEST_F(RegionTest, TheTickLeavesOneWindowsRegionsBeforeTestingTheNext)
{
    rect("A", 0, 0, 100, 100);
    // Starts at screen x 300, so the pointer at 320 is at 20 inside this window and hits V.
    ASSERT_EQ(windowCreate("v", 300, 0, 200, 100, 0, 0), 1);
    ASSERT_EQ(windowSelect("v"), 1);
    rect("V", 0, 0, 100, 100);
    tick_at(20, 20, 0);
    EXPECT_EQ(g_events, (Events{"A 2", "A r2"}));
    tick_at(320, 20, 0);
    EXPECT_EQ(g_events, (Events{"A 3", "A r3", "V 2", "V r2"}));
    tick_at(321, 20, 0);
    EXPECT_EQ(g_events, (Events{}));
    // V still counts as entered while regions are off. The move to A goes unreported until they
    // are on again, and then V's leave comes before A's enter.
    windowRegionsOff();
    tick_at(20, 20, 0);
    EXPECT_EQ(g_events, (Events{})) << "regions off";
    windowRegionsOn();
    tick_at(20, 20, 0);
    EXPECT_EQ(g_events, (Events{"V 3", "V r3", "A 2", "A r2"}));
    EXPECT_EQ(windowRegionsRefresh(), 1) << "A forgets the mouse and is entered again";
}

int g_filtered = 0;
std::vector<int> g_seen;
int consume_all(int code)
{
    g_seen.push_back(code);
    // Raised before it is tested, so counting from 0 each call returns 1, which consumes the code.
    return ++g_filtered > 0 ? 1 : 0;
}

TEST_F(RegionTest, FiltersSeeEveryCodeAndConsumeIt)
{
    // The filter's record is the test's own: a repeated run starts from nothing seen.
    g_seen.clear();
    g_filtered = 0;
    app_state.active = 1;
    input_push_code(65);
    EXPECT_EQ(windowGetInput(), 65);
    windowAddInputFilter(consume_all);
    input_push_code(66);
    // The filter swallows 66, so the caller sees -1. The second call finds the queue empty and
    // passes that -1 through the filter too.
    EXPECT_EQ(windowGetInput(), -1);
    EXPECT_EQ(windowGetInput(), -1);
    EXPECT_EQ(g_seen, (std::vector<int>{66, -1})) << "filters also see -1 when there is no input";
    windowSystemStop();
}

// A value display drawn by its owner is drawn and then put on the screen by the region step of
// every frame, also while input is read without the window layer's filters (a station screen's).
Events g_display;
void display_draw(void* owner)
{
    g_display.push_back(std::string(static_cast<const char*>(owner)) + " drawn");
}
void display_shown(void* owner)
{
    g_display.push_back(std::string(static_cast<const char*>(owner)) + " shown");
}

TEST_F(RegionTest, TheTickDrawsEveryValueDisplayAndPutsItOnTheScreen)
{
    g_display.clear();
    // Registered by address and handed back to both callbacks as their owner, so it must outlive
    // the ticks.
    static char gauge[] = "gauge";
    const int slot = win_register_value(windowGetCurrentId(), 10, 10, display_draw, display_shown, gauge, 2064, 0);
    ASSERT_GE(slot, 0);
    windowRegionsTick();
    EXPECT_EQ(g_display, (Events{"gauge drawn", "gauge shown"}));
    windowRegionsOff();
    g_display.clear();
    windowRegionsTick();
    EXPECT_EQ(g_display, (Events{"gauge drawn", "gauge shown"})) << "with the regions off as well";
    windowRegionsOn();
    // Otherwise the slot would keep pointing at this test's callbacks.
    win_unregister_value(slot);
}

}  // namespace

}  // namespace region_test
