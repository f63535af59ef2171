/*
 * Keeps the buttons of the windows, from creation to hit testing, and turns mouse activity into
 * codes and function calls. Buttons sit in a doubly linked list per window with the newest at the
 * head, so painting runs from the tail and hit testing from the head, and the topmost button gets
 * the mouse. win_check_all_buttons polls the windows from the top down, and win_process_buttons
 * handles at most one step per call, such as leaving, entering, pressing or releasing. State
 * changes end in win_draw_button, which picks the picture for the present state and records it as
 * current. A table of groups limits how many members may be down, and the hover and pressed
 * pointers of a window must be cleared before the button they name is freed.
 */
#include <cstring>

#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/win.h"
#include "zwk/win_input.h"
#include "zwk/win_internal.h"

namespace {

constexpr int kGroupSlots = 64;

// A slot is free while its count is 0. leave_group resets a slot that becomes empty, and
// win_make_radio_group takes the first free one.
WinRadioGroup g_groups[kGroupSlots];
// Id of the window that last handled the mouse, or -1. It lets win_process_buttons end a hover
// left behind in one window once the mouse is over another.
int g_last_window = -1;

bool is_toggle(const WinButton* b)
{
    return (b->flags & BTN_TOGGLE) != 0;
}

bool is_down(const WinButton* b)
{
    return (b->flags & BTN_DOWN) != 0;
}

bool is_disabled(const WinButton* b)
{
    return (b->flags & BTN_DISABLED) != 0;
}

// The picture a button shows when the mouse is not on it: a toggle that is down keeps its down
// picture, the rest show up.
uint8_t* resting(WinButton* b)
{
    return (is_toggle(b) && is_down(b)) ? b->down : b->up;
}

// Takes window coordinates, and the right and bottom edges belong to the button.
bool touches(const WinButton* b, int x, int y)
{
    if (x < b->left || x > b->right || y < b->top || y > b->bottom) {
        return false;
    }
    if (b->mask != nullptr) {
        const int width = b->right - b->left + 1;
        // The mask holds one byte per pixel, row after row, with zero meaning a hole. For a button
        // 10 wide, a point 2 right of and 1 below its corner reads mask[1 * 10 + 2], which is
        // mask[12].
        return b->mask[(y - b->top) * width + (x - b->left)] != 0;
    }
    return true;
}

// Frees the pictures unless the caller owns them. Two roles may share one picture, so the pointers
// are compared first and no block is freed twice. The disabled pictures are left alone, as they
// stay with whoever set them.
void free_pictures(WinButton* b)
{
    if (!(b->flags & BTN_CALLER_PICTURES)) {
        mem_free(b->up);
        if (b->down != b->up) {
            mem_free(b->down);
        }
        if (b->hover_picture != b->up && b->hover_picture != b->down) {
            mem_free(b->hover_picture);
        }
    }
}

// Takes a button out of its group and gives the slot back once the last member has gone. It reads
// the flags and the group of the button, so it has to run before the button is freed.
void leave_group(WinButton* b)
{
    WinRadioGroup* g = b->group;
    if (g == nullptr) {
        return;
    }
    for (int i = 0; i < g->count; ++i) {
        if (g->members[i] == b) {
            // Closes the gap, so that members 0 to count - 1 stay filled without holes.
            for (int j = i; j + 1 < g->count; ++j) {
                g->members[j] = g->members[j + 1];
            }
            --g->count;
            break;
        }
    }
    // A member that leaves while down gives its place back, otherwise the group would seem full
    // too early.
    if (is_down(b) && g->down > 0) {
        --g->down;
    }
    b->group = nullptr;
    if (g->count == 0) {
        *g = WinRadioGroup{};
    }
}

WinWindow* owner(const WinButton* b)
{
    return win_find_window(b->window);
}

// Decides whether a button may go down and, if it may, counts it in its group. It does not set
// BTN_DOWN itself, so callers handling a toggle do that right after. A button without a group is
// always let through.
bool admit(WinButton* b)
{
    WinRadioGroup* g = b->group;
    if (g == nullptr) {
        return true;
    }
    // An exclusive button is never refused. Instead the other members that are down are let up,
    // drawn and told through their release function.
    if (b->flags & BTN_EXCLUSIVE) {
        for (int i = 0; i < g->count; ++i) {
            WinButton* other = g->members[i];
            if (other != b && is_down(other)) {
                // Cleared before the drawing below, because win_draw_button swaps the up picture
                // for the down one while a toggle is still down.
                other->flags &= ~static_cast<uint32_t>(BTN_DOWN);
                if (g->down > 0) {
                    --g->down;
                }
                win_draw_button(other, owner(other), other->up, 1, nullptr, 1);
                if (other->release != nullptr) {
                    other->release(other->id, other->release_code);
                }
            }
        }
    } else if (g->down >= g->maximum) {
        // The group is full, for example 3 down with a maximum of 3. The full function hears of
        // the refused button and nothing changes.
        if (g->full != nullptr) {
            g->full(b->id);
        }
        return false;
    }
    // A button that is already down has been counted before.
    if (!is_down(b)) {
        ++g->down;
    }
    return true;
}

// Ends the hover of a window and yields the code to report, which is -1 for a disabled button. The
// leave function is not called here; callers do that, since they differ in what they do with the
// code.
void leave_hover(WinWindow* w, WinButton* b, int* code)
{
    *code = is_disabled(b) ? -1 : b->hover_off_code;
    win_draw_button(b, w, resting(b), 1, nullptr, 1);
    w->hover = nullptr;
}

// Copies the given part of a button picture into the window buffer. The part is in window
// coordinates and has to lie inside both the button and the window, as nothing is clipped here.
void copy_picture(WinWindow* w, WinButton* b, const uint8_t* picture, const Rect32& part)
{
    const int bw = b->right - b->left + 1;
    // The picture starts at the corner of the button, so the part is made relative to it. With a
    // button at left 20, top 10 and 30 wide, a part starting at (25, 12) begins at offset 2 * 30 +
    // 5 = 65.
    const uint8_t* src = picture + (part.top - b->top) * bw + (part.left - b->left);
    uint8_t* dst = w->buffer + static_cast<intptr_t>(part.top) * w->width + part.left;
    const int pw = part.right - part.left + 1;
    const int ph = part.bottom - part.top + 1;
    if (b->flags & BTN_TRANSPARENT) {
        pixels_copy_transparent(src, pw, ph, bw, dst, w->width);
    } else {
        pixels_copy(src, pw, ph, bw, dst, w->width);
    }
}

// Searches the windows for a button id. The window is written just when the button is found, so
// callers have to test the result before they use it.
WinButton* find(int id, WinWindow** window)
{
    if (!win_is_started() || id <= 0) {
        return nullptr;
    }
    for (int i = 0; i < winsys::window_count(); ++i) {
        WinWindow* w = winsys::window_at(i);
        for (WinButton* b = w->buttons; b != nullptr; b = b->next) {
            if (b->id == id) {
                if (window != nullptr) {
                    *window = w;
                }
                return b;
            }
        }
    }
    return nullptr;
}

// Paints the raised or the pressed look of a text button into a picture of width * height bytes.
void text_picture(WinWindow* w, uint8_t* picture, int width, int height, const char* text, bool up)
{
    if (w->colour == kWinBackground && winsys::background_picture() != nullptr) {
        // The tile origin differs by one pixel between the two looks, as the text position does
        // below, so that the whole face appears to move when pressed.
        const int offset = up ? 1 : 0;
        pixels_tile(picture, width, height, width, winsys::background_picture(), w->tile_x + offset,
                    w->tile_y + offset);
    } else {
        pixels_fill(picture, width, height, width, win_color_index(w->colour));
    }
    const int light = win_color_index(kWinColorLight);
    const int dark = win_color_index(kWinColorDark);
    // Swapping the light and the dark edge turns a raised bevel into a sunken one.
    const int first = up ? light : dark;
    const int second = up ? dark : light;
    if (up) {
        pixels_shade(picture, width, height, width);
    }
    // The margins match win_create_text_button, which adds 16 to the text width and 6 to the font
    // height: 8 pixels on either side and 3 above and below. The pressed text sits one pixel
    // further right and down.
    const int tx = up ? 8 : 9;
    const int ty = up ? 3 : 4;
    font_draw_text(picture + ty * width + tx, text, width - tx - 1, width,
                   kTextShadow | win_color_index(kWinColorText));
    // Two nested bevels make an edge two pixels thick, and the frame takes the outermost ring
    // around them.
    pixels_draw_bevel(picture, width, 2, 2, width - 3, height - 3, first, second);
    pixels_draw_bevel(picture, width, 1, 1, width - 2, height - 2, first, second);
    pixels_draw_frame(picture, width, 0, 0, width - 1, height - 1, color_index_of_rgb555(0));
}

}  // namespace

namespace winsys {

void set_last_button_window(int id)
{
    g_last_window = id;
}

// Repaints the buttons that overlap a part of the window, given in window coordinates. It starts
// at the tail, the oldest button, so that newer ones end up on top.
void draw_buttons_in(WinWindow* w, const Rect32& part)
{
    WinButton* tail = w->buttons;
    while (tail != nullptr && tail->next != nullptr) {
        tail = tail->next;
    }
    for (WinButton* b = tail; b != nullptr; b = b->previous) {
        const Rect32 br = {b->left, b->top, b->right, b->bottom};
        Rect32 overlap;
        // A button without a current picture is an invisible hot area and is skipped.
        // rect_intersect gives 0 when the two rectangles do overlap.
        if (b->current != nullptr && rect_intersect(&br, &part, &overlap) == 0) {
            copy_picture(w, b, b->current, overlap);
        }
    }
}

}  // namespace winsys

// Checks the place, fills in a button and links it into its window, but draws nothing. On failure
// it returns null and has not taken over the pictures, so the caller still has to free its own.
WinButton* win_create_button(int window, int x, int y, int width, int height, int hover_on, int hover_off, int press,
                             int release, uint32_t flags, uint8_t* up, uint8_t* down, uint8_t* hover)
{
    WinWindow* w = win_find_window(window);
    // The button has to lie wholly inside the window, because copy_picture writes to the buffer
    // unclipped. In a window 100 wide, x 90 with width 10 still fits and x 91 does not.
    if (w == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > w->width || y + height > w->height) {
        return nullptr;
    }
    WinButton* b = static_cast<WinButton*>(mem_malloc(sizeof(WinButton)));
    if (b == nullptr) {
        return nullptr;
    }
    std::memset(b, 0, sizeof *b);
    // Flipping on press and sticking have a meaning for toggles alone, so they are dropped from
    // other buttons.
    if (!(flags & BTN_TOGGLE)) {
        flags &= ~static_cast<uint32_t>(BTN_FLIP_ON_PRESS | BTN_STICKY);
    }
    b->id = win_next_button_id();
    b->flags = flags;
    b->left = x;
    b->top = y;
    // Right and bottom are inclusive, so x 10 with width 5 gives right 14.
    b->right = x + width - 1;
    b->bottom = y + height - 1;
    b->hover_on_code = hover_on;
    b->hover_off_code = hover_off;
    b->press_code = press;
    b->release_code = release;
    // -1 stands for no code. The memset left 0 here, which would count as a code.
    b->right_press_code = -1;
    b->right_release_code = -1;
    b->up = up;
    b->down = down;
    b->hover_picture = hover;
    b->current = up;
    b->window = window;
    // Linking at the head makes the new button the first to be hit and the last to be painted.
    b->next = w->buttons;
    if (w->buttons != nullptr) {
        w->buttons->previous = b;
    }
    w->buttons = b;
    return b;
}

// Creates a button whose pictures stay with the caller, who must keep them alive as long as the
// button. With no pictures at all it becomes an invisible hot area.
int win_create_image_button(int window, int x, int y, int width, int height, int hover_on, int hover_off, int press,
                            int release, uint32_t flags, uint8_t* up, uint8_t* down, uint8_t* hover)
{
    // The up picture is the one fallen back on when a role has no picture, so the others may not
    // come without it.
    if ((down != nullptr || hover != nullptr) && up == nullptr) {
        return -1;
    }
    WinButton* b = win_create_button(window, x, y, width, height, hover_on, hover_off, press, release,
                                     flags | BTN_CALLER_PICTURES, up, down, hover);
    if (b == nullptr) {
        return -1;
    }
    // Drawn into the window buffer without a refresh, so it reaches the screen when the window is
    // next drawn.
    win_draw_button(b, win_find_window(window), up, 0, nullptr, 0);
    return b->id;
}

// Builds both pictures from the text, and the size follows from the font. A text 40 wide in a font
// 10 high gives a button of 56 by 16.
int win_create_text_button(int window, int x, int y, int hover_on, int hover_off, int press, int release,
                           const char* text, uint32_t flags)
{
    WinWindow* w = win_find_window(window);
    if (w == nullptr || text == nullptr) {
        return -1;
    }
    const int width = font_text_width(text) + 16;
    const int height = font_height() + 6;
    uint8_t* up = static_cast<uint8_t*>(mem_malloc(static_cast<uint32_t>(width * height)));
    uint8_t* down = static_cast<uint8_t*>(mem_malloc(static_cast<uint32_t>(width * height)));
    if (up == nullptr || down == nullptr) {
        mem_free(up);
        mem_free(down);
        return -1;
    }
    text_picture(w, up, width, height, text, true);
    text_picture(w, down, width, height, text, false);
    // The caller flag is masked out because these pictures were allocated here, and free_pictures
    // has to release them with the button.
    WinButton* b = win_create_button(window, x, y, width, height, hover_on, hover_off, press, release,
                                     flags & ~static_cast<uint32_t>(BTN_CALLER_PICTURES), up, down, nullptr);
    if (b == nullptr) {
        mem_free(up);
        mem_free(down);
        return -1;
    }
    win_draw_button(b, w, up, 0, nullptr, 0);
    return b->id;
}

// Unlinks the button, paints its place in the window colour and frees it.
int win_delete_button(int id)
{
    WinWindow* w = nullptr;
    WinButton* b = find(id, &w);
    if (b == nullptr) {
        return -1;
    }
    if (b->previous != nullptr) {
        b->previous->next = b->next;
    } else {
        w->buttons = b->next;
    }
    if (b->next != nullptr) {
        b->next->previous = b->previous;
    }
    win_fill_rect(w->id, b->left, b->top, b->right - b->left + 1, b->bottom - b->top + 1, w->colour);
    // Both pointers would otherwise dangle, and the next win_process_buttons would read a freed
    // button through them.
    if (w->hover == b) {
        w->hover = nullptr;
    }
    if (w->pressed == b) {
        w->pressed = nullptr;
    }
    free_pictures(b);
    // Has to come before the button is freed, as the group still points to it.
    leave_group(b);
    mem_free(b);
    return 0;
}

// Frees the buttons of a window without repainting. Each is unlinked before it is freed, so the
// head stays valid throughout the loop.
void win_free_buttons(WinWindow* w)
{
    while (w->buttons != nullptr) {
        WinButton* b = w->buttons;
        w->buttons = b->next;
        free_pictures(b);
        leave_group(b);
        mem_free(b);
    }
    w->hover = nullptr;
    w->pressed = nullptr;
}

void win_reset_buttons()
{
    for (auto& g : g_groups) {
        g = WinRadioGroup{};
    }
    g_last_window = -1;
}

// Exchanges the pictures of a button whose pictures belong to the caller. Others are refused,
// since their own pictures would be lost without being freed.
int win_set_button_images(int id, uint8_t* up, uint8_t* down, uint8_t* hover, int refresh)
{
    WinWindow* w = nullptr;
    WinButton* b = find(id, &w);
    if (b == nullptr || !(b->flags & BTN_CALLER_PICTURES)) {
        return -1;
    }
    // Keeps the role now on show: a button showing its old down picture goes on with the new one.
    // It is worked out before the old pointers are overwritten, and falls back to up if the new
    // set lacks that role.
    uint8_t* current = b->current == b->down ? down : (b->current == b->hover_picture ? hover : up);
    b->up = up;
    b->down = down;
    b->hover_picture = hover;
    win_draw_button(b, w, current != nullptr ? current : up, refresh, nullptr, 0);
    return 0;
}

// Stores the pictures without redrawing, so they show from the next draw of the disabled button.
// They are not freed with the button and have to outlive it.
int win_set_button_disabled_images(int id, uint8_t* up, uint8_t* down, uint8_t* hover)
{
    WinButton* b = find(id, nullptr);
    if (b == nullptr) {
        return -1;
    }
    b->disabled_up = up;
    b->disabled_down = down;
    b->disabled_hover = hover;
    return 0;
}

int win_set_button_callbacks(int id, WinButtonFn enter, WinButtonFn leave, WinButtonFn press, WinButtonFn release)
{
    WinButton* b = find(id, nullptr);
    if (b == nullptr) {
        return -1;
    }
    b->enter = enter;
    b->leave = leave;
    b->press = press;
    b->release = release;
    return 0;
}

// Sets what the right mouse button reports.
int win_set_button_right_codes(int id, int press_code, int release_code, WinButtonFn press, WinButtonFn release)
{
    WinButton* b = find(id, nullptr);
    if (b == nullptr) {
        return -1;
    }
    b->right_press_code = press_code;
    b->right_release_code = release_code;
    b->right_press = press;
    b->right_release = release;
    // With nothing to report BTN_RIGHT is cleared, and win_process_buttons then ignores right
    // presses on this button.
    if (press_code == -1 && release_code == -1 && press == nullptr && release == nullptr) {
        b->flags &= ~static_cast<uint32_t>(BTN_RIGHT);
    } else {
        b->flags |= BTN_RIGHT;
    }
    return 0;
}

int win_set_button_right_events(int id, int press_code, int release_code, WinButtonFn press, WinButtonFn release)
{
    return win_set_button_right_codes(id, press_code, release_code, press, release);
}

int win_set_button_sounds(int id, WinButtonFn press_sound, WinButtonFn release_sound)
{
    WinButton* b = find(id, nullptr);
    if (b == nullptr) {
        return -1;
    }
    b->press_sound = press_sound;
    b->release_sound = release_sound;
    return 0;
}

// The pointer is kept, not the bytes, so the mask has to outlive the button and hold one byte for
// each of its pixels. Null makes the whole rectangle sensitive again.
int win_set_button_mask(int id, const uint8_t* mask)
{
    WinButton* b = find(id, nullptr);
    if (b == nullptr) {
        return -1;
    }
    b->mask = mask;
    return 0;
}

// Goes back from a disabled picture to the ordinary one of the same role, then clears the flag and
// redraws.
int win_enable_button(int id)
{
    WinWindow* w = nullptr;
    WinButton* b = find(id, &w);
    if (b == nullptr) {
        return -1;
    }
    uint8_t* current = b->current;
    if (current == b->disabled_down) {
        current = b->down;
    } else if (current == b->disabled_hover) {
        current = b->hover_picture;
    } else if (current == b->disabled_up || current == nullptr) {
        current = b->up;
    }
    b->flags &= ~static_cast<uint32_t>(BTN_DISABLED);
    win_draw_button(b, w, current, 1, nullptr, 0);
    return 0;
}

// Sets the flag first, so that win_draw_button chooses the disabled pictures. Where there is none
// for the role, it draws nothing and the old look stays.
int win_disable_button(int id)
{
    WinWindow* w = nullptr;
    WinButton* b = find(id, &w);
    if (b == nullptr) {
        return -1;
    }
    b->flags |= BTN_DISABLED;
    // win_process_buttons will see no hover to leave here any more, so the leaving code is sent at
    // once.
    if (w->hover == b) {
        winlink::push_code(b->hover_off_code);
        w->hover = nullptr;
    }
    uint8_t* current = b->current == b->down ? b->down : (b->current == b->hover_picture ? b->hover_picture : b->up);
    win_draw_button(b, w, current, 1, nullptr, 0);
    return 0;
}

// Puts a toggle up or down from the program. In flags, 1 sends the matching code and 2 leaves out
// the drawing. The group count is adjusted directly and admit is not asked, so the maximum of the
// group plays no part here. Other buttons are left as they are, with result 0.
int win_set_button_state(int id, int down, int flags)
{
    WinWindow* w = nullptr;
    WinButton* b = find(id, &w);
    if (b == nullptr) {
        return -1;
    }
    if (!is_toggle(b)) {
        return 0;
    }
    int code = -1;
    if (!down && is_down(b)) {
        // The state changes before the drawing, as win_draw_button would show a toggle that is
        // still down with its down picture.
        b->flags &= ~static_cast<uint32_t>(BTN_DOWN);
        if (!(flags & 0x2)) {
            win_draw_button(b, w, b->up, 1, nullptr, 0);
        }
        code = b->release_code;
        if (b->group != nullptr && b->group->down > 0) {
            --b->group->down;
        }
    } else if (down && !is_down(b)) {
        b->flags |= BTN_DOWN;
        if (!(flags & 0x2)) {
            win_draw_button(b, w, b->down, 1, nullptr, 0);
        }
        code = b->press_code;
        if (b->group != nullptr) {
            ++b->group->down;
        }
    }
    if (flags & 0x1) {
        winlink::push_code(code);
    }
    return 0;
}

int win_is_button_down(int id)
{
    WinButton* b = find(id, nullptr);
    return (b != nullptr && is_toggle(b) && is_down(b)) ? 1 : 0;
}

// Plays a full click from the program: down picture, press, up picture, release. BTN_DOWN is not
// touched, so a toggle keeps its state.
int win_press_button(int id)
{
    WinWindow* w = nullptr;
    WinButton* b = find(id, &w);
    if (b == nullptr) {
        return -1;
    }
    win_draw_button(b, w, b->down, 1, nullptr, 1);
    // A function takes the place of the code, unless BTN_CODE_WITH_FN asks for both.
    if (b->press != nullptr) {
        b->press(b->id, b->press_code);
        if (b->flags & BTN_CODE_WITH_FN) {
            winlink::push_code(b->press_code);
        }
    } else {
        winlink::push_code(b->press_code);
    }
    win_draw_button(b, w, b->up, 1, nullptr, 1);
    if (b->release != nullptr) {
        b->release(b->id, b->release_code);
        if (b->flags & BTN_CODE_WITH_FN) {
            winlink::push_code(b->release_code);
        }
    } else {
        winlink::push_code(b->release_code);
    }
    return 0;
}

// Puts buttons in a group of which at most maximum may be down at once, and returns its slot or
// -1. Ids that are not found are skipped.
int win_make_radio_group(int count, const int* ids, int maximum, WinFullFn full)
{
    if (!win_is_started() || count <= 0 || count > 64 || ids == nullptr) {
        return -1;
    }
    int slot = -1;
    for (int i = 0; i < kGroupSlots; ++i) {
        if (g_groups[i].count == 0) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        return -1;
    }
    WinRadioGroup* g = &g_groups[slot];
    *g = WinRadioGroup{};
    g->maximum = maximum;
    g->full = full;
    for (int i = 0; i < count; ++i) {
        WinButton* b = find(ids[i], nullptr);
        if (b == nullptr) {
            continue;
        }
        // A button belongs to one group at a time, so it leaves the old one before it joins.
        if (b->group != nullptr) {
            leave_group(b);
        }
        b->group = g;
        g->members[g->count++] = b;
        // Buttons that are already down count from the start.
        if (is_down(b)) {
            ++g->down;
        }
    }
    // If no id was found the count is still 0, so the slot remains free for the next caller.
    return g->count > 0 ? slot : -1;
}

// A group with a maximum of 1 whose members carry BTN_EXCLUSIVE. That flag makes admit release the
// old choice instead of refusing the new one.
int win_make_exclusive_group(int count, const int* ids)
{
    const int slot = win_make_radio_group(count, ids, 1, nullptr);
    if (slot < 0) {
        return -1;
    }
    for (int i = 0; i < g_groups[slot].count; ++i) {
        g_groups[slot].members[i]->flags |= BTN_EXCLUSIVE;
    }
    return slot;
}

int win_get_button_window(int id)
{
    WinWindow* w = nullptr;
    return find(id, &w) != nullptr ? w->id : -1;
}

int win_last_button_window()
{
    return g_last_window;
}

WinButton* win_find_button(int id, WinWindow** window)
{
    return find(id, window);
}

// Returns the lowest id not in use, so the ids of deleted buttons come back. With 1, 2 and 4 taken
// it gives 3. Every try searches the windows anew.
int win_next_button_id()
{
    for (int id = 1;; ++id) {
        if (find(id, nullptr) == nullptr) {
            return id;
        }
    }
}

// The window goes first, so its dialog is already gone when the code is read.
int win_close_button_window(int id, int code)
{
    const int window = win_get_button_window(id);
    if (window < 0) {
        return -1;
    }
    win_destroy_window(window);
    winlink::push_code(code);
    return 0;
}

// Chooses the picture that fits the state, records it as current and draws it. The clip is in
// screen coordinates. The result is -1 when the clip misses the button, and 0 otherwise, even if
// there was no picture to draw.
int win_draw_button(WinButton* b, WinWindow* w, uint8_t* picture, int refresh, const Rect32* clip, int callbacks)
{
    if (b == nullptr || w == nullptr) {
        return -1;
    }
    Rect32 part = {b->left, b->top, b->right, b->bottom};
    if (clip != nullptr) {
        const Rect32 local = {clip->left - w->left, clip->top - w->top, clip->right - w->left, clip->bottom - w->top};
        Rect32 overlap;
        if (rect_intersect(&part, &local, &overlap) != 0) {
            return -1;
        }
        part = overlap;
    }
    // Callers may simply ask for up; a toggle that is down then shows its down picture.
    if (picture == b->up && is_toggle(b) && is_down(b)) {
        picture = b->down;
    }
    // Moves to the picture of the same role in the disabled or the ordinary set. A picture from
    // neither set is drawn as it is.
    if (is_disabled(b)) {
        if (picture == b->up || picture == b->disabled_up) {
            picture = b->disabled_up;
        } else if (picture == b->down || picture == b->disabled_down) {
            picture = b->disabled_down;
        } else if (picture == b->hover_picture || picture == b->disabled_hover) {
            picture = b->disabled_hover;
        }
    } else if (picture != nullptr) {
        if (picture == b->disabled_up) {
            picture = b->up;
        } else if (picture == b->disabled_down) {
            picture = b->down;
        } else if (picture == b->disabled_hover) {
            picture = b->hover_picture;
        }
    }
    // Without a picture for the role, current stays as it was and so does the look.
    if (picture == nullptr) {
        return 0;
    }
    uint8_t* previous = b->current;
    // Recorded before the refresh, which is not given the picture and has to find it in the
    // button.
    b->current = picture;
    if (refresh) {
        const Rect32 screen = {w->left + part.left, w->top + part.top, w->left + part.right, w->top + part.bottom};
        win_refresh_window(w, &screen, nullptr);
    } else {
        copy_picture(w, b, picture, part);
    }
    // Sounds accompany a change of picture, so drawing the same one again stays silent.
    if (callbacks && picture != previous) {
        if (picture == b->down && b->press_sound != nullptr) {
            b->press_sound(b->id, b->press_code);
        } else if (picture == b->up && b->release_sound != nullptr) {
            b->release_sound(b->id, b->release_code);
        }
    }
    return 0;
}

// Handles one mouse step for a window. The result is -1 when the mouse does not concern the
// window, which lets the caller go on to the next one, and 0 when the step was used up. The code
// goes to code_out, where -1 means none.
int win_process_buttons(WinWindow* w, int* code_out)
{
    *code_out = -1;
    if (w == nullptr || (w->flags & WIN_HIDDEN)) {
        return -1;
    }
    int mx = 0;
    int my = 0;
    mouse_get_position(&mx, &my);
    const int bits = mouse_get_buttons();
    const bool fresh = (bits & (MOUSE_LEFT_PRESSED | MOUSE_RIGHT_PRESSED)) != 0;
    // The left button wins when both were pressed at once.
    const bool right = !(bits & MOUSE_LEFT_PRESSED) && (bits & MOUSE_RIGHT_PRESSED);
    int code = -1;
    if (mx < w->left || mx > w->right || my < w->top || my > w->bottom) {
        WinButton* b = w->hover;
        if (b == nullptr) {
            return -1;
        }
        leave_hover(w, b, &code);
        // Without a code to report, the result is -1 although a hover has ended, so windows
        // further down still get their turn.
        if (code == -1) {
            if (!is_disabled(b) && b->leave != nullptr) {
                b->leave(b->id, -1);
            }
            return -1;
        }
        g_last_window = w->id;
        if (b->leave != nullptr) {
            b->leave(b->id, code);
            if (!(b->flags & BTN_CODE_WITH_FN)) {
                code = -1;
            }
        }
        *code_out = code;
        return 0;
    }
    const int id = w->id;
    if ((bits & MOUSE_LEFT_PRESSED) && !(w->flags & WIN_NO_CLICK_RAISE)) {
        win_show_window(id);
    }
    // With no button held, pressed or released, a press that was dragged away is over.
    if (bits == 0) {
        w->pressed = nullptr;
    }
    const int lx = mx - w->left;
    const int ly = my - w->top;
    WinButtonFn fn = nullptr;
    WinButton* chosen = nullptr;
    bool handled_step = false;
    // The pointer has left the hovered button. The pressed pointer is kept, so the button can be
    // entered again while the mouse button is held. Setting handled_step holds back the search for
    // another button until the next call.
    if (w->hover != nullptr && !touches(w->hover, lx, ly)) {
        WinButton* b = w->hover;
        leave_hover(w, b, &code);
        fn = b->leave;
        chosen = b;
        handled_step = true;
    } else if (w->hover == nullptr && w->pressed != nullptr && touches(w->pressed, lx, ly)) {
        // The pointer is back on the button on which the press began.
        WinButton* b = w->pressed;
        w->hover = b;
        code = is_disabled(b) ? -1 : b->hover_on_code;
        fn = b->enter;
        chosen = b;
        handled_step = true;
    } else if (g_last_window != id && g_last_window >= 0) {
        // The mouse came over from another window that may still show a hover. That one is ended
        // first and uses up this call; the buttons of this window follow in the next.
        WinWindow* last = win_find_window(g_last_window);
        g_last_window = -1;
        if (last != nullptr && last->hover != nullptr) {
            WinButton* b = last->hover;
            leave_hover(last, b, &code);
            last->pressed = nullptr;
            if (b->leave != nullptr) {
                b->leave(b->id, code);
                if (!(b->flags & BTN_CODE_WITH_FN)) {
                    code = -1;
                }
            }
            *code_out = code;
            return 0;
        }
    }
    WinButton* touched = nullptr;
    if (!handled_step) {
        if (w->hover != nullptr) {
            touched = w->hover;
        } else {
            // The newest button comes first, which is the one painted on top. Disabled buttons let
            // the search go on to those below.
            for (WinButton* b = w->buttons; b != nullptr; b = b->next) {
                if (!is_disabled(b) && touches(b, lx, ly)) {
                    touched = b;
                    break;
                }
            }
        }
    }
    WinButton* b = touched;
    if (b != nullptr) {
        if (fresh) {
            // A press counts on a button that is already hovered or pressed, so the entering step
            // has to come first. A right press also needs BTN_RIGHT.
            if (!(right && !(b->flags & BTN_RIGHT)) && (b == w->hover || b == w->pressed)) {
                w->hover = b;
                w->pressed = b;
                bool draw = true;
                if (!is_toggle(b)) {
                    if (admit(b)) {
                        fn = right ? b->right_press : b->press;
                        code = right ? b->right_press_code : b->press_code;
                        chosen = b;
                    } else {
                        draw = false;
                    }
                } else if (b->flags & BTN_FLIP_ON_PRESS) {
                    // These toggles change at the press, the other toggles at the release. Going
                    // down reports the press code, going up the release code.
                    if (!is_down(b)) {
                        if (admit(b)) {
                            fn = right ? b->right_press : b->press;
                            code = right ? b->right_press_code : b->press_code;
                            b->flags |= BTN_DOWN;
                            chosen = b;
                        }
                    } else if (!(b->flags & BTN_STICKY)) {
                        // Going up gives the place in the group back. A sticky toggle never gets
                        // here and stays down when clicked.
                        if (b->group != nullptr && b->group->down > 0) {
                            --b->group->down;
                        }
                        fn = right ? b->right_release : b->release;
                        code = right ? b->right_release_code : b->release_code;
                        b->flags &= ~static_cast<uint32_t>(BTN_DOWN);
                        chosen = b;
                    }
                }
                if (draw) {
                    win_draw_button(b, w, b->down, 1, nullptr, 1);
                }
            }
        } else if ((bits & (MOUSE_LEFT_RELEASED | MOUSE_RIGHT_RELEASED)) && b == w->pressed) {
            // A release counts on the button where the press began. Letting go elsewhere reports
            // nothing, which lets the user back out of a click.
            const bool right_release = !(bits & MOUSE_LEFT_RELEASED);
            w->pressed = nullptr;
            w->hover = b;
            bool draw = true;
            if (!is_toggle(b)) {
                fn = right_release ? b->right_release : b->release;
                code = right_release ? b->right_release_code : b->release_code;
                chosen = b;
            } else if (!(b->flags & BTN_FLIP_ON_PRESS)) {
                // A toggle that waits for the release reports the press code here when it goes
                // down, although the mouse button has just come up.
                if (!is_down(b)) {
                    if (admit(b)) {
                        fn = right_release ? b->right_press : b->press;
                        code = right_release ? b->right_press_code : b->press_code;
                        b->flags |= BTN_DOWN;
                        chosen = b;
                    } else {
                        // The group refused, so the button returns to its up picture instead of
                        // the hover one.
                        win_draw_button(b, w, b->up, 1, nullptr, 1);
                        draw = false;
                    }
                } else if (!(b->flags & BTN_STICKY)) {
                    if (b->group != nullptr && b->group->down > 0) {
                        --b->group->down;
                    }
                    fn = right_release ? b->right_release : b->release;
                    code = right_release ? b->right_release_code : b->release_code;
                    b->flags &= ~static_cast<uint32_t>(BTN_DOWN);
                    chosen = b;
                }
            }
            if (draw) {
                win_draw_button(b, w, b->hover_picture != nullptr ? b->hover_picture : b->up, 1, nullptr, 1);
            }
        } else if (w->hover == nullptr && (bits & ~(MOUSE_LEFT_RELEASED | MOUSE_RIGHT_RELEASED)) == 0) {
            // A new hover starts only with no mouse button held or pressed, so dragging across
            // buttons does not light them up.
            w->hover = b;
            code = is_disabled(b) ? -1 : b->hover_on_code;
            fn = b->enter;
            chosen = b;
            win_draw_button(b, w, b->hover_picture, 1, nullptr, 1);
        }
        if (fresh && (b->flags & BTN_DRAG)) {
            win_drag_window(id);
            // The window is looked up again after the drag, and the button is drawn only if the
            // window still exists.
            w = win_find_window(id);
            if (w != nullptr) {
                win_draw_button(b, w, b->up, 1, nullptr, 0);
            }
        }
    } else if (!handled_step && fresh && (w->flags & WIN_DRAG)) {
        // A press on a part of the window without a button moves the window if it allows that.
        win_drag_window(id);
    }
    g_last_window = id;
    if (fn != nullptr && chosen != nullptr) {
        // The function may destroy the window and with it the button.
        const uint32_t flags = chosen->flags;
        fn(chosen->id, code);
        // The function has dealt with the step, so the code is dropped unless both were asked for.
        if (!(flags & BTN_CODE_WITH_FN)) {
            code = -1;
        }
    }
    *code_out = code;
    return 0;
}

// Polls the windows from the top down and returns the code of the step, or -1. Slot 0 is left out.
int win_check_all_buttons()
{
    if (!win_is_started()) {
        return -1;
    }
    int code = -1;
    for (int slot = winsys::window_count() - 1; slot >= 1; --slot) {
        WinWindow* w = winsys::window_at(slot);
        if (w == nullptr) {
            continue;
        }
        const bool modal = (w->flags & WIN_MODAL) != 0 && !(w->flags & WIN_HIDDEN);
        const int result = win_process_buttons(w, &code);
        // A visible modal window ends the search even if the mouse is elsewhere, so windows below
        // it get no input.
        if (result == 0 || modal) {
            break;
        }
    }
    return code;
}
