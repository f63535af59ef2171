/*
 * Builds modal dialogs from windows and text buttons: text and number entry, yes/no questions,
 * messages and a scrolling list. Each dialog opens a window, paints into it, adds its buttons,
 * shows it and then loops on winlink::next_event until a code ends it. Buttons send the same codes
 * as keys, so the loops treat mouse and keyboard alike. A window that was opened has to be
 * destroyed on every way out, because as a modal window it keeps the mouse from those below. Most
 * calls return -1 when there is no input or the window cannot be opened.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/memory.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "zwk/win_input.h"
#include "zwk/win_internal.h"

namespace {

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kBackspace = 8;
// These keys lie above 255, so win_edit_text does not take them for characters.
constexpr int kKeyHome = 327;
constexpr int kKeyUp = 328;
constexpr int kKeyPageUp = 329;
constexpr int kKeyLeft = 331;
constexpr int kKeyEnd = 335;
constexpr int kKeyDown = 336;
constexpr int kKeyPageDown = 337;

// Opens a modal window on top and paints its frame. Callers add their content and then call
// win_draw_window to show it. A negative id means that it could not be opened.
int dialog_window(int x, int y, int width, int height)
{
    const int id = win_create_window(x, y, width, height, kWinBackground, WIN_ON_TOP | WIN_MODAL);
    if (id >= 0) {
        win_draw_dialog_frame(id);
    }
    return id;
}

// Field colour with a dark edge first, which makes it look pressed in. The bevel takes inclusive
// corners, hence the - 1.
void sunken(int id, int x, int y, int width, int height)
{
    win_fill_rect(id, x, y, width, height, kWinColorField);
    win_draw_bevel(id, x, y, x + width - 1, y + height - 1, kWinColorDark, kWinColorLight);
}

int wait_code()
{
    return winlink::next_event();
}

}  // namespace

// The widest of the strings in pixels. Null entries are skipped, and with no strings the result is
// 0.
int win_max_text_width(const char* const* strings, int count)
{
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        if (strings[i] != nullptr) {
            const int w = font_text_width(strings[i]);
            widest = w > widest ? w : widest;
        }
    }
    return widest;
}

// Edits a text in place until Enter, which gives 0, or Escape, which gives -1. The buffer needs
// maximum + 1 bytes, as the closing zero may land at index maximum. Escape does not bring the old
// text back, so a caller who needs it has to keep a copy.
int win_edit_text(int window, char* buffer, int maximum, int x, int y, int text_colour, int background)
{
    WinWindow* w = win_find_window(window);
    if (w == nullptr || buffer == nullptr || maximum <= 0 || !winlink::has_input()) {
        return -1;
    }
    const int h = font_height();
    // The cursor is only drawn, never stored: the text stays within maximum characters.
    int length = static_cast<int>(strnlen(buffer, static_cast<size_t>(maximum)));
    buffer[length] = 0;
    const int field = w->width - x - 2;
    std::string shown;
    // Clears the field and prints the text with a cursor at its end. The copy in shown spares the
    // buffer the extra character.
    auto show = [&]() {
        win_fill_rect(window, x, y, field > 0 ? field : 1, h, background);
        shown.assign(buffer, static_cast<size_t>(length));
        shown += '_';
        win_print_text(window, shown.c_str(), field, x, y, text_colour | kTextNoClear | kTextClip | kTextRefresh);
    };
    show();
    bool first = true;
    for (;;) {
        const int code = wait_code();
        // These codes carry no key. Skipping them here keeps first set until the user really
        // presses something.
        if (code == -1 || code == -2) {
            continue;
        }
        if (code == kEnter || code == kEscape) {
            buffer[length] = 0;
            return code == kEnter ? 0 : -1;
        }
        if (code == kBackspace) {
            // Backspace as the very first key wipes the whole old text; after any other key it
            // removes one character.
            if (first) {
                length = 0;
            } else if (length > 0) {
                --length;
            }
        } else if (code >= 1 && code <= 255 && length < maximum) {
            buffer[length++] = static_cast<char>(code);
        }
        buffer[length] = 0;
        first = false;
        show();
    }
}

// Shows a prompt above a field and leaves the editing to win_edit_text, whose result it returns.
int win_input_box(char* buffer, int maximum, const char* prompt, int x, int y)
{
    if (buffer == nullptr || prompt == nullptr || !winlink::has_input()) {
        return -1;
    }
    const int h = font_height();
    const int cw = font_cell_width();
    int width = font_text_width(prompt) + 12;
    // Leaves room for maximum characters and the cursor. With 20 characters of 8 pixels that is 21
    // * 8 = 168, and 184 after the margin.
    if ((maximum + 1) * cw > width) {
        width = (maximum + 1) * cw;
    }
    // At least 160 wide, so that both buttons fit: they then start at 8 and 88.
    width = width >= 144 ? width + 16 : 160;
    const int height = 5 * h + 16;
    const int id = dialog_window(x, y, width, height);
    if (id < 0) {
        return -1;
    }
    win_print_text(id, prompt, 0, 8, 8, kWinColorTitle);
    sunken(id, 14, h + 14, width - 28, h + 2);
    // Done and Cancel send the codes of Enter and Escape when released, so win_edit_text needs to
    // know nothing about buttons.
    win_create_text_button(id, width / 2 - 72, height - h - 14, -1, -1, -1, kEnter, "Done", 0);
    win_create_text_button(id, width / 2 + 8, height - h - 14, -1, -1, -1, kEscape, "Cancel", 0);
    win_draw_window(id);
    const int result = win_edit_text(id, buffer, maximum, 16, h + 16, kWinColorText, kWinColorField);
    win_destroy_window(id);
    return result;
}

// Asks for a number from minimum to maximum. The value is first brought into that range, and this
// is also what Escape leaves in it.
int win_number_entry(int* value, int minimum, int maximum, int flags, const char* prompt, int x, int y)
{
    if (value == nullptr || prompt == nullptr || maximum < minimum || !winlink::has_input()) {
        return -1;
    }
    if (*value < minimum) {
        *value = minimum;
    } else if (*value > maximum) {
        *value = maximum;
    }
    const int start = *value;
    char bound[32];
    int digits = std::snprintf(bound, sizeof bound, "%d", minimum);
    const int max_digits = std::snprintf(bound, sizeof bound, "%d", maximum);
    // The longer of the two limits, plus one cell for the cursor. For -5 to 100 the lengths are 2
    // and 3, so the field gets 4 cells and capacity below becomes 3.
    digits = (digits > max_digits ? digits : max_digits) + 1;
    const int h = font_height();
    const int cw = font_cell_width();
    const int field = digits * cw;
    int width = font_text_width(prompt);
    width = field > width ? field : width;
    width = width >= 144 ? width + 16 : 160;
    const int height = 5 * h + 16;
    const int id = dialog_window(x, y, width, height);
    if (id < 0) {
        return -1;
    }
    win_print_text(id, prompt, 0, 8, 8, kWinColorTitle);
    const int fx = (width - field) / 2;
    sunken(id, fx, h + 14, field, h + 2);
    win_create_text_button(id, width / 2 - 72, height - h - 14, -1, -1, -1, kEnter, "Done", 0);
    win_create_text_button(id, width / 2 + 16, height - h - 14, -1, -1, -1, kEscape, "Cancel", 0);
    win_draw_window(id);
    char text[32] = "";
    // The low byte of flags decides: zero shows the present value for editing, anything else
    // starts with an empty field.
    if ((flags & 0xFF) == 0) {
        std::snprintf(text, sizeof text, "%d", *value);
    }
    int length = static_cast<int>(std::strlen(text));
    const int capacity = digits - 1;
    bool first = true;
    for (;;) {
        char shown[40];
        std::snprintf(shown, sizeof shown, "%s_", text);
        win_fill_rect(id, fx + 1, h + 15, field - 2, h, kWinColorField);
        win_print_text(id, shown, field - 2, fx + 1, h + 15, kWinColorText | kTextNoClear | kTextClip | kTextRefresh);
        const int code = wait_code();
        if (code == kEscape) {
            *value = start;
            win_destroy_window(id);
            return -1;
        }
        if (code == kEnter) {
            const int entered = std::atoi(text);
            // The length is tested as well, because atoi gives 0 for an empty text and 0 may lie
            // within the range.
            if (length > 0 && entered >= minimum && entered <= maximum) {
                *value = entered;
                win_destroy_window(id);
                return 0;
            }
            char message[96];
            std::snprintf(message, sizeof message, "Please enter a number between %d and %d.", minimum, maximum);
            win_message_box(message, x - 70, y + 100, kWinColorWarning);
            *value = start;
            // After the warning the entry starts over from the first value, and Backspace again
            // clears it in one go.
            std::snprintf(text, sizeof text, "%d", start);
            length = static_cast<int>(std::strlen(text));
            first = true;
            continue;
        }
        if (code == kBackspace || code == kKeyLeft) {
            // Backspace as the first key clears the field, while the left arrow always takes away
            // a single character.
            if (code == kBackspace && first) {
                length = 0;
            } else if (length > 0) {
                --length;
            }
        } else if (code >= '0' && code <= '9' && length < capacity) {
            // Digits beyond the capacity are ignored, so text never outgrows its array.
            text[length++] = static_cast<char>(code);
        } else if (code == '-' && length == 0 && minimum < 0 && length < capacity) {
            // A minus sign is taken as the first character only, and only if the range reaches
            // below zero.
            text[length++] = '-';
        } else if (code == -1 || code == -2) {
            // No key came, so first keeps its value.
            continue;
        }
        text[length] = 0;
        first = false;
    }
}

// Returns 1 for yes, 0 for no and -1 if the question could not be shown.
int win_yes_no_box(const char* message, int x, int y, int colour)
{
    if (message == nullptr || !winlink::has_input()) {
        return -1;
    }
    const int h = font_height();
    int width = font_text_width(message);
    // Together with the next line this gives at least 160 pixels, enough for the two buttons. A
    // message 200 wide makes the window 232.
    width = width >= 128 ? width + 16 : 144;
    width += 16;
    const int height = 3 * h + 16;
    const int id = dialog_window(x, y, width, height);
    if (id < 0) {
        return -1;
    }
    win_print_text(id, message, 0, 16, 8, colour);
    win_create_text_button(id, width / 2 - 64, height - h - 14, -1, -1, -1, 'y', "Yes", 0);
    win_create_text_button(id, width / 2 + 16, height - h - 14, -1, -1, -1, 'n', "No", 0);
    win_draw_window(id);
    int answer = -1;
    while (answer < 0) {
        const int code = wait_code();
        // The buttons send y and n, so they meet the keys here. Enter and space also mean yes, and
        // Escape means no.
        if (code == kEnter || code == ' ' || code == 'Y' || code == 'y') {
            answer = 1;
        } else if (code == kEscape || code == 'N' || code == 'n') {
            answer = 0;
        }
    }
    win_destroy_window(id);
    return answer;
}

// Shows one line until Escape or the Done button, which sends the same code. Other keys, Enter
// among them, do not close it.
int win_message_box(const char* message, int x, int y, int colour)
{
    if (message == nullptr || !winlink::has_input()) {
        return -1;
    }
    const int h = font_height();
    int width = font_text_width(message);
    width = width >= 64 ? width + 16 : 80;
    width += 16;
    const int height = 3 * h + 16;
    const int id = dialog_window(x, y, width, height);
    if (id < 0) {
        return -1;
    }
    win_print_text(id, message, 0, 16, 8, colour);
    win_create_text_button(id, width / 2 - 32, 2 * h + 2, -1, -1, -1, kEscape, "Done", 0);
    win_draw_window(id);
    while (wait_code() != kEscape) {
    }
    win_destroy_window(id);
    return 0;
}

// Shows a title and several lines. The result is 1 for the extra button, 0 for Done or Escape and
// -1 if nothing could be shown.
int win_message_list(const char* title, const char* const* lines, int count, int x, int y, int flags, const char* extra)
{
    if (title == nullptr || lines == nullptr || !winlink::has_input()) {
        return -1;
    }
    const int h = font_height();
    int width = win_max_text_width(lines, count);
    const int tw = font_text_width(title);
    width = (tw > width ? tw : width) + 16;
    // Adds a margin if the screen has room for it, otherwise the window is cut to end at the right
    // edge. Lines that are then too long get clipped.
    if (x + width + 16 <= screen_rect.right) {
        width += 16;
    } else {
        width = screen_rect.right - x;
    }
    const int height = h * (count + 3) + 28;
    const int id = dialog_window(x, y, width, height);
    if (id < 0) {
        return -1;
    }
    win_print_text(id, title, 0, 8, 8, kWinColorText | kTextShadow);
    sunken(id, 12, h + 13, width - 24, h * count + 6);
    win_print_lines(id, lines, count, width - 32, 16, h + 16, flags | kTextNoClear | kTextClip);
    if (extra != nullptr) {
        const int ew = font_text_width(extra) + 16;
        // 1024 lies above the key codes used here, so no key can be mistaken for the extra button.
        win_create_text_button(id, width / 2 - ew - 32, height - h - 14, -1, -1, -1, 1024, extra, 0);
        win_create_text_button(id, width / 2 + 16, height - h - 14, -1, -1, -1, kEscape, "Done", 0);
    } else {
        win_create_text_button(id, width / 2 - 32, height - h - 14, -1, -1, -1, kEscape, "Done", 0);
    }
    win_draw_window(id);
    int answer = -1;
    while (answer < 0) {
        const int code = wait_code();
        if (code == 1024 && extra != nullptr) {
            answer = 1;
        } else if (code == kEscape) {
            answer = 0;
        }
    }
    win_destroy_window(id);
    return answer;
}

namespace {

// What the list dialog shares with its drawing and scrolling helpers. Positions are relative to
// the window, so they stay right when it is dragged.
struct ListState {
    int id;
    const char* const* items;
    int count;
    int rows;
    // Index of the item in the top row; list_scroll_to keeps it within the list.
    int first;
    // Index into the items, not a row, so scrolling does not change it.
    int highlight;
    int column_width;
    int list_x;
    int list_y;
    int scroll_x;
    int bar_top;
    int bar_bottom;
    // Set by list_draw and read when the scroll bar is clicked, so the list has to be drawn once
    // before events are handled.
    int thumb_y;
};

// Repaints the rows, the highlight and the scroll bar from the state and shows the window. Callers
// change the state first and then call this.
void list_draw(ListState& s)
{
    const int h = font_height();
    win_fill_rect(s.id, s.list_x, s.list_y, s.column_width + 8, h * s.rows + 4, kWinColorField);
    win_draw_bevel(s.id, s.list_x - 1, s.list_y - 1, s.list_x + s.column_width + 8, s.list_y + h * s.rows + 4,
                   kWinColorDark, kWinColorLight);
    // Stops at the last item, which leaves the remaining rows of a short list empty.
    for (int r = 0; r < s.rows && s.first + r < s.count; ++r) {
        const int index = s.first + r;
        win_print_text(s.id, s.items[index], s.column_width, s.list_x + 4, s.list_y + 2 + r * h,
                       kWinColorText | kTextNoClear | kTextClip);
        // Shades the pixels of the row after its text was printed, so the text is tinted too. A
        // highlight scrolled out of view is not drawn.
        if (index == s.highlight) {
            WinWindow* w = win_find_window(s.id);
            pixels_shade(w->buffer + (s.list_y + 2 + r * h) * w->width + s.list_x + 1, s.column_width + 6, h, w->width);
        }
    }
    // The thumb travels between the arrow buttons in proportion to the first shown item.
    win_fill_rect(s.id, s.scroll_x, s.bar_top, 15, s.bar_bottom - s.bar_top + 1, kWinColorField);
    // The bar length less the 15 pixels of the thumb. For a bar from 40 to 139 that is 85; with 30
    // items, 10 rows and first 10 the thumb sits at 40 + 85 * 10 / 20 = 82.
    const int travel = s.bar_bottom - s.bar_top + 1 - 15;
    s.thumb_y = s.bar_top + (s.count > s.rows && travel > 0 ? travel * s.first / (s.count - s.rows) : 0);
    WinWindow* w = win_find_window(s.id);
    pixels_shade(w->buffer + s.thumb_y * w->width + s.scroll_x, 15, 15, w->width);
    win_draw_bevel(s.id, s.scroll_x, s.thumb_y, s.scroll_x + 14, s.thumb_y + 14, kWinColorLight, kWinColorDark);
    win_draw_window(s.id);
}

// Sets the top item, held between 0 and the start of the last full page. With 25 items and 10 rows
// that is 15, so asking for 25 gives 15. A list that fits stays at 0.
void list_scroll_to(ListState& s, int first)
{
    const int last_page = s.count > s.rows ? s.count - s.rows : 0;
    s.first = first < 0 ? 0 : (first > last_page ? last_page : first);
}

}  // namespace

// Lets the user choose from a list. Without a function the choice closes the dialog and its index
// is returned. With one, the function is called for each choice and the dialog stays until Escape,
// which returns -1.
int win_select_from_list(const char* title, const char* const* items, int count, WinListFn function, int x, int y,
                         int flags, int first)
{
    (void)flags;
    if (title == nullptr || items == nullptr || count <= 0 || !winlink::has_input()) {
        return -1;
    }
    const int h = font_height();
    int column = win_max_text_width(items, count);
    const int tw = font_text_width(title);
    // A long title widens the column: the window becomes tw + 20, which leaves the title 5 pixels
    // on either side within its box.
    if (tw > column + 16) {
        column = tw - 16;
    }
    const int width = column + 36;
    int rows = 10;
    int id = -1;
    // Tries a window of 10 rows and then smaller ones down to 6, until one can be opened.
    for (; rows >= 6; --rows) {
        id = dialog_window(x, y, width, h * (rows + 3) + 22);
        if (id >= 0) {
            break;
        }
    }
    if (id < 0) {
        return -1;
    }
    const int height = h * (rows + 3) + 22;
    ListState s = {};
    s.id = id;
    s.items = items;
    s.count = count;
    s.rows = rows;
    s.column_width = column - 8 > 0 ? column - 8 : column;
    s.column_width = column;
    s.list_x = 8;
    s.list_y = h + 16;
    s.scroll_x = width - 23;
    // The list field is 8 wider than this, so it ends where the arrow buttons begin, at scroll_x -
    // 4.
    s.column_width = s.scroll_x - 12 - s.list_x;
    // Title box.
    sunken(id, 5, 5, width - 10, h + 6);
    win_print_text(id, title, 0, (width - tw) / 2, 8, kWinColorText | kTextShadow | kTextNoClear);
    const int arrow_height = h + 6;
    // The arrows send their key codes at the press rather than the release, and so share the
    // keyboard handling below.
    const int up = win_create_text_button(id, s.scroll_x - 4, s.list_y, -1, -1, kKeyUp, -1, "\x18", 0);
    // Lines the lower edge of the button up with that of the list field.
    const int down_y = s.list_y + h * rows + 4 - arrow_height;
    const int down = win_create_text_button(id, s.scroll_x - 4, down_y, -1, -1, kKeyDown, -1, "\x19", 0);
    (void)up;
    (void)down;
    s.bar_top = s.list_y + arrow_height + 1;
    s.bar_bottom = down_y - 2;
    // The bar is never shorter than the thumb, which is 15 high.
    if (s.bar_bottom - s.bar_top + 1 < 15) {
        s.bar_bottom = s.bar_top + 14;
    }
    // No pictures, so this is an invisible area over the bar. list_draw paints what is seen there.
    const int bar = win_create_button(id, s.scroll_x, s.bar_top, 15, s.bar_bottom - s.bar_top + 1, -1, -1, 2048, -1, 0,
                                      nullptr, nullptr, nullptr) != nullptr
                        ? 0
                        : -1;
    (void)bar;
    const int done_w = font_text_width("Done") + 16;
    win_create_text_button(id, (width - done_w) / 2, height - h - 12, -1, -1, -1, kEscape, "Done", 0);
    for (int r = 0; r < rows; ++r) {
        // One invisible button per row. Entering row r sends 512 + r and pressing it sends 1024 +
        // r, which keeps both ranges apart from the keys.
        win_create_button(id, s.list_x, s.list_y + 2 + r * h, s.column_width + 8, h, 512 + r, -1, 1024 + r, -1, 0,
                          nullptr, nullptr, nullptr);
    }
    // The title box reports no codes and serves as a handle for dragging the window.
    win_create_button(id, 5, 5, width - 10, h + 6, -1, -1, -1, -1, BTN_DRAG, nullptr, nullptr, nullptr);
    if (first < 0 || first >= count) {
        first = 0;
    }
    s.highlight = first;
    // The start item need not end up in the top row. With 25 items, 10 rows and item 20, the list
    // starts at 15 and the highlight is in row 5.
    list_scroll_to(s, first);
    list_draw(s);
    for (;;) {
        int code = wait_code();
        // A click above the thumb pages up, one below it pages down. On the thumb the code becomes
        // -1, which is ignored further on. The window position is asked for now, since the window
        // may have been dragged.
        if (code == 2048) {
            int mx = 0;
            int my = 0;
            mouse_get_position(&mx, &my);
            Rect32 r;
            win_get_rect(id, &r);
            const int local = my - r.top;
            code = local < s.thumb_y ? kKeyPageUp : (local > s.thumb_y + 14 ? kKeyPageDown : -1);
        }
        if (code == kEnter || (code >= 1024 && code < 1024 + rows)) {
            // Enter takes the highlight and a click takes the row under the mouse. With first at
            // 5, code 1027 means item 8.
            const int index = code == kEnter ? s.highlight : s.first + code - 1024;
            // Rows below the end of a short list have buttons too, but choose nothing.
            if (index >= 0 && index < count) {
                if (function == nullptr) {
                    win_destroy_window(id);
                    return index;
                }
                s.highlight = index;
                function(items, index);
                list_draw(s);
            }
            continue;
        }
        if (code == kEscape) {
            win_destroy_window(id);
            return -1;
        }
        // Moving the mouse over a row moves the highlight there, without scrolling.
        if (code >= 512 && code < 512 + rows) {
            if (s.first + code - 512 < count) {
                s.highlight = s.first + code - 512;
            }
        } else if (code == kKeyHome) {
            // Home, End and the page keys move the view and leave the highlight on its item.
            list_scroll_to(s, 0);
        } else if (code == kKeyEnd) {
            list_scroll_to(s, count);
        } else if (code == kKeyPageUp) {
            list_scroll_to(s, s.first - rows);
        } else if (code == kKeyPageDown) {
            list_scroll_to(s, s.first + rows);
        } else if (code == kKeyUp) {
            if (s.highlight > 0) {
                --s.highlight;
            }
            // Scrolls just far enough to bring the highlight back into the top row.
            if (s.highlight < s.first) {
                list_scroll_to(s, s.highlight);
            }
        } else if (code == kKeyDown) {
            if (s.highlight < count - 1) {
                ++s.highlight;
            }
            if (s.highlight >= s.first + rows) {
                // The highlight becomes the bottom row. With 10 rows, moving from item 9 to 10
                // makes item 1 the top one.
                list_scroll_to(s, s.highlight - rows + 1);
            }
        } else if (count > rows && ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'))) {
            // Setting this bit turns a capital letter into a small one, so case does not matter.
            // The search always starts at the top, so pressing a letter again finds the same item.
            // It is offered only when the list is longer than its rows.
            const int lower = code | 0x20;
            for (int i = 0; i < count; ++i) {
                if (items[i] != nullptr && (items[i][0] | 0x20) == lower &&
                    ((items[i][0] >= 'a' && items[i][0] <= 'z') || (items[i][0] >= 'A' && items[i][0] <= 'Z'))) {
                    s.highlight = i;
                    list_scroll_to(s, i);
                    break;
                }
            }
        } else {
            // Nothing changed, so the redraw below is skipped.
            continue;
        }
        list_draw(s);
    }
}

// The same dialog, opened with the first item highlighted.
int win_select_from_list_at(const char* title, const char* const* items, int count, WinListFn function, int x, int y,
                            int flags)
{
    return win_select_from_list(title, items, count, function, x, y, flags, 0);
}
