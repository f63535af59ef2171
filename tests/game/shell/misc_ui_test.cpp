/*
 * Checks the text box and the scrolling list by drawing into a small window and reading back its
 * pixels and the fields of the devices. The window is first filled with one known colour, so a
 * pixel that still has it was not drawn on. List movements reach the tests through a callback that
 * records each position in a shared vector, emptied before every test.
 */
#include "game/base/misc.h"

#include "game/station/list.h"
#include "game/station/scroll.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "tests/support/ui_screen.h"
#include "zwk/color.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> g_moves;

class MiscFrontEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("menu", 0, 0, 200, 120, 0, 0), 0);
        ASSERT_GE(windowSelect("menu"), 0);
        win_fill_rect(windowGetCurrentId(), 0, 0, 200, 120, 77);
        g_moves.clear();
    }
    void TearDown() override { testui::stop(); }

    // Pixels are stored row by row, so (x, y) is at y * width + x. Nothing is range checked;
    // callers keep to the 200 by 120 window.
    static int pixel(int x, int y)
    {
        const WinWindow* w = win_find_window(windowGetCurrentId());
        return w->buffer[y * w->width + x];
    }
};

TEST_F(MiscFrontEndTest, TextBoxIsClearedAndPrintedWrappedInItsOwnFont)
{
    MiscTextBox box{};
    // The box covers columns 10 to 32 and rows 10 to 29, so (32, 29) is its last pixel, while (33,
    // 10) and (10, 30) lie just outside.
    miscSetTextBox(&box, 10, 10, 23, 20, 0);
    EXPECT_EQ(box.width, 23);
    // A font other than the box's own is made current, so that the check at the end can tell
    // whether drawing put it back.
    windowSetFont(4);
    miscDrawTextBox(&box, "ab cd", 200);
    const int black = color_index_of_rgb555(0);
    EXPECT_EQ(pixel(10, 10), 200);
    EXPECT_EQ(pixel(25, 10), black) << "the box was filled before the text";
    EXPECT_EQ(pixel(10, 17), 200) << "\"cd\" on the second line";
    EXPECT_EQ(pixel(32, 29), black);
    EXPECT_EQ(pixel(33, 10), 77) << "nothing outside the box";
    EXPECT_EQ(pixel(10, 30), 77);
    EXPECT_EQ(windowGetFont(), 4) << "the previous font is back";

    miscClearTextBox(&box);
    EXPECT_EQ(pixel(10, 10), black);
    EXPECT_EQ(pixel(33, 10), 77);
}

TEST_F(MiscFrontEndTest, ListGetsAScrollBarAtItsRightWithTheRangeOfTheHiddenItems)
{
    static const char* const items[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    ScrollDevice* bar = nullptr;
    ListDevice* list = nullptr;
    miscListBuild(
        &bar, &list, 20, 20, 60, 50, items, 10, [](int position) { g_moves.push_back(position); }, nullptr, nullptr,
        nullptr, 0, 0);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(list, nullptr);
    // The bar lies 3 pixels right of the list: arrows of 17 at both ends, the track between.
    EXPECT_EQ(bar->trackX, 83);
    // The track starts 3 pixels below the upper arrow, 20 + 17 + 3 = 40, and ends 3 above the
    // lower one at 20 + 50 - 17 = 53, which leaves 10.
    EXPECT_EQ(bar->trackY, 40);
    EXPECT_EQ(bar->trackW, 14);
    EXPECT_EQ(bar->trackH, 10);
    EXPECT_EQ(bar->upY, 20);
    EXPECT_EQ(bar->downY, 53);
    EXPECT_EQ(bar->downH, 17);
    EXPECT_EQ(bar->flags, kScrollVertical);
    // Rows of 7 in 50 pixels: 7 visible, so the bar ranges over the 3 hidden ones.
    EXPECT_EQ(bar->count, 3);
    EXPECT_EQ(bar->page, 7);
    EXPECT_EQ(bar->position, 0);
    // Building the list already calls the move callback once, with the starting position.
    EXPECT_EQ(g_moves, (std::vector<int>{0}));
    EXPECT_EQ(listGetTop(list), 0);
    EXPECT_EQ(pixel(20, 20), windowGetTextColorIndex()) << "the top item is shown";
    EXPECT_EQ(list->selectedColour, windowGetHighlightColorIndex());

    static const char* const fewer[] = {"x", "y"};
    // Two items fit in the 7 rows, so nothing is hidden: the range is 0, not 2 - 7 = -5, and the
    // page shrinks to the number of items.
    miscListSetItems(bar, list, fewer, 2, 0, 0);
    EXPECT_EQ(bar->count, 0);
    EXPECT_EQ(bar->page, 2);
    miscListSelect(list, 1);
    EXPECT_EQ(listGetSelected(list), 1);

    // Takes the addresses of both pointers so that it can null them as well as free the devices.
    miscListFree(&bar, &list);
    EXPECT_EQ(bar, nullptr);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
