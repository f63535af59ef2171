/*
 * Checks the 8-bit and 16-bit screen modes from start to window. A test starts a mode, which sets
 * the shared rectangle and the blit hooks, draws through a hook or screen_blit, then reads back
 * either the mode's own surface or a capture of the window. The two can differ: a drawing reaches
 * the window only later, at a page flip or the end of an input cycle. The last test runs the row
 * copy routines on plain arrays, with no mode started.
 */
#include "zwk/screen.h"

#include "host/host_video.h"
#include "zwk/input.h"
#include "zwk/mouse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class ScreenTest : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, so no mode stays open for the next test.
    void TearDown() override { screen_release(); }
};

TEST_F(ScreenTest, ModesSetTheRectangleAndHooks)
{
    struct Mode {
        ScreenModeFn start;
        int width;
        int height;
        int bits;
    };
    const Mode modes[] = {
        {screen_start_320x200, 320, 200, 8},     {screen_start_320x240, 320, 240, 8},
        {screen_start_640x480, 640, 480, 8},     {screen_start_640x480x16, 640, 480, 16},
        {screen_start_1280x1024, 1280, 1024, 8},
    };
    for (const Mode& m : modes) {
        ASSERT_EQ(m.start(), 0);
        // The rectangle is inclusive: a width of 640 gives right = 639.
        EXPECT_EQ(screen_rect.right, m.width - 1);
        EXPECT_EQ(screen_rect.bottom, m.height - 1);
        EXPECT_EQ(screen_get_bits(), m.bits);
        EXPECT_NE(screen_window_blit, nullptr);
        // 8-bit modes leave this hook null, so a caller must test it before calling through it.
        EXPECT_EQ(screen_blit_transparent == nullptr, m.bits == 8);
    }
    EXPECT_EQ(screen_start_unsupported(), -1);
    EXPECT_EQ(screen_start_custom(400, 300, 1), -1);
    EXPECT_EQ(screen_start_custom(400, 300, 0), 0);
    EXPECT_EQ(screen_get_width(), 400);
}

TEST_F(ScreenTest, SwitchingModesKeepsThePalette)
{
    ASSERT_EQ(screen_start_640x480(), 0);
    screen_upload_palette_entry(9, 10, 20, 30);
    ASSERT_EQ(screen_start_800x600(), 0);
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(screen_read_palette_entry(9, &r, &g, &b), 0);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    // Red 10 and blue 30 are even, so losing the lowest of their 6 bits costs nothing: 10 >> 1 = 5
    // and 5 << 1 = 10.
    ASSERT_EQ(screen_start_640x480x16(), 0);
    ASSERT_EQ(screen_read_palette_entry(9, &r, &g, &b), 0);
    // Through RGB565: red and blue keep 5 bits, green 6.
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
}

TEST_F(ScreenTest, BlitsLandOnTheSurfaceClipped)
{
    ASSERT_EQ(screen_start_320x200(), 0);
    std::vector<uint8_t> src(16 * 16, 5);
    src[0] = 9;
    // At (310, 195) only 10 columns and 5 rows of the block fit, so the screen's last pixel comes
    // from source column 9, row 4.
    screen_window_blit(src.data(), 16, 16, 0, 0, 16, 16, 310, 195);
    const uint8_t* s = screen_get_surface8();
    EXPECT_EQ(s[195 * 320 + 310], 9);
    EXPECT_EQ(s[199 * 320 + 319], 5);
    EXPECT_EQ(screen_update_display(), 0);
}

TEST_F(ScreenTest, PageModeCopiesUndrawnPartsAndFlips)
{
    ASSERT_EQ(screen_start_640x480x16(), 0);
    screen_upload_palette_entry(1, 63, 0, 0);
    std::vector<uint8_t> src(8 * 8, 1);
    screen_blit(src.data(), 8, 8, 0, 0, 8, 8, 100, 100);
    const uint16_t red = screen_get_front16()[100 * 640 + 100];
    // Palette components run to 63; full red fills the upper five bits of RGB565.
    EXPECT_EQ(red, 0xF800);
    screen_set_page_mode(1);
    screen_set_page_mode(0);
    // Nothing was drawn: the new front shows the same picture.
    EXPECT_EQ(screen_get_front16()[100 * 640 + 100], red);
    screen_set_page_mode(1);
    std::vector<uint8_t> zero(4 * 4, 0);
    screen_blit(zero.data(), 4, 4, 0, 0, 4, 4, 0, 0);
    screen_blit(src.data(), 8, 8, 0, 0, 8, 8, 200, 200);
    // Drawn into the back page: the window shows it only once the pages flip, and the flip
    // shows it by itself.
    std::vector<uint32_t> shown(640 * 480);
    EXPECT_EQ(screen_update_display(), 0);
    ASSERT_EQ(host_video_capture(shown.data()), 0);
    EXPECT_EQ(shown[200 * 640 + 200] & 0xFFFFFF, 0u);
    screen_set_page_mode(0);
    ASSERT_EQ(host_video_capture(shown.data()), 0);
    EXPECT_EQ(shown[200 * 640 + 200] & 0xFFFFFF, 0xFF0000u);
    // This square was drawn before page mode, so the flip must have carried it over.
    EXPECT_EQ(shown[100 * 640 + 100] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(screen_get_front16()[100 * 640 + 100], red);
    EXPECT_EQ(screen_get_front16()[0], screen_get_color_table16()[0]);
}

void draw_square_at_10()
{
    const std::vector<uint8_t> square(8 * 8, 1);
    screen_blit(square.data(), 8, 8, 0, 0, 8, 8, 10, 10);
}

// The window shows a frame once, at the end of the input cycle that drew it: neither a blit nor
// a mouse poll shows anything by itself.
TEST_F(ScreenTest, TheInputCycleEndShowsWhatTheCycleDrew)
{
    ASSERT_EQ(screen_start_640x480(), 0);
    screen_upload_palette_entry(1, 63, 0, 0);
    input_process();
    std::vector<uint32_t> shown(640 * 480);
    ASSERT_EQ(host_video_capture(shown.data()), 0);
    EXPECT_EQ(shown[12 * 640 + 12] & 0xFFFFFF, 0u);

    const std::vector<uint8_t> square(8 * 8, 1);
    // Stays out of the window until the input_process below ends its cycle.
    screen_blit(square.data(), 8, 8, 0, 0, 8, 8, 100, 100);
    mouse_poll();
    ASSERT_EQ(host_video_capture(shown.data()), 0);
    EXPECT_EQ(shown[102 * 640 + 102] & 0xFFFFFF, 0u);

    input_add_background_task(draw_square_at_10);
    input_process();
    input_remove_background_task(draw_square_at_10);
    input_run_tasks();  // frees the removed task
    ASSERT_EQ(host_video_capture(shown.data()), 0);
    // In this 8-bit mode 63 is shown as 63 << 2 = 0xFC.
    EXPECT_EQ(shown[12 * 640 + 12] & 0xFFFFFF, 0xFC0000u);
    EXPECT_EQ(shown[102 * 640 + 102] & 0xFFFFFF, 0xFC0000u);
}

TEST(CopyKernels, TransparentSkipsZeroAndWidthZeroTouchesNothing)
{
    const uint8_t src[12] = {1, 0, 2, 0, 3, 0, 4, 0, 5, 6, 0, 7};
    uint8_t dst[12];
    std::memset(dst, 9, sizeof dst);
    // A width of 0 must leave even the first pixel alone, though src[0] is not zero.
    pixels_copy_rows_transparent(dst, 12, src, 12, 0, 1);
    EXPECT_EQ(dst[0], 9);
    pixels_copy_rows_transparent(dst, 12, src, 12, 12, 1);
    const uint8_t expected[12] = {1, 9, 2, 9, 3, 9, 4, 9, 5, 6, 9, 7};
    EXPECT_EQ(std::memcmp(dst, expected, 12), 0);
    uint8_t rows[2][5] = {};
    const uint8_t two[2][3] = {{1, 2, 3}, {4, 5, 6}};
    // Destination rows are 5 bytes apart, source rows 3. Starting at column 1, the values 4, 5, 6
    // land in columns 1 to 3 of row 1 and column 4 stays 0.
    pixels_copy_rows(&rows[0][1], 5, &two[0][0], 3, 3, 2);
    EXPECT_EQ(rows[1][3], 6);
    EXPECT_EQ(rows[1][4], 0);
}

}  // namespace
