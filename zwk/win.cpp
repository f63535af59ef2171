/*
 * Keeps a stack of overlapping windows, each with its own 8-bit buffer, and shows them through the
 * replaceable screen_window_blit hook. Drawing calls write to a window's buffer; refresh then cuts
 * away what other windows and the pointer cover and hands the remaining pieces to copy_part. Slot
 * 0 is the root, which fills the screen, and g_id_slot turns a stable window id into its changing
 * slot. win_set_title must come before win_system_init. With compositing on, transparent windows
 * are mixed over those below in g_screen_buffer.
 */
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_sys.h"
#include "host/host_time.h"
#include "host/host_window.h"
#include "zwk/bytes.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win_input.h"
#include "zwk/win_internal.h"

namespace {

// Default 5-5-5 colours behind the codes 257 to 262, red in the top bits: 10570 is (10 << 10) |
// (10 << 5) | 10, a grey.
constexpr uint16_t kStandardColors[6] = {10570, 15855, 8456, 21140, 32747, 31744};

bool g_started = false;
bool g_exiting = false;
int g_start_flags = 0;
// Back to front: a higher slot covers a lower one.
WinWindow* g_windows[kWinMaxWindows];
// Slot of each id, -1 for a free id. A change of order in g_windows must rebuild it, or
// win_find_window returns the wrong window.
int g_id_slot[kWinMaxWindows];
int g_count = 0;
// One byte per screen pixel, allocated only with start flag 0x1; without it compositing cannot be
// switched on.
uint8_t* g_screen_buffer = nullptr;
bool g_compositing = false;
// Set while a loop redraws several windows bottom to top. refresh then neither starts composite
// nor redraws the pointer by itself.
bool g_in_progress = false;
int g_root_colour = 0;
// Tiled picture, or null for plain colours. It comes from calloc, so it is released with std::free
// and not mem_free.
uint8_t* g_background = nullptr;
uint16_t g_std[6];
char g_title[256] = "";
bool g_title_set = false;
HostLock* g_title_lock = nullptr;
bool g_already_running = false;
// Last mode that was accepted; win_switch_mode calls it again to go back.
ScreenModeFn g_mode = nullptr;
int (*g_exit_hook)() = nullptr;
bool g_atexit_registered = false;
WinEventSourceFn g_event_source = nullptr;
DbFile* g_colour_files[8];

// A destination in memory whose first byte stands for the screen pixel (x0, y0).
struct Target {
    uint8_t* buffer;
    int x0;
    int y0;
    int pitch;
};

int slot_of(const WinWindow* window)
{
    for (int i = 0; i < g_count; ++i) {
        if (g_windows[i] == window) {
            return i;
        }
    }
    return -1;
}

bool pointer_visible()
{
    return mouse_is_started() && !mouse_is_hidden();
}

void run_exit_hook()
{
    if (g_exit_hook != nullptr) {
        g_exit_hook();
    }
}

void free_window(WinWindow* w)
{
    mem_free(w->menu_bar);
    w->menu_bar = nullptr;
    win_free_buttons(w);
    mem_free(w->buffer);
    mem_free(w);
}

void copy_part(WinWindow* w, const Rect32& part, const Target* target)
{
    // part holds inclusive screen coordinates and must lie inside the window and the destination,
    // as nothing is clipped here. With the window at left 100 and a part from 110 to 119, pw and
    // sx are both 10.
    const int pw = part.right - part.left + 1;
    const int ph = part.bottom - part.top + 1;
    const int sx = part.left - w->left;
    const int sy = part.top - w->top;
    const uint8_t* src = w->buffer + static_cast<intptr_t>(sy) * w->width + sx;
    const bool transparent = (w->flags & WIN_TRANSPARENT) != 0 && g_compositing;
    if (target != nullptr) {
        uint8_t* dst =
            target->buffer + static_cast<intptr_t>(part.top - target->y0) * target->pitch + (part.left - target->x0);
        if (transparent) {
            w->blit(src, pw, ph, w->width, dst, target->pitch);
        } else {
            pixels_copy(src, pw, ph, w->width, dst, target->pitch);
        }
        return;
    }
    if (!g_compositing || g_screen_buffer == nullptr) {
        if (screen_window_blit != nullptr) {
            screen_window_blit(w->buffer, w->width, w->height, sx, sy, pw, ph, part.left, part.top);
        }
        return;
    }
    // Here g_screen_buffer has full-screen pitch, each pixel at its screen position, so a
    // transparent window mixes with what lower windows left there.
    const int pitch = screen_rect.right + 1;
    uint8_t* dst = g_screen_buffer + static_cast<intptr_t>(part.top) * pitch + part.left;
    if (transparent) {
        w->blit(src, pw, ph, w->width, dst, pitch);
    } else {
        pixels_copy(src, pw, ph, w->width, dst, pitch);
    }
    if (screen_window_blit != nullptr) {
        screen_window_blit(g_screen_buffer, pitch, screen_rect.bottom + 1, part.left, part.top, pw, ph, part.left,
                           part.top);
    }
}

void refresh(WinWindow* w, const Rect32& rect, const Target* target);

void composite(const Rect32& rect)
{
    // Here the same buffer is packed to the rectangle's own width, so the blits below use that
    // width as pitch.
    const int width = rect.right - rect.left + 1;
    const Target scratch = {g_screen_buffer, rect.left, rect.top, width};
    // Without this flag refresh would enter composite again for a transparent window above the one
    // being drawn.
    g_in_progress = true;
    for (int i = 0; i < g_count; ++i) {
        refresh(g_windows[i], rect, &scratch);
    }
    g_in_progress = false;
    if (screen_window_blit == nullptr) {
        return;
    }
    const int height = rect.bottom - rect.top + 1;
    Rect32 pointer;
    mouse_get_rect(&pointer);
    Rect32 overlap;
    // rect_intersect returns 0 when the rectangles overlap. The finished image is then shown in
    // pieces around the pointer, so that the pointer is not painted over.
    if (pointer_visible() && rect_intersect(&rect, &pointer, &overlap) == 0) {
        RectNode* parts = rect_subtract(&rect, &pointer);
        for (RectNode* n = parts; n != nullptr; n = n->next) {
            screen_window_blit(g_screen_buffer, width, height, n->rect.left - rect.left, n->rect.top - rect.top,
                               n->rect.right - n->rect.left + 1, n->rect.bottom - n->rect.top + 1, n->rect.left,
                               n->rect.top);
        }
        rectlist_free_list(parts);
        mouse_show_pointer();
    } else {
        screen_window_blit(g_screen_buffer, width, height, 0, 0, width, height, rect.left, rect.top);
    }
}

void refresh(WinWindow* w, const Rect32& rect_in, const Target* target)
{
    if (w == nullptr || (w->flags & WIN_HIDDEN)) {
        return;
    }
    Rect32 rect;
    if (rect_intersect(&rect_in, &screen_rect, &rect) != 0) {
        return;
    }
    // A transparent window needs the pixels below it, so a single request becomes a redraw of the
    // whole stack within the rectangle.
    if ((w->flags & WIN_TRANSPARENT) && g_compositing && !g_in_progress && target == nullptr) {
        composite(rect);
        return;
    }
    const Rect32 wr = {w->left, w->top, w->right, w->bottom};
    Rect32 visible;
    if (rect_intersect(&rect, &wr, &visible) != 0) {
        return;
    }
    // The list starts as one visible rectangle and is cut down by the windows above; an empty list
    // ends the loop early.
    RectNode* list = rectlist_alloc();
    if (list == nullptr) {
        return;
    }
    list->rect = visible;
    const int slot = slot_of(w);
    for (int i = slot + 1; i < g_count && list != nullptr; ++i) {
        WinWindow* above = g_windows[i];
        if (above->flags & WIN_HIDDEN) {
            continue;
        }
        const Rect32 ar = {above->left, above->top, above->right, above->bottom};
        // During a loop a transparent window is not cut out, since it is laid over this one later.
        // Outside a loop it is redrawn through composite, which includes this window, and its area
        // is then cut out here.
        if ((above->flags & WIN_TRANSPARENT) && g_compositing) {
            if (g_in_progress) {
                continue;
            }
            refresh(above, ar, nullptr);
        }
        rectlist_clip(&list, &ar);
    }
    // Only on the screen is the pointer's rectangle left out; a memory target gets the windows'
    // pixels there too.
    if (target == nullptr && pointer_visible()) {
        Rect32 pointer;
        mouse_get_rect(&pointer);
        rectlist_clip(&list, &pointer);
    }
    for (RectNode* n = list; n != nullptr; n = n->next) {
        // Button drawing takes window coordinates and comes before the copy, so that what it puts
        // in the buffer is shown.
        const Rect32 local = {n->rect.left - w->left, n->rect.top - w->top, n->rect.right - w->left,
                              n->rect.bottom - w->top};
        winsys::draw_buttons_in(w, local);
        copy_part(w, n->rect, target);
    }
    rectlist_free_list(list);
    if (!g_in_progress && target == nullptr && pointer_visible() &&
        mouse_in_rect(rect.left, rect.top, rect.right, rect.bottom)) {
        mouse_show_pointer();
    }
}

// Redraws the windows from stack slot first upwards within a screen rectangle.
void refresh_from(int first, const Rect32& rect)
{
    // The old flag is put back, not cleared, so a call inside another loop does not end that
    // loop's state. The pointer is shown once at the end instead of once per window.
    const bool was = g_in_progress;
    g_in_progress = true;
    for (int i = first; i < g_count; ++i) {
        refresh(g_windows[i], rect, nullptr);
    }
    g_in_progress = was;
    if (!was && pointer_visible() && mouse_in_rect(rect.left, rect.top, rect.right, rect.bottom)) {
        mouse_show_pointer();
    }
}

void refresh_all(const Rect32& rect)
{
    refresh_from(0, rect);
}

int convert_colour(int code)
{
    // Only the low 16 bits count. Up to 255 is a palette index as it stands; 258 picks g_std[1],
    // by default 15855; 256 and codes from 263 up use g_std[0].
    const int c = code & 0xFFFF;
    if (c < 256) {
        return c;
    }
    if (c >= 257 && c <= 262) {
        return color_index_of_rgb555(g_std[c - 257]);
    }
    return color_index_of_rgb555(g_std[0]);
}

void place_window(WinWindow* w, int x, int y)
{
    if (x < 0) {
        x = 0;
    }
    if (y < 0) {
        y = 0;
    }
    // Adding 2 now and masking at the end rounds to the nearest multiple of four: 5 becomes 7 and
    // then 4, 6 becomes 8.
    if (w->flags & WIN_ALIGN4) {
        x += 2;
    }
    if (x + w->width - 1 > screen_rect.right) {
        x = screen_rect.right - w->width + 1;
    }
    if (y + w->height - 1 > screen_rect.bottom) {
        y = screen_rect.bottom - w->height + 1;
    }
    // Checked again because a window larger than the screen got a negative position above.
    if (x < 0) {
        x = 0;
    }
    if (y < 0) {
        y = 0;
    }
    // Rounding down comes last: it can only move the window left, so the right edge stays on the
    // screen.
    if (w->flags & WIN_ALIGN4) {
        x &= ~3;
    }
    w->left = x;
    w->top = y;
    w->right = x + w->width - 1;
    w->bottom = y + w->height - 1;
}

// Finds a chunk id at or after pos; returns the offset just past the id, or -1.
long find_chunk(const uint8_t* data, long size, long pos, const char* id)
{
    // Searches byte by byte and does not step by chunk lengths. The result points at the four
    // length bytes, which callers skip with pos += 4.
    for (long i = pos; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, id, 4) == 0) {
            return i + 4;
        }
    }
    return -1;
}

}  // namespace

void win_set_event_source(WinEventSourceFn source)
{
    g_event_source = source;
}

WinEventSourceFn win_get_event_source()
{
    return g_event_source;
}

namespace winlink {

uint32_t ticks()
{
    return host_tick_count();
}

}  // namespace winlink

namespace winsys {

WinWindow* window_at(int slot)
{
    return (slot >= 0 && slot < g_count) ? g_windows[slot] : nullptr;
}

int window_count()
{
    return g_count;
}

const uint8_t* background_picture()
{
    // The picture is freed when colours are reset, a scheme is loaded or the system stops, so
    // callers must not keep the pointer.
    return g_background;
}

void fill_background(WinWindow* w, int x, int y, int width, int height)
{
    // Only empty sizes are caught: the rectangle must already lie inside the window, or the fill
    // writes past its buffer.
    if (w->buffer == nullptr || width <= 0 || height <= 0) {
        return;
    }
    uint8_t* dst = w->buffer + static_cast<intptr_t>(y) * w->width + x;
    // Adding x and y to the window's tile offsets keeps a partly refilled area in line with the
    // tiles around it.
    if (w->colour == kWinBackground && g_background != nullptr) {
        pixels_tile(dst, width, height, w->width, g_background, x + w->tile_x, y + w->tile_y);
    } else {
        pixels_fill(dst, width, height, w->width, convert_colour(w->colour));
    }
}

}  // namespace winsys

void win_set_title(const char* name)
{
    if (name == nullptr) {
        return;
    }
    // The first call also takes a lock under this name. A result of 1 is taken as another running
    // copy, and win_system_init then returns 9. Later calls change only the text, not the lock.
    if (!g_title_set) {
        if (host_lock_create(name, &g_title_lock) == 1) {
            g_already_running = true;
            return;
        }
        g_title_set = true;
    }
    // strncpy writes no end mark when the name fills the space, so it is set by hand; names are
    // cut at 255 bytes.
    std::strncpy(g_title, name, sizeof g_title - 1);
    g_title[sizeof g_title - 1] = 0;
    screen_set_window_text(g_title);
}

const char* win_get_title()
{
    return g_title;
}

int win_system_init(ScreenModeFn mode, int flags)
{
    // Returns 0 when all is up, else 9 already running, 10 no title, 4 already started, 7 no
    // database, 3 no font, 1 or 8 no display mode, 2 no memory, 11 no input.
    if (g_already_running) {
        return 9;
    }
    if (!g_title_set) {
        return 10;
    }
    if (g_started) {
        return 4;
    }
    for (int& slot : g_id_slot) {
        slot = -1;
    }
    // Without a database the data files are read as loose files of the current folder.
    if (db_get_current_database() == nullptr && db_open_database(nullptr, nullptr, "", 0) == nullptr) {
        return 7;
    }
    if (font_load_builtin() == -1) {
        return 3;
    }
    // Set before the mode runs, so that the screen is released after a failed mode too.
    g_exit_hook = screen_release;
    const int result = mode != nullptr ? mode() : -1;
    if (result == -1 || result == 8) {
        run_exit_hook();
        font_free_builtin();
        return result == 8 ? 8 : 1;
    }
    g_mode = mode;
    if (flags & 0x1) {
        g_screen_buffer = static_cast<uint8_t*>(
            mem_malloc(static_cast<uint32_t>((screen_rect.right + 1) * (screen_rect.bottom + 1))));
        if (g_screen_buffer == nullptr) {
            run_exit_hook();
            font_free_builtin();
            return 2;
        }
    }
    g_compositing = false;
    g_root_colour = 0;
    color_set_file_io(win_colour_file_open, win_colour_file_read, win_colour_file_close);
    color_set_allocators(mem_malloc, mem_realloc, mem_free);
    // On a result of 0 the table is made from the palette now held. The values are shifted in a
    // copy, 63 becoming 252, and the held palette stays as it is.
    if (color_start() == 0) {
        std::vector<uint8_t> palette8(768);
        const uint8_t* shown = color_get_palette();
        for (int i = 0; i < 768; ++i) {
            palette8[static_cast<size_t>(i)] = static_cast<uint8_t>(shown[i] << 2);
        }
        color_build_table_from_palette(palette8.data(), nullptr);
    }
    if (input_start(flags & 0x200) == -1) {
        mem_free(g_screen_buffer);
        g_screen_buffer = nullptr;
        run_exit_hook();
        font_free_builtin();
        return 11;
    }
    WinWindow* root = static_cast<WinWindow*>(mem_malloc(sizeof(WinWindow)));
    uint8_t* root_buffer =
        static_cast<uint8_t*>(mem_malloc(static_cast<uint32_t>((screen_rect.right + 1) * (screen_rect.bottom + 1))));
    if (root == nullptr || root_buffer == nullptr) {
        mem_free(root);
        mem_free(root_buffer);
        run_exit_hook();
        return 2;
    }
    // Zeroing gives the root id 0, position 0, 0 and no flags, so it is neither hidden nor
    // transparent.
    std::memset(root, 0, sizeof *root);
    root->right = screen_rect.right;
    root->bottom = screen_rect.bottom;
    root->width = screen_rect.right + 1;
    root->height = screen_rect.bottom + 1;
    root->colour = g_root_colour;
    // The root keeps a buffer of its colour so it is copied like any other window.
    root->buffer = root_buffer;
    std::memset(root_buffer, g_root_colour, static_cast<size_t>(root->width) * root->height);
    root->blit = pixels_copy_transparent;
    g_windows[0] = root;
    g_id_slot[0] = 0;
    g_count = 1;
    std::free(g_background);
    g_background = nullptr;
    g_start_flags = flags;
    // Must be set before win_draw_window, because win_find_window returns null until then.
    g_started = true;
    std::memcpy(g_std, kStandardColors, sizeof g_std);
    win_popup_start();
    win_draw_window(0);
    mouse_show_pointer();
    // Registered once per process, even if the system is stopped and started again;
    // win_system_exit returns at once when nothing is running.
    if (!g_atexit_registered) {
        g_atexit_registered = true;
        std::atexit(win_system_exit);
    }
    return 0;
}

void win_system_exit()
{
    if (g_exiting || !g_started) {
        return;
    }
    // Stops a second entry from a function called during the shutdown.
    g_exiting = true;
    win_popup_clear_all();
    win_dialogs_reset();
    for (int i = g_count - 1; i >= 0; --i) {
        free_window(g_windows[i]);
        g_windows[i] = nullptr;
    }
    g_count = 0;
    for (int& slot : g_id_slot) {
        slot = -1;
    }
    win_reset_buttons();
    std::free(g_background);
    g_background = nullptr;
    mem_free(g_screen_buffer);
    g_screen_buffer = nullptr;
    g_compositing = false;
    input_stop();
    run_exit_hook();
    g_exit_hook = nullptr;
    rectlist_free_pool();
    font_free_builtin();
    color_stop();
    g_started = false;
    if (g_title_lock != nullptr) {
        host_lock_close(g_title_lock);
    }
    g_title_lock = nullptr;
    // A new start needs win_set_title first, or win_system_init returns 10.
    g_title_set = false;
    g_exiting = false;
}

int win_is_started()
{
    return g_started ? 1 : 0;
}

int win_switch_mode(ScreenModeFn mode)
{
    if (!g_started) {
        return 5;
    }
    // The mode runs first, since the checks below compare with its screen_rect. Results: 0 done, 5
    // not started, 1 mode failed, 6 a window is too large, 2 no memory.
    if (mode == nullptr || mode() == -1) {
        return 1;
    }
    int result = 0;
    for (int i = 1; i < g_count; ++i) {
        if (g_windows[i]->width > screen_rect.right + 1 || g_windows[i]->height > screen_rect.bottom + 1) {
            result = 6;
        }
    }
    if (result == 0) {
        const int pixels = (screen_rect.right + 1) * (screen_rect.bottom + 1);
        if (g_start_flags & 0x1) {
            // The new buffer is obtained before the old one is freed, so a failed allocation
            // leaves the old one in place.
            uint8_t* buffer = static_cast<uint8_t*>(mem_malloc(static_cast<uint32_t>(pixels)));
            if (buffer == nullptr) {
                result = 2;
            } else {
                mem_free(g_screen_buffer);
                g_screen_buffer = buffer;
            }
        }
        uint8_t* root_buffer = result == 0 ? static_cast<uint8_t*>(mem_malloc(static_cast<uint32_t>(pixels))) : nullptr;
        if (result == 0 && root_buffer == nullptr) {
            result = 2;
        }
        if (result == 0) {
            mem_free(g_windows[0]->buffer);
            g_windows[0]->buffer = root_buffer;
            std::memset(root_buffer, g_root_colour, static_cast<size_t>(pixels));
        }
    }
    if (result != 0) {
        if (g_mode != nullptr) {
            g_mode();
        }
    } else {
        g_mode = mode;
    }
    color_set_palette(color_get_palette());
    WinWindow* root = g_windows[0];
    root->right = screen_rect.right;
    root->bottom = screen_rect.bottom;
    root->width = screen_rect.right + 1;
    root->height = screen_rect.bottom + 1;
    win_draw_window(0);
    for (int i = 1; i < g_count; ++i) {
        // Moving to the same place clamps to the new screen and redraws: on a screen 640 wide, a
        // 300 wide window at left 500 lands at 340.
        win_move_window(g_windows[i]->id, g_windows[i]->left, g_windows[i]->top);
    }
    return result;
}

void win_set_compositing(int on)
{
    if (g_screen_buffer != nullptr) {
        g_compositing = on != 0;
    }
}

void win_set_dialog_refresh(int on)
{
    win_set_compositing(on);
}

void win_set_background_color(int index)
{
    // Keeps the low byte, so 256 becomes 0. Refilling the root buffer wipes anything drawn on the
    // root.
    g_root_colour = index & 255;
    if (g_started) {
        WinWindow* root = g_windows[0];
        root->colour = g_root_colour;
        std::memset(root->buffer, g_root_colour, static_cast<size_t>(root->width) * root->height);
        win_draw_window(0);
    }
}

void win_reset_colors()
{
    // Nothing is redrawn: windows keep their old pixels until they are filled again.
    std::free(g_background);
    g_background = nullptr;
    std::memcpy(g_std, kStandardColors, sizeof g_std);
}

uint16_t win_standard_color(int index)
{
    return (index >= 0 && index < 6) ? g_std[index] : 0;
}

int win_color_index(int code)
{
    return convert_colour(code);
}

int win_load_color_scheme(const char* file_name)
{
    // The file holds a picture name on its first line, then six lines of red, green and blue in
    // percent. A missing file changes nothing.
    DbFile* file = file_name != nullptr ? db_fopen(file_name, "rt") : nullptr;
    if (file == nullptr) {
        return -1;
    }
    char line[80];
    if (db_fgets(line, sizeof line, file) != nullptr) {
        line[std::strcspn(line, "\r\n")] = 0;
        uint8_t* picture = win_load_iff_picture(line);
        // If the picture cannot be loaded, null replaces the old one and backgrounds turn to plain
        // colours.
        std::free(g_background);
        g_background = picture;
    }
    for (int i = 0; i < 6; ++i) {
        char text[128];
        int p[3];
        // The first unreadable line ends the reading; colours not reached keep their former values
        // and the result is still 0.
        if (db_fgets(text, sizeof text, file) == nullptr || std::sscanf(text, "%d %d %d", &p[0], &p[1], &p[2]) != 3) {
            break;
        }
        int c[3];
        for (int k = 0; k < 3; ++k) {
            // Percent to 0..31: 100 gives 3199 / 100 = 31, 50 gives 15, and 0 gives -1 / 100,
            // which C++ truncates to 0. The clamp handles values outside 0 to 100.
            c[k] = (p[k] * 32 - 1) / 100;
            c[k] = c[k] < 0 ? 0 : (c[k] > 31 ? 31 : c[k]);
        }
        g_std[i] = static_cast<uint16_t>((c[0] << 10) | (c[1] << 5) | c[2]);
    }
    db_fclose(file);
    return 0;
}

int win_fatal_message(const char* text)
{
    // The texts of the start-up codes end in a line feed, which a box does not want.
    char shown[1024];
    std::snprintf(shown, sizeof shown, "%s", text != nullptr ? text : "");
    for (size_t n = std::strlen(shown); n > 0 && (shown[n - 1] == '\n' || shown[n - 1] == '\r'); --n) {
        shown[n - 1] = '\0';
    }
    // The box goes under the program's name: its title without the version word ("v1.00").
    char caption[sizeof g_title];
    std::snprintf(caption, sizeof caption, "%s", g_title);
    char* last = std::strrchr(caption, ' ');
    // Only a last word that starts with v and a digit is cut: "Name v1.00" becomes "Name", while
    // "Name view" stays.
    if (last != nullptr && last[1] == 'v' && last[2] >= '0' && last[2] <= '9') {
        *last = '\0';
    }
    // Started from a desktop there is no terminal: the box, with the pointer shown over it, is all
    // the player sees. The box also writes its one line to standard error.
    host_show_system_cursor(1);
    host_message_box(shown, caption, HOST_MB_ERROR | HOST_MB_TOPMOST);
    host_show_system_cursor(0);
    return 1;
}

uint8_t* win_load_iff_picture(const char* file_name)
{
    // The result is a calloc block: four bytes for tile_set_size, then one palette index per
    // pixel. The caller releases it with std::free; failures return null.
    DbFile* file = file_name != nullptr ? db_fopen(file_name, "rb") : nullptr;
    if (file == nullptr) {
        return nullptr;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[4096];
    size_t n = 0;
    while ((n = db_fread(chunk, 1, sizeof chunk, file)) > 0 && data.size() < (64u << 20)) {
        data.insert(data.end(), chunk, chunk + n);
    }
    db_fclose(file);
    const uint8_t* d = data.data();
    const long size = static_cast<long>(data.size());
    long pos = find_chunk(d, size, 4, "BMHD");
    // Four length bytes and 11 header bytes must be there, since the last field read is at offset
    // 10.
    if (pos < 0 || pos + 4 + 11 > size) {
        debug_print("win_load_iff_picture: %s has no readable BMHD\n", file_name);
        return nullptr;
    }
    pos += 4;
    const int width = bytes_be16(d + pos);
    const int height = bytes_be16(d + pos + 2);
    const int compressed = d[pos + 10];
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        debug_print("win_load_iff_picture: %s has size %d x %d\n", file_name, width, height);
        return nullptr;
    }
    pos = find_chunk(d, size, pos, "CMAP");
    // A full map of 256 three-byte entries is required, so pictures with fewer colours are
    // refused.
    if (pos < 0 || pos + 4 + 768 > size) {
        debug_print("win_load_iff_picture: %s has no full CMAP\n", file_name);
        return nullptr;
    }
    pos += 4;
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* t = d + pos + i * 3;
        // The picture's palette is turned into indices of the program's palette, at five bits a
        // channel: 255 >> 3 is 31. A later palette change does not remap a loaded picture.
        map[i] = color_index_of_rgb555(static_cast<uint32_t>(((t[0] >> 3) << 10) | ((t[1] >> 3) << 5) | (t[2] >> 3)));
    }
    // Searching after the colour map keeps palette bytes that happen to spell the id from being
    // taken for it.
    pos = find_chunk(d, size, pos + 768, "BODY");
    if (pos < 0 || pos + 4 > size) {
        debug_print("win_load_iff_picture: %s has no BODY\n", file_name);
        return nullptr;
    }
    pos += 4;  // the BODY length: the picture's size says how much to decode
    // Pixels that a short file does not reach stay at index 0.
    uint8_t* picture = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height + 4, 1));
    if (picture == nullptr) {
        return nullptr;
    }
    tile_set_size(picture, width, height);
    uint8_t* pixels = picture + 4;
    const long total = static_cast<long>(width) * height;
    long out = 0;
    int x = 0;
    int y = 0;
    // Places pixels row by row through the map; values past the last row are dropped, so an
    // overlong run stays inside the picture.
    auto put = [&](uint8_t value) {
        if (y < height) {
            pixels[static_cast<long>(y) * width + x] = map[value];
        }
        if (++x == width) {
            x = 0;
            ++y;
        }
        ++out;
    };
    if (!compressed) {
        while (pos < size && out < total) {
            put(d[pos++]);
        }
    } else {
        while (pos < size && y < height) {
            // A count below 128 is followed by count + 1 plain bytes, one above 128 by a byte to
            // repeat 257 - count times, and 128 does nothing. So 2 copies three bytes and 254
            // repeats one byte three times.
            const int count = d[pos++];
            if (count < 128) {
                for (int i = 0; i <= count && pos < size; ++i) {
                    put(d[pos++]);
                }
            } else if (count > 128) {
                if (pos >= size) {
                    break;
                }
                const uint8_t value = d[pos++];
                for (int i = 0; i < 257 - count; ++i) {
                    put(value);
                }
            }
        }
    }
    return picture;
}

int win_create_window(int x, int y, int width, int height, int colour, uint32_t flags)
{
    // Larger than the screen is refused, so place_window can always fit the window in. The new
    // window is not drawn yet.
    if (!g_started || g_count >= kWinMaxWindows || width <= 0 || height <= 0 || width > screen_rect.right + 1 ||
        height > screen_rect.bottom + 1) {
        return -1;
    }
    WinWindow* w = static_cast<WinWindow*>(mem_malloc(sizeof(WinWindow)));
    uint8_t* buffer = static_cast<uint8_t*>(mem_malloc(static_cast<uint32_t>(width * height)));
    if (w == nullptr || buffer == nullptr) {
        mem_free(w);
        mem_free(buffer);
        return -1;
    }
    // The lowest free id is taken, so the id of a destroyed window can soon name another. Id 0
    // belongs to the root.
    int id = 1;
    while (id < kWinMaxWindows && g_id_slot[id] != -1) {
        ++id;
    }
    if (id >= kWinMaxWindows) {
        mem_free(w);
        mem_free(buffer);
        return -1;
    }
    std::memset(w, 0, sizeof *w);
    w->id = id;
    w->flags = flags;
    if (flags & WIN_ADD_START_FLAGS) {
        w->flags |= static_cast<uint32_t>(g_start_flags);
    }
    w->width = width;
    w->height = height;
    // The background code is kept only while a picture is loaded, as fill_background looks for it;
    // otherwise the field colour is fixed now.
    if ((colour & 0xFFFF) == kWinBackground) {
        w->colour = g_background != nullptr ? kWinBackground : convert_colour(kWinColorField);
    } else {
        w->colour = convert_colour(colour);
    }
    // Random even offsets make windows start at different parts of the picture.
    w->tile_x = std::rand() & 0x7FFE;
    w->tile_y = std::rand() & 0x7FFE;
    w->buffer = buffer;
    w->blit = pixels_copy_transparent;
    winsys::fill_background(w, 0, 0, width, height);
    place_window(w, x, y);
    // Below the stay-on-top run unless it stays on top itself.
    int slot = g_count;
    // With the root, A and a stay-on-top T, an ordinary window goes to slot 2, between A and T.
    // Stopping at slot 1 keeps the root at the back.
    if (!(w->flags & WIN_ON_TOP)) {
        while (slot > 1 && (g_windows[slot - 1]->flags & WIN_ON_TOP)) {
            --slot;
        }
    }
    for (int i = g_count; i > slot; --i) {
        g_windows[i] = g_windows[i - 1];
    }
    g_windows[slot] = w;
    ++g_count;
    for (int i = 0; i < g_count; ++i) {
        g_id_slot[g_windows[i]->id] = i;
    }
    return id;
}

WinWindow* win_find_window(int id)
{
    // Id 0 gives the root; an unused or out-of-range id gives null.
    if (!g_started || id < 0 || id >= kWinMaxWindows || g_id_slot[id] < 0) {
        return nullptr;
    }
    return g_windows[g_id_slot[id]];
}

void win_destroy_window(int id)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr || id == 0) {
        return;
    }
    // Copied now because w is freed before its area is redrawn.
    const Rect32 rect = {w->left, w->top, w->right, w->bottom};
    const bool hidden = (w->flags & WIN_HIDDEN) != 0;
    const int slot = slot_of(w);
    for (int i = slot; i + 1 < g_count; ++i) {
        g_windows[i] = g_windows[i + 1];
    }
    --g_count;
    g_windows[g_count] = nullptr;
    g_id_slot[id] = -1;
    for (int i = 0; i < g_count; ++i) {
        g_id_slot[g_windows[i]->id] = i;
    }
    // The remembered button window must not keep an id that may soon be given out again.
    if (win_last_button_window() == id) {
        winsys::set_last_button_window(-1);
    }
    free_window(w);
    if (!hidden) {
        refresh_all(rect);
    }
}

void win_show_window(int id)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr) {
        return;
    }
    const bool was_hidden = (w->flags & WIN_HIDDEN) != 0;
    // Cleared before any drawing, as refresh skips hidden windows.
    w->flags &= ~static_cast<uint32_t>(WIN_HIDDEN);
    const int slot = slot_of(w);
    if (slot == g_count - 1 || (w->flags & WIN_NO_RAISE)) {
        if (was_hidden) {
            win_draw_window(id);
        }
        return;
    }
    int target = g_count - 1;
    // An ordinary window rises only to just below the stay-on-top run. target stops at slot, so
    // the window is never lowered.
    if (!(w->flags & WIN_ON_TOP)) {
        while (target > slot && (g_windows[target]->flags & WIN_ON_TOP)) {
            --target;
        }
    }
    if (target > slot) {
        for (int i = slot; i < target; ++i) {
            g_windows[i] = g_windows[i + 1];
        }
        g_windows[target] = w;
        for (int i = 0; i < g_count; ++i) {
            g_id_slot[g_windows[i]->id] = i;
        }
        win_draw_window(id);
    } else if (was_hidden) {
        win_draw_window(id);
    }
}

void win_hide_window(int id)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr || (w->flags & WIN_HIDDEN) || id == 0) {
        return;
    }
    // Marked before the redraw, so refresh skips this window and fills its area from the others.
    w->flags |= WIN_HIDDEN;
    refresh_all({w->left, w->top, w->right, w->bottom});
}

void win_move_window(int id, int x, int y)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr) {
        return;
    }
    const Rect32 old = {w->left, w->top, w->right, w->bottom};
    place_window(w, x, y);
    if (!(w->flags & WIN_HIDDEN)) {
        // The window is drawn at its new place first; then only the parts of the old rectangle it
        // no longer covers are redrawn from the whole stack.
        win_draw_window(id);
        const Rect32 now = {w->left, w->top, w->right, w->bottom};
        RectNode* parts = rect_subtract(&old, &now);
        for (RectNode* n = parts; n != nullptr; n = n->next) {
            refresh_all(n->rect);
        }
        rectlist_free_list(parts);
    }
}

void win_drag_window(int id)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr) {
        return;
    }
    win_show_window(id);
    int px = 0;
    int py = 0;
    mouse_get_position(&px, &py);
    // Runs until a button is released, or for 1000000 passes at most. The loop keeps control, so
    // it pumps messages, runs tasks and polls the mouse itself.
    for (int guard = 0; guard < 1000000; ++guard) {
        input_pump_messages();
        input_run_tasks();
        mouse_poll();
        // The loop is its own input cycle: the window moved last time and the pointer show now.
        screen_update_display();
        if (mouse_get_buttons() & (MOUSE_LEFT_RELEASED | MOUSE_RIGHT_RELEASED)) {
            break;
        }
        int x = 0;
        int y = 0;
        mouse_get_position(&x, &y);
        int nx = w->left + x - px;
        int ny = w->top + y - py;
        // Updated even if the window is held at a screen edge, so it moves back as soon as the
        // pointer turns round.
        px = x;
        py = y;
        // The same limits as in place_window but without rounding to four, which waits until the
        // drag ends.
        nx = nx < 0 ? 0 : (nx + w->width - 1 > screen_rect.right ? screen_rect.right - w->width + 1 : nx);
        ny = ny < 0 ? 0 : (ny + w->height - 1 > screen_rect.bottom ? screen_rect.bottom - w->height + 1 : ny);
        if (nx == w->left && ny == w->top) {
            continue;
        }
        const Rect32 old = {w->left, w->top, w->right, w->bottom};
        w->left = nx;
        w->top = ny;
        w->right = nx + w->width - 1;
        w->bottom = ny + w->height - 1;
        win_draw_window(id);
        const Rect32 now = {w->left, w->top, w->right, w->bottom};
        RectNode* parts = rect_subtract(&old, &now);
        for (RectNode* n = parts; n != nullptr; n = n->next) {
            refresh_all(n->rect);
        }
        rectlist_free_list(parts);
    }
    // win_move_window rounds through place_window: a left of 102 becomes 104 where that fits.
    if ((w->flags & WIN_ALIGN4) && (w->left & 3) != 0) {
        win_move_window(id, w->left, w->top);
    }
}

void win_draw_window(int id)
{
    WinWindow* w = win_find_window(id);
    if (w != nullptr) {
        refresh(w, {w->left, w->top, w->right, w->bottom}, nullptr);
    }
}

void win_draw_window_rect(int id, const Rect32* rect)
{
    WinWindow* w = win_find_window(id);
    if (w != nullptr && rect != nullptr) {
        // rect is inclusive and relative to the window; refresh cuts off what lies outside the
        // window or screen.
        refresh(w, {w->left + rect->left, w->top + rect->top, w->left + rect->right, w->top + rect->bottom}, nullptr);
    }
}

void win_refresh_window(WinWindow* window, const Rect32* rect, uint8_t* target)
{
    if (!g_started || window == nullptr || rect == nullptr) {
        return;
    }
    if (target == nullptr) {
        refresh(window, *rect, nullptr);
        return;
    }
    // rect is in screen coordinates, and target must hold its full area without row padding. Parts
    // covered by opaque windows above are not written.
    const Target t = {target, rect->left, rect->top, rect->right - rect->left + 1};
    refresh(window, *rect, &t);
}

void win_refresh_above(int id, const Rect32* rect)
{
    WinWindow* w = win_find_window(id);
    if (!g_started || w == nullptr || rect == nullptr) {
        return;
    }
    // Starts one slot higher, so the window itself is not redrawn.
    refresh_from(slot_of(w) + 1, *rect);
}

void win_refresh_screen_rect(const Rect32* rect)
{
    if (g_started && rect != nullptr) {
        refresh_all(*rect);
    }
}

void win_refresh_pointer_area(uint8_t* target)
{
    if (!g_started) {
        return;
    }
    Rect32 pointer;
    mouse_get_rect(&pointer);
    const Target t = {target, pointer.left, pointer.top, pointer.right - pointer.left + 1};
    // The flag keeps refresh from calling mouse_show_pointer or composite here. A target receives
    // the area under the pointer; without one, refresh still leaves out a visible pointer's
    // rectangle.
    const bool was = g_in_progress;
    g_in_progress = true;
    for (int i = 0; i < g_count; ++i) {
        refresh(g_windows[i], pointer, target != nullptr ? &t : nullptr);
    }
    g_in_progress = was;
}

uint8_t* win_capture_screen(int* width_out, int* height_out)
{
    if (!g_started) {
        return nullptr;
    }
    const int width = screen_rect.right + 1;
    const int height = screen_rect.bottom + 1;
    // The caller owns this mem_malloc block of one byte per pixel. On failure the two outputs stay
    // unwritten.
    uint8_t* buffer = static_cast<uint8_t*>(mem_malloc(static_cast<uint32_t>(width * height)));
    if (buffer == nullptr) {
        return nullptr;
    }
    if (width_out != nullptr) {
        *width_out = width;
    }
    if (height_out != nullptr) {
        *height_out = height;
    }
    // Built anew from the windows and not read from the screen, so the pointer is not in it.
    const Target t = {buffer, 0, 0, width};
    const bool was = g_in_progress;
    g_in_progress = true;
    for (int i = 0; i < g_count; ++i) {
        refresh(g_windows[i], screen_rect, &t);
    }
    g_in_progress = was;
    return buffer;
}

uint8_t* win_get_buffer(int id)
{
    WinWindow* w = win_find_window(id);
    // The buffer still belongs to the window and has its width as pitch. win_destroy_window frees
    // it, and a mode switch replaces the root's.
    return w != nullptr ? w->buffer : nullptr;
}

int win_get_width(int id)
{
    WinWindow* w = win_find_window(id);
    return w != nullptr ? w->width : -1;
}

int win_get_height(int id)
{
    WinWindow* w = win_find_window(id);
    return w != nullptr ? w->height : -1;
}

int win_get_rect(int id, Rect32* rect)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr) {
        return -1;
    }
    *rect = {w->left, w->top, w->right, w->bottom};
    return 0;
}

int win_window_at_point(int x, int y)
{
    // Front to back, so the topmost shown window wins; a transparent one counts with its whole
    // rectangle. Where no other window lies, the root's id 0 is returned.
    for (int i = g_count - 1; i >= 1; --i) {
        const WinWindow* w = g_windows[i];
        if (!(w->flags & WIN_HIDDEN) && x >= w->left && x <= w->right && y >= w->top && y <= w->bottom) {
            return w->id;
        }
    }
    return 0;
}

int win_set_window_blit(int id, WinBlitFn blit)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr) {
        return -1;
    }
    // Null brings back the default. copy_part uses this function only for WIN_TRANSPARENT windows
    // with compositing on. Success returns the flags, not 0.
    w->blit = blit != nullptr ? blit : pixels_copy_transparent;
    return static_cast<int>(w->flags);
}

void win_fill_rect(int id, int x, int y, int width, int height, int colour)
{
    WinWindow* w = win_find_window(id);
    // A rectangle that sticks out is refused whole, not clipped. Only the buffer changes; the
    // window must be drawn to show it.
    if (w == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > w->width || y + height > w->height) {
        return;
    }
    uint8_t* dst = w->buffer + static_cast<intptr_t>(y) * w->width + x;
    if ((colour & 0xFFFF) == kWinBackground && g_background != nullptr) {
        pixels_tile(dst, width, height, w->width, g_background, x + w->tile_x, y + w->tile_y);
    } else {
        pixels_fill(dst, width, height, w->width, convert_colour(colour));
    }
}

namespace {

bool inside(const WinWindow* w, int x, int y)
{
    return x >= 0 && y >= 0 && x < w->width && y < w->height;
}

}  // namespace

void win_draw_line(int id, int x1, int y1, int x2, int y2, int colour)
{
    WinWindow* w = win_find_window(id);
    // With both ends inside, the points between them are inside too.
    if (w == nullptr || !inside(w, x1, y1) || !inside(w, x2, y2)) {
        return;
    }
    pixels_draw_line(w->buffer, w->width, x1, y1, x2, y2, convert_colour(colour));
}

void win_draw_frame(int id, int x1, int y1, int x2, int y2, int colour)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr || !inside(w, x1, y1) || !inside(w, x2, y2)) {
        return;
    }
    // The corners may come in any order; win_draw_bevel does not sort its own.
    pixels_draw_frame(w->buffer, w->width, x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1,
                      convert_colour(colour));
}

void win_draw_bevel(int id, int left, int top, int right, int bottom, int first, int second)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr || !inside(w, left, top) || !inside(w, right, bottom)) {
        return;
    }
    pixels_draw_bevel(w->buffer, w->width, left, top, right, bottom, convert_colour(first), convert_colour(second));
}

void win_draw_dialog_frame(int id)
{
    WinWindow* w = win_find_window(id);
    // Twelve leaves room for the five-pixel borders on both sides and a strip between them.
    if (w == nullptr || w->width < 12 || w->height < 12) {
        return;
    }
    const int width = w->width;
    const int height = w->height;
    // The top and bottom strips leave the corners to the side strips, so no pixel is shaded twice:
    // at width 100 they span columns 5 to 94.
    pixels_shade(w->buffer + 5, width - 10, 5, width);
    pixels_shade(w->buffer + static_cast<intptr_t>(height - 5) * width + 5, width - 10, 5, width);
    pixels_shade(w->buffer, 5, height, width);
    pixels_shade(w->buffer + width - 5, 5, height, width);
    pixels_draw_frame(w->buffer, width, 0, 0, width - 1, height - 1, color_index_of_rgb555(0));
    pixels_draw_bevel(w->buffer, width, 1, 1, width - 2, height - 2, convert_colour(kWinColorLight),
                      convert_colour(kWinColorDark));
    // Light and dark change places here, so the inner edge looks opposite to the outer one.
    pixels_draw_bevel(w->buffer, width, 5, 5, width - 6, height - 6, convert_colour(kWinColorDark),
                      convert_colour(kWinColorLight));
}

int win_print_text(int id, const char* text, int width, int x, int y, int colour)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr || text == nullptr || x < 0 || y < 0) {
        return -1;
    }
    // Width 0 means the text's own width, measured to suit the mono flag.
    if (width == 0) {
        width = (colour & kTextMono) ? font_text_width_mono(text) : font_text_width(text);
    }
    // Text too wide fails unless kTextClip is set, which cuts it at the window's edge. Too little
    // height always fails.
    if (x + width > w->width) {
        if (!(colour & kTextClip)) {
            return -1;
        }
        width = w->width - x;
    }
    const int h = font_height();
    if (width <= 0 || y + h > w->height) {
        return -1;
    }
    if (!(colour & kTextNoClear)) {
        winsys::fill_background(w, x, y, width, h);
    }
    const int flags = colour & (kTextShadow | kTextUnderline | kTextMono);
    // The shadow lands one pixel right and down: keep it inside the buffer.
    int limit = width;
    // In a window 100 wide, shadowed text at x 60 with width 40 gets a limit of 39.
    if ((flags & kTextShadow) && x + limit + 1 > w->width) {
        limit = w->width - x - 1;
    }
    // With no row left below the text, the shadow is left off.
    if ((flags & kTextShadow) && y + h + 1 > w->height) {
        font_draw_text(w->buffer + static_cast<intptr_t>(y) * w->width + x, text, limit, w->width,
                       (flags & ~kTextShadow) | convert_colour(colour));
    } else {
        font_draw_text(w->buffer + static_cast<intptr_t>(y) * w->width + x, text, limit, w->width,
                       flags | convert_colour(colour));
    }
    if (colour & kTextRefresh) {
        const Rect32 r = {w->left + x, w->top + y, w->left + x + width - 1, w->top + y + h - 1};
        refresh(w, r, nullptr);
    }
    return 0;
}

int win_print_lines(int id, const char* const* lines, int count, int width, int x, int y, int colour)
{
    WinWindow* w = win_find_window(id);
    if (w == nullptr || lines == nullptr) {
        return -1;
    }
    const int h = font_height();
    for (int i = 0; i < count; ++i) {
        // An empty string becomes a two-row rule in mid-line: for y 20 and font height 10, rows 25
        // and 26. A null entry or a line that fails to print still takes up its height.
        if (lines[i] != nullptr && lines[i][0] == 0 && width > 0) {
            win_draw_line(id, x, y + h / 2, x + width - 1, y + h / 2, kWinColorDark);
            win_draw_line(id, x, y + h / 2 + 1, x + width - 1, y + h / 2 + 1, kWinColorLight);
        } else if (lines[i] != nullptr) {
            win_print_text(id, lines[i], width, x, y, colour);
        }
        y += h;
    }
    return 0;
}

int win_colour_file_open(const char* name, int mode)
{
    char fmode[4] = {0, 0, 0, 0};
    int n = 0;
    // Write wins over append, and read is the default: mode 0x8000 gives "rb".
    fmode[n++] = (mode & 0x1) ? 'w' : ((mode & 0x8) ? 'a' : 'r');
    if (mode & 0x4000) {
        fmode[n++] = 't';
    }
    if (mode & 0x8000) {
        fmode[n++] = 'b';
    }
    for (int i = 0; i < 8; ++i) {
        // The first free entry becomes the handle; a failed open or eight files already open give
        // -1.
        if (g_colour_files[i] == nullptr) {
            g_colour_files[i] = db_fopen(name, fmode);
            return g_colour_files[i] != nullptr ? i : -1;
        }
    }
    return -1;
}

int win_colour_file_read(int file, void* buffer, int count)
{
    // A bad handle or count gives 0, just like the end of the file. The test also keeps a negative
    // count out of the cast to size_t.
    if (file < 0 || file >= 8 || g_colour_files[file] == nullptr || count <= 0) {
        return 0;
    }
    return static_cast<int>(db_fread(buffer, 1, static_cast<size_t>(count), g_colour_files[file]));
}

void win_colour_file_close(int file)
{
    if (file >= 0 && file < 8 && g_colour_files[file] != nullptr) {
        db_fclose(g_colour_files[file]);
        // Clearing the entry makes the handle free for the next open.
        g_colour_files[file] = nullptr;
    }
}
