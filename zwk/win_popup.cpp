/*
 * Shows brief messages in up to five on-top windows, and also provides a scrolling debug text
 * window and a pause box. win_popup_start must run first to set positions and sizes;
 * win_popup_show then adds each popup to a ring ordered by age. A background task, registered with
 * the first popup and dropped with the last, removes expired ones from the head, while a click
 * removes a popup from wherever it stands in the ring. The debug window opens on demand and keeps
 * its pen position between calls.
 */
#include <cstring>

#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/win_input.h"
#include "zwk/win_internal.h"

namespace {

constexpr int kSlots = 5;

struct PopupEntry {
    uint32_t start;
    int window;
    int slot;
};

bool g_popup_started = false;
bool g_slot_taken[kSlots];
int g_slot_y[kSlots];
PopupEntry g_ring[kSlots];
int g_head = -1;
int g_tail = 0;
int g_lifetime = 3000;
int g_margin = 10;
int g_popup_height = 0;
int g_centre_x = 0;
bool g_task_running = false;
bool g_task_registered = false;

int g_debug_window = -1;
int g_pen_x = 9;
int g_pen_y = 26;

// g_head is -1 when the ring is empty and g_tail is the next free place, so equal indexes mean a
// full ring: head 2 and tail 2 give 2 + 5 - 2 = 5.
int ring_count()
{
    if (g_head < 0) {
        return 0;
    }
    return g_tail > g_head ? g_tail - g_head : g_tail + kSlots - g_head;
}

// The head stays where it is even when the oldest entry goes. With head 3 and tail 1, removing
// index 1 copies place 0 into place 4 and moves the tail to 0. The ring must not be empty.
void remove_at(int index)
{
    // index counts from the head; later entries move up to close the gap.
    const int count = ring_count();
    const int pos = (g_head + index) % kSlots;
    win_destroy_window(g_ring[pos].window);
    g_slot_taken[g_ring[pos].slot] = false;
    for (int i = index; i + 1 < count; ++i) {
        g_ring[(g_head + i) % kSlots] = g_ring[(g_head + i + 1) % kSlots];
    }
    g_tail = (g_tail + kSlots - 1) % kSlots;
    if (count == 1) {
        g_head = -1;
        g_tail = 0;
    }
}

void popup_task();

void unregister_task()
{
    if (g_task_registered) {
        winlink::remove_task(popup_task);
        g_task_registered = false;
    }
}

void popup_task()
{
    if (g_task_running) {
        return;
    }
    g_task_running = true;
    const uint32_t now = winlink::ticks();
    // Popups stand in age order and share one lifetime, so the first unexpired one ends the pass.
    // Unsigned subtraction stays right when the tick count wraps: a start 1000 ms before the wrap,
    // checked 2500 ms after it, gives 3500.
    while (g_head >= 0 && now - g_ring[g_head].start >= static_cast<uint32_t>(g_lifetime)) {
        remove_at(0);
    }
    if (g_head < 0) {
        unregister_task();
    }
    g_task_running = false;
}

void popup_clicked(int button_id, int)
{
    const int window = win_get_button_window(button_id);
    const int count = ring_count();
    for (int i = 0; i < count; ++i) {
        if (g_ring[(g_head + i) % kSlots].window == window) {
            remove_at(i);
            break;
        }
    }
    if (g_head < 0) {
        unregister_task();
    }
}

void debug_close(int, int)
{
    const int window = g_debug_window;
    g_debug_window = -1;
    win_destroy_window(window);
}

bool open_debug_window()
{
    const int h = font_height();
    const int id = win_create_window(80, 80, 300, 192, kWinBackground, WIN_ON_TOP);
    if (id < 0) {
        return false;
    }
    win_draw_dialog_frame(id);
    win_fill_rect(id, 8, 8, 284, h, kWinColorField);
    win_draw_bevel(id, 8, 8, 291, 7 + h, kWinColorDark, kWinColorLight);
    const int tw = font_text_width("Debug");
    win_print_text(id, "Debug", 0, 8 + (284 - tw) / 2, 8, kWinColorText | kTextNoClear);
    // The text area covers columns 9 to 290 and rows 26 to 160, the limits by which
    // win_debug_window wraps and scrolls.
    win_fill_rect(id, 9, 26, 282, 135, kWinColorField);
    win_draw_bevel(id, 8, 25, 291, 161, kWinColorDark, kWinColorLight);
    const int close_width = font_text_width("Close") + 16;
    const int close = win_create_text_button(id, (300 - close_width) / 2, 178 - h, -1, -1, -1, -1, "Close", 0);
    win_set_button_callbacks(close, nullptr, nullptr, nullptr, debug_close);
    win_create_button(id, 8, 8, 284, h, -1, -1, -1, -1, BTN_DRAG, nullptr, nullptr, nullptr);
    g_debug_window = id;
    g_pen_x = 9;
    g_pen_y = 26;
    return true;
}

}  // namespace

void win_popup_start()
{
    g_popup_started = true;
    g_centre_x = screen_rect.right / 2;
    g_lifetime = 3000;
    g_margin = screen_rect.bottom > 478 ? 16 : 10;
    g_popup_height = font_height() + 2 * g_margin;
    for (int k = 0; k < kSlots; ++k) {
        g_slot_taken[k] = false;
        // With a bottom edge of 479 the five popups start at rows 119, 178, 238, 298 and 358.
        g_slot_y[k] = screen_rect.bottom / 4 + k * screen_rect.bottom / 8;
    }
    g_head = -1;
    g_tail = 0;
}

int win_popup_show(const char* text, int colour)
{
    if (!g_popup_started || !win_is_started() || text == nullptr || ring_count() >= kSlots) {
        return -1;
    }
    int slot = -1;
    // Slots are screen positions, separate from places in the ring. The topmost free one is taken,
    // so a new popup can appear above older ones.
    for (int k = 0; k < kSlots; ++k) {
        if (!g_slot_taken[k]) {
            slot = k;
            break;
        }
    }
    if (slot < 0) {
        return -1;
    }
    const int width = font_text_width(text) + 2 * g_margin;
    const int id =
        win_create_window(g_centre_x - width / 2, g_slot_y[slot], width, g_popup_height, kWinColorField, WIN_ON_TOP);
    if (id < 0) {
        return -1;
    }
    win_draw_dialog_frame(id);
    win_print_text(id, text, 0, g_margin, g_margin, colour);
    WinButton* b = win_create_button(id, 0, 0, width, g_popup_height, -1, -1, -1, -1, 0, nullptr, nullptr, nullptr);
    if (b != nullptr) {
        b->release = popup_clicked;
    }
    win_draw_window(id);
    // Ring and slots change only once the window exists, so the failures above leave them
    // untouched.
    g_slot_taken[slot] = true;
    const bool was_empty = g_head < 0;
    g_ring[g_tail] = {winlink::ticks(), id, slot};
    if (was_empty) {
        g_head = g_tail;
    }
    g_tail = (g_tail + 1) % kSlots;
    if (was_empty && !g_task_registered) {
        winlink::add_task(popup_task);
        g_task_registered = true;
    }
    return 0;
}

// Also affects popups already showing, since expiry reads the value on each pass. win_popup_start
// sets it back to 3000.
void win_popup_set_lifetime(int ms)
{
    g_lifetime = ms;
}

void win_popup_clear_all()
{
    unregister_task();
    while (g_head >= 0) {
        remove_at(0);
    }
}

// Runs the expiry pass by hand; for tests driving the clock.
void win_popup_run_expiry()
{
    popup_task();
}

// Forgets the debug window's id without destroying the window, and makes win_popup_show refuse
// until win_popup_start runs again.
void win_dialogs_reset()
{
    g_debug_window = -1;
    g_popup_started = false;
}

int win_debug_window(const char* text)
{
    if (!win_is_started() || text == nullptr) {
        return -1;
    }
    if (g_debug_window < 0 || win_find_window(g_debug_window) == nullptr) {
        if (!open_debug_window()) {
            return -1;
        }
    }
    const int id = g_debug_window;
    const int h = font_height();
    uint8_t* buffer = win_get_buffer(id);
    const int pitch = win_get_width(id);
    char one[2] = {0, 0};
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const int cw = font_char_width(*p) + font_spacing();
        // 291 is one past the last text column: with the pen at 285, a 7-pixel advance would reach
        // 292, so the character moves to the next line.
        if (*p == '\n' || g_pen_x + cw > 291) {
            g_pen_x = 9;
            g_pen_y += h;
            // Scroll up a line while the next one would not fit above y 160.
            while (160 - g_pen_y < h && h > 0) {
                // Copying from the top down reads each row before it is overwritten.
                for (int y = 26; y + h < 161; ++y) {
                    std::memcpy(buffer + y * pitch + 9, buffer + (y + h) * pitch + 9, 282);
                }
                win_fill_rect(id, 9, 161 - h, 282, h, kWinColorField);
                g_pen_y -= h;
            }
            if (*p == '\n') {
                continue;
            }
        }
        if (*p < 32) {
            continue;
        }
        one[0] = static_cast<char>(*p);
        win_print_text(id, one, 0, g_pen_x, g_pen_y, kWinColorText | kTextNoClear);
        g_pen_x += cw;
    }
    win_draw_window(id);
    return 0;
}

// Returns the window's id at once without waiting for input; the caller needs that id to destroy
// the box.
int input_pause_box(int)
{
    const int w = font_text_width("Paused");
    const int h = font_height();
    const int width = w + 32;
    const int height = 3 * h + 16;
    const int id = win_create_window((screen_rect.right + 1 - width) / 2, (screen_rect.bottom + 1 - height) / 2, width,
                                     height, kWinBackground, WIN_ON_TOP | WIN_MODAL);
    if (id < 0) {
        return -1;
    }
    win_draw_dialog_frame(id);
    win_print_text(id, "Paused", 0, 16, 8, kWinColorText);
    const int done_width = font_text_width("Done") + 16;
    win_create_text_button(id, (width - done_width) / 2, height - h - 14, -1, -1, 27, -1, "Done", 0);
    win_draw_window(id);
    return id;
}
