#include "zwk/record.h"

#include <cstdlib>

#include "host/host_time.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/kb.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"

namespace {

// Playback resynchronises its clock when a record is played further off its time than this.
constexpr int32_t kResyncMs = 5;

int32_t g_state = kRecordIdle;
InputRecord* g_buffer = nullptr;
int g_count = 0;
int g_next = 0;
DbFile* g_file = nullptr;
int32_t g_cycle = 0;
int32_t g_time = 0;
uint32_t g_start = 0;
InputRecord g_last{};
int g_stop_flags = 0;
int g_active_flags = 0;
PlaybackEndFn g_on_end = nullptr;
int g_end_reason = kPlaybackEndedRanOut;
int g_saved_layout = 0;
bool g_exit_registered = false;
// Set when a read failed: an unknown or short record counts as the end of the file.
bool g_read_ended = false;
// Set when the input pump's message pump played keys in this cycle.
bool g_keys_played = false;
// Set from the start of an input cycle until its pump: the cycle's background tasks are running.
bool g_cycle_open = false;
// Set by a start record that says its recording keeps keys held across the game's flushes.
bool g_keeps_held = false;

// Where in an input cycle a playback feeds records.
enum class FeedPoint {
    MessagePump,  // the input pump's message pump, before the background tasks
    FrameRead,    // a read of the mouse by the background tasks
    CycleEnd,     // the pump, after the background tasks
};

uint32_t now()
{
    return host_tick_count();
}

int32_t since_start()
{
    return static_cast<int32_t>(now() - g_start);
}

// Waits for every mouse button to come up, so that a recording or playback does not begin in
// the middle of a click. A hidden or stopped pointer reports no buttons any more: no wait then.
void wait_buttons_up()
{
    while (mouse_get_buttons() != 0 && mouse_is_started() != 0 && mouse_is_hidden() == 0) {
        input_pump_messages();
        mouse_poll();
        screen_update_display();
    }
}

void release_buffer()
{
    mem_free(g_buffer);
    g_buffer = nullptr;
    g_count = 0;
    g_next = 0;
}

void close_file()
{
    if (g_file != nullptr) {
        db_fclose(g_file);
        g_file = nullptr;
    }
}

void request_stop_at_exit()
{
    if (g_state == kRecordRecording || g_state == kRecordPlaying) {
        g_state |= kRecordStopBit;
    }
}

// Appends one record, writing the buffer out first when it is full; a record that still finds
// no room (the write failed) is reported and dropped.
void append(const InputRecord& record, const char* who)
{
    if (g_buffer == nullptr) {
        return;
    }
    if (g_count >= kRecordFlushAt) {
        input_record_flush();
    }
    if (g_count >= kRecordBufferSize) {
        debug_print("%s: record buffer full and not written, record of cycle %d dropped\n", who, record.cycle);
        return;
    }
    g_buffer[g_count++] = record;
}

// Reads the next batch of records; the number read.
int load_batch()
{
    g_count = 0;
    g_next = 0;
    while (!g_read_ended && g_count < kRecordBufferSize) {
        if (input_record_read(&g_buffer[g_count], g_file) == 0) {
            g_read_ended = true;
            break;
        }
        ++g_count;
    }
    return g_count;
}

void finish_stop()
{
    const int32_t was = g_state & ~kRecordStopBit;
    if (was == kRecordPlaying) {
        close_file();
        release_buffer();
        keyboard_set_layout(g_saved_layout);
        g_state = kRecordIdle;
        g_active_flags = 0;
        if (g_on_end != nullptr) {
            g_on_end(g_end_reason);
        }
        return;
    }
    if (input_record_flush() == 0) {
        debug_print("input_record_pump: %d records could not be written\n", g_count);
    }
    close_file();
    release_buffer();
    g_state = kRecordIdle;
}

void play_start_record(const InputRecord& record)
{
    g_state = kRecordIdle;
    g_saved_layout = keyboard_get_layout();
    const int32_t layout = record.c & ~kRecordKeepsHeldKeys;
    if (layout >= 0 && layout < kKeyboardLayouts) {
        keyboard_set_layout(layout);
    }
    g_keeps_held = (record.c & kRecordKeepsHeldKeys) != 0;
    wait_buttons_up();
    g_state = kRecordPlaying;
    mouse_hide_pointer();
    mouse_move_to(record.a, record.b);
    mouse_show_pointer();
    keyboard_flush();
    g_active_flags = g_stop_flags;
    g_start = now();
    // A recording counts its cycles from 1 after its start record: the played cycles count alike.
    g_cycle = 1;
}

// Whether a loaded record plays now. A live key reaches the keyboard at the input pump's message
// pump, before the cycle's background tasks (which may flush the keyboard or read its state); a
// mouse event comes either from a read of those tasks (the frame's, over its view) or after them,
// from the cycle's poll. So the keys of the current cycle play from the message pump, the frame
// mouse events of the cycle in progress (one past the count: the pump has not counted it yet) from
// the frame's own read, everything else at the end of the cycle that reached its cycle; a record
// of an earlier cycle still due plays at the end of the cycle at the latest (a frame mouse event
// the frame did not read again in the playback among them), and records keep their order.
bool is_due(const InputRecord& record, FeedPoint at)
{
    switch (at) {
    case FeedPoint::MessagePump:
        return record.type == kRecordKey && record.cycle <= g_cycle;
    case FeedPoint::FrameRead:
        return record.type == kRecordFrameMouse && record.cycle <= g_cycle + 1;
    case FeedPoint::CycleEnd:
        break;
    }
    return record.cycle < g_cycle || (record.cycle == g_cycle && record.type != kRecordKey);
}

int play_due_records(FeedPoint at)
{
    int result = 0;
    while (g_next < g_count && is_due(g_buffer[g_next], at)) {
        const InputRecord record = g_buffer[g_next++];
        if (std::abs(since_start() - record.time) > kResyncMs) {
            g_start = now() - static_cast<uint32_t>(record.time);
        }
        switch (record.type) {
        case kRecordStart:
            play_start_record(record);
            break;
        case kRecordKey:
            keyboard_feed_scancode(static_cast<uint8_t>(record.a));
            break;
        case kRecordMouse:
        case kRecordFrameMouse:
            // A recorded use of the mouse brings a hidden pointer back, as the live use did.
            if (mouse_is_hidden() != 0 && (record.a != 0 || record.b != 0 || record.c != 0)) {
                mouse_show_pointer();
            }
            mouse_feed_event(record.a, record.b, record.c);
            result = kRecordFedMouse;
            break;
        default:
            break;
        }
        g_last = record;
        // A live interruption or a stop from a callee ends the batch here.
        if ((g_state & kRecordStopBit) != 0) {
            break;
        }
    }
    return result;
}

int playback_cycle()
{
    const bool keys_played = g_keys_played;
    g_keys_played = false;
    if (g_next >= g_count && load_batch() == 0) {
        // Keys the last records fed in this cycle are read at its end: the flush waits a cycle.
        if (keys_played) {
            ++g_cycle;
            return 0;
        }
        g_state |= kRecordStopBit;
        keyboard_flush();
        return 0;
    }
    const InputRecord& next = g_buffer[g_next];
    // On the stepped clock the cycles are the pace: time moves only between them, so a wait
    // here would never end, and waiting is not needed to replay at the recorded pace.
    if (next.cycle > g_last.cycle && next.time > g_last.time && !host_clock_is_stepped()) {
        const int64_t span = static_cast<int64_t>(next.time) - g_last.time;
        const int64_t target = g_last.time + span * (static_cast<int64_t>(g_cycle) - g_last.cycle) /
                                                 (static_cast<int64_t>(next.cycle) - g_last.cycle);
        while (since_start() < target) {
        }
    }
    ++g_cycle;
    if (g_cycle < next.cycle) {
        return 0;
    }
    return play_due_records(FeedPoint::CycleEnd);
}

// Takes the record buffer and opens the file for a recording or a playback, when idle.
bool open_session(const char* name, const char* mode, const char* who, const char* verb)
{
    if (g_state != kRecordIdle || name == nullptr || g_buffer != nullptr) {
        return false;
    }
    g_buffer = static_cast<InputRecord*>(mem_malloc(sizeof(InputRecord) * kRecordBufferSize));
    if (g_buffer == nullptr) {
        debug_print("%s: no memory for the record buffer\n", who);
        return false;
    }
    g_file = db_fopen(name, mode);
    if (g_file == nullptr) {
        debug_print("%s: cannot %s %s\n", who, verb, name);
        release_buffer();
        return false;
    }
    return true;
}

}  // namespace

int input_record_start(const char* name)
{
    if (!open_session(name, "wb", "input_record_start", "create")) {
        return 0;
    }
    if (!g_exit_registered) {
        g_exit_registered = true;
        std::atexit(request_stop_at_exit);
    }
    g_count = 0;
    wait_buttons_up();
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    g_buffer[g_count++] = {kRecordStart, 0, 0, x, y, keyboard_get_layout() | kRecordKeepsHeldKeys};
    g_cycle = 1;
    g_time = 0;
    g_start = now();
    keyboard_flush();
    g_state = kRecordRecording;
    return 1;
}

int input_playback_start(const char* name, int stop_flags, PlaybackEndFn on_end)
{
    if (!open_session(name, "rb", "input_playback_start", "open")) {
        return 0;
    }
    g_read_ended = false;
    g_keys_played = false;
    g_keeps_held = false;
    if (load_batch() == 0) {
        debug_print("input_playback_start: %s holds no record\n", name);
        close_file();
        release_buffer();
        return 0;
    }
    wait_buttons_up();
    keyboard_flush();
    g_stop_flags = stop_flags;
    g_on_end = on_end;
    g_end_reason = kPlaybackEndedRanOut;
    g_active_flags = 0;
    g_cycle = 0;
    g_time = 0;
    g_start = now();
    g_last = InputRecord{};
    g_saved_layout = keyboard_get_layout();
    g_state = kRecordPlaying;
    return 1;
}

int input_record_stop()
{
    if (g_state == kRecordRecording || g_state == kRecordPlaying) {
        g_state |= kRecordStopBit;
    }
    keyboard_flush();
    return 1;
}

int32_t input_record_state()
{
    return g_state;
}

void input_record_begin_cycle()
{
    g_cycle_open = true;
}

int input_record_pump()
{
    g_cycle_open = false;
    if ((g_state & kRecordStopBit) != 0) {
        finish_stop();
        return 0;
    }
    if (g_state == kRecordRecording) {
        ++g_cycle;
        g_time = since_start();
        if (g_count >= kRecordFlushAt) {
            input_record_flush();
        }
        return 0;
    }
    if (g_state == kRecordPlaying) {
        return playback_cycle();
    }
    return 0;
}

int input_record_flush()
{
    if (g_buffer == nullptr || g_file == nullptr) {
        return 0;
    }
    int written = 0;
    while (written < g_count && input_record_write(&g_buffer[written], g_file) != 0) {
        ++written;
    }
    // What was not written stays at the front of the buffer for the next try.
    for (int i = written; i < g_count; ++i) {
        g_buffer[i - written] = g_buffer[i];
    }
    g_count -= written;
    return g_count == 0 ? 1 : 0;
}

int input_record_write(const InputRecord* record, DbFile* file)
{
    if (record == nullptr || file == nullptr) {
        return 0;
    }
    if (record->type != kRecordStart && record->type != kRecordKey && record->type != kRecordMouse &&
        record->type != kRecordFrameMouse) {
        return 0;
    }
    if (db_write_be32(file, record->type) != 0 || db_write_be32(file, record->time) != 0 ||
        db_write_be32(file, record->cycle) != 0) {
        return 0;
    }
    if (record->type == kRecordKey) {
        return db_write_be16(file, static_cast<uint16_t>(record->a)) == 0 ? 1 : 0;
    }
    const int32_t payload[3] = {record->a, record->b, record->c};
    return db_write_be32_array(file, payload, 3) == 0 ? 1 : 0;
}

int input_record_read(InputRecord* record, DbFile* file)
{
    if (record == nullptr || file == nullptr) {
        return 0;
    }
    int32_t head[3];
    if (db_read_be32_array(file, head, 3) != 0) {
        return 0;
    }
    InputRecord r{head[0], head[1], head[2], 0, 0, 0};
    if (r.type == kRecordKey) {
        uint16_t scan = 0;
        if (db_read_be16(file, &scan) != 0) {
            return 0;
        }
        r.a = scan;
    } else if (r.type == kRecordStart || r.type == kRecordMouse || r.type == kRecordFrameMouse) {
        int32_t payload[3];
        if (db_read_be32_array(file, payload, 3) != 0) {
            return 0;
        }
        r.a = payload[0];
        r.b = payload[1];
        r.c = payload[2];
    } else {
        debug_print("input_record_read: record of unknown type %d ends the file\n", r.type);
        return 0;
    }
    *record = r;
    return 1;
}

bool input_is_recording()
{
    return g_state == kRecordRecording;
}

bool input_is_playing()
{
    return g_state == kRecordPlaying;
}

bool input_playback_keeps_held_keys()
{
    return g_keeps_held;
}

void input_record_key(uint8_t scan)
{
    if (g_state == kRecordRecording) {
        append({kRecordKey, g_time, g_cycle, scan, 0, 0}, "input_record_key");
    }
}

void input_record_mouse(int dx, int dy, int buttons)
{
    if (g_state != kRecordRecording) {
        return;
    }
    if (g_cycle_open) {
        // Read by the background tasks: the cycle in progress, which the pump has yet to count.
        append({kRecordFrameMouse, since_start(), g_cycle + 1, dx, dy, buttons}, "input_record_mouse");
        return;
    }
    append({kRecordMouse, g_time, g_cycle, dx, dy, buttons}, "input_record_mouse");
}

void input_playback_feed_keys()
{
    if (g_state != kRecordPlaying) {
        return;
    }
    if (g_next >= g_count && load_batch() == 0) {
        return;
    }
    const int before = g_next;
    play_due_records(FeedPoint::MessagePump);
    g_keys_played = g_keys_played || g_next != before;
}

bool input_playback_feed_frame_mouse()
{
    if (g_state != kRecordPlaying || !g_cycle_open) {
        return false;
    }
    if (g_next >= g_count && load_batch() == 0) {
        return false;
    }
    return play_due_records(FeedPoint::FrameRead) == kRecordFedMouse;
}

int input_playback_stop_flags()
{
    return g_state == kRecordPlaying ? g_active_flags : 0;
}

void input_playback_interrupt()
{
    if (g_state == kRecordPlaying) {
        g_end_reason = kPlaybackEndedByInput;
        g_state |= kRecordStopBit;
    }
}

void input_record_shutdown()
{
    if ((g_state & ~kRecordStopBit) == kRecordRecording || (g_state & ~kRecordStopBit) == kRecordPlaying) {
        g_state |= kRecordStopBit;
        finish_stop();
    }
}

int input_record_buffered()
{
    return g_count;
}

void input_record_reset()
{
    close_file();
    release_buffer();
    g_state = kRecordIdle;
    g_read_ended = false;
    g_keys_played = false;
    g_keeps_held = false;
    g_cycle_open = false;
    g_cycle = 0;
    g_time = 0;
    g_start = 0;
    g_last = InputRecord{};
    g_stop_flags = 0;
    g_active_flags = 0;
    g_on_end = nullptr;
    g_end_reason = kPlaybackEndedRanOut;
}
