#include "game/ui/window_text.h"

#include "game/ui/window.h"
#include "tests/support/ui_screen.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace window_text_test {

namespace {

using testui::pixel;

class WindowTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("text", 0, 0, 200, 40, 0, 0), 0);
        ASSERT_GE(windowSelect("text"), 0);
        font_select(0);
        ASSERT_EQ(font_text_width("ab"), 12) << "5-pixel glyphs, each followed by 1 pixel of spacing";
    }
    void TearDown() override { testui::stop(); }
    // Which of the columns x0..x0+n-1 of a row are drawn ('#') or left alone ('.').
    static std::string row(int x0, int n, int y)
    {
        std::string s;
        for (int x = x0; x < x0 + n; ++x) {
            s += pixel(x, y) != 0 ? '#' : '.';
        }
        return s;
    }
    static std::vector<std::string> wrap(const char* text, int width)
    {
        int count = -1;
        char** lines = textWrapLines(text, width, 0, &count);
        std::vector<std::string> out(lines, lines + count);
        textFreeLines(lines, count);
        return out;
    }
};

TEST_F(WindowTextTest, WrapBreaksAtBlanksAndCutsWordsLongerThanTheWidth)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        int width;
        Lines lines;
        int counted;
    };
    const Case cases[] = {
        // "ab c" reaches 23 pixels (the spacing after the last one is not counted): it fits,
        // and the blank before "cd" is where the line breaks.
        {"ab cd", 23, {"ab", "cd"}, 2},
        {"ab cd", 29, {"ab cd"}, 1},
        {"abcdefgh", 17, {"abc", "def", "gh"}, 3},
        // A character wider than the box is a line of its own; like a final newline, the break
        // after the last one counts a line more.
        {"ab", 3, {"a", "b"}, 3},
        // A newline stays in its line; the counter sees one line more after a final newline.
        {"abc\n", 100, {"abc\n"}, 2},
        {"ab\ncd", 100, {"ab\n", "cd"}, 2},
        {"one  two", 20, {"one", "two"}, 2},
        {"", 100, {}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap(c.text, c.width), c.lines) << '"' << c.text << "\" in " << c.width;
        EXPECT_EQ(windowCountTextLines(c.text, c.width, 0), c.counted) << '"' << c.text << '"';
    }
    int count = -1;
    EXPECT_EQ(textWrapLines(nullptr, 10, 0, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(windowCountTextLines(nullptr, 10, 0), 1);
    // The start column applies to the first line only.
    EXPECT_EQ(windowCountTextLines("ab cd", 29, 10), 2);
    int first = 0;
    char** lines = textWrapLines("ab cd ef", 29, 10, &first);
    ASSERT_EQ(first, 2);
    EXPECT_STREQ(lines[0], "ab");
    EXPECT_STREQ(lines[1], "cd ef");
    textFreeLines(lines, first);
}

TEST_F(WindowTextTest, LinesAlignInTheirBoxAndStayInsideTheWindow)
{
    const int id = windowGetCurrentId();
    // "abc" is 18 pixels: glyph, gap, glyph, gap, glyph, gap.
    textPrintLine(id, "abc", 3, 30, 40, 0, 0, 200, kTextAlignLeft);
    EXPECT_EQ(row(0, 18, 0), "#####.#####.#####.");
    EXPECT_EQ(pixel(0, 0), 200);
    EXPECT_EQ(pixel(0, 7), 0) << "seven rows";

    // Centred in 11 pixels: the first (18 - 11) / 2 = 3 columns are dropped.
    textPrintLine(id, "abc", 3, 11, 40, 40, 10, 200, kTextAlignCentre);
    EXPECT_EQ(row(40, 12, 10), "##.#####.##.");
    // Right-aligned in 11: the first 7 columns are dropped; in 30 it ends at the box's edge.
    textPrintLine(id, "abc", 3, 11, 40, 60, 10, 200, kTextAlignRight);
    EXPECT_EQ(row(60, 12, 10), "####.#####..");
    textPrintLine(id, "abc", 3, 30, 40, 80, 10, 200, kTextAlignRight);
    EXPECT_EQ(row(80, 30, 10), "............#####.#####.#####.");
    // Centred in a wider box: (15 - 6) / 2 = 4 columns in.
    textPrintLine(id, "a", 1, 15, 40, 120, 10, 200, kTextAlignCentre);
    EXPECT_EQ(row(120, 15, 10), "....#####......");

    // A line that would reach below the bottom is not drawn at all.
    textPrintLine(id, "a", 1, 30, 26, 150, 20, 200, kTextAlignLeft);
    EXPECT_EQ(pixel(150, 20), 0);
    textPrintLine(id, "a", 1, 30, 27, 150, 20, 200, kTextAlignLeft);
    EXPECT_EQ(pixel(150, 20), 200);

    // A length past the text's end stops at the end.
    textPrintLine(id, "a", 40, 100, 40, 150, 0, 200, kTextAlignLeft);
    EXPECT_EQ(row(150, 7, 0), "#####..");

    // Longer than the window (and than 255 characters): cut at the window's edge.
    const std::string longLine(300, 'x');
    textPrintLine(id, longLine.c_str(), 300, 2000, 40, 0, 30, 90, kTextAlignLeft);
    EXPECT_EQ(pixel(199, 30), 90);
}

TEST_F(WindowTextTest, TransparentTextKeepsTheBackgroundBetweenGlyphs)
{
    const int id = windowGetCurrentId();
    win_fill_rect(id, 0, 0, 200, 40, 50);
    textPrintLine(id, "ab", 2, 30, 40, 0, 0, 200, kTextAlignLeft);
    EXPECT_EQ(pixel(5, 0), 0) << "opaque: the gap is drawn in colour 0";
    textPrintLine(id, "ab", 2, 30, 40, 0, 10, 200 | kTextTransparent, kTextAlignLeft);
    EXPECT_EQ(pixel(5, 10), 50);
    EXPECT_EQ(pixel(4, 10), 200);
}

TEST_F(WindowTextTest, WrappedTextFillsItsBoxAndCountsItsLines)
{
    const int id = windowGetCurrentId();
    // Three lines of 7 pixels in a box 16 high: the third does not fit and is left out.
    EXPECT_EQ(windowPrintRectIn(id, "aa bb cc", 11, 16, 100, 0, 200, kTextAlignLeft), 3);
    EXPECT_EQ(pixel(100, 0), 200);
    EXPECT_EQ(pixel(100, 7), 200);
    EXPECT_EQ(pixel(100, 14), 0);
    EXPECT_EQ(windowPrintRectIn(id, nullptr, 11, 16, 100, 0, 200, kTextAlignLeft), 1);
    // From line 1 on, still at the positions counted from line 0.
    EXPECT_EQ(textPrintWrapped(id, "aa bb", 11, 40, 150, 0, 200, kTextAlignLeft, 2, 1), 2);
    EXPECT_EQ(pixel(150, 0), 0);
    EXPECT_EQ(pixel(150, 9), 200);
}

TEST_F(WindowTextTest, ColoursComeFromTheColourTable)
{
    EXPECT_EQ(windowFillRect(0, 0, 10, 10, 1.0f, 1.0f, 1.0f), 1);
    EXPECT_EQ(pixel(9, 9), color_index_of_rgb555(0x7FFF));
    EXPECT_EQ(pixel(10, 10), 0);
    windowFillRect(0, 0, 10, 10, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(pixel(0, 0), color_index_of_rgb555(0));

    EXPECT_EQ(windowGetTextColorIndex(), color_index_of_rgb555(0x7FFF));
    EXPECT_EQ(windowGetHighlightColorIndex(), color_index_of_rgb555(0x7FE0));
    windowSetTextColor(0.5f, 1.0f, 0.0f);
    EXPECT_EQ(windowGetTextColorIndex(), color_index_of_rgb555((15 << 10) | (31 << 5)));
    windowSetTextColor(-3.0f, 7.0f, 0.0f);
    EXPECT_EQ(windowGetTextColorIndex(), color_index_of_rgb555(31 << 5));

    windowSelectIndex(-1);
    windowDelete("text");
    EXPECT_EQ(windowFillRect(0, 0, 10, 10, 1.0f, 1.0f, 1.0f), 0) << "no current window";
}

}  // namespace

}  // namespace window_text_test
