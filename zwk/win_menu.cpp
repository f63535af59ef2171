/*
 * Draws and runs drop-down menus, either alone at a point or under a bar of up to 15 entries
 * inside a window. A menu is an on-top modal window, created for one choice, run in a loop that
 * follows mouse and keys, then destroyed. For bars, win_filter_key matches a key against the
 * entries' codes and win_open_menu runs that entry's menu; a result below -1 from win_run_menu
 * tells it which entry to open next. The bar record hangs on its window and must exist before
 * win_add_menu fills it.
 */
#include <cstring>

#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/win_input.h"
#include "zwk/win_internal.h"

// The rectangle is relative to the bar's window, with inclusive right and bottom edges. Only the
// items pointer is stored, so the caller's array must outlive the entry.
struct WinMenuEntry {
    Rect32 rect;
    int32_t code;
    int32_t item_count;
    const char* const* items;
    int32_t flags;
    int32_t colour;
};

struct WinMenuBar {
    int32_t window;
    Rect32 rect;
    int32_t count;
    int32_t text_colour;
    int32_t background;
    WinMenuEntry entries[15];
};

namespace {

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kKeyUp = 328;
constexpr int kKeyDown = 336;
constexpr int kKeyLeft = 331;
constexpr int kKeyRight = 333;

bool g_menu_open = false;

bool empty_item(const char* item)
{
    return item == nullptr || item[0] == 0;
}

// The low 16 bits of flags give the inner frame's colour and the higher bits go to the text
// printing. Shading changes the buffer's pixels in place, so moving the highlight needs the whole
// menu painted again.
void draw_menu(int id, const char* const* items, int count, int flags, int colour, int highlight)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr) {
        return;
    }
    const int h = font_height();
    win_fill_rect(id, 2, 2, w->width - 4, w->height - 4, colour);
    for (int i = 0; i < count; ++i) {
        if (empty_item(items[i])) {
            win_draw_line(id, 2, 8 + i * h + h / 2, w->width - 3, 8 + i * h + h / 2, kWinColorDark);
        } else {
            win_print_text(id, items[i], w->width - 4, 2, 8 + i * h,
                           (flags & ~0xFFFF) | kWinColorText | kTextNoClear | kTextClip);
        }
    }
    if (highlight >= 0 && highlight < count) {
        pixels_shade(w->buffer + (8 + highlight * h) * w->width + 2, w->width - 4, h, w->width);
    }
    pixels_draw_frame(w->buffer, w->width, 0, 0, w->width - 1, w->height - 1, color_index_of_rgb555(0));
    pixels_draw_frame(w->buffer, w->width, 1, 1, w->width - 2, w->height - 2, win_color_index(flags & 0xFFFF));
    win_draw_window(id);
}

}  // namespace

int win_create_menu_window(const char* const* items, int count, int x, int y, int flags, int colour, Rect32* rect)
{
    if (items == nullptr || count <= 0) {
        return -1;
    }
    const int width = win_max_text_width(items, count) + 4;
    // Eight rows above and eight below the items, matching draw_menu's offset: 5 items in a
    // 10-pixel font give 66.
    const int height = font_height() * count + 16;
    if (width <= 1 || height <= 1) {
        return -1;
    }
    const int id = win_create_window(x, y, width, height, colour, WIN_ON_TOP | WIN_MODAL);
    if (id < 0) {
        return -1;
    }
    draw_menu(id, items, count, flags, colour, -1);
    if (rect != nullptr) {
        win_get_rect(id, rect);
    }
    return id;
}

// Returns the chosen index, -1 for no choice or, with a bar, -2 - n to ask for entry n. The menu
// window is redrawn here, but destroying it is left to the caller.
int win_run_menu(int window, const Rect32* rect, const char* const* items, int count, int flags, int colour,
                 WinMenuBar* bar, int entry)
{
    if (win_find_window(window) == nullptr || rect == nullptr || !winlink::has_input()) {
        return -1;
    }
    const int h = font_height();
    int highlight = -1;
    int sx = 0;
    int sy = 0;
    mouse_get_position(&sx, &sy);
    bool started = false;
    for (;;) {
        const int code = winlink::next_event();
        int mx = 0;
        int my = 0;
        mouse_get_position(&mx, &my);
        if (!started) {
            const int dx = mx - sx;
            const int dy = my - sy;
            // Nothing reacts until an event arrives or the pointer moves more than 4 pixels, so a
            // menu opening under a resting pointer highlights nothing. A move of (4, 0) gives 16
            // and still waits; (3, 3) gives 18 and starts.
            if (code == -1 && dx * dx + dy * dy <= 16) {
                continue;
            }
            started = true;
        }
        const bool in_items = mx >= rect->left && mx <= rect->right && my >= rect->top + 8 && my <= rect->bottom - 9;
        if (code == kEnter) {
            return highlight;
        }
        if (code == kEscape) {
            return -1;
        }
        if (code == kKeyUp || code == kKeyDown) {
            const int step = code == kKeyUp ? -1 : 1;
            int next = highlight;
            for (int i = 0; i < count; ++i) {
                // With no highlight, down begins at item 0 and up at the last one; after that the
                // index wraps, so up from 0 of 4 gives (0 - 1 + 4) % 4 = 3. Empty items are
                // stepped over, and the loop's limit ends the search if all are empty.
                next = next < 0 ? (step > 0 ? 0 : count - 1) : (next + step + count) % count;
                if (!empty_item(items[next])) {
                    break;
                }
            }
            if (next >= 0 && !empty_item(items[next])) {
                highlight = next;
                draw_menu(window, items, count, flags, colour, highlight);
            }
            continue;
        }
        if (bar != nullptr && code == kKeyLeft) {
            // This equals -entry - 1, the request for the entry before: from entry 2 it is -3,
            // which win_open_menu decodes as 1.
            return ~entry;
        }
        if (bar != nullptr && code == kKeyRight) {
            return -entry - 3;
        }
        if (in_items) {
            const int item = (my - rect->top - 8) / (h > 0 ? h : 1);
            const int wanted = (item >= 0 && item < count && !empty_item(items[item])) ? item : -1;
            if (wanted != highlight) {
                highlight = wanted;
                draw_menu(window, items, count, flags, colour, highlight);
            }
        } else if (bar != nullptr && code == -2) {
            WinWindow* bw = win_find_window(bar->window);
            for (int e = 0; bw != nullptr && e < bar->count; ++e) {
                const Rect32& r = bar->entries[e].rect;
                // Entry rectangles are window-relative, so the window's position is added. The
                // open entry is skipped, or hovering over its own label would reopen its menu.
                if (e != entry && mx >= bw->left + r.left && mx <= bw->left + r.right && my >= bw->top + r.top &&
                    my <= bw->top + r.bottom) {
                    return -e - 2;
                }
            }
        }
        const int buttons = mouse_get_buttons();
        // Press and release both end the menu. Over an empty item the highlight is -1, so a click
        // there cancels, as one outside does.
        if (code == -2 && (buttons & (MOUSE_LEFT_RELEASED | MOUSE_LEFT_PRESSED))) {
            return in_items ? highlight : -1;
        }
    }
}

int win_popup_menu(const char* const* items, int count, int x, int y, int flags)
{
    Rect32 rect;
    const int id = win_create_menu_window(items, count, x, y, flags, kWinColorField, &rect);
    if (id < 0) {
        return -1;
    }
    const int result = win_run_menu(id, &rect, items, count, flags, kWinColorField, nullptr, 0);
    win_destroy_window(id);
    return result < 0 ? -1 : result;
}

int win_create_menu_bar(int window, int x, int y, int width, int height, int text_colour, int background)
{
    WinWindow* w = win_find_window(window);
    if (w == nullptr || w->menu_bar != nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > w->width ||
        y + height > w->height) {
        return -1;
    }
    WinMenuBar* bar = static_cast<WinMenuBar*>(mem_malloc(sizeof(WinMenuBar)));
    if (bar == nullptr) {
        return -1;
    }
    std::memset(bar, 0, sizeof *bar);
    bar->window = window;
    bar->rect = {x, y, x + width - 1, y + height - 1};
    bar->text_colour = text_colour;
    bar->background = background;
    w->menu_bar = bar;
    win_fill_rect(window, x, y, width, height, background);
    win_draw_frame(window, x, y, x + width - 1, y + height - 1, text_colour);
    return 0;
}

int win_add_menu(int window, int x_offset, const char* label, int code, int item_count, const char* const* items,
                 int flags, int colour)
{
    WinWindow* w = win_find_window(window);
    if (w == nullptr || w->menu_bar == nullptr || label == nullptr || w->menu_bar->count >= 15) {
        return -1;
    }
    WinMenuBar* bar = w->menu_bar;
    const int h = font_height();
    const int width = font_text_width(label);
    const int x = bar->rect.left + x_offset;
    const int y = bar->rect.top + (bar->rect.bottom - bar->rect.top + 1 - h) / 2;
    // The button is given the code that win_filter_key looks for. It is made before the entry is
    // counted, so a failure leaves the bar's entries unchanged.
    if (win_create_button(window, x, y, width > 0 ? width : 1, h > 0 ? h : 1, -1, -1, code, -1, 0, nullptr, nullptr,
                          nullptr) == nullptr) {
        return -1;
    }
    WinMenuEntry& e = bar->entries[bar->count++];
    e.rect = {x, y, x + width - 1, y + h - 1};
    e.code = code;
    e.item_count = item_count;
    e.items = items;
    e.flags = flags;
    e.colour = colour;
    win_print_text(window, label, 0, x, y, bar->text_colour | kTextNoClear);
    return bar->count - 1;
}

void win_destroy_menu_bar(int window)
{
    WinWindow* w = win_find_window(window);
    if (w == nullptr) {
        // Window exit frees the record itself.
        return;
    }
    mem_free(w->menu_bar);
    // win_create_menu_bar refuses a window whose pointer is set, so clearing it also allows a new
    // bar.
    w->menu_bar = nullptr;
}

int win_open_menu(WinMenuBar* bar, int entry)
{
    if (bar == nullptr || g_menu_open || entry < 0 || entry >= bar->count) {
        return -1;
    }
    WinWindow* w = win_find_window(bar->window);
    if (w == nullptr) {
        return -1;
    }
    g_menu_open = true;
    int result = -1;
    for (int guard = 0; guard < 1000; ++guard) {
        const WinMenuEntry& e = bar->entries[entry];
        Rect32 rect;
        const int id = win_create_menu_window(e.items, e.item_count, w->left + e.rect.left,
                                              w->top + bar->rect.bottom + 1, e.flags, e.colour, &rect);
        if (id < 0) {
            break;
        }
        const int r = win_run_menu(id, &rect, e.items, e.item_count, e.flags, e.colour, bar, entry);
        win_destroy_window(id);
        if (r >= 0) {
            // Flushing first keeps the item index from queuing behind older input. The caller gets
            // the entry's code as the result, and the index follows as input.
            winlink::flush();
            winlink::push_code(r);
            result = e.code;
            break;
        }
        if (r == -1) {
            break;
        }
        // Undoes the -2 - n coding and wraps past the last entry: right from entry 2 of 3 returns
        // -5, giving 3 % 3 = 0.
        entry = ((-r - 2) % bar->count + bar->count) % bar->count;
    }
    g_menu_open = false;
    return result;
}

// Negative codes pass through unchanged. A matching key is replaced by the menu's result: the
// entry's code after a choice, otherwise -1.
int win_filter_key(int key)
{
    if (!win_is_started() || key < 0) {
        return key;
    }
    for (int slot = winsys::window_count() - 1; slot >= 1; --slot) {
        WinWindow* w = winsys::window_at(slot);
        if (w == nullptr) {
            continue;
        }
        if (w->menu_bar != nullptr) {
            for (int e = 0; e < w->menu_bar->count; ++e) {
                if (w->menu_bar->entries[e].code == key) {
                    return win_open_menu(w->menu_bar, e);
                }
            }
        }
        // Tested after the window's own bar, so a modal window's menus still open while those of
        // windows below it are out of reach.
        if (w->flags & WIN_MODAL) {
            break;
        }
    }
    return key;
}
