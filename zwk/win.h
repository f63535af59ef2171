// The window manager: windows with their own 8-bit buffers stacked over the screen, refreshed
// through the screen's draw hooks around the mouse pointer; buttons and radio groups that turn
// the mouse into input codes and callbacks; the ready-made dialogs, menus, the debug window and
// timed pop-ups. Operations take small integer ids and return -1 (or do nothing) for an id that
// names nothing or before the window system has started.
#pragma once

#include <cstdint>

#include "zwk/draw.h"
#include "zwk/screen.h"

struct WinButton;
struct WinMenuBar;

using WinBlitFn = void (*)(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch);
using WinButtonFn = void (*)(int button_id, int code);
using WinFullFn = void (*)(int button_id);
using WinListFn = void (*)(const char* const* items, int index);

enum WinWindowFlags : uint32_t {
    WIN_ADD_START_FLAGS = 0x1,
    WIN_NO_RAISE = 0x2,
    WIN_ON_TOP = 0x4,
    WIN_HIDDEN = 0x8,
    WIN_MODAL = 0x10,
    WIN_TRANSPARENT = 0x20,
    WIN_NO_CLICK_RAISE = 0x40,
    WIN_DRAG = 0x80,
    WIN_ALIGN4 = 0x100,
};

enum WinButtonFlags : uint32_t {
    BTN_TOGGLE = 0x1,
    BTN_FLIP_ON_PRESS = 0x2,
    BTN_STICKY = 0x4,
    BTN_DISABLED = 0x8,
    BTN_DRAG = 0x10,
    BTN_TRANSPARENT = 0x20,
    BTN_CODE_WITH_FN = 0x40,
    BTN_CALLER_PICTURES = 0x10000,
    BTN_DOWN = 0x20000,
    BTN_EXCLUSIVE = 0x40000,
    BTN_RIGHT = 0x80000,
};

// Colour codes: 0..255 palette index, 256 background, 257..262 the standard colours.
constexpr int kWinBackground = 256;
constexpr int kWinColorField = 257;
constexpr int kWinColorLight = 258;
constexpr int kWinColorDark = 259;
constexpr int kWinColorText = 260;
constexpr int kWinColorTitle = 261;
constexpr int kWinColorWarning = 262;
// Text flags in the colour word.
constexpr int kTextShadow = 0x10000;
constexpr int kTextUnderline = 0x20000;
constexpr int kTextMono = 0x40000;
constexpr int kTextRefresh = 0x1000000;
constexpr int kTextNoClear = 0x2000000;
constexpr int kTextClip = 0x4000000;

constexpr int kWinMaxWindows = 50;

struct WinWindow {
    int32_t id;
    uint32_t flags;
    int32_t left, top, right, bottom;
    int32_t width, height;
    int32_t colour;
    int32_t tile_x, tile_y;
    uint8_t* buffer;
    WinButton* buttons;
    WinButton* hover;
    WinButton* pressed;
    WinMenuBar* menu_bar;
    WinBlitFn blit;
};

struct WinRadioGroup {
    int32_t maximum;
    int32_t down;
    WinFullFn full;
    int32_t count;
    WinButton* members[64];
};

struct WinButton {
    int32_t id;
    uint32_t flags;
    int32_t left, top, right, bottom;
    int32_t hover_on_code, hover_off_code, press_code, release_code;
    int32_t right_press_code, right_release_code;
    uint8_t* up;
    uint8_t* down;
    uint8_t* hover_picture;
    uint8_t* disabled_up;
    uint8_t* disabled_down;
    uint8_t* disabled_hover;
    uint8_t* current;
    const uint8_t* mask;
    WinButtonFn enter, leave, press, release;
    WinButtonFn right_press, right_release;
    WinButtonFn press_sound, release_sound;
    WinRadioGroup* group;
    WinButton* previous;
    WinButton* next;
    int32_t window;
};

// Window system.
void win_set_title(const char* name);
const char* win_get_title();
int win_system_init(ScreenModeFn mode, int flags);
void win_system_exit();
int win_is_started();
int win_switch_mode(ScreenModeFn mode);
void win_set_compositing(int on);
// The extra refresh of overlay windows: on (1) or off (0).
void win_set_dialog_refresh(int on);
void win_set_background_color(int index);
void win_reset_colors();
int win_load_color_scheme(const char* file_name);
int win_fatal_message(const char* text);
uint8_t* win_load_iff_picture(const char* file_name);
// The palette index a colour code stands for (bits 16 and up are dropped).
int win_color_index(int code);
// The six standard colours as RGB555 values.
uint16_t win_standard_color(int index);

// Windows.
int win_create_window(int x, int y, int width, int height, int colour, uint32_t flags);
void win_destroy_window(int id);
void win_show_window(int id);
void win_hide_window(int id);
void win_move_window(int id, int x, int y);
void win_drag_window(int id);
void win_draw_window(int id);
void win_draw_window_rect(int id, const Rect32* rect);
void win_refresh_window(WinWindow* window, const Rect32* rect, uint8_t* target);
void win_refresh_screen_rect(const Rect32* rect);
// Redraws the windows stacked above a window within a screen rectangle.
void win_refresh_above(int id, const Rect32* rect);
void win_refresh_pointer_area(uint8_t* target);
WinWindow* win_find_window(int id);
uint8_t* win_get_buffer(int id);
int win_get_width(int id);
int win_get_height(int id);
int win_get_rect(int id, Rect32* rect);
int win_window_at_point(int x, int y);
int win_set_window_blit(int id, WinBlitFn blit);
void win_fill_rect(int id, int x, int y, int width, int height, int colour);
void win_draw_line(int id, int x1, int y1, int x2, int y2, int colour);
void win_draw_frame(int id, int x1, int y1, int x2, int y2, int colour);
void win_draw_bevel(int id, int left, int top, int right, int bottom, int first, int second);
void win_draw_dialog_frame(int id);
int win_print_text(int id, const char* text, int width, int x, int y, int colour);
int win_print_lines(int id, const char* const* lines, int count, int width, int x, int y, int colour);
// Every window drawn into a new block of screen width x height bytes (pitch = width), the
// pointer left out: the picture of a screen dump. The caller frees it with mem_free; null when
// the window system is not started or memory runs out.
uint8_t* win_capture_screen(int* width, int* height);

int win_colour_file_open(const char* name, int mode);
int win_colour_file_read(int file, void* buffer, int count);
void win_colour_file_close(int file);

// Buttons.
WinButton* win_create_button(int window, int x, int y, int width, int height, int hover_on, int hover_off, int press,
                             int release, uint32_t flags, uint8_t* up, uint8_t* down, uint8_t* hover);
int win_create_image_button(int window, int x, int y, int width, int height, int hover_on, int hover_off, int press,
                            int release, uint32_t flags, uint8_t* up, uint8_t* down, uint8_t* hover);
int win_create_text_button(int window, int x, int y, int hover_on, int hover_off, int press, int release,
                           const char* text, uint32_t flags);
int win_delete_button(int id);
int win_set_button_images(int id, uint8_t* up, uint8_t* down, uint8_t* hover, int refresh);
int win_set_button_disabled_images(int id, uint8_t* up, uint8_t* down, uint8_t* hover);
int win_set_button_callbacks(int id, WinButtonFn enter, WinButtonFn leave, WinButtonFn press, WinButtonFn release);
int win_set_button_right_codes(int id, int press_code, int release_code, WinButtonFn press, WinButtonFn release);
// Makes the button react to the right mouse button with these codes and functions.
int win_set_button_right_events(int id, int press_code, int release_code, WinButtonFn press, WinButtonFn release);
int win_set_button_sounds(int id, WinButtonFn press_sound, WinButtonFn release_sound);
int win_set_button_mask(int id, const uint8_t* mask);
int win_enable_button(int id);
int win_disable_button(int id);
int win_set_button_state(int id, int down, int flags);
int win_is_button_down(int id);
int win_press_button(int id);
int win_make_radio_group(int count, const int* ids, int maximum, WinFullFn full);
int win_make_exclusive_group(int count, const int* ids);
int win_get_button_window(int id);
int win_last_button_window();
WinButton* win_find_button(int id, WinWindow** window);
int win_next_button_id();
int win_close_button_window(int id, int code);
int win_process_buttons(WinWindow* window, int* code);
int win_check_all_buttons();
int win_draw_button(WinButton* button, WinWindow* window, uint8_t* picture, int refresh, const Rect32* clip,
                    int callbacks);
// Frees every button of a window (window destruction).
void win_free_buttons(WinWindow* window);
// Forgets all radio groups; for a fresh start.
void win_reset_buttons();

// Dialogs, menus, debug window and pop-ups.
int win_select_from_list(const char* title, const char* const* items, int count, WinListFn function, int x, int y,
                         int flags, int first);
int win_select_from_list_at(const char* title, const char* const* items, int count, WinListFn function, int x, int y,
                            int flags);
// The buffer holds maximum + 1 bytes.
int win_input_box(char* buffer, int maximum, const char* prompt, int x, int y);
int win_edit_text(int window, char* buffer, int maximum, int x, int y, int text_colour, int background);
int win_number_entry(int* value, int minimum, int maximum, int flags, const char* prompt, int x, int y);
int win_yes_no_box(const char* message, int x, int y, int colour);
int win_message_box(const char* message, int x, int y, int colour);
int win_message_list(const char* title, const char* const* lines, int count, int x, int y, int flags,
                     const char* extra);
int win_popup_menu(const char* const* items, int count, int x, int y, int flags);
int win_create_menu_window(const char* const* items, int count, int x, int y, int flags, int colour, Rect32* rect);
int win_run_menu(int window, const Rect32* rect, const char* const* items, int count, int flags, int colour,
                 WinMenuBar* bar, int entry);
int win_create_menu_bar(int window, int x, int y, int width, int height, int text_colour, int background);
int win_add_menu(int window, int x_offset, const char* label, int code, int item_count, const char* const* items,
                 int flags, int colour);
void win_destroy_menu_bar(int window);
int win_open_menu(WinMenuBar* bar, int entry);
int win_filter_key(int key);
int win_max_text_width(const char* const* strings, int count);
int win_debug_window(const char* text);
void win_popup_start();
int win_popup_show(const char* text, int colour);
void win_popup_set_lifetime(int ms);
void win_popup_clear_all();
// Forgets the debug window and the pop-ups (window-system exit).
void win_dialogs_reset();

// The built-in pause box: "Paused" with a "Done" button that gives Escape; the window id or -1.
int input_pause_box(int code);
