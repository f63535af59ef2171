/*
 * Drives the window layer as a user would and checks the pixels, return codes and callbacks that
 * come out. The base fixture starts the window system in a scratch directory with a generated font
 * and a grey palette, and replaces the event source with a scripted one, so modal boxes read their
 * keys from a shared list filled beforehand. The button fixture adds one window and feeds mouse
 * movements to it, with callbacks recording into globals. Font, palette and title are set before
 * the window system starts, and the scripted source is dropped before it ends.
 */
#include "zwk/win.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win_input.h"
#include "tests/support/block_font.h"

void win_popup_run_expiry();

namespace {

// Codes still to be read, first one next. A test fills it before opening a box, because the box
// does not return until it has its answer.
std::vector<int> g_keys;

int scripted_events()
{
    if (g_keys.empty()) {
        return 27;  // never hang: answer with Escape
    }
    const int code = g_keys.front();
    g_keys.erase(g_keys.begin());
    return code;
}

class WinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/win_test";
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path().string();
        // Tests write and open their files by bare names, so the scratch directory must be the
        // current one; TearDown goes back to old_.
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        testfont::writeBlockFont(dir_ + "/font0.fon");
        // Entry i is (i, i, i): the three bytes from 3 * i on all divide down to i.
        std::vector<uint8_t> grey(768);
        for (int i = 0; i < 768; ++i) {
            grey[i] = static_cast<uint8_t>(i / 3);
        }
        color_reset();
        color_build_table_from_palette(grey.data(), nullptr);
        win_set_title("win test");
        ASSERT_EQ(win_system_init(screen_start_640x480, 0), 0);
        win_set_event_source(scripted_events);
        g_keys.clear();
    }
    void TearDown() override
    {
        win_set_event_source(nullptr);
        win_system_exit();
        font_reset();
        color_reset();
        mouse_reset();
        db_shutdown();
        ASSERT_EQ(chdir(old_.c_str()), 0);
    }
    // Works in 8-bit modes only and does not check its coordinates.
    static int screen_at(int x, int y) { return screen_get_surface8()[y * screen_get_width() + x]; }

    std::string dir_;
    std::string old_;
};

TEST_F(WinTest, WindowsStackAndRefreshOntoTheScreen)
{
    // Columns 10 to 109 and rows 10 to 59. The later window b starts at (50, 20), so (60, 30) lies
    // in both and tells which one is in front.
    const int a = win_create_window(10, 10, 100, 50, 40, 0);
    const int top = win_create_window(300, 300, 50, 50, 90, WIN_ON_TOP);
    const int b = win_create_window(50, 20, 100, 50, 60, 0);
    ASSERT_GT(a, 0);
    win_draw_window(a);
    win_draw_window(top);
    win_draw_window(b);
    EXPECT_EQ(screen_at(20, 15), 40);
    EXPECT_EQ(screen_at(60, 30), 60);  // b above a
    win_show_window(a);
    EXPECT_EQ(screen_at(60, 30), 40);  // raised
    // A newer window without the on-top flag still goes below the on-top one.
    const int c = win_create_window(300, 300, 20, 20, 70, 0);
    win_draw_window(c);
    EXPECT_EQ(screen_at(305, 305), 90);
    // No draw call follows: hiding a window must itself repaint what it covered, here c.
    win_hide_window(top);
    EXPECT_EQ(screen_at(305, 305), 70);
    win_destroy_window(c);
    EXPECT_EQ(screen_at(305, 305), 0);  // root background
    EXPECT_EQ(win_window_at_point(60, 30), a);
}

TEST_F(WinTest, LimitsIdsAndPlacement)
{
    // One pixel wider than the 640-pixel screen.
    EXPECT_EQ(win_create_window(0, 0, 641, 10, 1, 0), -1);
    std::vector<int> ids;
    for (int i = 0; i < 49; ++i) {
        ids.push_back(win_create_window(0, 0, 4, 4, 1, 0));
        ASSERT_EQ(ids.back(), i + 1);
    }
    EXPECT_EQ(win_create_window(0, 0, 4, 4, 1, 0), -1);  // the 51st with the root
    // Freed in the order 7, 3, yet 3 is handed out next: the lowest free id wins, not the last one
    // released.
    win_destroy_window(7);
    win_destroy_window(3);
    EXPECT_EQ(win_create_window(0, 0, 4, 4, 1, 0), 3);
    // The list still holds 7, which has no window by now, so this also passes an unused id.
    for (int id : ids) {
        win_destroy_window(id);
    }

    const int w = win_create_window(0, 0, 20, 20, 1, 0);
    // Both coordinates are pulled in until the whole window fits: left becomes 0, and the bottom
    // edge stops at 479, the last row.
    win_move_window(w, -10, 5000);
    Rect32 r;
    ASSERT_EQ(win_get_rect(w, &r), 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 479);
    const int aligned = win_create_window(0, 0, 20, 20, 1, WIN_ALIGN4);
    // The left edge goes to the nearest multiple of 4, and a tie goes up: 6 becomes 8, while 5
    // below becomes 4.
    win_move_window(aligned, 6, 0);
    win_get_rect(aligned, &r);
    EXPECT_EQ(r.left, 8);
    win_move_window(aligned, 5, 0);
    win_get_rect(aligned, &r);
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(win_get_width(999), -1);
}

TEST_F(WinTest, PrintTextClipsOnlyWhenAsked)
{
    const int w = win_create_window(0, 0, 40, 20, 1, 0);
    const char* wide = "ABCDEFGHIJ";  // 60 pixels
    // Text too wide for the window is refused outright, not cut.
    EXPECT_EQ(win_print_text(w, wide, 0, 0, 0, 5), -1);
    // The clip flag travels in the colour argument, above the palette index. Clipping drops whole
    // glyphs: six of 6 pixels fill columns 0 to 35, and the seventh would need 36 to 41.
    EXPECT_EQ(win_print_text(w, wide, 0, 0, 0, 5 | kTextClip), 0);
    const uint8_t* buf = win_get_buffer(w);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(buf[5], 1);                   // spacing column left clear
    EXPECT_EQ(buf[6 * 6 + 40 * 0 + 4], 5);  // sixth glyph drawn within 40 pixels
    EXPECT_EQ(buf[39], 1);                  // the seventh would cross the limit
}

TEST_F(WinTest, ColourSchemePercentages)
{
    std::FILE* f = std::fopen("scheme.txt", "w");
    // One line of percentages is enough for the load to succeed. Each is scaled to 5 bits and
    // rounded down: 50 percent of 31 is 15.
    std::fputs("nothing.iff\n100 0 50\n", f);
    std::fclose(f);
    ASSERT_EQ(win_load_color_scheme("scheme.txt"), 0);
    EXPECT_EQ(win_standard_color(0), (31 << 10) | (0 << 5) | 15);
    win_reset_colors();
    // The built-in value is a grey with 10 in each component: (10 << 10) | (10 << 5) | 10.
    EXPECT_EQ(win_standard_color(0), 10570);
}

struct Events {
    std::vector<std::pair<int, int>> calls;
};
// Global because button callbacks are plain functions with no user pointer; ButtonTest::SetUp
// empties it for each test.
Events g_events;
// Also installed as a release callback, so the code tells which event it was.
void on_press(int id, int code)
{
    g_events.calls.push_back({id, code});
}
std::vector<int> g_full;
// Receives the id of the button that a full radio group turned away.
void on_full(int id)
{
    g_full.push_back(id);
}

class ButtonTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        g_events.calls.clear();
        g_full.clear();
        window_ = win_create_window(100, 100, 200, 100, 30, 0);
        win_draw_window(window_);
    }
    // Moves the hotspot to window coordinates and feeds the buttons; returns the code.
    int at(int x, int y, int buttons)
    {
        int hx = 0;
        int hy = 0;
        mouse_get_position(&hx, &hy);
        // The mouse takes relative movement, so the current position is subtracted first. 100 is
        // the window's origin on both axes: at(15, 15, 1) aims for screen position (115, 115).
        mouse_feed_event(100 + x - hx, 100 + y - hy, buttons);
        return win_check_all_buttons();
    }
    int window_ = -1;
};

TEST_F(ButtonTest, PushButtonPressAndReleaseOnlyWhereItBegan)
{
    // The four codes are, in order, pointer enters, pointer leaves, press and release; -1 in their
    // place means nothing to report. Each step below depends on the pointer and button state left
    // by the one before.
    WinButton* b = win_create_button(window_, 10, 10, 20, 20, 1, 2, 3, 4, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(at(50, 50, 0), -1);
    EXPECT_EQ(at(50, 50, 1), -1);  // press outside
    EXPECT_EQ(at(15, 15, 1), -1);  // dragged onto the button while held: nothing
    EXPECT_EQ(at(15, 15, 0), 1);   // released: no release code, only the entry
    EXPECT_EQ(at(60, 60, 0), 2);   // leaves
    EXPECT_EQ(at(15, 15, 0), 1);   // enters
    EXPECT_EQ(at(15, 15, 1), 3);   // press
    // Leaving while held also ends the press, so letting go outside reports nothing.
    EXPECT_EQ(at(60, 60, 1), 2);   // dragged off: hover-off, no release
    EXPECT_EQ(at(60, 60, 0), -1);
    EXPECT_EQ(at(15, 15, 0), 1);
    EXPECT_EQ(at(15, 15, 1), 3);
    EXPECT_EQ(at(15, 15, 0), 4);  // release on it
}

TEST_F(ButtonTest, MaskDecidesTheShape)
{
    WinButton* b = win_create_button(window_, 10, 10, 4, 4, 1, 2, 3, 4, 0, nullptr, nullptr, nullptr);
    // One byte per pixel, row by row; only the middle 2 x 2 is solid. Window point (11, 11) is
    // mask[1 * 4 + 1] = 1, while the corner (10, 10) is mask[0] = 0.
    static const uint8_t mask[16] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0};
    win_set_button_mask(b->id, mask);
    EXPECT_EQ(at(10, 10, 0), -1);
    EXPECT_EQ(at(11, 11, 0), 1);
}

TEST_F(ButtonTest, RadioGroupOfThreeWithMaximumTwo)
{
    int ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = win_create_button(window_, 10 + i * 30, 10, 20, 20, -1, -1, 100 + i, 200 + i, BTN_TOGGLE, nullptr,
                                   nullptr, nullptr)
                     ->id;
    }
    // At most two of the three may be down at once; on_full is called when one more is tried.
    ASSERT_GE(win_make_radio_group(3, ids, 2, on_full), 0);
    for (int i = 0; i < 3; ++i) {
        at(15 + i * 30, 15, 0);
        at(15 + i * 30, 15, 1);
        // A toggle reports its down code when the mouse button is let go, not when it is pressed.
        const int code = at(15 + i * 30, 15, 0);
        if (i < 2) {
            EXPECT_EQ(code, 100 + i);
        } else {
            EXPECT_EQ(code, -1);
        }
        // Moves to an empty part of the window, so the next button starts with a fresh entry.
        at(150, 80, 0);
    }
    EXPECT_EQ(win_is_button_down(ids[0]), 1);
    EXPECT_EQ(win_is_button_down(ids[2]), 0);
    ASSERT_EQ(g_full.size(), 1u);
    // The refused button is the one reported; those already down stay as they are.
    EXPECT_EQ(g_full[0], ids[2]);
}

TEST_F(ButtonTest, ExclusiveGroupRaisesTheOtherAndCallsItsRelease)
{
    int ids[2];
    for (int i = 0; i < 2; ++i) {
        ids[i] = win_create_button(window_, 10 + i * 30, 10, 20, 20, -1, -1, 100 + i, 200 + i, BTN_TOGGLE, nullptr,
                                   nullptr, nullptr)
                     ->id;
        win_set_button_callbacks(ids[i], nullptr, nullptr, nullptr, on_press);
    }
    win_make_exclusive_group(2, ids);
    // Puts the first button down from the program, without a click, so that the click on the
    // second has something to raise.
    win_set_button_state(ids[0], 1, 0);
    at(45, 15, 0);
    at(45, 15, 1);
    at(45, 15, 0);
    EXPECT_EQ(win_is_button_down(ids[0]), 0);
    EXPECT_EQ(win_is_button_down(ids[1]), 1);
    ASSERT_FALSE(g_events.calls.empty());
    // The first call recorded is the release of the raised button, with its own up code 200 + 0.
    EXPECT_EQ(g_events.calls[0].first, ids[0]);
    EXPECT_EQ(g_events.calls[0].second, 200);
}

TEST_F(ButtonTest, StickyToggleOnlyReleasedByProgram)
{
    const int id =
        win_create_button(window_, 10, 10, 20, 20, -1, -1, 5, 6, BTN_TOGGLE | BTN_STICKY, nullptr, nullptr, nullptr)
            ->id;
    // The first click puts the button down and gives 5. The second would raise an ordinary toggle
    // and give 6, but here it gives -1 and changes nothing.
    at(15, 15, 0);
    at(15, 15, 1);
    EXPECT_EQ(at(15, 15, 0), 5);
    at(15, 15, 1);
    EXPECT_EQ(at(15, 15, 0), -1);
    EXPECT_EQ(win_is_button_down(id), 1);
    win_set_button_state(id, 0, 0);
    EXPECT_EQ(win_is_button_down(id), 0);
}

TEST_F(ButtonTest, FunctionSwallowsTheCodeUnlessAsked)
{
    WinButton* plain = win_create_button(window_, 10, 10, 20, 20, -1, -1, 7, -1, 0, nullptr, nullptr, nullptr);
    WinButton* both =
        win_create_button(window_, 50, 10, 20, 20, -1, -1, 8, -1, BTN_CODE_WITH_FN, nullptr, nullptr, nullptr);
    win_set_button_callbacks(plain->id, nullptr, nullptr, on_press, nullptr);
    win_set_button_callbacks(both->id, nullptr, nullptr, on_press, nullptr);
    at(15, 15, 0);
    // The callback has run, but its button returns no code; BTN_CODE_WITH_FN below gives both. The
    // count of two calls at the end confirms that each callback ran once.
    EXPECT_EQ(at(15, 15, 1), -1);
    at(15, 15, 0);
    at(150, 80, 0);
    at(55, 15, 0);
    EXPECT_EQ(at(55, 15, 1), 8);
    EXPECT_EQ(g_events.calls.size(), 2u);
}

TEST_F(ButtonTest, TextButtonDrawsIntoTheWindow)
{
    const int id = win_create_text_button(window_, 20, 20, -1, -1, 27, -1, "Done", 0);
    ASSERT_GT(id, 0);
    // Creating the button only changes the window's contents; this brings them to the screen.
    // Window position (20, 20) is then (120, 120) there.
    win_draw_window(window_);
    // The frame is the palette's nearest black; the face is lighter than the window.
    EXPECT_EQ(screen_at(120, 120), color_index_of_rgb555(0));
    EXPECT_NE(screen_at(123, 130), 30);
}

TEST_F(WinTest, DialogsAnsweredByKeys)
{
    // 'x' is no answer and is passed over; the box waits on for 'y'.
    g_keys = {'x', 'y'};
    EXPECT_EQ(win_yes_no_box("Sure?", 10, 10, kWinColorText), 1);
    // Capitals count as well.
    g_keys = {'N'};
    EXPECT_EQ(win_yes_no_box("Sure?", 10, 10, kWinColorText), 0);
    g_keys = {27};
    EXPECT_EQ(win_message_box("Hello", 10, 10, kWinColorText), 0);

    char buffer[6] = "abc";
    // The first backspace clears the whole of the old text, not just its last letter. Five
    // characters then fill the box, so 'u' and 't' are dropped. The limit of 5 leaves out the
    // terminating zero, hence the 6-byte buffer.
    g_keys = {8, 'x', 'y', 'z', 'w', 'v', 'u', 't', 13};
    EXPECT_EQ(win_input_box(buffer, 5, "Name", 10, 10), 0);
    EXPECT_STREQ(buffer, "xyzwv");

    int value = 3;
    // 7 is above the maximum of 5, so the first Enter does not finish; 27 answers that refusal
    // without cancelling the entry. After the next backspace, "-2" is accepted, and the trailing
    // '-' does not alter it.
    g_keys = {8, '7', 13, 27, 8, '-', '2', '-', 13};
    EXPECT_EQ(win_number_entry(&value, -5, 5, 0, "Number", 200, 10), 0);
    EXPECT_EQ(value, -2);

    const char* items[] = {"Alpha", "Beta", "Gamma"};
    // 336 moves the bar down one line, from Alpha to Beta, and Enter returns that index.
    g_keys = {336, 13};
    EXPECT_EQ(win_select_from_list("Pick", items, 3, nullptr, 10, 10, 0, 0), 1);
    g_keys = {'g', 13};  // letters do not jump in a short list
    EXPECT_EQ(win_select_from_list("Pick", items, 3, nullptr, 10, 10, 0, 0), 0);
    // Ids are given out lowest first, so a dialog left open would be holding id 1.
    EXPECT_EQ(win_find_window(1), nullptr);  // every dialog window is gone
}

TEST_F(WinTest, PausedBoxAndPopups)
{
    // Unlike the dialogs above, this returns at once with a window id, and closing the window is
    // left to the caller.
    const int box = input_pause_box(281);
    ASSERT_GT(box, 0);
    WinWindow* w = win_find_window(box);
    EXPECT_EQ(w->width, font_text_width("Paused") + 32);
    EXPECT_EQ(w->flags & (WIN_ON_TOP | WIN_MODAL), WIN_ON_TOP | WIN_MODAL);
    ASSERT_NE(w->buttons, nullptr);
    // Clicking the button gives the same code as the Escape key.
    EXPECT_EQ(w->buttons->press_code, 27);
    win_destroy_window(box);

    for (int i = 0; i < 5; ++i) {
        // Five popups can be up together; the sixth is refused until a place is free.
        EXPECT_EQ(win_popup_show("Hello", kWinColorText), 0);
    }
    EXPECT_EQ(win_popup_show("Sixth", kWinColorText), -1);
    // The lifetime also applies to popups already shown: at 0 the next expiry run frees places
    // without waiting.
    win_popup_set_lifetime(0);
    win_popup_run_expiry();
    EXPECT_EQ(win_popup_show("Again", kWinColorText), 0);
    win_popup_clear_all();
}

TEST_F(WinTest, CaptureDrawsEveryWindowWithoutThePointer)
{
    const int a = win_create_window(10, 10, 30, 30, 77, 0);
    win_draw_window(a);
    int width = 0;
    int height = 0;
    // Returns a new buffer of width * height pixels, which the caller frees with mem_free.
    uint8_t* shot = win_capture_screen(&width, &height);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(shot[15 * 640 + 15], 77);
    EXPECT_EQ(shot[300 * 640 + 600], 0);
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    EXPECT_EQ(shot[y * 640 + x], 0);  // the root, not the pointer
    mem_free(shot);
}

}  // namespace

namespace {

// Builds a small IFF picture in memory: a 20-byte header, a colour map and the pixel data. The map
// always declares 3 << 8 = 768 bytes, whatever cmap_entries is, so fewer than 256 entries give a
// file that ends too early. The length of body goes into a single byte, which limits it to 255
// bytes.
std::vector<uint8_t> iff_bytes(int width, int height, bool packed, const std::vector<uint8_t>& body, int cmap_entries)
{
    std::vector<uint8_t> d = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D', 0, 0, 0, 20};
    // Sizes are stored high byte first. The 8 is the number of bit planes, and the last value
    // given selects packed rows; the bytes not listed are zero.
    const uint8_t header[20] = {static_cast<uint8_t>(width >> 8),
                                static_cast<uint8_t>(width),
                                static_cast<uint8_t>(height >> 8),
                                static_cast<uint8_t>(height),
                                0,
                                0,
                                0,
                                0,
                                8,
                                0,
                                static_cast<uint8_t>(packed ? 1 : 0)};
    d.insert(d.end(), header, header + 20);
    d.insert(d.end(), {'C', 'M', 'A', 'P', 0, 0, 3, 0});
    for (int i = 0; i < cmap_entries; ++i) {
        // Entry i is grey i: the grey test palette maps it to index i & ~7 or so.
        d.insert(d.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    }
    d.insert(d.end(), {'B', 'O', 'D', 'Y', 0, 0, 0, static_cast<uint8_t>(body.size())});
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

}  // namespace

TEST_F(WinTest, IffPicturesPlainPackedAndShort)
{
    auto save = [](const char* name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(name, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    save("plain.iff", iff_bytes(3, 2, false, {0, 8, 16, 24, 32, 40}, 256));
    // Row 0: a run of three 200s; row 1: literals 8, 16 then a repeat of 255 cut at the row end.
    save("packed.iff", iff_bytes(3, 2, true, {0xFE, 200, 0x01, 8, 16, 0xFD, 255}, 256));
    // 200 entries are 600 bytes of the declared 768, and what follows is too short to make up the
    // rest.
    save("short.iff", iff_bytes(3, 2, false, {0, 8, 16, 24, 32, 40}, 200));
    uint8_t* plain = win_load_iff_picture("plain.iff");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(tile_width(plain), 3);
    EXPECT_EQ(tile_height(plain), 2);
    // Pixels follow a 4-byte size header. The last one, 40, is grey 40, which in 5 bits is 40 >> 3
    // = 5.
    EXPECT_EQ(plain[4 + 5], color_index_of_rgb555((5 << 10) | (5 << 5) | 5));
    // Loaded pictures are released with std::free, not with mem_free as the screen capture is.
    std::free(plain);
    uint8_t* packed = win_load_iff_picture("packed.iff");
    ASSERT_NE(packed, nullptr);
    const uint8_t grey200 = color_index_of_rgb555((25 << 10) | (25 << 5) | 25);
    EXPECT_EQ(packed[4 + 0], grey200);
    EXPECT_EQ(packed[4 + 2], grey200);
    EXPECT_EQ(packed[4 + 4], color_index_of_rgb555((2 << 10) | (2 << 5) | 2));
    EXPECT_EQ(packed[4 + 5], color_index_of_rgb555(0x7FFF));
    std::free(packed);
    EXPECT_EQ(win_load_iff_picture("short.iff"), nullptr);
    EXPECT_EQ(win_load_iff_picture("missing.iff"), nullptr);
}

TEST_F(WinTest, MenusAnswerByKeysAndSkipSeparators)
{
    const char* items[] = {"Open", "", "Quit"};
    // The menu opens with nothing selected: the first 336 reaches "Open", the second passes over
    // the middle entry to "Quit", index 2.
    g_keys = {336, 336, 13};
    EXPECT_EQ(win_popup_menu(items, 3, 50, 50, kWinColorText), 2);
    g_keys = {336, 27};
    EXPECT_EQ(win_popup_menu(items, 3, 50, 50, kWinColorText), -1);
    EXPECT_EQ(win_find_window(1), nullptr);

    const int w = win_create_window(0, 0, 200, 100, 1, 0);
    ASSERT_EQ(win_create_menu_bar(w, 0, 0, 200, 12, kWinColorText, kWinColorField), 0);
    // A window takes one menu bar only.
    EXPECT_EQ(win_create_menu_bar(w, 0, 0, 200, 12, kWinColorText, kWinColorField), -1);
    const char* file_items[] = {"New", "Save"};
    const char* edit_items[] = {"Cut"};
    // Returns the entry's place in the bar. 500 is the key that opens this menu through
    // win_filter_key.
    ASSERT_EQ(win_add_menu(w, 4, "File", 500, 2, file_items, 0, kWinColorField), 0);
    ASSERT_EQ(win_add_menu(w, 60, "Edit", 501, 1, edit_items, 0, kWinColorField), 1);
    // A key that belongs to no menu comes back unchanged.
    EXPECT_EQ(win_filter_key(65), 65);
    g_keys = {336, 13};
    // The result is the key of the menu chosen from, not the index of the item.
    EXPECT_EQ(win_filter_key(500), 500);
    // Right moves to the next entry, whose only item is chosen there.
    g_keys = {333, 336, 13};
    EXPECT_EQ(win_filter_key(500), 501);
    g_keys = {27};
    // Closing the menu without a choice uses the key up.
    EXPECT_EQ(win_filter_key(501), -1);
}

// A start-up failure's box: under the program's name (its title without the version), its text
// without the code's line feed, and on standard error once.
TEST_F(WinTest, FatalMessageIsOneLineUnderTheProgramsName)
{
    win_set_title("Proving Ground v2.01");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(win_fatal_message("Couldn't find/load text fonts\n"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Proving Ground: Couldn't find/load text fonts\n");
    win_set_title("win test");
    ::testing::internal::CaptureStderr();
    // A null text is treated as empty: the name, the colon and the line feed are still written.
    win_fatal_message(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "win test: \n");
}

TEST_F(WinTest, DebugWindowComesBackAfterClosing)
{
    ASSERT_EQ(win_debug_window("hello\nworld"), 0);
    // The call returns a status and no id, so the window is looked up by a point inside it.
    const int id = win_window_at_point(100, 100);
    ASSERT_GT(id, 0);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(win_debug_window("scrolling line\n"), 0);
    }
    // Closed without the debug code being told; the next call must notice that and open a new
    // window.
    win_destroy_window(id);
    ASSERT_EQ(win_debug_window("again"), 0);
    EXPECT_GT(win_window_at_point(100, 100), 0);
}

TEST_F(WinTest, SwitchingModesRefusesWindowsThatDoNotFit)
{
    const int big = win_create_window(0, 0, 400, 300, 12, 0);
    ASSERT_GT(big, 0);
    // 6 means that a window is too large for the new mode, here 400 x 300 against 320 x 200. A
    // mode that cannot start gives 1, as at the end.
    EXPECT_EQ(win_switch_mode(screen_start_320x200), 6);
    EXPECT_EQ(screen_get_width(), 640);  // back in the previous mode
    win_destroy_window(big);
    const int small = win_create_window(600, 400, 30, 30, 12, 0);
    EXPECT_EQ(win_switch_mode(screen_start_320x200), 0);
    Rect32 r;
    win_get_rect(small, &r);
    // The size is kept, so the 30-pixel window now starts at (290, 170).
    EXPECT_EQ(r.right, 319);  // pulled inside the new screen
    EXPECT_EQ(r.bottom, 199);
    EXPECT_EQ(win_switch_mode(screen_start_unsupported), 1);
}

TEST_F(WinTest, TransparentWindowsCompositeOverWhatLiesBeneath)
{
    // The fixture started the system with flags 0. This test needs another start value, so it ends
    // that run first; TearDown then ends the new one.
    win_system_exit();
    win_set_title("win test");
    ASSERT_EQ(win_system_init(screen_start_640x480, 0x1), 0);
    win_set_compositing(1);
    const int below = win_create_window(0, 0, 100, 100, 44, 0);
    win_draw_window(below);
    // Reaches 50 pixels past the window below on both axes, so the checks can meet its own pixels,
    // that window and the root.
    const int glass = win_create_window(50, 50, 100, 100, 0, WIN_TRANSPARENT);
    win_fill_rect(glass, 0, 0, 10, 10, 66);
    win_draw_window(glass);
    EXPECT_EQ(screen_at(52, 52), 66);   // the glass's own pixel
    EXPECT_EQ(screen_at(70, 70), 44);   // colour 0 shows the window below
    EXPECT_EQ(screen_at(120, 120), 0);  // and the root beyond it
    win_destroy_window(glass);
    EXPECT_EQ(screen_at(52, 52), 44);
}
