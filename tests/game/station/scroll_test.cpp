/*
 * Drives one vertical scroll bar with simulated mouse input, key codes and a fake clock, and
 * checks the positions it reports and the pixels it draws. The fixture builds a fresh window and
 * device for each test, and a callback appends the reported positions to a shared list. Mouse
 * tests go through a helper that advances the clock, feeds the pointer and runs one update, so
 * each call stands for a frame. Others call the step, drag and key functions directly and must
 * advance the clock themselves, because steps that follow too closely are refused.
 */
#include "game/station/scroll.h"

#include "engine/engine.h"
#include "game/base/config.h"
#include "game/ui/window.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_screen.h"
#include "zwk/mouse.h"

#include <gtest/gtest.h>

#include <vector>

namespace scroll_test {

namespace {

using testui::pixel;

// Global because the registered callback is a plain function with no access to the fixture; SetUp
// empties it so that no test sees the moves of an earlier one.
std::vector<int> g_moves;

void record(int position)
{
    g_moves.push_back(position);
}

// A vertical bar at x 150: first arrow (20..29), track 30..69 with a 4 x 10 thumb, second arrow
// (70..79); range 0..10 with a page of 3.
class ScrollDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        testclock::install(10000);
        ASSERT_GE(windowCreate("station", 0, 0, 200, 100, 0, 0), 0);
        ASSERT_GE(windowSelect("station"), 0);
        g_moves.clear();
        bar = scrollNew();
        ASSERT_NE(bar, nullptr);
        // One block filled with 9 serves as the thumb and as both faces of each arrow, so a 9 on
        // the screen shows that a face was drawn there.
        const std::vector<uint8_t> faces(4 * 10, 9);
        scrollSetBox(bar, 150, 30, 4, 40);
        scrollSetThumb(bar, faces.data(), 4, 10, 4);
        scrollSetUpArrow(bar, faces.data(), faces.data(), 150, 20, 4, 10, 4);
        scrollSetDownArrow(bar, faces.data(), faces.data(), 150, 70, 4, 10, 4);
        scrollSetFlags(bar, kScrollVertical);
        // The track of 40 rows less the thumb's 10 leaves 30 rows of travel, so each of the 10
        // steps moves the thumb 3 rows. The offsets expected below follow from this.
        scrollSetRange(bar, 10, 3);
        scrollSetValue(bar, 0);
        // Set last, so placing the bar at 0 cannot leave an entry in g_moves.
        scrollSetCallbacks(bar, record, nullptr, nullptr);
    }
    void TearDown() override
    {
        scrollFree(bar);
        testclock::uninstall();
        testui::stop();
    }
    // The pointer's hot spot to a window point with these buttons, then one frame of the device.
    void frame(int x, int y, int buttons, uint32_t after_ms = 0)
    {
        testclock::advance(after_ms);
        int hx = 0;
        int hy = 0;
        mouse_get_position(&hx, &hy);
        // The mouse is fed movement rather than a place, hence the difference from the present hot
        // spot.
        mouse_feed_event(x - hx, y - hy, buttons);
        scrollUpdate(bar);
    }
    ::ScrollDevice* bar = nullptr;
};

TEST_F(ScrollDevice, HeldArrowStepsAtOnceThenRepeatsAfterHalfASecondWhileOverIt)
{
    frame(151, 75, 1);
    EXPECT_EQ(g_moves, (std::vector<int>{1})) << "one step at the press";
    EXPECT_TRUE(bar->downShown);
    frame(151, 75, 1, 400);
    EXPECT_EQ(bar->position, 1) << "no repeat before 500 ms";
    // 400 + 100 ms reaches the 500 ms delay exactly, so the limit is inclusive.
    frame(151, 75, 1, 100);
    EXPECT_EQ(bar->position, 2);
    frame(151, 75, 1, 30);
    EXPECT_EQ(bar->position, 2) << "at most one step every 62 ms";
    // 30 + 32 = 62 ms since the last step, again just on the limit.
    frame(151, 75, 1, 32);
    EXPECT_EQ(bar->position, 3);
    // Off the arrow: shown normal, no steps; back on it: stepping resumes.
    frame(100, 75, 1, 100);
    EXPECT_EQ(bar->position, 3);
    EXPECT_FALSE(bar->downShown);
    frame(151, 75, 1, 100);
    EXPECT_EQ(bar->position, 4);
    EXPECT_TRUE(bar->downShown);
    frame(151, 75, 0, 10);
    EXPECT_FALSE(bar->downShown);
    EXPECT_FALSE(bar->held);
    // Letting go does not end the stepping state at once: only 10 ms have passed since the last
    // step.
    EXPECT_TRUE(scrollIsStepping(bar));
}

TEST_F(ScrollDevice, StepsReachCountWithoutHighLimitAndStopAtTheLimits)
{
    // Track clicks page by 3: 0 -> 3 -> 6 -> 9 -> 10, never past count.
    for (int i = 0; i < 5; ++i) {
        // Longer than the 62 ms between steps, so that each call is allowed to move.
        testclock::advance(100);
        scrollStep(bar, 3);
    }
    // Five calls give four entries: the third leaves 9, the fourth is cut to 10, and the fifth
    // changes nothing and so reports nothing.
    EXPECT_EQ(g_moves, (std::vector<int>{3, 6, 9, 10}));
    scrollSetLimits(bar, 2, 7);
    testclock::advance(100);
    // 10 - 20 is far below the range and lands on the low limit, 2, not on 0.
    scrollStep(bar, -20);
    EXPECT_EQ(bar->position, 2);
    testclock::advance(100);
    EXPECT_EQ(scrollStep(bar, -1), 0) << "already at the low limit";
    testclock::advance(100);
    scrollStep(bar, 20);
    EXPECT_EQ(bar->position, 7);
}

// The side is judged against the thumb's present place, which shifts with each page, so a mouse
// that keeps still can end up over the thumb.
TEST_F(ScrollDevice, TrackClicksPageOnlyWhileTheMouseStaysOnThatSide)
{
    frame(151, 60, 1);  // below the thumb at the top
    EXPECT_EQ(bar->position, 3);
    EXPECT_EQ(bar->part, kScrollTrackAfter);
    // The thumb is now at offset 9 (rows 39..48); row 45 is the thumb, so the repeat stops.
    frame(151, 45, 1, 600);
    EXPECT_EQ(bar->position, 3);
    // Row 65 is below the thumb again with the button still down, so paging goes on without a new
    // press.
    frame(151, 65, 1, 100);
    EXPECT_EQ(bar->position, 6);
}

TEST_F(ScrollDevice, DraggingTheThumbFollowsTheMouseAndStopsAtTheEnds)
{
    frame(151, 32, 1);  // grab the thumb 2 rows below its top
    EXPECT_TRUE(scrollIsDragging(bar));
    EXPECT_TRUE(g_moves.empty());
    // Offset 15 of a span of 30: the nearest position is 5.
    frame(151, 47, 1);
    EXPECT_EQ(bar->position, 5);
    EXPECT_EQ(bar->thumbOffset, 15);
    EXPECT_EQ(pixel(150, 45), 9);
    frame(151, 99, 1);
    EXPECT_EQ(bar->position, 10) << "past the end: count";
    EXPECT_EQ(bar->thumbOffset, 30);
    scrollSetLimits(bar, 1, 8);
    frame(151, 0, 1);
    EXPECT_EQ(bar->position, 1) << "before the start: the low limit";
    // The thumb stops where the limit stands, not at the track's end: 1 * 3 = 3 here, and 8 * 3 =
    // 24 below.
    EXPECT_EQ(bar->thumbOffset, 3);
    frame(151, 99, 1);
    EXPECT_EQ(bar->position, 8);
    EXPECT_EQ(bar->thumbOffset, 24);
    frame(151, 99, 0);
    EXPECT_FALSE(scrollIsDragging(bar));
}

TEST_F(ScrollDevice, EmptyRangeKeepsTheThumbAtTheStartAndDividesNothing)
{
    scrollSetRange(bar, 0, 0);
    // The drag is called without a press, so the grab offset is set by hand; row 60 would then ask
    // for offset 30 if there were a range.
    bar->grabOffset = 0;
    scrollDrag(bar, 151, 60);
    EXPECT_EQ(bar->thumbOffset, 0);
    EXPECT_TRUE(g_moves.empty());
    frame(151, 75, 1);
    EXPECT_EQ(scrollUpdate(bar), 0);
    EXPECT_TRUE(g_moves.empty());
}

TEST_F(ScrollDevice, PressStartedOutsideNeverActsAndDisabledDeviceIgnoresInput)
{
    // The button goes down away from the bar and stays down, so arriving on the arrow later is not
    // a press, even once the repeat delay has passed.
    frame(10, 10, 1);
    frame(151, 75, 1, 600);
    frame(151, 75, 1, 100);
    EXPECT_TRUE(g_moves.empty());
    frame(151, 75, 0);

    scrollDisable(bar);
    frame(151, 75, 1);
    EXPECT_EQ(scrollUpdate(bar), 0);
    EXPECT_EQ(scrollKey(bar, 336, kScrollKeyArrows), 0);
    scrollSetValue(bar, 4);
    EXPECT_TRUE(g_moves.empty());
}

TEST_F(ScrollDevice, KeysStepByTheirFlagsAndRepeatAfterHalfASecond)
{
    struct Case {
        int code, flags, expected;
    };
    // Each case starts from position 5 with no key held.
    const Case cases[] = {
        {336, kScrollKeyArrows, 6},   {328, kScrollKeyArrows, 4}, {333, kScrollKeyArrows, 5},
        {336, kScrollKeyPages, 5},    {337, kScrollKeyPages, 8},  {329, kScrollKeyPages, 2},
        {335, kScrollKeyEnds, 10},    {327, kScrollKeyEnds, 0},   {327, kScrollKeyArrows, 5},
        {65, 7, 5},
    };
    for (const Case& c : cases) {
        // Reports that no key is held; otherwise the next code would have to wait for the previous
        // key, as End does further down.
        scrollKey(bar, -1, 0);
        scrollSetValue(bar, 5);
        testclock::advance(100);
        scrollKey(bar, c.code, c.flags);
        EXPECT_EQ(bar->position, c.expected) << "code " << c.code << " flags " << c.flags;
    }
    scrollKey(bar, -1, 0);
    scrollSetValue(bar, 5);
    testclock::advance(100);
    EXPECT_EQ(scrollKey(bar, 336, kScrollKeyArrows), 1);
    testclock::advance(400);
    EXPECT_EQ(scrollKey(bar, 336, kScrollKeyArrows), 0) << "held: no repeat before 500 ms";
    EXPECT_EQ(scrollKey(bar, 335, kScrollKeyEnds), 0) << "End waits for the held key";
    // 500 ms after the first press. The refused calls in between neither restarted the delay nor
    // moved the bar, so two steps from 5 give 7.
    testclock::advance(100);
    EXPECT_EQ(scrollKey(bar, 336, kScrollKeyArrows), 1);
    EXPECT_EQ(bar->position, 7);
}

TEST_F(ScrollDevice, PicturesGiveTheBoxesTheirSizesAndAMissingOneLeavesItsFaceEmpty)
{
    // The picture reader goes through the engine's file functions, as in the game.
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    ASSERT_TRUE(testui::writePcx("up.pcx", 6, 5, std::vector<uint8_t>(30, 90)));
    ASSERT_TRUE(testui::writePcx("upp.pcx", 6, 5, std::vector<uint8_t>(30, 120)));
    ASSERT_TRUE(testui::writePcx("down.pcx", 6, 7, std::vector<uint8_t>(42, 150)));
    ASSERT_TRUE(testui::writePcx("thumb.pcx", 6, 3, std::vector<uint8_t>(18, 180)));
    // The second name of the down pair is its pressed face, which here cannot be loaded.
    scrollLoadPictures(bar, "upp.pcx", "up.pcx", 100, 10, "down.pcx", "missing.pcx", 100, 80, "thumb.pcx");
    EXPECT_EQ(bar->upW, 6);
    EXPECT_EQ(bar->upH, 5);
    EXPECT_EQ(bar->downH, 7);
    EXPECT_EQ(bar->thumbW, 6);
    EXPECT_EQ(bar->thumbH, 3);
    EXPECT_EQ(bar->position, -1);
    EXPECT_EQ(bar->downPressed.pixels, nullptr);
    // The pictures are remapped to the game palette: faces differ, none is empty.
    scrollDrawArrow(bar, 1, 1);
    const int pressed = pixel(100, 10);
    EXPECT_NE(pressed, 0);
    EXPECT_EQ(pixel(100, 80), 0) << "the missing pressed face is not drawn";
    scrollDrawArrow(bar, 0, 0);
    // The last pixel of the 6 x 5 up picture placed at 100, 10, so the whole face has been drawn.
    EXPECT_NE(pixel(105, 14), 0);
    EXPECT_NE(pixel(105, 14), pressed);
    EXPECT_NE(pixel(105, 86), 0);
    EXPECT_EQ(pixel(106, 86), 0) << "the box is the picture's size";
    // Loading again replaces the pictures (the sanitizer sees the earlier ones freed).
    scrollLoadPictures(bar, "upp.pcx", "up.pcx", 100, 10, "down.pcx", "down.pcx", 100, 80, "thumb.pcx");
    EXPECT_NE(bar->downPressed.pixels, nullptr);
}

}  // namespace

}  // namespace scroll_test
