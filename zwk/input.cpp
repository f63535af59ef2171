/*
 * Turns device keys, window buttons and the mouse into a stream of input codes, and drives the
 * background tasks between them. Keys pass through g_key_table to the translator as scan bytes;
 * input_cycle later collects a finished code from a button or the translator and stores it in
 * g_ring with the pointer position. input_next_event pumps messages, runs one cycle and pops one
 * code. input_start has to come first, as it starts the devices and sets the default keys, pause
 * box and dump writer.
 */
#include "zwk/input.h"

#include "host/host_time.h"
#include "host/host_window.h"
#include "zwk/bytes.h"
#include "zwk/color.h"
#include "zwk/dinput.h"
#include "zwk/kb.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/record.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/winmain.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kKeys = 256;
constexpr uint32_t kKeyUpTime = 0xFFFFFFFFu;
constexpr int kDefaultPauseKey = 281;
constexpr int kDefaultDumpKey = 302;
constexpr int kEscape = 27;

struct RingEntry {
    int32_t code;
    int32_t x;
    int32_t y;
};

// time is the tick of the last press or repeat. count stays 0 until the first repeat, which
// selects the longer g_repeat_delay.
struct RepeatSlot {
    uint32_t time;
    int16_t count;
};

// g_read is -1 when the ring is empty, so equal indices can mean full and all 40 entries are
// usable. After 40 codes with none popped, g_write has wrapped to 0 and equals g_read.
RingEntry g_ring[kInputRingSize];
int g_write = 0;
int g_read = -1;
int g_event_x = -1;
int g_event_y = -1;

InputTask* g_tasks = nullptr;
int g_paused = 0;
int g_background_disabled = 0;
int g_pause_key = kDefaultPauseKey;
InputPauseBoxFn g_pause_box = nullptr;
int g_dump_key = kDefaultDumpKey;
InputDumpWriterFn g_dump_writer = input_write_bmp;
uint32_t g_last_run = 0;
RepeatSlot g_repeat[kKeys];
int g_repeat_interval = 80;
int g_repeat_delay = 500;
uint8_t g_key_table[kKeys];
int g_hook_installed = 0;
InputFocusFn g_focus = nullptr;
InputIdleFn g_idle = nullptr;

// These codes go out as a 224 prefix and a byte 128 lower; the translator adds the 128 back, so
// its key index equals the code again.
bool is_extended(int code)
{
    switch (code) {
    case 156:
    case 157:
    case 181:
    case 184:
    case 199:
    case 200:
    case 201:
    case 203:
    case 205:
    case 207:
    case 208:
    case 209:
    case 210:
    case 211:
        return true;
    default:
        return false;
    }
}

struct LayoutRow {
    uint8_t code;
    uint8_t value[5];
};

// DirectInput codes whose scan code depends on the national layout.
constexpr LayoutRow kLayoutRows[] = {
    {12, {12, 7, 53, 53, 53}},  {13, {13, 13, 11, 11, 11}}, {16, {16, 30, 16, 16, 16}}, {17, {17, 44, 17, 17, 17}},
    {21, {21, 21, 44, 21, 21}}, {26, {26, 6, 9, 26, 26}},   {27, {27, 12, 10, 27, 27}}, {30, {30, 16, 30, 30, 30}},
    {39, {39, 51, 51, 51, 51}}, {40, {40, 5, 13, 12, 12}},  {41, {41, 3, 27, 0, 0}},    {43, {43, 9, 12, 41, 41}},
    {44, {44, 17, 21, 44, 44}}, {50, {50, 39, 50, 50, 50}}, {51, {51, 50, 51, 51, 51}}, {52, {52, 51, 52, 52, 52}},
    {53, {53, 52, 8, 8, 8}},
};

// These codes map to 255, whose top bit is already set, so the translator takes even a press as a
// release and queues nothing.
constexpr uint8_t kToNothing[] = {100, 101, 102, 112, 121, 123, 125, 141, 144, 145,
                                  146, 147, 148, 149, 150, 151, 179, 219, 220, 221};

void clear_repeat()
{
    for (RepeatSlot& slot : g_repeat) {
        slot.time = kKeyUpTime;
        slot.count = 0;
    }
}

void free_tasks()
{
    while (g_tasks != nullptr) {
        InputTask* next = g_tasks->next;
        mem_free(g_tasks);
        g_tasks = next;
    }
}

void install_hook()
{
    if (!g_hook_installed && dinput_grab_keyboard() != 0) {
        g_hook_installed = 1;
        dinput_flush_keys();
        // Keys released while the keyboard was elsewhere never said so.
        keyboard_forget_pressed();
    }
}

void remove_hook()
{
    if (g_hook_installed) {
        dinput_release_keyboard();
        g_hook_installed = 0;
        dinput_flush_keys();
        keyboard_forget_pressed();
    }
}

// A full ring drops the new code and keeps the older ones. The pointer position is the one at
// queueing time, however late the code is popped.
void queue_code(int code)
{
    if (code == kInputNone || g_write == g_read) {
        return;
    }
    RingEntry& e = g_ring[g_write];
    e.code = code;
    mouse_get_position(&e.x, &e.y);
    g_write = (g_write + 1) % kInputRingSize;
    if (g_read == -1) {
        g_read = 0;
    }
}

// The pause and screen-dump keys act at once; anything else is queued.
void handle_code(int code, bool from_button)
{
    if (code == kInputNone) {
        return;
    }
    if (code == g_pause_key) {
        // While paused the code is swallowed either way, since input_pause returns at once when
        // g_paused is set.
        if (!from_button || !g_paused) {
            input_pause(code);
        }
        return;
    }
    if (code == g_dump_key) {
        input_screen_dump();
        return;
    }
    queue_code(code);
}

// Steps 3 to 7 of an input request, then the cycle's one present: whatever the background tasks,
// the pointer and a pause or dump drew reaches the window together.
void input_cycle()
{
    mouse_begin_cycle();
    input_record_begin_cycle();
    if (!g_paused && !g_background_disabled) {
        input_run_tasks();
    }
    if (input_record_pump() != kRecordFedMouse) {
        mouse_poll();
    }
    mouse_end_cycle();
    // A button code wins. The translator is not asked in that cycle, so its key stays buffered for
    // a later one.
    int code = win_check_all_buttons();
    bool from_button = code != kInputNone;
    if (!from_button) {
        code = keyboard_next_key();
    }
    handle_code(code, from_button);
    screen_update_display();
}

void write16(FILE* f, uint16_t v)
{
    uint8_t b[2];
    bytes_put_le16(b, v);
    std::fwrite(b, 1, 2, f);
}

void write32(FILE* f, uint32_t v)
{
    uint8_t b[4];
    bytes_put_le32(b, v);
    std::fwrite(b, 1, 4, f);
}

}  // namespace

// Returns -1 when the keyboard or mouse does not start. keyboard_start has to precede
// input_restart_devices, which builds the key table for the layout that keyboard_start resets to
// 0. Tasks from an earlier run are freed, so add tasks after this call.
int input_start(int flags)
{
    (void)flags;
    dinput_start();
    if (keyboard_start() != 0) {
        return -1;
    }
    if (mouse_start() != 0) {
        return -1;
    }
    free_tasks();
    input_restart_devices();
    g_write = 0;
    g_read = -1;
    g_paused = 0;
    g_background_disabled = 0;
    g_pause_key = kDefaultPauseKey;
    g_pause_box = input_pause_box;
    g_dump_key = kDefaultDumpKey;
    g_dump_writer = input_write_bmp;
    g_event_x = -1;
    g_event_y = -1;
    return 0;
}

void input_stop()
{
    input_record_shutdown();
    remove_hook();
    mouse_stop();
    keyboard_stop();
    dinput_stop();
    free_tasks();
}

// keyboard_set_layout changes only the translator's table. After a layout change, this call or
// input_build_key_table brings g_key_table in step with it.
int input_restart_devices()
{
    install_hook();
    dinput_grab_mouse();
    input_build_key_table(keyboard_get_layout());
    clear_repeat();
    return 0;
}

void input_remove_keyboard_hook()
{
    remove_hook();
}

void input_set_keyboard_hook(int active)
{
    if ((active != 0) != (g_hook_installed != 0)) {
        if (active) {
            install_hook();
        } else {
            remove_hook();
        }
    }
    if (active) {
        dinput_grab_mouse();
    } else {
        dinput_release_mouse();
    }
}

int input_next_event()
{
    input_pump_messages();
    if (app_state.active == 0) {
        input_wait_active();
    }
    input_cycle();
    const int code = input_pop_code();
    // A pressed mouse button is reported only when no code was waiting, and the event position is
    // then the pointer's present one.
    if (code == kInputNone && (mouse_get_buttons() & 0x33) != 0) {
        mouse_get_position(&g_event_x, &g_event_y);
        return kInputMouse;
    }
    return win_filter_key(code);
}

void input_process()
{
    input_cycle();
}

void input_push_code(int code)
{
    handle_code(code, false);
}

int input_pop_code()
{
    if (g_read == -1) {
        return kInputNone;
    }
    const RingEntry& e = g_ring[g_read];
    g_event_x = e.x;
    g_event_y = e.y;
    g_read = (g_read + 1) % kInputRingSize;
    // Catching up with g_write means the last entry was taken. Resetting both indices keeps this
    // apart from a full ring, where they are equal too.
    if (g_read == g_write) {
        g_write = 0;
        g_read = -1;
    }
    return e.code;
}

void input_get_event_position(int* x, int* y)
{
    *x = g_event_x;
    *y = g_event_y;
}

void input_flush()
{
    g_write = 0;
    g_read = -1;
}

// Adding a listed function again clears its removal mark instead of listing it twice. A new node
// goes to the front, so one added by a running task first runs on the next pass. If memory runs
// out the task is silently not added.
void input_add_background_task(InputTaskFn function)
{
    for (InputTask* t = g_tasks; t != nullptr; t = t->next) {
        if (t->function == function) {
            t->flags &= ~1;
            return;
        }
    }
    auto* node = static_cast<InputTask*>(mem_malloc(sizeof(InputTask)));
    if (node == nullptr) {
        return;
    }
    node->flags = 0;
    node->function = function;
    node->next = g_tasks;
    g_tasks = node;
}

// Marks the node and leaves the freeing to input_run_tasks, because a task may remove itself while
// the list is being walked. The returned node is valid until that run frees it.
InputTask* input_remove_background_task(InputTaskFn function)
{
    for (InputTask* t = g_tasks; t != nullptr; t = t->next) {
        if (t->function == function) {
            t->flags |= 1;
            return t;
        }
    }
    return nullptr;
}

void input_enable_background()
{
    g_background_disabled = 0;
}

void input_disable_background()
{
    g_background_disabled = 1;
}

void input_run_tasks()
{
    if (g_paused || g_background_disabled) {
        return;
    }
    g_last_run = host_tick_count();
    // link addresses the pointer that leads to the current node, so the head and inner nodes are
    // unlinked the same way.
    InputTask** link = &g_tasks;
    while (*link != nullptr) {
        InputTask* t = *link;
        if ((t->flags & 1) != 0) {
            *link = t->next;
            mem_free(t);
            continue;
        }
        t->function();
        // The task may have marked itself; its node goes on the next run.
        link = &t->next;
    }
}

uint32_t input_last_run_time()
{
    return g_last_run;
}

void input_set_pause_key(int code, InputPauseBoxFn box)
{
    g_pause_key = code;
    g_pause_box = box != nullptr ? box : input_pause_box;
}

void input_set_screen_dump_key(int code, InputDumpWriterFn writer)
{
    g_dump_key = code;
    g_dump_writer = writer != nullptr ? writer : input_write_bmp;
}

// Runs its own event loop until Escape; other codes it reads are discarded. g_paused is set before
// the box opens, so background tasks stop and a nested call returns at once. When the pause key
// starts it, the loop runs inside the input_cycle that handled the key.
void input_pause(int pause_key)
{
    if (g_paused) {
        return;
    }
    g_paused = 1;
    const int box = g_pause_box(pause_key);
    while (input_next_event() != kEscape) {
    }
    g_paused = 0;
    win_destroy_window(box);
}

void input_request_pause(int pause_key)
{
    input_pause(pause_key);
}

int input_is_paused()
{
    return g_paused;
}

// The pixels are freed as soon as the writer returns, so a writer must not keep the pointer.
void input_screen_dump()
{
    int width = 0;
    int height = 0;
    uint8_t* pixels = win_capture_screen(&width, &height);
    if (pixels == nullptr) {
        return;
    }
    g_dump_writer(width, height, pixels, color_get_palette());
    mem_free(pixels);
}

// Takes the first unused name from scr00000.bmp to scr99999.bmp. Returns -1 when all exist or the
// file cannot be created.
int input_write_bmp(int width, int height, const uint8_t* pixels, const uint8_t* palette)
{
    char name[32];
    bool found = false;
    for (int n = 0; n <= 99999 && !found; ++n) {
        std::snprintf(name, sizeof name, "scr%.5d.bmp", n);
        FILE* probe = std::fopen(name, "rb");
        if (probe == nullptr) {
            found = true;
        } else {
            std::fclose(probe);
        }
    }
    if (!found) {
        return -1;
    }
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr) {
        return -1;
    }
    std::fwrite("BM", 1, 2, f);
    // The pixels begin at 1078: 14 bytes of file header, 40 of info header and 256 palette entries
    // of 4. A 640 by 480 screen gives 307200 + 1078 = 308278.
    write32(f, static_cast<uint32_t>(width * height + 1078));
    write16(f, 0);
    write16(f, 0);
    write32(f, 1078);
    write32(f, 40);
    write32(f, static_cast<uint32_t>(width));
    write32(f, static_cast<uint32_t>(height));
    write16(f, 1);
    write16(f, 8);
    for (int i = 0; i < 6; ++i) {
        write32(f, 0);
    }
    for (int i = 0; i < 256; ++i) {
        // BMP wants blue first. The shift widens 6-bit levels to 8 bits, so 63 becomes 252.
        const uint8_t entry[4] = {static_cast<uint8_t>(palette[i * 3 + 2] << 2),
                                  static_cast<uint8_t>(palette[i * 3 + 1] << 2),
                                  static_cast<uint8_t>(palette[i * 3] << 2), 0};
        std::fwrite(entry, 1, 4, f);
    }
    for (int y = height - 1; y >= 0; --y) {
        std::fwrite(pixels + static_cast<size_t>(y) * width, 1, static_cast<size_t>(width), f);
    }
    std::fclose(f);
    return 0;
}

void input_set_focus_callback(InputFocusFn callback)
{
    g_focus = callback;
}

InputFocusFn input_get_focus_callback()
{
    return g_focus;
}

void input_set_inactive_idle(InputIdleFn idle)
{
    g_idle = idle;
}

InputIdleFn input_get_inactive_idle()
{
    return g_idle;
}

void input_set_repeat_interval(int ms)
{
    g_repeat_interval = ms;
}

int input_get_repeat_interval()
{
    return g_repeat_interval;
}

void input_set_repeat_delay(int ms)
{
    g_repeat_delay = ms;
}

int input_get_repeat_delay()
{
    return g_repeat_delay;
}

void input_clear_key_repeat()
{
    clear_repeat();
}

void input_wait_active()
{
    if (g_focus != nullptr) {
        g_focus(0);
    }
    while (app_state.active == 0) {
        input_pump_messages();
        if (g_idle != nullptr) {
            g_idle();
        }
        // Nothing runs while in the background; do not spin the processor.
        host_sleep_ms(10);
    }
    if (g_focus != nullptr) {
        g_focus(1);
    }
}

// Tasks, mouse and display go on during the wait, and codes met stay in the ring for a later pop.
// ms must not be negative: the cast turns -1 into 4294967295.
void input_wait_ms(int ms)
{
    const uint32_t start = host_tick_count();
    while (input_elapsed_ms(start) < static_cast<uint32_t>(ms)) {
        input_cycle();
    }
}

void input_busy_wait_ms(int ms)
{
    const uint32_t start = host_tick_count();
    while (input_elapsed_ms(start) < static_cast<uint32_t>(ms)) {
    }
}

uint32_t input_elapsed_ms(uint32_t start)
{
    return input_tick_diff(host_tick_count(), start);
}

// A start later than now, as after the tick counter wraps, counts as a very long time, so waits
// end. (250, 100) gives 150; (100, 250) gives 2147483647.
uint32_t input_tick_diff(uint32_t a, uint32_t b)
{
    return a < b ? 0x7FFFFFFFu : a - b;
}

bool input_pump_keys(bool whileSuspended)
{
    if (app_state.active != 1 || (!whileSuspended && keyboard_is_suspended() != 0)) {
        return false;
    }
    // A playback's keys arrive here, where the live ones it replays did.
    input_playback_feed_keys();
    int code = 0;
    int pressed = 0;
    while (dinput_next_key(&code, &pressed) != 0) {
        input_feed_key(code, pressed);
    }
    return true;
}

// Device keys are fed before the repeat check, so a waiting release clears its slot before another
// press could be made from it. Window messages are handled even while the program is inactive.
void input_pump_messages()
{
    if (app_state.active == 1 && keyboard_is_suspended() == 0) {
        input_pump_keys(false);
        const uint32_t now = host_tick_count();
        for (int k = 0; k < kKeys; ++k) {
            RepeatSlot& slot = g_repeat[k];
            if (slot.time == kKeyUpTime) {
                continue;
            }
            const uint32_t delay = static_cast<uint32_t>(slot.count == 0 ? g_repeat_delay : g_repeat_interval);
            // With the default times a key pressed at tick 1000 repeats once the tick passes 1500,
            // then after more than 80 ms each time. A slow frame yields one repeat per key, not a
            // burst.
            if (input_tick_diff(now, slot.time) > delay) {
                input_feed_key(k, 1);
                // Outside a playback, input_feed_key has just zeroed the count as for a fresh
                // press. Raising it afterwards leaves 1 and picks the short interval; raised
                // before the call, each repeat would wait the full delay.
                slot.time = now;
                ++slot.count;
            }
        }
    }
    while (host_peek_message() != 0) {
        HostMessage message{};
        if (host_get_message(&message) > 0) {
            host_dispatch_message(&message);
        }
    }
}

void input_feed_key(int code, int pressed)
{
    if (input_is_playing()) {
        if (pressed && (input_playback_stop_flags() & kPlaybackStopOnKey) != 0) {
            input_playback_interrupt();
        }
        return;
    }
    if (code < 0 || code >= kKeys) {
        return;
    }
    // The table holds extended codes unchanged, so 128 comes off to free the release bit. Code 200
    // gives 72 on a press and 72 | 0x80 = 200 on a release, each after a 224.
    int scan = g_key_table[code];
    if (is_extended(code)) {
        keyboard_feed_scancode(224);
        scan -= 128;
    }
    if (pressed) {
        g_repeat[code].time = host_tick_count();
        g_repeat[code].count = 0;
    } else {
        g_repeat[code].time = kKeyUpTime;
        g_repeat[code].count = 0;
        scan |= 0x80;
    }
    keyboard_feed_scancode(static_cast<uint8_t>(scan));
}

int input_keyboard_hook(int virtual_key, int alt_down, int ctrl_down)
{
    constexpr int kTab = 9;
    constexpr int kEscapeKey = 27;
    constexpr int kDelete = 46;
    constexpr int kCapsLock = 20;
    constexpr int kNumLock = 144;
    constexpr int kScrollLock = 145;
    if ((virtual_key == kDelete && alt_down && ctrl_down) || (virtual_key == kEscapeKey && ctrl_down) ||
        (virtual_key == kTab && alt_down)) {
        return 0;
    }
    if (virtual_key == kCapsLock || virtual_key == kNumLock || virtual_key == kScrollLock) {
        return 2;
    }
    return 1;
}

int input_keyboard_hook_installed()
{
    return g_hook_installed;
}

uint8_t input_key_table_entry(int code)
{
    return code >= 0 && code < kKeys ? g_key_table[code] : 0;
}

// Later steps overwrite earlier ones, so the layout rows come last. Under layout 1, code 16
// becomes scan 30, which the translator's French table turns into 'q', and code 30 becomes 16,
// which gives 'a'. An unknown layout falls back to 0.
void input_build_key_table(int layout)
{
    if (layout < 0 || layout > 4) {
        layout = 0;
    }
    std::memset(g_key_table, 0, sizeof g_key_table);
    for (int c = 1; c <= 83; ++c) {
        g_key_table[c] = static_cast<uint8_t>(c);
    }
    g_key_table[87] = 87;
    g_key_table[88] = 88;
    for (int c = 0; c < kKeys; ++c) {
        if (is_extended(c)) {
            g_key_table[c] = static_cast<uint8_t>(c);
        }
    }
    g_key_table[183] = 84;
    for (uint8_t c : kToNothing) {
        g_key_table[c] = 255;
    }
    for (const LayoutRow& row : kLayoutRows) {
        g_key_table[row.code] = row.value[layout];
    }
}
