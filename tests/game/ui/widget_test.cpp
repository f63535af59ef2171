/*
 * Tests the text entry, value displays, status bar and window clean-up on a real 200 by 60 window.
 * Each test creates widgets in the window the fixture has selected, drives them through their
 * functions or queued key codes, and judges the outcome by buffers, return values, captured debug
 * text and pixels. The pixel checks count columns in the window's text colour, which works because
 * the test font draws solid glyphs.
 */
#include "game/ui/widget.h"

#include "engine/engine.h"
#include "game/base/config.h"
#include "game/ui/statusbar.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "tools/pcxwrite/pcx_writer.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using testui::pixel;

// What on_done recorded. SetUp clears both, as globals outlast a single test.
int g_done = 0;
std::string g_done_text;
// Adds the registered value, so a callback registered with 1 makes g_done a count of its calls.
// The text is copied, which keeps it readable whatever happens to the field later.
void on_done(char* buffer, int value)
{
    g_done += value;
    g_done_text = buffer;
}

// Writes a picture of one flat colour into the working directory, so a single pixel tells which of
// two pictures was drawn there.
void write_pcx(const char* name, int width, int height, uint8_t colour)
{
    pcx::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    p.palette.assign(768, 0);
    // A grey ramp: bytes 600 to 602 are all 200, so entry 200 is the grey 200, 200, 200.
    for (int i = 0; i < 768; ++i) {
        p.palette[i] = static_cast<uint8_t>(i / 3);
    }
    const std::string data = pcx::encode(p);
    std::FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// Opens a fresh screen with one selected window, "w", and captures debug output for the test.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_EQ(windowCreate("w", 0, 0, 200, 60, 0, 0), 0);
        ASSERT_EQ(windowSelect("w"), 0);
        // Read once the window is selected, so that it is the colour the widgets are given and
        // inked looks for.
        ink_ = windowGetTextColorIndex();
        g_done = 0;
        g_done_text.clear();
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
    }
    void TearDown() override
    {
        debug_set_output(nullptr);
        testui::stop();
    }
    // Columns of a row drawn in the text colour, over x0..x1 - 1.
    int inked(int x0, int x1, int y) const
    {
        int n = 0;
        for (int x = x0; x < x1; ++x) {
            n += pixel(x, y) == ink_ ? 1 : 0;
        }
        return n;
    }
    int ink_ = 0;
};

TEST_F(WidgetTest, LiveEntryKeysEditTheBufferWithinItsMaximum)
{
    const int areaId = windowTextAreaCreate(10, 10, 100, 0, 0, ink_, 0);
    ASSERT_GT(areaId, 0);
    // Four characters and the terminator, matching the maximum of 4 passed below.
    char buffer[5] = "ab";
    win_text_entry_start(areaId, buffer, 4, nullptr, 0);
    ASSERT_EQ(win_text_entry_active(), 1);
    EXPECT_EQ(win_text_entry_caret(), 2);
    struct Step {
        int code;
        const char* text;
        int caret;
    };
    // Steps run in order on one buffer, so a row depends on those before it. By their effect, 331
    // and 333 move left and right, 327 and 335 go to the start and end, and 339 deletes at the
    // caret. Code 27 brings back the saved text: "ab" at first, then "xab" once 13 has saved that.
    // Both put the caret at 0, so 'y' lands in front. The unknown code 500 changes nothing.
    const Step steps[] = {
        {'c', "abc", 3},  {'d', "abcd", 4}, {'e', "abcd", 4},                  // full: typing does nothing
        {331, "abcd", 3}, {339, "abc", 3},  {339, "abc", 3},                   // delete at the end does nothing
        {327, "abc", 0},  {8, "abc", 0},                                       // backspace at 0 does nothing
        {333, "abc", 1},  {8, "bc", 0},     {335, "bc", 2},   {27, "ab", 0},   // the text it started with
        {'x', "xab", 1},  {13, "xab", 0},   {'y', "yxab", 1}, {27, "xab", 0},  // the text at Enter
        {331, "xab", 0},  {500, "xab", 0},
    };
    for (const Step& s : steps) {
        win_text_entry_key(s.code);
        EXPECT_STREQ(buffer, s.text) << "code " << s.code;
        EXPECT_EQ(win_text_entry_caret(), s.caret) << "code " << s.code;
    }
    win_text_entry_end();
    EXPECT_EQ(win_text_entry_active(), 0);
    EXPECT_EQ(win_text_area_print(areaId, "x"), 0) << "the entry's area went with it";
}

TEST_F(WidgetTest, ALongEntryScrollsInsideItsBox)
{
    const int areaId = windowTextAreaCreate(10, 10, 30, 0, 0, ink_, 0);
    char buffer[33] = "";
    win_text_entry_start(areaId, buffer, 32, nullptr, 0);
    // Twelve glyphs of 5 columns need at least 60, but the box is 30 wide and covers x 10 to 39,
    // so the text must scroll and be clipped.
    for (const char c : std::string("abcdefghijkl")) {
        win_text_entry_key(c);
    }
    EXPECT_EQ(inked(40, 200, 12), 0) << "nothing past the box";
    EXPECT_GT(inked(30, 40, 12), 0) << "right-aligned: the text up to the caret ends at the box's edge";
    win_text_entry_key(327);
    EXPECT_EQ(pixel(10, 12), ink_) << "home: back to the start, left-aligned";
    EXPECT_EQ(inked(40, 200, 12), 0);
    win_text_entry_end();
}

TEST_F(WidgetTest, ValueDisplaysPrintTheirFormatsAndRefuseA33rd)
{
    const int window = windowGetCurrentId();
    int32_t percent = 1;
    // In 16.16 fixed point 0x18000 / 0x10000 is 1.5; the display below prints its whole part, " 1
    // ".
    int32_t fixed = 0x18000;  // 1.5
    const int a = win_register_value(window, 0, 0, nullptr, nullptr, &percent, 0x401, ink_);
    const int b = win_register_value(window, 0, 20, nullptr, nullptr, &fixed, 0x104, ink_);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    win_register_draw_all();
    // The test font's glyphs are 5 solid columns each, blanks included.
    EXPECT_EQ(inked(0, 200, 3), 5 * static_cast<int>(std::string(" 100.00% ").size()));
    EXPECT_EQ(inked(0, 200, 23), 5 * static_cast<int>(std::string(" 1 ").size()));

    // An unsupported type is accepted when registered and reported at the update. The low digit
    // picks how the value is read and the higher ones how it is printed: 0x103 fails on the input
    // side, 0x1001 on the output side.
    const int bad = win_register_value(window, 0, 40, nullptr, nullptr, &fixed, 0x103, ink_);
    win_register_update(bad);
    EXPECT_EQ(testdebug::text, "Invalid input type given to win_register_update\n");
    testdebug::text.clear();
    EXPECT_EQ(win_unregister_value(bad), 1);
    EXPECT_EQ(win_unregister_value(bad), 0);
    const int worse = win_register_value(window, 0, 40, nullptr, nullptr, &fixed, 0x1001, ink_);
    win_register_update(worse);
    EXPECT_EQ(testdebug::text, "Invalid output type given to win_register_update\n");
    // Three displays are live at this point, since the place of the bad one was given back.
    // Twenty-nine more make 32, so the next registration gets -1.
    for (int i = 3; i < 32; ++i) {
        ASSERT_GE(win_register_value(window, 0, 0, nullptr, nullptr, &fixed, 0x101, ink_), 0);
    }
    EXPECT_EQ(win_register_value(window, 0, 0, nullptr, nullptr, &fixed, 0x101, ink_), -1);
    EXPECT_EQ(win_unregister_value(32), 0);
}

// Covers a bar's life: -1 in all three values before there is one, a refused pair of pictures, a
// partial fill, clamping and release.
TEST_F(WidgetTest, StatusBarFillsItsRangeAndStaysInsideItsWidth)
{
    int fill = 0;
    int low = 0;
    int high = 0;
    win_status_bar_get(&fill, &low, &high);
    EXPECT_EQ(fill, -1);
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, -1);

    // The picture reader goes through the engine's file functions, as in the game.
    engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
    write_pcx("full.pcx", 120, 4, 200);
    write_pcx("empty.pcx", 120, 4, 100);
    write_pcx("short.pcx", 100, 4, 100);
    // The widths 120 and 100 differ, so creation returns 0 and leaves no bar behind.
    EXPECT_EQ(win_status_bar_create(windowGetCurrentId(), "full.pcx", "short.pcx", 10, 20), 0);
    EXPECT_EQ(testdebug::text, "status bar dimensions not the same\n");
    EXPECT_EQ(win_status_bar_active(), 0);

    ASSERT_EQ(win_status_bar_create(windowGetCurrentId(), "full.pcx", "empty.pcx", 10, 20), 1);
    win_status_bar_range(10, 110);
    // The fill runs between the range's ends: 10 + 0.5 * (110 - 10) = 60. Columns 0 to 59 then
    // come from the full picture, and column 60 is the first from the empty one.
    win_status_bar_set(0.5f, __FILE__, __LINE__, 0);
    win_status_bar_get(&fill, &low, &high);
    EXPECT_EQ(fill, 60);
    const int full = pixel(10, 21);
    EXPECT_EQ(pixel(10 + 59, 21), full);
    EXPECT_NE(pixel(10 + 60, 21), full);

    // Ranges and fills past the pictures are held to the bar's width.
    win_status_bar_range(-50, 500);
    win_status_bar_get(&fill, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 120);
    // Twice the range would be 240, so the fill is held at 120. The column just past the bar must
    // still match the window's untouched corner.
    win_status_bar_set(2.0f, __FILE__, __LINE__, 0);
    win_status_bar_get(&fill, &low, &high);
    EXPECT_EQ(fill, 120);
    EXPECT_EQ(pixel(10 + 120, 21), pixel(199, 59)) << "nothing drawn past the bar";
    win_status_bar_free();
    EXPECT_EQ(win_status_bar_active(), 0);
    // The file functions set above are process-wide, so they are put back for later tests.
    engineResetCallbacks();
}

TEST_F(WidgetTest, DeletingAWindowDropsItsFieldsAreasAndDisplays)
{
    char name[16] = "pilot";
    const int field = windowTextFieldCreate(10, 10, 80, 0, 0, ink_, 0, name, 15, nullptr);
    ASSERT_GT(field, 0);
    ASSERT_EQ(windowTextFieldSetDone(field, on_done, 1), 1);
    const int areaId = windowTextAreaCreate(10, 30, 80, 0, 0, ink_, 0);
    int32_t value = 3;
    const int display = win_register_value(windowGetCurrentId(), 0, 0, nullptr, nullptr, &value, 0x101, ink_);
    ASSERT_GE(display, 0);

    // Editing by hand: the codes queued before the modal loop reads them.
    app_state.active = 1;
    // The edit call does not return until it reads a finishing key, so the codes go in first. The
    // 's' is added at the end of "pilot" and 13 ends the edit.
    input_push_code('s');
    input_push_code(13);
    EXPECT_EQ(win_text_field_edit_id(field), 1);
    EXPECT_STREQ(name, "pilots");

    ASSERT_EQ(windowDelete("w"), 1);
    // Checked after both the edit and the deletion, so a second call from either would show as 2.
    EXPECT_EQ(g_done, 1) << "the done callback ran once";
    EXPECT_EQ(g_done_text, "pilots");
    // The old ids now answer 0, the reply for something that no longer exists.
    EXPECT_EQ(win_text_field_drop(field), 0);
    EXPECT_EQ(win_text_area_print(areaId, "x"), 0);
    EXPECT_EQ(win_unregister_value(display), 0);
}

}  // namespace
