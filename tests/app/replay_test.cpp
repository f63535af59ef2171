// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// Records a short session of the window system driven through the input pump (keys typed into a
// window, the pointer moved onto a button and clicked), then replays the recording headless in a
// fresh window system with no live input: the frames shown must come out the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_input.h"
#include "zwk/input.h"
#include "zwk/kb.h"
#include "zwk/mouse.h"
#include "zwk/record.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/winmain.h"
#include "tests/support/block_font.h"

namespace {

// Input codes from input_next_event() drive a Scene, whose react() draws into its window, and
// frame_hash() reduces the screen to one number so that two sessions can be compared as lists. The
// fixture gives each test an emptied working folder holding a font, and start_windows() must run
// before recording, playback or hashing. A playback reports its end through on_end() into two
// globals, which the test loops poll. The second test checks that a live key ends a playback and
// is not delivered itself.
constexpr int kMarkCode = 600;

// What the session shows: typed letters appear in the window, each press of "Mark" adds a bar.
struct Scene {
    int window = -1;
    int letters = 0;
    int marks = 0;

    void build()
    {
        window = win_create_window(100, 80, 300, 200, kWinBackground, 0);
        win_draw_dialog_frame(window);
        win_create_text_button(window, 20, 150, -1, -1, -1, kMarkCode, "Mark", 0);
        win_draw_window(window);
    }
    // Each drawing position depends on the counts so far, so a lost, repeated or reordered event
    // changes the picture. Codes that are neither a lower-case letter nor kMarkCode draw nothing.
    void react(int code)
    {
        if (code >= 'a' && code <= 'z') {
            const char text[2] = {static_cast<char>(code), '\0'};
            win_print_text(window, text, 0, 20 + 8 * letters, 20, kWinColorText);
            ++letters;
            win_draw_window(window);
        } else if (code == kMarkCode) {
            // The first bar is at y 20 in colour 40, the second at y 32 in colour 60.
            win_fill_rect(window, 200, 20 + 12 * marks, 40, 8, 40 + 20 * marks);
            ++marks;
            win_draw_window(window);
        }
    }
};

uint64_t frame_hash()
{
    const uint8_t* pixels = screen_get_surface8();
    const size_t n = static_cast<size_t>(screen_get_width()) * screen_get_height();
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        // Multiplying after each xor makes the result depend on pixel order; the unsigned product
        // wraps modulo 2^64.
        h = (h ^ pixels[i]) * 1099511628211ull;
    }
    return h;
}

// Drops consecutive repeats only: A A B B A becomes A B A, so a picture that comes back later
// still counts.
std::vector<uint64_t> distinct_runs(const std::vector<uint64_t>& frames)
{
    std::vector<uint64_t> runs;
    for (uint64_t h : frames) {
        if (runs.empty() || runs.back() != h) {
            runs.push_back(h);
        }
    }
    return runs;
}

// The callback receives nothing but a reason, so its result goes into globals. Clear g_ended
// before each playback; g_reason means something only once g_ended is true.
bool g_ended = false;
int g_reason = 0;
void on_end(int reason)
{
    g_ended = true;
    g_reason = reason;
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/replay_test";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Saved before the chdir below, so that TearDown can go back.
        old_ = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        testfont::writeBlockFont(dir_ + "/font0.fon");
        app_state.active = 1;
        input_record_reset();
    }
    void TearDown() override
    {
        input_record_reset();
        win_system_exit();
        ASSERT_EQ(chdir(old_.c_str()), 0);
    }
    void start_windows(Scene& scene)
    {
        host_input_reset();
        win_set_title("replay test");
        ASSERT_EQ(win_system_init(screen_start_640x480, 0), 0);
        // Caps lock and layout are fixed so that the pushed keys arrive as the lower-case letters
        // react() counts.
        keyboard_caps_lock_off();
        keyboard_set_layout(0);
        scene.build();
    }

    std::string dir_;
    std::string old_;
};

TEST_F(ReplayTest, RecordedSessionReplaysToTheSameFrames)
{
    Scene live;
    start_windows(live);
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    // Motion is relative, so the present position is subtracted from a point 10 right of and 5
    // below the button's corner: 100 + 20 + 10 = 130 and 80 + 150 + 5 = 235.
    const int to_button_x = 100 + 30 - x;
    const int to_button_y = 80 + 155 - y;

    ASSERT_EQ(input_record_start("session.rec"), 1);
    std::vector<uint64_t> recorded;
    for (int cycle = 0; cycle < 48; ++cycle) {
        switch (cycle) {
        case 3:
            host_keyboard_push(30, 1);
            break;  // a
        case 4:
            host_keyboard_push(30, 0);
            break;
        case 8:
            host_keyboard_push(48, 1);
            break;  // b
        case 9:
            host_keyboard_push(48, 0);
            break;
        case 13:
            host_mouse_push_motion(to_button_x, to_button_y);
            break;
        case 18:
            host_mouse_push_button(0, 1);
            break;
        case 20:
            host_mouse_push_button(0, 0);
            break;
        case 26:
            // Goes to (190, 145), above the button; the opposite move at cycle 36 returns to the
            // same point for the second click.
            host_mouse_push_motion(60, -90);
            break;
        case 31:
            host_keyboard_push(46, 1);
            break;  // c
        case 32:
            host_keyboard_push(46, 0);
            break;
        case 36:
            host_mouse_push_motion(-60, 90);
            break;
        case 39:
            host_mouse_push_button(0, 1);
            break;
        case 40:
            host_mouse_push_button(0, 0);
            break;
        default:
            break;
        }
        live.react(input_next_event());
        recorded.push_back(frame_hash());
    }
    input_record_stop();
    // One more pump call follows the stop before the recorder must be idle.
    input_next_event();
    ASSERT_EQ(input_record_state(), kRecordIdle);
    EXPECT_EQ(live.letters, 3);
    EXPECT_EQ(live.marks, 2);
    win_system_exit();

    Scene replayed;
    start_windows(replayed);
    g_ended = false;
    ASSERT_EQ(input_playback_start("session.rec", kPlaybackStopOnKey, on_end), 1);
    std::vector<uint64_t> played;
    // The limit turns a playback that never ends into a failed assertion instead of a hang.
    for (int cycle = 0; cycle < 500 && !g_ended; ++cycle) {
        replayed.react(input_next_event());
        played.push_back(frame_hash());
    }
    ASSERT_TRUE(g_ended);
    EXPECT_EQ(g_reason, kPlaybackEndedRanOut);
    EXPECT_EQ(replayed.letters, 3);
    EXPECT_EQ(replayed.marks, 2);
    EXPECT_EQ(played.back(), recorded.back());
    // Runs are compared, not whole lists, because playback may take a different number of pump
    // calls to show the same pictures.
    EXPECT_EQ(distinct_runs(played), distinct_runs(recorded));
}

TEST_F(ReplayTest, LiveKeyStopsAPlaybackThatAcceptsIt)
{
    Scene scene;
    start_windows(scene);
    ASSERT_EQ(input_record_start("long.rec"), 1);
    for (int cycle = 0; cycle < 30; ++cycle) {
        if (cycle == 25) {
            host_keyboard_push(30, 1);
        }
        scene.react(input_next_event());
    }
    input_record_stop();
    input_next_event();
    // Released after recording has stopped, so the key is not still held when playback begins.
    host_keyboard_push(30, 0);
    input_next_event();

    g_ended = false;
    ASSERT_EQ(input_playback_start("long.rec", kPlaybackStopOnKey, on_end), 1);
    input_next_event();  // the start record
    input_next_event();
    host_keyboard_push(48, 1);  // live 'b'
    for (int cycle = 0; cycle < 5 && !g_ended; ++cycle) {
        EXPECT_NE(input_next_event(), 'b');
    }
    EXPECT_TRUE(g_ended);
    EXPECT_EQ(g_reason, kPlaybackEndedByInput);
    host_keyboard_push(48, 0);
}

}  // namespace
