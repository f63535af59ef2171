#include "game/ui/window_draw.h"

#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "game/ui/winmgr.h"
#include "tests/support/ui_screen.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace window_draw_test {

namespace {

using testui::pixel;
using Pixels = std::vector<uint8_t>;

int g_displayed = 0;
void on_display(int, ManagedWindow*, const uint8_t*, int width, int height)
{
    g_displayed = width * 1000 + height;
}

// A font of solid glyphs width x height (at most 8 wide), one pixel of spacing.
void write_font(const std::string& path, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> data;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    put32(128);
    put32(height);
    put32(1);
    put32(0);
    put32(0);
    for (uint32_t i = 0; i < 128; ++i) {
        put32(width);
        put32(i * height);
    }
    data.insert(data.end(), 128 * height, static_cast<uint8_t>(0xFF << (8 - width)));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

class WindowDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_EQ(windowCreate("draw", 0, 0, 40, 30, 0, 0), 0);
        ASSERT_EQ(windowSelect("draw"), 0);
        windowFill(0.0f, 0.0f, 0.0f);
        g_displayed = 0;
    }
    void TearDown() override { testui::stop(); }
};

TEST_F(WindowDrawTest, ScalingDuplicatesOrDropsPixelsAndIgnoresEmptyBoxes)
{
    const Pixels two = {1, 2, 3, 4};
    Pixels four(16, 0);
    scaleBuffer(four.data(), 4, 4, two.data(), 2, 2);
    EXPECT_EQ(four, (Pixels{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    Pixels source(16);
    for (int i = 0; i < 16; ++i) {
        source[i] = static_cast<uint8_t>(i);
    }
    Pixels half(4, 0);
    scaleBuffer(half.data(), 2, 2, source.data(), 4, 4);
    EXPECT_EQ(half, (Pixels{0, 2, 8, 10}));
    // Pitches on both sides: the 2 x 2 top-left of a 4-wide source into the middle of a row.
    Pixels wide(8, 9);
    scaleBufferPitch(wide.data() + 1, 2, 2, 4, source.data(), 2, 2, 4);
    EXPECT_EQ(wide, (Pixels{9, 0, 1, 9, 9, 4, 5, 9}));
    // An empty box or source draws nothing (no division by zero).
    Pixels untouched(4, 7);
    scaleBuffer(untouched.data(), 0, 2, source.data(), 4, 4);
    scaleBuffer(untouched.data(), 2, 0, source.data(), 4, 4);
    scaleBuffer(untouched.data(), 2, 2, source.data(), 0, 4);
    EXPECT_EQ(untouched, (Pixels{7, 7, 7, 7}));
}

TEST_F(WindowDrawTest, NineCellFillPutsCornersEdgesAndCentreAndRefusesTinyPictures)
{
    // 3 x 3 cells of 1 pixel: numbered 1..9 row by row.
    const Pixels picture = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Pixels out(5 * 4, 0);
    bufferFill3x3(picture.data(), 3, 3, out.data(), 5, 4);
    EXPECT_EQ(out, (Pixels{1, 2, 2, 2, 3,  //
                           4, 5, 5, 5, 6,  //
                           4, 5, 5, 5, 6,  //
                           7, 8, 8, 8, 9}));
    // Under 3 pixels a side the cells are empty: nothing is filled (and nothing loops forever).
    Pixels untouched(16, 0);
    bufferFill3x3(picture.data(), 2, 3, untouched.data(), 4, 4);
    bufferFill3x3(picture.data(), 3, 2, untouched.data(), 4, 4);
    EXPECT_EQ(untouched, Pixels(16, 0));
    // A destination smaller than a cell shows the top-left corner cut to its size.
    Pixels big(6 * 6);
    for (int i = 0; i < 36; ++i) {
        big[i] = static_cast<uint8_t>(i + 1);
    }
    Pixels one(1, 0);
    bufferFill3x3(big.data(), 6, 6, one.data(), 1, 1);
    EXPECT_EQ(one[0], 1);
}

TEST_F(WindowDrawTest, BlitsFillsAndPicturesAreCutAtTheWindowsEdges)
{
    const int black = pixel(0, 0);
    const Pixels block(10 * 10, 5);
    EXPECT_EQ(windowBlit(block.data(), 10, 35, 25, 10, 10), 1);
    EXPECT_EQ(pixel(39, 29), 5);
    EXPECT_EQ(pixel(34, 29), black);
    EXPECT_EQ(windowBlitTransparent(block.data(), 10, -5, -5, 10, 10), 1);
    EXPECT_EQ(pixel(0, 0), 5);
    EXPECT_EQ(pixel(5, 5), black);
    EXPECT_EQ(windowBlitScaled(block.data(), 10, 10, -20, 20, 100, 100), 1);
    EXPECT_EQ(pixel(0, 29), 5);
    EXPECT_EQ(windowBlitScaled(block.data(), 10, 10, 0, 0, 0, 0), 1) << "empty box";

    windowFill(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(windowFillRect(30, 20, 50, 50, 1.0f, 1.0f, 1.0f), 1);
    const int white = pixel(39, 29);
    EXPECT_NE(white, black) << "a box reaching past the window fills the part inside it";
    EXPECT_EQ(pixel(29, 29), black);
    EXPECT_EQ(windowFillRect(-100, -100, 10, 10, 1.0f, 1.0f, 1.0f), 1);

    // Whole-window pictures tell the display hook, then are scaled to the window.
    windowSetHooks(nullptr, nullptr, nullptr, on_display);
    const Pixels picture = {1, 2, 3, 4};
    EXPECT_EQ(windowCopyBuffer(picture.data(), 2, 2, 2), 1);
    EXPECT_EQ(g_displayed, 2002);
    EXPECT_EQ(pixel(0, 0), 1);
    EXPECT_EQ(pixel(39, 0), 2);
    EXPECT_EQ(pixel(0, 29), 3);
    EXPECT_EQ(windowDisplay("missing.bmp"), 0);
    EXPECT_EQ(windowLoadBackground("missing.bmp"), 0);
    EXPECT_EQ(pixel(39, 29), 4) << "a picture that does not load leaves the window";
}

TEST_F(WindowDrawTest, AutoFitStepsDownToASmallerFontAndCentresTheLine)
{
    // Font 1: 7 x 9 glyphs, a step of 8; font 0: 5 x 7, a step of 6.
    font_free_builtin();
    write_font("font1.fon", 7, 9);
    ASSERT_EQ(font_load_builtin(), 0);
    windowSetFont(1);
    const int id = windowGetCurrentId();
    const int ink = windowGetTextColorIndex();
    const int black = pixel(0, 0);
    // "abc defg" is 63 pixels in font 1 and 47 in font 0.
    EXPECT_EQ(textPrintWrapped(id, "abc defg", 50, 30, 0, 10, ink, kTextAlignLeft, 0, 0), 2);
    windowFill(0.0f, 0.0f, 0.0f);
    windowSetAutoFit(1);
    windowSetAutoFitFloor(0);
    EXPECT_EQ(textPrintWrapped(id, "abc defg", 50, 30, 0, 10, ink, kTextAlignLeft, 0, 0), 1);
    EXPECT_EQ(pixel(0, 11), ink) << "one line in the smaller font, one pixel lower";
    EXPECT_EQ(pixel(0, 10), black);
    EXPECT_NE(pixel(5, 11), ink) << "5-pixel glyphs";
    EXPECT_NE(pixel(0, 18), ink) << "7 rows";
    EXPECT_EQ(font_get_current(), 1) << "the font is selected again";
    windowSetAutoFitFloor(1);
    EXPECT_EQ(textPrintWrapped(id, "abc defg", 50, 30, 0, 10, ink, kTextAlignLeft, 0, 0), 2)
        << "no font down to the floor fits: the old font's wrapping";
}

// Two-byte big-endian run values.
void put_run(Pixels& runs, int value)
{
    runs.push_back(static_cast<uint8_t>(value >> 8));
    runs.push_back(static_cast<uint8_t>(value));
}

TEST_F(WindowDrawTest, RunLengthFramesSkipCopyAndBlendAndStayInsideRowsAndData)
{
    constexpr int kWidth = 8;
    Pixels frame(kWidth, 0);
    for (int i = 0; i < kWidth; ++i) {
        frame[i] = static_cast<uint8_t>(100 + i);
    }
    const Pixels background(kWidth, 30);
    Pixels runs;
    put_run(runs, 0x8000 | 3);  // skip 3
    put_run(runs, 0x4000 | 2);  // copy 2
    put_run(runs, 3);           // blend 3: alpha 255, 0, 128, then a pad byte
    runs.insert(runs.end(), {255, 0, 128, 0});
    Pixels dst(kWidth, 7);
    spriteBlendRle(frame.data(), kWidth, 1, kWidth, background.data(), runs.data(), runs.size(), dst.data(), kWidth);

    const uint8_t* palette = color_get_palette();
    const uint8_t* blend = windowBlendTable();
    auto mix = [&](int f, int b, int a) {
        uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = blend[palette[b * 3 + c] * 256 + 255 - a] + blend[palette[f * 3 + c] * 256 + a];
            rgb = (rgb << 5) | (v > 31 ? 31 : v);
        }
        return color_index_of_rgb555(rgb);
    };
    EXPECT_EQ(dst, (Pixels{7, 7, 7, 103, 104, mix(105, 30, 255), mix(106, 30, 0), mix(107, 30, 128)}));
    EXPECT_EQ(mix(105, 30, 255), mix(105, 200, 255)) << "alpha 255 is the frame alone";
    EXPECT_EQ(mix(105, 30, 0), mix(60, 30, 0)) << "alpha 0 is the background alone";

    // A run longer than the row is cut at its end; the next run starts the next row.
    Pixels two_rows(kWidth * 2, 7);
    Pixels frame2(kWidth * 2, 50);
    Pixels long_runs;
    put_run(long_runs, 0x4000 | 100);
    put_run(long_runs, 0x8000 | 8);
    spriteBlendRle(frame2.data(), kWidth, 2, kWidth, nullptr, long_runs.data(), long_runs.size(), two_rows.data(),
                   kWidth);
    EXPECT_EQ(Pixels(two_rows.begin(), two_rows.begin() + kWidth), Pixels(kWidth, 50));
    EXPECT_EQ(Pixels(two_rows.begin() + kWidth, two_rows.end()), Pixels(kWidth, 7));

    // Run data that ends early, or a blend run whose alpha bytes are missing, stops drawing.
    Pixels short_dst(kWidth * 2, 7);
    Pixels cut;
    put_run(cut, 0x4000 | 2);
    put_run(cut, 6);
    cut.push_back(255);
    spriteBlendRle(frame2.data(), kWidth, 2, kWidth, nullptr, cut.data(), cut.size(), short_dst.data(), kWidth);
    EXPECT_EQ(short_dst[1], 50);
    EXPECT_EQ(short_dst[2], 7);

    // The clipped form draws only the clip's columns and rows.
    Pixels clipped(kWidth * 2, 7);
    Pixels copy_all;
    put_run(copy_all, 0x4000 | kWidth);
    put_run(copy_all, 0x4000 | kWidth);
    const Rect32 clip = {2, 1, 5, 2};
    spriteBlendRleClipped(frame2.data(), kWidth, 2, kWidth, nullptr, copy_all.data(), copy_all.size(), clipped.data(),
                          kWidth, &clip);
    EXPECT_EQ(clipped, (Pixels{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 50, 50, 50, 7, 7, 7}));
}

}  // namespace

}  // namespace window_draw_test
