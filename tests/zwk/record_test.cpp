#include "zwk/record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_input.h"
#include "host/host_time.h"
#include "zwk/db.h"
#include "zwk/input.h"
#include "zwk/kb.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/winmain.h"
#include "tests/support/block_font.h"

namespace {

// A clock that moves one millisecond every time it is read, so that busy waits end.
uint32_t g_fake_ms = 0;
uint32_t stepping_clock()
{
    return ++g_fake_ms;
}

// Builds recording files byte by byte, big-endian, independent of the writer under test.
struct FileBuilder {
    std::vector<uint8_t> bytes;
    void be32(int32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
        }
    }
    FileBuilder& start(int x, int y, int layout)
    {
        be32(kRecordStart);
        be32(0);
        be32(0);
        be32(x);
        be32(y);
        be32(layout);
        return *this;
    }
    FileBuilder& key(int time, int cycle, int scan)
    {
        be32(kRecordKey);
        be32(time);
        be32(cycle);
        bytes.push_back(static_cast<uint8_t>(scan >> 8));
        bytes.push_back(static_cast<uint8_t>(scan));
        return *this;
    }
    FileBuilder& mouse(int time, int cycle, int dx, int dy, int buttons)
    {
        be32(kRecordMouse);
        be32(time);
        be32(cycle);
        be32(dx);
        be32(dy);
        be32(buttons);
        return *this;
    }
    void save(const std::string& path) const
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

std::vector<int> g_end_reasons;
void on_end(int reason)
{
    g_end_reasons.push_back(reason);
}

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/record_test";
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        testfont::writeBlockFont(dir_ + "/font0.fon");
        win_set_title("record test");
        ASSERT_EQ(win_system_init(screen_start_640x480, 0), 0);
        keyboard_start();
        keyboard_caps_lock_off();
        keyboard_set_layout(0);
        keyboard_flush();
        host_input_reset();
        g_end_reasons.clear();
    }
    void TearDown() override
    {
        input_record_reset();
        host_set_tick_source(nullptr);
        win_system_exit();
        mouse_reset();
        keyboard_stop();
        db_shutdown();
        ASSERT_EQ(chdir(old_.c_str()), 0);
    }

    std::vector<InputRecord> read_back(const char* name)
    {
        std::vector<InputRecord> records;
        DbFile* f = db_fopen(name, "rb");
        EXPECT_NE(f, nullptr);
        InputRecord r{};
        while (f != nullptr && input_record_read(&r, f) != 0) {
            records.push_back(r);
        }
        if (f != nullptr) {
            db_fclose(f);
        }
        return records;
    }
    // Pumps until the playback has ended (at most n cycles); the key codes translated meanwhile.
    std::vector<int> play_out(int n)
    {
        std::vector<int> keys;
        for (int i = 0; i < n && input_record_state() != kRecordIdle; ++i) {
            input_record_pump();
            for (int k = keyboard_next_key(); k != kKeyNone; k = keyboard_next_key()) {
                keys.push_back(k);
            }
        }
        return keys;
    }

    std::string dir_;
    std::string old_;
};

TEST_F(RecordTest, KeysAndExtendedKeysAreRecordedWithTheirCycles)
{
    mouse_move_to(200, 150);
    ASSERT_EQ(input_record_start("keys.rec"), 1);
    EXPECT_EQ(input_record_state(), kRecordRecording);
    EXPECT_EQ(input_record_start("other.rec"), 0);  // only from idle
    keyboard_feed_scancode(30);
    input_record_pump();
    keyboard_feed_scancode(30 | 0x80);
    keyboard_feed_scancode(224);
    keyboard_feed_scancode(72);
    input_record_stop();
    EXPECT_EQ(input_record_state(), kRecordRecording | kRecordStopBit);
    input_record_pump();
    EXPECT_EQ(input_record_state(), kRecordIdle);

    const auto records = read_back("keys.rec");
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].type, kRecordStart);
    EXPECT_EQ(records[0].time, 0);
    EXPECT_EQ(records[0].cycle, 0);
    EXPECT_EQ(records[0].a, 200);
    EXPECT_EQ(records[0].b, 150);
    EXPECT_EQ(records[0].c, kRecordKeepsHeldKeys) << "layout 0, keys held across flushes recorded";
    const int scans[] = {30, 158, 224, 72};
    const int cycles[] = {1, 2, 2, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i + 1].type, kRecordKey);
        EXPECT_EQ(records[i + 1].a, scans[i]);
        EXPECT_EQ(records[i + 1].cycle, cycles[i]);
    }
    // A key record is 14 bytes, a start record 24.
    EXPECT_EQ(std::filesystem::file_size(dir_ + "/keys.rec"), 24u + 4 * 14u);
}

TEST_F(RecordTest, MouseRecordsOnlyMotionAndButtonChanges)
{
    ASSERT_EQ(input_record_start("mouse.rec"), 1);
    input_record_pump();
    mouse_feed_event(4, -3, 0);
    mouse_feed_event(0, 0, 1);
    mouse_feed_event(0, 0, 1);  // held, nothing new
    mouse_feed_event(0, 0, 0);
    mouse_feed_event(0, 0, 0);  // idle
    input_record_stop();
    input_record_pump();

    const auto records = read_back("mouse.rec");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].type, kRecordMouse);
    EXPECT_EQ(records[1].a, 4);
    EXPECT_EQ(records[1].b, -3);
    EXPECT_EQ(records[1].c, 0);
    EXPECT_EQ(records[1].cycle, 2);
    EXPECT_EQ(records[2].c, 1);
    EXPECT_EQ(records[3].c, 0);
}

TEST_F(RecordTest, PlaybackReproducesTheRecordedSession)
{
    mouse_move_to(100, 100);
    ASSERT_EQ(input_record_start("session.rec"), 1);
    keyboard_feed_scancode(30);  // 'a'
    input_record_pump();
    mouse_feed_event(10, 5, 0);
    keyboard_feed_scancode(30 | 0x80);
    input_record_pump();
    mouse_feed_event(0, 0, 1);
    input_record_pump();
    mouse_feed_event(-3, 7, 0);
    keyboard_feed_scancode(48);  // 'b'
    keyboard_feed_scancode(48 | 0x80);
    input_record_stop();
    input_record_pump();
    int rx = 0;
    int ry = 0;
    mouse_get_position(&rx, &ry);
    ASSERT_EQ(rx, 107);
    ASSERT_EQ(ry, 112);
    for (int k = keyboard_next_key(); k != kKeyNone; k = keyboard_next_key()) {
    }

    mouse_move_to(300, 300);
    host_set_tick_source(stepping_clock);
    ASSERT_EQ(input_playback_start("session.rec", 0, on_end), 1);
    EXPECT_EQ(input_record_state(), kRecordPlaying);
    const auto keys = play_out(50);
    EXPECT_EQ(input_record_state(), kRecordIdle);
    EXPECT_EQ(keys, (std::vector<int>{'a', 'b'}));
    int px = 0;
    int py = 0;
    mouse_get_position(&px, &py);
    EXPECT_EQ(px, rx);
    EXPECT_EQ(py, ry);
    EXPECT_EQ(g_end_reasons, std::vector<int>{kPlaybackEndedRanOut});
}

TEST_F(RecordTest, PlaybackSelectsTheRecordedLayoutAndRestoresItAtTheEnd)
{
    FileBuilder().start(50, 60, 2).key(0, 1, 21).key(0, 1, 21 | 0x80).save(dir_ + "/layout.rec");
    keyboard_set_layout(0);
    host_set_tick_source(stepping_clock);
    ASSERT_EQ(input_playback_start("layout.rec", 0, on_end), 1);
    input_record_pump();
    EXPECT_EQ(keyboard_get_layout(), 2);
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    const auto keys = play_out(10);
    EXPECT_EQ(keys, std::vector<int>{'z'});  // the German layout swaps Y and Z
    EXPECT_EQ(keyboard_get_layout(), 0);
}

TEST_F(RecordTest, PlaybackPacesCyclesBetweenRecordTimes)
{
    // Records 10 cycles and 100 ms apart: the cycles in between come about 10 ms apart.
    FileBuilder().start(0, 0, 0).key(100, 10, 30).save(dir_ + "/pace.rec");
    host_set_tick_source(stepping_clock);
    ASSERT_EQ(input_playback_start("pace.rec", 0, nullptr), 1);
    input_record_pump();  // the start record
    const uint32_t start = g_fake_ms;
    std::vector<uint32_t> at;
    for (int i = 0; i < 10; ++i) {
        input_record_pump();
        at.push_back(g_fake_ms - start);
    }
    for (int i = 1; i < 9; ++i) {
        const uint32_t gap = at[static_cast<size_t>(i)] - at[static_cast<size_t>(i - 1)];
        EXPECT_GE(gap, 9u) << "cycle " << i;
        EXPECT_LE(gap, 11u) << "cycle " << i;
    }
    EXPECT_EQ(keyboard_next_key(), 'a');
}

TEST_F(RecordTest, LiveMotionEndsPlaybackOnlyAfterTheStartRecord)
{
    FileBuilder().start(100, 100, 0).key(0, 50, 30).save(dir_ + "/live.rec");
    host_set_tick_source(stepping_clock);
    ASSERT_EQ(input_playback_start("live.rec", kPlaybackStopOnMotion, on_end), 1);
    host_mouse_push_motion(5, 0);
    mouse_poll();
    EXPECT_EQ(input_record_state(), kRecordPlaying);
    input_record_pump();  // plays the start record
    input_record_pump();
    EXPECT_EQ(input_record_state(), kRecordPlaying);
    host_mouse_push_motion(5, 0);
    mouse_poll();
    EXPECT_EQ(input_record_state(), kRecordPlaying | kRecordStopBit);
    input_record_pump();
    EXPECT_EQ(input_record_state(), kRecordIdle);
    EXPECT_EQ(g_end_reasons, std::vector<int>{kPlaybackEndedByInput});
}

TEST_F(RecordTest, AFileWithOnlyAStartRecordEndsAtTheNextCycle)
{
    FileBuilder().start(0, 0, 0).save(dir_ + "/only.rec");
    ASSERT_EQ(input_playback_start("only.rec", 0, on_end), 1);
    input_record_pump();
    EXPECT_EQ(input_record_state(), kRecordPlaying);
    input_record_pump();
    EXPECT_EQ(input_record_state(), kRecordPlaying | kRecordStopBit);
    input_record_pump();
    EXPECT_EQ(input_record_state(), kRecordIdle);
    EXPECT_EQ(g_end_reasons, std::vector<int>{kPlaybackEndedRanOut});
}

TEST_F(RecordTest, StopWhileIdleOnlyFlushesTheKeyboard)
{
    keyboard_feed_scancode(30);
    EXPECT_EQ(input_record_stop(), 1);
    EXPECT_EQ(input_record_state(), kRecordIdle);
    EXPECT_EQ(keyboard_next_key(), kKeyNone);
}

TEST_F(RecordTest, UnreadableFilesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    FileBuilder bad_type;
    bad_type.be32(7);
    bad_type.be32(0);
    bad_type.be32(0);
    FileBuilder short_start;
    short_start.start(1, 2, 0);
    short_start.bytes.resize(short_start.bytes.size() - 3);
    const Case cases[] = {{"empty.rec", {}}, {"badtype.rec", bad_type.bytes}, {"short.rec", short_start.bytes}};
    for (const Case& c : cases) {
        std::ofstream(dir_ + "/" + c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(input_playback_start(c.name, 0, on_end), 0) << c.name;
        EXPECT_EQ(input_record_state(), kRecordIdle) << c.name;
    }
    EXPECT_EQ(input_playback_start("missing.rec", 0, on_end), 0);
    EXPECT_EQ(input_playback_start(nullptr, 0, on_end), 0);
    EXPECT_EQ(input_record_state(), kRecordIdle);
    EXPECT_TRUE(g_end_reasons.empty());
}

TEST_F(RecordTest, AnUnknownRecordTypeEndsTheRecordingEarly)
{
    FileBuilder f;
    f.start(0, 0, 0).key(0, 1, 30);
    f.be32(9);
    f.be32(0);
    f.be32(1);
    f.key(0, 1, 48);
    f.save(dir_ + "/cut.rec");
    host_set_tick_source(stepping_clock);
    ASSERT_EQ(input_playback_start("cut.rec", 0, on_end), 1);
    EXPECT_EQ(play_out(10), std::vector<int>{'a'});
    EXPECT_EQ(g_end_reasons, std::vector<int>{kPlaybackEndedRanOut});
}

TEST_F(RecordTest, KeysFedIntoAFullBufferAreWrittenOutNotLost)
{
    ASSERT_EQ(input_record_start("many.rec"), 1);
    constexpr int kKeys = 2 * kRecordBufferSize + 10;
    for (int i = 0; i < kKeys; ++i) {
        keyboard_feed_scancode(static_cast<uint8_t>((i & 1) != 0 ? (30 | 0x80) : 30));
        EXPECT_LE(input_record_buffered(), kRecordBufferSize);
    }
    input_record_stop();
    input_record_pump();
    EXPECT_EQ(read_back("many.rec").size(), static_cast<size_t>(kKeys + 1));
}

// The game's frame as a background task: it flushes the keyboard in one cycle, as the game does
// when the player's ship is lost, after the input pump has fed that cycle's keys.
int g_frame_cycle = -1;
int g_flush_at = -1;
void flushing_frame()
{
    if (g_frame_cycle == g_flush_at) {
        keyboard_flush();
    }
}

// What a cycle of the input pump leaves: the code it read, the keys down, the pointer.
struct CycleState {
    int code;
    int down;
    uint8_t left;
    uint8_t up;
    int x;
    int y;
    bool operator==(const CycleState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CycleState& s)
{
    return out << "{code " << s.code << ", down " << s.down << ", left " << int{s.left} << ", up " << int{s.up}
               << ", at " << s.x << "," << s.y << "}";
}

constexpr uint8_t kLeft = 203;
constexpr uint8_t kUp = 200;

CycleState run_cycle(int cycle)
{
    g_frame_cycle = cycle;
    CycleState s{};
    s.code = input_next_event();
    s.down = keyboard_down_count();
    s.left = keyboard_key_state(kLeft);
    s.up = keyboard_key_state(kUp);
    mouse_get_position(&s.x, &s.y);
    return s;
}

// A held key, a key pressed in the very cycle whose frame flushes the keyboard, both released
// after the flush, and the pointer moved and clicked: played back through the input pump, every
// cycle leaves the keyboard and the pointer as the live one did. (A key played after the frame
// instead of before it outlives the flush; a pointer event played a cycle late moves the pointer
// late.)
TEST_F(RecordTest, PlaybackLeavesEveryCycleAsTheLiveOneLeftIt)
{
    app_state.active = 1;
    host_set_tick_source(stepping_clock);
    input_add_background_task(flushing_frame);
    constexpr int kCycles = 12;
    g_flush_at = 6;
    mouse_move_to(100, 100);
    ASSERT_EQ(input_record_start("flush.rec"), 1);
    std::vector<CycleState> live;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        switch (cycle) {
        case 1:
            host_keyboard_push(kLeft, 1);
            break;
        case 3:
            host_mouse_push_motion(12, -7);
            break;
        case 4:
            host_mouse_push_button(0, 1);
            break;
        case 5:
            host_mouse_push_button(0, 0);
            break;
        case 6:
            host_keyboard_push(kUp, 1);  // fed in the flushing cycle, before its frame
            break;
        case 8:
            host_keyboard_push(kLeft, 0);
            host_keyboard_push(kUp, 0);
            break;
        default:
            break;
        }
        live.push_back(run_cycle(cycle));
    }
    input_record_stop();
    run_cycle(-1);
    ASSERT_EQ(input_record_state(), kRecordIdle);
    // The flush took both keys in the live run: none is down after its cycle.
    ASSERT_EQ(live[5].down, 1);
    ASSERT_EQ(live[6].down, 0);
    ASSERT_EQ(live[6].up, kKeyUp);

    mouse_move_to(100, 100);
    ASSERT_EQ(input_playback_start("flush.rec", 0, on_end), 1);
    run_cycle(-1);  // plays the start record, standing for the start of the recording
    std::vector<CycleState> played;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        played.push_back(run_cycle(cycle));
    }
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        EXPECT_EQ(played[cycle], live[cycle]) << "cycle " << cycle;
    }
    for (int cycle = 0; cycle < 4 && input_record_state() != kRecordIdle; ++cycle) {
        run_cycle(-1);
    }
    EXPECT_EQ(g_end_reasons, std::vector<int>{kPlaybackEndedRanOut});
    input_remove_background_task(flushing_frame);
    input_run_tasks();
}

// The game's frame as a background task that pauses the keyboard for a load, as entering space
// does: suspended in one cycle, back in a later one, where the game keys come back keeping the
// keys held down.
int g_suspend_at = -1;
int g_keys_back_at = -1;
int g_resume_at = -1;
void pausing_frame()
{
    if (g_frame_cycle == g_suspend_at) {
        keyboard_suspend();
    }
    if (g_frame_cycle == g_keys_back_at) {
        keyboard_flush_keep_held();  // the game keys set up again during the load
    }
    if (g_frame_cycle == g_resume_at) {
        keyboard_resume();
        keyboard_flush_keep_held();
    }
}

// A key pressed before the pause and one pressed during it are both held once the game keys come
// back (once during the pause, again at its end), and a recording of it plays back to the same
// state in every cycle: the press made during the pause reaches the recording at the flush that
// reads it.
TEST_F(RecordTest, KeysHeldAcrossThePauseStayHeldAndReplay)
{
    app_state.active = 1;
    host_set_tick_source(stepping_clock);
    input_add_background_task(pausing_frame);
    constexpr int kCycles = 12;
    g_suspend_at = 3;
    g_keys_back_at = 5;
    g_resume_at = 6;
    ASSERT_EQ(input_record_start("pause.rec"), 1);
    std::vector<CycleState> live;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle == 1) {
            host_keyboard_push(kLeft, 1);
        } else if (cycle == 4) {
            host_keyboard_push(kUp, 1);  // while the keyboard is suspended
        } else if (cycle == 9) {
            host_keyboard_push(kLeft, 0);
            host_keyboard_push(kUp, 0);
        }
        live.push_back(run_cycle(cycle));
    }
    input_record_stop();
    run_cycle(-1);
    ASSERT_EQ(input_record_state(), kRecordIdle);
    EXPECT_EQ(live[5].down, 2) << "read during the pause";
    EXPECT_EQ(live[6].left, kKeyHeld);
    EXPECT_EQ(live[6].up, kKeyHeld);
    EXPECT_EQ(live[8].down, 2);
    EXPECT_EQ(live[9].down, 0);

    ASSERT_EQ(input_playback_start("pause.rec", 0, on_end), 1);
    run_cycle(-1);
    std::vector<CycleState> played;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        played.push_back(run_cycle(cycle));
    }
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        EXPECT_EQ(played[cycle], live[cycle]) << "cycle " << cycle;
    }
    input_remove_background_task(pausing_frame);
    input_run_tasks();
    g_suspend_at = g_keys_back_at = g_resume_at = -1;
}

// A recording made when the game's flushes forgot every key (its start record without the flag)
// has the press of a key held across a flush but not its release, which the flush swallowed: its
// playback forgets the key at the flush as the recording did, instead of holding it for ever.
TEST_F(RecordTest, AnOlderRecordingFlushesAsItWasRecorded)
{
    app_state.active = 1;
    host_set_tick_source(stepping_clock);
    input_add_background_task(pausing_frame);
    g_suspend_at = 3;
    g_resume_at = 6;
    FileBuilder().start(0, 0, 0).key(1, 1, 224).key(1, 1, kLeft - 128).mouse(11, 11, 0, 0, 0).save(dir_ + "/old.rec");
    ASSERT_EQ(input_playback_start("old.rec", 0, on_end), 1);
    run_cycle(-1);
    std::vector<CycleState> played;
    for (int cycle = 0; cycle < 10; ++cycle) {
        played.push_back(run_cycle(cycle));
    }
    EXPECT_EQ(played[5].down, 1) << "pressed";
    EXPECT_EQ(played[6].down, 0) << "forgotten at the flush";
    EXPECT_EQ(played[9].left, kKeyUp);
    input_remove_background_task(pausing_frame);
    input_run_tasks();
    g_suspend_at = g_resume_at = -1;
}

// The game's frame as a background task reading the mouse over its view, as the flown view does:
// a hidden pointer is woken by use, a shown one polled, and the frame hides it in one cycle. What
// the frame saw in each cycle is noted.
struct FrameSight {
    int x;
    int y;
    int buttons;
    int hidden;
    bool operator==(const FrameSight&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FrameSight& s)
{
    return out << "{at " << s.x << "," << s.y << ", buttons " << s.buttons << ", hidden " << s.hidden << "}";
}

std::vector<FrameSight> g_frame_sights;
int g_hide_at = -1;
void mouse_reading_frame()
{
    if (g_frame_cycle == g_hide_at) {
        mouse_hide_pointer();
    }
    if (mouse_is_hidden() != 0) {
        mouse_wake();
    } else {
        mouse_poll();
    }
    FrameSight s{};
    mouse_get_position(&s.x, &s.y);
    s.buttons = mouse_get_buttons();
    s.hidden = mouse_is_hidden();
    g_frame_sights.push_back(s);
}

// Mouse events read by the frame come before the input pump counts the cycle: they are recorded
// with the cycle in progress and played at the frame's own read, so the frame and the cycle see
// in playback what they saw live (motion, a click, the pointer hidden and woken by motion, then a
// click on the woken pointer). Played at the end of the cycle before, each would come a cycle early.
TEST_F(RecordTest, MouseReadByTheFramePlaysInTheCycleItWasReadIn)
{
    app_state.active = 1;
    host_set_tick_source(stepping_clock);
    input_add_background_task(mouse_reading_frame);
    constexpr int kCycles = 14;
    g_hide_at = 6;
    mouse_move_to(100, 100);
    mouse_show_pointer();
    ASSERT_EQ(input_record_start("frame.rec"), 1);
    g_frame_sights.clear();
    std::vector<CycleState> live;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        switch (cycle) {
        case 2:
            host_mouse_push_motion(12, -7);
            break;
        case 3:
            host_mouse_push_button(0, 1);
            break;
        case 4:
            host_mouse_push_button(0, 0);
            break;
        case 8:
            host_mouse_push_motion(-5, 9);
            break;
        case 10:
            host_mouse_push_button(0, 1);
            break;
        case 11:
            host_mouse_push_button(0, 0);
            break;
        default:
            break;
        }
        live.push_back(run_cycle(cycle));
    }
    const std::vector<FrameSight> live_sights = g_frame_sights;
    input_record_stop();
    run_cycle(-1);
    ASSERT_EQ(input_record_state(), kRecordIdle);
    ASSERT_EQ(live_sights.size(), static_cast<size_t>(kCycles));
    // The live run itself: the click is a press in its cycle, the hidden pointer came back with
    // the motion of cycle 8, and the click on it is a press in its cycle too.
    ASSERT_EQ(live[3].code, kInputMouse);
    ASSERT_EQ(live_sights[6].hidden, 1);
    ASSERT_EQ(live_sights[8].hidden, 0);
    ASSERT_EQ(live_sights[10].buttons, MOUSE_LEFT_PRESSED);
    ASSERT_EQ(live[10].code, kInputMouse);
    int frame_records = 0;
    for (const InputRecord& r : read_back("frame.rec")) {
        EXPECT_NE(r.type, kRecordMouse) << "cycle " << r.cycle << ": every read was the frame's";
        frame_records += r.type == kRecordFrameMouse ? 1 : 0;
    }
    EXPECT_EQ(frame_records, 6);

    mouse_move_to(100, 100);
    mouse_show_pointer();
    ASSERT_EQ(input_playback_start("frame.rec", 0, on_end), 1);
    run_cycle(-1);  // plays the start record, standing for the start of the recording
    g_frame_sights.clear();
    std::vector<CycleState> played;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        played.push_back(run_cycle(cycle));
    }
    const std::vector<FrameSight> played_sights = g_frame_sights;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        EXPECT_EQ(played_sights[cycle], live_sights[cycle]) << "the frame of cycle " << cycle;
        EXPECT_EQ(played[cycle], live[cycle]) << "cycle " << cycle;
    }
    for (int cycle = 0; cycle < 4 && input_record_state() != kRecordIdle; ++cycle) {
        run_cycle(-1);
    }
    EXPECT_EQ(g_end_reasons, std::vector<int>{kPlaybackEndedRanOut});
    input_remove_background_task(mouse_reading_frame);
    g_hide_at = -1;
}

// Keys played in the cycle the recording runs out are still read in that cycle: the keyboard
// flush that ends the playback comes a cycle later.
TEST_F(RecordTest, TheLastKeysAreReadBeforeThePlaybackEnds)
{
    app_state.active = 1;
    FileBuilder().start(0, 0, 0).key(0, 2, 30).key(0, 2, 30 | 0x80).save(dir_ + "/last.rec");
    host_set_tick_source(stepping_clock);
    ASSERT_EQ(input_playback_start("last.rec", 0, on_end), 1);
    std::vector<int> codes;
    for (int cycle = 0; cycle < 6 && input_record_state() != kRecordIdle; ++cycle) {
        codes.push_back(input_next_event());
    }
    EXPECT_EQ(codes, (std::vector<int>{kInputNone, kInputNone, 'a', kInputNone, kInputNone}));
    EXPECT_EQ(g_end_reasons, std::vector<int>{kPlaybackEndedRanOut});
}

TEST_F(RecordTest, WriteRefusesUnknownTypes)
{
    DbFile* f = db_fopen("types.rec", "wb");
    ASSERT_NE(f, nullptr);
    const InputRecord bad{5, 0, 0, 0, 0, 0};
    const InputRecord good{kRecordMouse, 1, 2, -1, -2, 3};
    const InputRecord frame{kRecordFrameMouse, 4, 5, 6, -7, 1};
    EXPECT_EQ(input_record_write(&bad, f), 0);
    EXPECT_EQ(input_record_write(&good, f), 1);
    EXPECT_EQ(input_record_write(&frame, f), 1);
    db_fclose(f);
    const auto records = read_back("types.rec");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].a, -1);
    EXPECT_EQ(records[0].b, -2);
    EXPECT_EQ(records[0].c, 3);
    EXPECT_EQ(records[1].type, kRecordFrameMouse);
    EXPECT_EQ(records[1].time, 4);
    EXPECT_EQ(records[1].cycle, 5);
    EXPECT_EQ(records[1].a, 6);
    EXPECT_EQ(records[1].b, -7);
    EXPECT_EQ(records[1].c, 1);
}

}  // namespace
