#include "engine/d3d_frame.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/base/misc.h"
#include "game/shell/view.h"
#include "game/ui/window.h"
#include "tests/support/fake_clock.h"
#include "zwk/screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The 16-bit mode with its render device, the way start-up makes it.
class PauseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainResetViewState();
        mainResetFrameState();
        ASSERT_EQ(screen_start_640x480x16(), 0);
        // The device's surfaces are known to the back-buffer locks once a frame has run.
        d3d_BeginFrame();
        d3d_EndFrame();
        mainSaveDrawHooks();
    }
    void TearDown() override
    {
        mainRestoreDrawHooks();
        mainResetViewState();
        eventQueueFree();
        d3d_FrameReset();
        screen_release();
    }

    static void fill_back(uint16_t colour)
    {
        ASSERT_EQ(d3d_LockBuffer(0), 1);
        for (int y = 0; y < 480; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch);
            for (int x = 0; x < 640; ++x) {
                row[x] = colour;
            }
        }
        d3d_UnlockBuffer();
    }
    static uint16_t back(int x, int y)
    {
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        const uint16_t p =
            reinterpret_cast<const uint16_t*>(g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch)[x];
        d3d_UnlockBuffer();
        return p;
    }
    static uint16_t half(uint16_t a, uint16_t b) { return ((a >> 1) & 0x7BEF) + ((b >> 1) & 0x7BEF); }
};

TEST_F(PauseTest, PausedWindowShowsTheFrozenPictureThroughColourOneAndHalfTonesTheRest)
{
    const uint16_t frozen = 0x07E0;  // green
    fill_back(frozen);
    ASSERT_EQ(screen_upload_palette_entry(5, 63, 0, 0), 0);
    const uint16_t red = screen_get_color_table16()[5];

    mainSetInSpace(1);
    mainPauseGame(1);
    ASSERT_EQ(mainIsPaused(), 1);
    ASSERT_NE(mainPauseCapture(), nullptr);
    EXPECT_EQ(mainPauseCapture()[100 * 640 + 100], frozen);

    // The picture changes behind the pause; the box is drawn over the capture, not over it.
    fill_back(0x001F);
    // A 4 x 2 block (colours 1, 1, 5, 5) drawn over the right edge of 640 x 480.
    const uint8_t block[8] = {1, 1, 5, 5, 1, 1, 5, 5};
    screen_window_blit(block, 4, 2, 0, 0, 4, 2, 637, 10);
    EXPECT_EQ(back(637, 10), frozen);
    EXPECT_EQ(back(638, 11), frozen);
    EXPECT_EQ(back(639, 11), half(red, frozen));
    EXPECT_EQ(back(636, 10), 0x001F);  // outside the block: untouched

    // The pointer's hooks: black shows the frozen picture, other colours are half-toned.
    const uint8_t pointer[2] = {0, 5};
    screen_blit(pointer, 2, 1, 0, 0, 2, 1, 20, 20);
    EXPECT_EQ(back(20, 20), frozen);
    EXPECT_EQ(back(21, 20), half(red, frozen));

    mainPauseGame(0);
    EXPECT_EQ(mainIsPaused(), 0);
    EXPECT_EQ(mainPauseCapture(), nullptr);
}

// Out of space (a conversation after the flight) no frame shows the back buffer, nor is there a
// frozen picture: a pause keeps the window system's own hooks, which draw the window as it is.
TEST_F(PauseTest, OutOfSpaceAPauseKeepsTheWindowSystemsOwnHooks)
{
    fill_back(0x07E0);
    ASSERT_EQ(screen_upload_palette_entry(5, 63, 0, 0), 0);
    const uint16_t* table = screen_get_color_table16();
    ASSERT_EQ(mainInSpace(), 0);
    const MainDrawHooks before = mainCurrentDrawHooks();

    mainPauseGame(1);
    ASSERT_EQ(mainIsPaused(), 1);
    EXPECT_EQ(mainPauseCapture(), nullptr);
    EXPECT_EQ(mainCurrentDrawHooks().window_blit, before.window_blit);
    EXPECT_EQ(mainCurrentDrawHooks().blit, before.blit);
    const uint8_t block[8] = {1, 1, 5, 5, 1, 1, 5, 5};
    screen_window_blit(block, 4, 2, 0, 0, 4, 2, 300, 10);
    EXPECT_EQ(back(300, 10), table[1]) << "colour 1 is no window into a frozen picture";
    EXPECT_EQ(back(302, 10), table[5]) << "no half-tone";
    mainPauseGame(0);
    EXPECT_EQ(mainIsPaused(), 0);
}

TEST_F(PauseTest, ViewRectangleHooksKeepThePictureUnderTransparentPixels)
{
    fill_back(0x1234);
    mainSetViewRect(100, 100, 50, 50);
    mainSetGameDrawHooks();
    // Two pixels inside the view (0 and 5), one 0 outside it.
    const uint8_t block[3] = {0, 5, 0};
    screen_blit(block, 3, 1, 0, 0, 3, 1, 148, 120);
    EXPECT_EQ(back(148, 120), 0x1234);
    EXPECT_EQ(back(149, 120), screen_get_color_table16()[5]);
    EXPECT_EQ(back(150, 120), screen_get_color_table16()[0]);
    EXPECT_EQ(g_lockedBuffer.nesting, 0) << "the block's lock is given back";

    // Under a caller's lock the block nests in it and leaves it held.
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    const uint8_t keyed[3] = {0, 7, 5};
    screen_blit_transparent(keyed, 3, 1, 0, 0, 3, 1, 100, 130, 7);
    EXPECT_EQ(g_lockedBuffer.nesting, 1);
    d3d_UnlockBuffer();
    EXPECT_EQ(back(100, 130), 0x1234);
    EXPECT_EQ(back(101, 130), 0x1234);
    EXPECT_EQ(back(102, 130), screen_get_color_table16()[5]);
    EXPECT_EQ(g_lockedBuffer.nesting, 0);

    // A caller's lock of the Z buffer alone gives no colour pixels: the block draws through the
    // own hook and takes no lock of its own away with it.
    ASSERT_EQ(d3d_LockBuffer(4), 1);
    screen_blit(block, 3, 1, 0, 0, 3, 1, 100, 140);
    EXPECT_EQ(g_lockedBuffer.nesting, 1);
    d3d_UnlockBuffer();
    EXPECT_EQ(g_lockedBuffer.nesting, 0);
    EXPECT_EQ(back(101, 140), screen_get_color_table16()[5]);
}

// Frames on the fake clock, from a first one run 100 ms after the clock starts.
class Pause : public ::testing::Test {
protected:
    static void first_frame(uint32_t start_ms)
    {
        testclock::install(start_ms);
        timeReset();
        mainResetFrameState();
        mainResetViewState();
        timeGetMs();
        testclock::advance(100);
        mainFrame();
    }
    void TearDown() override
    {
        mainResetFrameState();
        eventQueueFree();
        testclock::uninstall();
    }
};

TEST_F(Pause, ResumeWithoutPauseResetsTheFrameStep)
{
    first_frame(20000);
    testclock::advance(40);
    mainFrame();
    EXPECT_EQ(mainGetFrameMs(), 40u);

    mainPauseGame(0);
    EXPECT_EQ(mainIsPaused(), 0);
    EXPECT_EQ(mainGetFrameMs(), 10u);
    testclock::advance(700);
    mainFrame();
    EXPECT_EQ(mainGetFrameMs(), 10u);
}

TEST_F(Pause, PausedFramesRunNoSimulationAndTheClocksComeBack)
{
    first_frame(5000);
    const int frames = mainGetFrameCount();
    testclock::advance(100);
    const double clock = timeGetSeconds();
    mainPauseGame(1);
    testclock::advance(2000);
    mainFrame();
    EXPECT_EQ(mainGetFrameCount(), frames);
    mainPauseGame(0);
    EXPECT_NEAR(timeGetSeconds(), clock, 1e-9);
}

int g_fired = 0;

void count_firing(void*)
{
    ++g_fired;
}

// A timed event 2 s from due when the game pauses is still 2 s from due when it resumes, however
// long the pause lasted: the clocks come back before the timers count on from them.
TEST_F(Pause, ATimerLeftAcrossAPauseKeepsItsTimeLeft)
{
    first_frame(5000);
    g_fired = 0;
    eventQueueAdd(count_firing, nullptr, 2000, __FILE__, __LINE__);
    mainPauseGame(1);
    testclock::advance(10000);
    mainFrame();
    mainPauseGame(0);
    testclock::advance(1990);
    eventQueueRun();
    EXPECT_EQ(g_fired, 0) << "the timer came due early";
    testclock::advance(20);
    eventQueueRun();
    EXPECT_EQ(g_fired, 1) << "the timer came due the pause's length late";
}

// Every game the front end starts begins from the clocks the first one began from; a timer and
// the mission deadline keep the time they had left.
TEST_F(Pause, ALaterGameStartsFromTheFirstGamesClocks)
{
    first_frame(5000);
    mainPauseGame(1);
    const double first_frame_clock = timeGetSeconds();
    const double first_mission_clock = timeGetGameSeconds();
    timeRestartPaused();
    mainPauseGame(0);
    EXPECT_NEAR(timeGetSeconds(), first_frame_clock, 1e-9);

    // A long first game.
    testclock::advance(600000);
    mainFrame();
    g_fired = 0;
    eventQueueAdd(count_firing, nullptr, 300, __FILE__, __LINE__);
    timeSetMissionDeadline(50.0);
    mainPauseGame(1);
    testclock::advance(5000);
    timeRestartPaused();
    mainPauseGame(0);
    EXPECT_NEAR(timeGetSeconds(), first_frame_clock, 1e-9);
    EXPECT_NEAR(timeGetGameSeconds(), first_mission_clock, 1e-9);
    EXPECT_NEAR(timeGetMissionDeadline() - timeGetGameSeconds(), 50.0, 1e-6);
    testclock::advance(290);
    eventQueueRun();
    EXPECT_EQ(g_fired, 0);
    testclock::advance(20);
    eventQueueRun();
    EXPECT_EQ(g_fired, 1);
}

// Without a deadline (the network scenario sets none) the mission clock shown counts each game's
// own time: 0 at the start of the first game and again of the second, whatever the first took and
// whatever ran before it.
TEST_F(Pause, WithoutADeadlineEveryGamesClockShowsItsOwnTime)
{
    first_frame(5000);
    testclock::advance(80000);  // the title and the lobby before the first game, not paused
    mainFrame();
    for (int game = 0; game < 2; ++game) {
        mainPauseGame(1);
        testclock::advance(20000);
        timeRestartPaused();
        mainPauseGame(0);
        EXPECT_NEAR(timeGetGameSeconds() - timeGetMissionDeadline(), 0.0, 1e-6) << "game " << game;
        testclock::advance(30000);
        mainFrame();
        EXPECT_NEAR(timeGetGameSeconds() - timeGetMissionDeadline(), 30.0, 1e-6) << "game " << game;
        testclock::advance(50000);
        mainFrame();
    }
}

TEST(View3D, CreateWithZerosRemovesTheViewAndWindowHooksFollowIt)
{
    mainResetViewState();
    windowResetLayer();
    Viewport* view = mainAttach3DView(3, 0, 0, 64, 48);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(mainGet3DView(), view);
    EXPECT_FLOAT_EQ(view->field_of_view, 0.8772f);
    EXPECT_EQ(view->centre_x, 32);
    EXPECT_EQ(view->centre_y, 24);

    // With a view every frame is rendered through it; once removed, none is.
    testclock::install(9000);
    timeReset();
    mainResetFrameState();
    polyRenderingOff();
    timeGetMs();
    testclock::advance(50);
    mainFrame();
    EXPECT_EQ(mainGetRenderedFrames(), 1);
    mainCreate3DView(0, 0, 0, 0);
    EXPECT_EQ(mainGet3DView(), nullptr);
    testclock::advance(20);
    mainFrame();
    EXPECT_EQ(mainGetRenderedFrames(), 1);
    EXPECT_EQ(mainGetFrameCount(), 2);
    polyRenderingOn();
    mainResetFrameState();
    eventQueueFree();
    testclock::uninstall();
    EXPECT_EQ(mainGet3DViewWindow(), -1);
    EXPECT_EQ(viewportGetCurrent(), nullptr);

    // Without a player ship there is no bridge window to hold a view.
    mainCreate3DView(10, 10, 64, 48);
    EXPECT_EQ(mainGet3DView(), nullptr);

    // Window flags on creation: every window loses 0x100, "fullscreen" also 0x81 and gains 0x42.
    uint32_t flags = 0x1FF;
    mainViewWindowCreated(0, "Panel", &flags);
    EXPECT_EQ(flags, 0x0FFu);
    flags = 0x181;
    mainViewWindowCreated(0, "FullScreen", &flags);
    EXPECT_EQ(flags, 0x042u);

    mainResetViewState();
}

TEST(View3D, RectanglesAgainstTheView)
{
    mainResetViewState();
    Rect32 r = {10, 10, 20, 20};
    EXPECT_EQ(miscRectInView(&r), 0);  // no view
    ASSERT_NE(mainAttach3DView(0, 0, 0, 32, 32), nullptr);
    mainSetViewRect(100, 50, 200, 100);
    struct Case {
        Rect32 in;
        int inside;
        Rect32 clipped;
    };
    const Case cases[] = {
        {{150, 60, 160, 70}, 1, {150, 60, 160, 70}},
        {{90, 40, 110, 60}, 1, {100, 50, 110, 60}},
        {{250, 100, 400, 300}, 1, {250, 100, 299, 149}},
        {{300, 60, 310, 70}, 0, {300, 60, 310, 70}},  // right of the view
        {{99, 40, 99, 60}, 0, {99, 40, 99, 60}},      // touches x - 1 only
        {{160, 60, 150, 70}, 0, {160, 60, 150, 70}},  // empty
    };
    for (const Case& c : cases) {
        Rect32 rect = c.in;
        EXPECT_EQ(miscRectInView(&rect), c.inside);
        EXPECT_EQ(miscClipRectToView(&rect), c.inside);
        EXPECT_EQ(rect.left, c.clipped.left);
        EXPECT_EQ(rect.top, c.clipped.top);
        EXPECT_EQ(rect.right, c.clipped.right);
        EXPECT_EQ(rect.bottom, c.clipped.bottom);
    }
    mainResetViewState();
}

}  // namespace
