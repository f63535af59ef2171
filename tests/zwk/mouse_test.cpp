/*
 * Drives the mouse pointer without a window or a real device and checks position, buttons, speed
 * and idle time. Input enters in two ways: mouse_feed_event hands motion and buttons straight to
 * the pointer code, while the host_mouse_push functions queue them at the device until mouse_poll
 * or mouse_wake reads them. Time stands still unless a test advances g_now, so repeat and idle
 * times are exact.
 */
#include "zwk/mouse.h"

#include <gtest/gtest.h>

#include "host/host_input.h"
#include "host/host_time.h"
#include "zwk/color.h"
#include "zwk/dinput.h"
#include "zwk/screen.h"

namespace mouse_test {

namespace {

uint32_t g_now = 1000;
uint32_t fake_ticks()
{
    return g_now;
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        host_set_tick_source(fake_ticks);
        host_input_reset();
        // The edges are inclusive: 639 and 479 are the last pixels the hotspot may reach.
        // TearDown's right and bottom of -1 make the rectangle empty.
        screen_rect = {0, 0, 639, 479};
        dinput_start();
        mouse_reset();
        ASSERT_EQ(mouse_start(), 0);
        // Shown without a screen: nothing is drawn, but the pointer moves and clicks.
        mouse_show_pointer();
        ASSERT_EQ(mouse_is_hidden(), 0);
    }
    void TearDown() override
    {
        mouse_reset();
        dinput_stop();
        host_set_tick_source(nullptr);
        screen_rect = {0, 0, -1, -1};
    }
};

TEST_F(MouseTest, HeldLeftButtonRepeatsItsPressEvery250Ms)
{
    // The press comes at 1000 and an event follows every 50 ms. At 1250 exactly 250 ms have passed
    // and the button is still just held (4); at 1300 the press is repeated on top of the hold (1 +
    // 4 = 5). The repeat restarts the wait, so 1350 gives 4 again.
    const int expected[] = {1, 4, 4, 4, 4, 4, 5, 4};
    for (int i = 0; i < 8; ++i) {
        mouse_feed_event(0, 0, 1);
        EXPECT_EQ(mouse_get_buttons(), expected[i]) << "event " << i;
        g_now += 50;
    }
    mouse_feed_event(0, 0, 0);
    // A release is reported for one event, 16 for the left button and 32 for the right, and is
    // gone at the next.
    EXPECT_EQ(mouse_get_buttons(), 16);
    mouse_feed_event(0, 0, 0);
    EXPECT_EQ(mouse_get_buttons(), 0);
    mouse_feed_event(0, 0, 2);
    EXPECT_EQ(mouse_get_buttons(), 2);
    mouse_feed_event(0, 0, 0);
    EXPECT_EQ(mouse_get_buttons(), 32);
}

TEST_F(MouseTest, MotionClampsTheHotspotToTheScreen)
{
    // Further than the screen is wide, so the hotspot ends at the edge wherever it started.
    mouse_feed_event(-2000, 0, 0);
    int x = -1;
    int y = -1;
    mouse_get_position(&x, &y);
    EXPECT_EQ(x, 0);
    Rect32 r;
    mouse_get_rect(&r);
    EXPECT_EQ(r.left, -1);  // the picture itself may leave the screen
    mouse_feed_event(5000, 5000, 0);
    mouse_get_position(&x, &y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    mouse_move_to(-5, 10);
    mouse_get_position(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 10);
}

TEST_F(MouseTest, HiddenPointerNeitherMovesNorClicks)
{
    int x0 = 0;
    int y0 = 0;
    mouse_get_position(&x0, &y0);
    mouse_hide_pointer();
    mouse_feed_event(10, 10, 1);
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(mouse_get_buttons(), 0);
}

// A click that wakes the hidden pointer is the cycle's read: the poll at the cycle's end leaves the
// device alone, so the press is still a press when the cycle's buttons are looked at.
TEST_F(MouseTest, AClickThatWakesThePointerKeepsItsPressThroughTheCycle)
{
    mouse_hide_pointer();
    mouse_begin_cycle();
    EXPECT_EQ(mouse_wake(), 0);  // nothing done: the pointer stays hidden
    EXPECT_EQ(mouse_is_hidden(), 1);
    mouse_end_cycle();

    // Pushed to the device, not fed as an event, so that mouse_wake has to do the reading itself.
    host_mouse_push_button(0, 1);
    mouse_begin_cycle();
    EXPECT_EQ(mouse_wake(), 1);
    EXPECT_EQ(mouse_is_hidden(), 0);
    mouse_poll();
    EXPECT_EQ(mouse_get_buttons(), MOUSE_LEFT_PRESSED);
    mouse_end_cycle();
    // The next cycle's poll sees the button still down: held.
    mouse_begin_cycle();
    mouse_poll();
    EXPECT_EQ(mouse_get_buttons(), MOUSE_LEFT_HELD);
    mouse_end_cycle();
}

TEST_F(MouseTest, SpeedScalesDeviceMotion)
{
    mouse_set_speed(2.0);
    // Neither 2.0 nor 0.0 is accepted, and a refused value leaves the speed at 1.0.
    mouse_set_speed(0.0);
    EXPECT_EQ(mouse_get_speed(), 1.0);
    mouse_set_speed(0.5);
    int x0 = 0;
    int y0 = 0;
    mouse_get_position(&x0, &y0);
    host_mouse_push_motion(3, -3);
    mouse_poll();
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    // 3 * 0.5 = 1.5 moves one pixel and -1.5 moves minus one: the fraction is cut towards zero,
    // where rounding down would give -2.
    EXPECT_EQ(x - x0, 1);
    EXPECT_EQ(y - y0, -1);
    mouse_freeze();
    // While frozen, even a motion worth 15 pixels at this speed leaves the pointer where it was.
    host_mouse_push_motion(30, 0);
    mouse_poll();
    mouse_get_position(&x, &y);
    EXPECT_EQ(x - x0, 1);
}

TEST_F(MouseTest, NewPointerKeepsTheHotspotOnItsPixel)
{
    Rect32 before;
    mouse_get_rect(&before);
    int hx = 0;
    int hy = 0;
    mouse_get_position(&hx, &hy);
    static const uint8_t picture[4] = {1, 1, 1, 1};
    ASSERT_EQ(mouse_set_pointer(picture, 2, 2, 2, 0, 0, 0), 0);
    Rect32 after;
    mouse_get_rect(&after);
    // The old picture had its hotspot one pixel in from its left and top, the new one has it at 0,
    // 0. The picture must shift by one for the hotspot to stay put.
    EXPECT_EQ(after.left, before.left + 1);
    EXPECT_EQ(after.top, before.top + 1);
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    EXPECT_EQ(x, hx);
    EXPECT_EQ(y, hy);
}

TEST_F(MouseTest, RectangleTests)
{
    Rect32 r;
    mouse_get_rect(&r);
    // mouse_in_rect tests the whole picture for overlap, mouse_hotspot_in_rect just the one pixel;
    // both count the edges as inside.
    EXPECT_EQ(mouse_in_rect(r.right, 0, r.right + 10, 479), 1);  // only the last column touches
    EXPECT_EQ(mouse_in_rect(r.right + 1, 0, r.right + 10, 479), 0);
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    EXPECT_EQ(mouse_hotspot_in_rect(x, y, x, y), 1);
    EXPECT_EQ(mouse_hotspot_in_rect(x + 1, y, x + 5, y), 0);
}

TEST_F(MouseTest, IdleTime)
{
    mouse_feed_event(1, 0, 0);
    EXPECT_EQ(mouse_idle_ms(), 0u);
    mouse_feed_event(0, 0, 0);
    g_now += 700;
    EXPECT_EQ(mouse_idle_ms(), 700u);
    EXPECT_EQ(mouse_take_idle(), 1);
    // Taking the idle state uses it up, so a second call with the clock unmoved gets 0.
    EXPECT_EQ(mouse_take_idle(), 0);
}

}  // namespace

}  // namespace mouse_test
