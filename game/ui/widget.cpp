/*
 * Provides text areas, editable text and registered value displays on top of windows. An area is a
 * rectangle with a font and style; the one live entry and the click-to-edit fields each refer to
 * an area by id and edit a buffer owned by the caller. Keys for both kinds pass through
 * handle_key, then redraw scrolls the text and draw_caret marks the position. The live entry is
 * fed key by key, while a field runs its own loop until Enter or Escape. Area and field ids start
 * at 1 and are reused after a free, whereas display slots start at 0.
 */
#include "game/ui/widget.h"

#include "game/ui/statusbar.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "host/host_time.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/input.h"
#include "zwk/kb.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The style is kept with the rectangle, so a print needs just an id and a text. An align of 1 puts
// text against the right edge, and the low byte of flags is also the caret's colour.
struct TextArea {
    int window;
    bool inUse;
    int x, y;
    int width;
    int height;
    int align;
    int flags;
    int background;
    int font;
};

// The live entry and the click-to-edit fields share this shape.
struct TextEntry {
    int area;
    bool inUse;
    int maximum;
    // Index into the buffer where the next character goes, from 0 to length.
    int caret;
    int length;
    // The caller's memory, not freed here. It must hold maximum + 1 bytes, because a full text
    // still gets a terminator at buffer[maximum].
    char* buffer;
    int viewStart;  // index of the first character shown
    // Number of characters drawn, counted from viewStart.
    int visible;
    // Click-to-edit fields.
    int buttonId;
    // Runs when the field is dropped, not when an edit ends, and receives the buffer and
    // doneValue.
    TextFieldDoneFn done;
    TextFieldTickFn tick;
    int doneValue;
    // The live entry.
    char* saved;
    // Called before a key is applied, so it still sees the old text.
    TextEntryKeyFn key;
    bool readsKeyboard;
    bool active;
};

// One value shown in a window. The low byte of kind says how to read the value and the next byte
// how to show it. The value is read through its pointer at every update, so it must outlive the
// registration.
struct ValueDisplay {
    bool inUse;
    int window;
    int x, y;
    int kind;
    int flags;
    void* value;
    ValueDrawFn draw;
    ValueDrawFn refresh;
};

constexpr int kDisplays = 32;
// Makes an area one pixel wider and higher than its text needs.
constexpr int kShadow = 0x10000;
constexpr int kTransparent = 0x2000000;
constexpr int kRefresh = 0x1000000;

std::vector<TextArea> g_areas;
std::vector<TextEntry> g_fields;
TextEntry g_entry{};
ValueDisplay g_displays[kDisplays];
// The blink state is shared by the live entry and the fields.
bool g_caret_on = false;
uint32_t g_caret_flip = 0;
// Set while a field is being edited. It stops a click handled inside that loop from starting a
// second edit.
bool g_editing = false;

// Turns an id into a record, or null for an id out of range or freed. The pointer points into a
// vector, so it must not be kept across a call that may create an area.
TextArea* area(int id)
{
    if (id < 1 || id > static_cast<int>(g_areas.size()) || !g_areas[static_cast<size_t>(id - 1)].inUse) {
        return nullptr;
    }
    return &g_areas[static_cast<size_t>(id - 1)];
}

// The same lookup for fields, with the same limit on keeping the pointer.
TextEntry* field(int id)
{
    if (id < 1 || id > static_cast<int>(g_fields.size()) || !g_fields[static_cast<size_t>(id - 1)].inUse) {
        return nullptr;
    }
    return &g_fields[static_cast<size_t>(id - 1)];
}

// Prints part of a text into an area, its font selected for the time.
int print_area(int id, const char* text, int length)
{
    TextArea* a = area(id);
    if (a == nullptr) {
        return 0;
    }
    // The selected font is global state, so the caller's choice is saved here and put back after
    // printing.
    const int font = font_get_current();
    font_select(a->font);
    // Clears the whole area first, otherwise a shorter text would leave the end of the old one
    // visible.
    win_fill_rect(a->window, a->x, a->y, a->width, a->height, a->background);
    textPrintLine(a->window, text != nullptr ? text : "", length, a->width, win_get_height(a->window), a->x, a->y,
                  a->flags | kTransparent, a->align);
    font_select(font);
    return 1;
}

int char_step(char c)
{
    // The cast keeps characters above 127 from becoming negative numbers.
    return font_char_width(static_cast<unsigned char>(c)) + font_spacing();
}

// Redraws an entry, scrolling so that the caret stays visible.
void redraw(TextEntry& e)
{
    TextArea* a = area(e.area);
    if (a == nullptr || e.buffer == nullptr) {
        return;
    }
    const int font = font_get_current();
    font_select(a->font);
    // The caret has moved left of the view, so the view starts at the caret and the text is
    // aligned left.
    if (e.caret < e.viewStart) {
        e.viewStart = e.caret;
        a->align = 0;
        e.visible = e.length - e.viewStart;
        print_area(e.area, e.buffer + e.viewStart, e.visible);
    } else {
        int width = 0;
        for (int i = e.viewStart; i < e.caret; ++i) {
            width += char_step(e.buffer[i]);
        }
        // The caret has run past the right edge. Characters leave on the left until the rest fits,
        // and right alignment keeps the caret at the edge. With 10-pixel steps, an area 50 wide, a
        // view from 0 and the caret at 8, the width is 80, so three characters go: viewStart 3,
        // visible 5.
        if (width > a->width) {
            a->align = 1;
            while (width > a->width && e.viewStart < e.caret) {
                width -= char_step(e.buffer[e.viewStart]);
                ++e.viewStart;
            }
            e.visible = e.caret - e.viewStart;
        } else {
            e.visible = e.length - e.viewStart;
        }
        print_area(e.area, e.buffer + e.viewStart, e.visible);
    }
    const Rect32 box = {a->x, a->y, a->x + a->width - 1, a->y + a->height - 1};
    win_draw_window_rect(a->window, &box);
    font_select(font);
}

void draw_caret(TextEntry& e)
{
    TextArea* a = area(e.area);
    if (a == nullptr || e.buffer == nullptr) {
        return;
    }
    const uint32_t now = host_tick_count();
    // Unsigned subtraction stays correct when the tick counter wraps round to 0.
    if (now - g_caret_flip >= 500) {
        g_caret_on = !g_caret_on;
        g_caret_flip = now;
    }
    const int font = font_get_current();
    font_select(a->font);
    int x = a->x;
    // Right-aligned text is measured back from the right edge. With x 100, width 50 and nothing
    // shown after the caret, the line stands at 149.
    if (a->align == 1) {
        int sum = 0;
        for (int i = e.caret; i < e.viewStart + e.visible && i < e.length; ++i) {
            sum += char_step(e.buffer[i]);
        }
        x = a->x + a->width - 1 - sum;
    } else {
        int sum = 0;
        for (int i = e.viewStart; i < e.caret; ++i) {
            sum += char_step(e.buffer[i]);
        }
        // Takes off the spacing after the last character: three characters of 8 plus 1 add up to
        // 27, and the caret stands at x + 26.
        x = a->x + sum - (e.caret > e.viewStart ? font_spacing() : 0);
    }
    const int h = font_height();
    // In the off phase the line is drawn in the background colour, which erases it.
    win_draw_line(a->window, x, a->y, x, a->y + h - 1, g_caret_on ? (a->flags & 0xFF) : a->background);
    const Rect32 column = {x, a->y, x, a->y + h - 1};
    win_draw_window_rect(a->window, &column);
    font_select(font);
}

void remove_at(TextEntry& e, int at)
{
    // The count includes the terminator: removing index 1 of "abcd" moves the three bytes "cd" and
    // zero. The caller must make sure that at is below length.
    std::memmove(e.buffer + at, e.buffer + at + 1, static_cast<size_t>(e.length - at));
    --e.length;
    e.buffer[e.length] = '\0';
}

// One key for an entry; returns 1 when editing ends (fields), with escape telling which.
int handle_key(TextEntry& e, int code, bool live, bool* escaped)
{
    int ends = 0;
    switch (code) {
    case 8:
        if (e.length > 0 && e.caret > 0) {
            --e.caret;
            remove_at(e, e.caret);
        }
        break;
    case 13:
        // Enter does not close the live entry. It makes the current text the one that Escape
        // brings back; an empty text leaves no copy, so Escape then clears the buffer.
        if (live) {
            std::free(e.saved);
            e.saved = nullptr;
            if (e.length > 0) {
                // One zeroed byte more than is copied, so the copy is always terminated.
                e.saved = static_cast<char*>(std::calloc(static_cast<size_t>(e.maximum) + 1, 1));
                if (e.saved != nullptr) {
                    std::memcpy(e.saved, e.buffer, static_cast<size_t>(e.maximum));
                }
            }
            e.caret = 0;
        } else {
            ends = 1;
        }
        break;
    case 27:
        // Goes back to the saved text, or to an empty one if there is no copy. The length is then
        // measured again, since the restored text may differ.
        if (e.saved != nullptr) {
            std::memcpy(e.buffer, e.saved, static_cast<size_t>(e.maximum));
        } else {
            std::memset(e.buffer, 0, static_cast<size_t>(e.maximum));
        }
        e.buffer[e.maximum] = '\0';
        e.length = static_cast<int>(std::strlen(e.buffer));
        if (live) {
            e.caret = 0;
        } else {
            ends = 1;
            *escaped = true;
        }
        break;
    case 327:
        e.caret = 0;
        break;
    case 331:
        e.caret = e.caret > 0 ? e.caret - 1 : 0;
        break;
    case 333:
        e.caret = e.caret < e.length ? e.caret + 1 : e.length;
        break;
    case 335:
        e.caret = e.length;
        break;
    // Removes the character at the caret, which stays where it is; code 8 steps back first.
    case 339:
        if (e.caret < e.length) {
            remove_at(e, e.caret);
        }
        break;
    default:
        if (code >= 32 && code <= 127) {
            // Typing into a full buffer changes nothing but still counts as handled. Otherwise the
            // tail moves up to make room: 'b' typed into "ac" at caret 1 gives "abc", length 3 and
            // caret 2.
            if (e.length < e.maximum) {
                std::memmove(e.buffer + e.caret + 1, e.buffer + e.caret, static_cast<size_t>(e.length - e.caret));
                e.buffer[e.caret] = static_cast<char>(code);
                ++e.length;
                ++e.caret;
                e.buffer[e.length] = '\0';
            }
        } else {
            // Tells win_text_entry_key that the key meant nothing here, so no redraw is needed.
            return -1;
        }
        break;
    }
    if (e.caret > e.length) {
        e.caret = e.length;
    }
    return ends;
}

// Background task of a live entry that reads the keyboard itself; a negative result means no key
// is waiting.
void entry_task()
{
    const int key = keyboard_next_key();
    if (key >= 0) {
        win_text_entry_key(key);
    }
}

// A field owns its button and its area, and both go before the record that holds their ids is
// cleared. The text buffer stays with the caller.
void free_field(TextEntry& f)
{
    if (f.buttonId >= 0) {
        win_delete_button(f.buttonId);
    }
    win_text_area_free(f.area);
    f = TextEntry{};
}

// Runs the modal edit of a field until Enter or Escape; game frames go on inside.
void edit_field(int id)
{
    TextEntry* f = field(id);
    // Also returns when an edit is already running, as the tick or an input event may lead back
    // here.
    if (f == nullptr || g_editing) {
        return;
    }
    TextArea* a = area(f->area);
    if (a == nullptr) {
        return;
    }
    g_editing = true;
    f->viewStart = 0;
    // Editing starts aligned left and redraw may change the alignment, so the area's own setting
    // is kept for the end.
    const int align = a->align;
    a->align = 0;
    const int before = f->caret;
    // The copy that Escape restores. If the allocation fails, Escape empties the text instead.
    f->saved = static_cast<char*>(std::calloc(static_cast<size_t>(f->maximum) + 1, 1));
    if (f->saved != nullptr) {
        std::memcpy(f->saved, f->buffer, static_cast<size_t>(f->maximum));
    }
    bool escaped = false;
    for (;;) {
        // Looked up on every pass and again after the tick, because callbacks may drop this field
        // or create others, which can move the vector.
        f = field(id);
        if (f == nullptr) {
            break;
        }
        redraw(*f);
        draw_caret(*f);
        if (f->tick != nullptr) {
            f->tick();
        }
        f = field(id);
        if (f == nullptr) {
            break;
        }
        const int code = input_next_event();
        // These two results are not passed on as keys; the loop just goes round, which keeps the
        // caret blinking and the tick running.
        if (code == -1 || code == -2) {
            continue;
        }
        if (handle_key(*f, code, false, &escaped) == 1) {
            break;
        }
    }
    // Cleared before the field is looked up, so later edits still work if this field was dropped
    // meanwhile.
    g_editing = false;
    f = field(id);
    if (f == nullptr) {
        return;
    }
    std::free(f->saved);
    f->saved = nullptr;
    // Escape brought the old text back, so the old caret position fits it again.
    if (escaped) {
        f->caret = before;
    }
    f->length = static_cast<int>(std::strlen(f->buffer));
    f->caret = f->caret < f->length ? f->caret : f->length;
    f->visible = f->length;
    f->viewStart = 0;
    // Restores the alignment before the last print, which shows the text from its beginning in the
    // area's normal style.
    if (TextArea* back = area(f->area)) {
        back->align = align;
    }
    print_area(f->area, f->buffer, f->length);
    win_text_area_show(f->area);
}

void field_released(int buttonId, int code)
{
    (void)buttonId;
    // The button's code is the field id with 0x400 added, and the mask takes that off: 0x405 gives
    // field 5. Ids up to 1023 fit in these bits.
    edit_field(code & 0x3FF);
}

}  // namespace

int win_text_area_create(int window, int x, int y, int width, int font, int align, int flags, int background)
{
    // The first freed slot is used again before the list grows, so an old id may come to name a
    // new area.
    size_t index = 0;
    while (index < g_areas.size() && g_areas[index].inUse) {
        ++index;
    }
    if (index == g_areas.size()) {
        g_areas.push_back(TextArea{});
    }
    const int previous = font_get_current();
    font_select(font);
    // With kShadow, a width of 100 becomes 101 and the font's height grows by one.
    const int grow = (flags & kShadow) != 0 ? 1 : 0;
    g_areas[index] = TextArea{window, true, x, y, width + grow, font_height() + grow, align, flags, background, font};
    font_select(previous);
    return static_cast<int>(index) + 1;
}

int windowTextAreaCreate(int x, int y, int width, int font, int align, int flags, int background)
{
    const int id = windowGetCurrentId();
    return id >= 0 ? win_text_area_create(id, x, y, width, font, align, flags, background) : -1;
}

int win_text_area_print(int id, const char* text)
{
    return print_area(id, text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0);
}

int win_text_area_print_len(int id, const char* text, int length)
{
    return print_area(id, text, length);
}

int windowTextAreaPrint(int id, const char* text)
{
    return win_text_area_print(id, text);
}

// Printing draws into the window without updating this rectangle on the display, so a caller
// follows a print with this call.
int win_text_area_show(int id)
{
    const TextArea* a = area(id);
    if (a == nullptr) {
        return 0;
    }
    const Rect32 box = {a->x, a->y, a->x + a->width - 1, a->y + font_height() - 1};
    win_draw_window_rect(a->window, &box);
    return 1;
}

int win_text_area_free(int id)
{
    TextArea* a = area(id);
    if (a == nullptr) {
        return 0;
    }
    // The record stays in the list, since removing it would shift the ids of the areas after it.
    a->inUse = false;
    return 1;
}

int win_text_area_restyle(int id, int font, int align, int flags, int background)
{
    TextArea* a = area(id);
    if (a == nullptr) {
        return 0;
    }
    const int previous = font_get_current();
    font_select(font);
    a->height = font_height();
    font_select(previous);
    // The height was just measured afresh and needs its shadow pixel every time. The width is kept
    // from before, so it gains the pixel only when the shadow is new.
    if ((a->flags & kShadow) == 0 && (flags & kShadow) != 0) {
        ++a->width;
        ++a->height;
    } else if ((flags & kShadow) != 0) {
        ++a->height;
    }
    a->font = font;
    a->align = align;
    a->flags = flags;
    a->background = background;
    return 1;
}

int windowTextAreaShow(int id)
{
    return win_text_area_show(id);
}

int windowTextAreaFree(int id)
{
    return win_text_area_free(id);
}

int windowTextAreaRestyle(int id, int font, int align, int flags, int background)
{
    return win_text_area_restyle(id, font, align, flags, background);
}

// Does nothing if an entry is already active. Editing happens directly in the caller's buffer,
// which must stay valid until win_text_entry_end.
void win_text_entry_start(int areaId, char* buffer, int maximum, TextEntryKeyFn keyCallback, int readsKeyboard)
{
    TextArea* a = area(areaId);
    if (g_entry.active || a == nullptr || buffer == nullptr || maximum < 0) {
        return;
    }
    g_entry = TextEntry{};
    g_entry.area = areaId;
    g_entry.inUse = true;
    g_entry.buffer = buffer;
    g_entry.maximum = maximum;
    g_entry.key = keyCallback;
    g_entry.readsKeyboard = readsKeyboard != 0;
    g_entry.buttonId = -1;
    // Stops at maximum, so a buffer without a terminator is not read past its limit.
    g_entry.length = static_cast<int>(strnlen(buffer, static_cast<size_t>(maximum)));
    g_entry.visible = g_entry.length;
    g_entry.caret = g_entry.length;
    // An empty starting text needs no copy, as Escape clears the buffer when saved is null.
    if (g_entry.length > 0) {
        g_entry.saved = static_cast<char*>(std::calloc(static_cast<size_t>(maximum) + 1, 1));
        if (g_entry.saved != nullptr) {
            std::memcpy(g_entry.saved, buffer, static_cast<size_t>(maximum));
        }
    }
    a->align = 0;
    print_area(areaId, buffer, g_entry.length);
    if (g_entry.readsKeyboard) {
        // A key that arrives before active is set would be ignored by win_text_entry_key.
        input_add_background_task(entry_task);
    }
    g_entry.active = true;
    redraw(g_entry);
}

// Entry point for keys, whether they come from entry_task or from a caller that reads the keyboard
// itself.
void win_text_entry_key(int code)
{
    if (!g_entry.active) {
        return;
    }
    draw_caret(g_entry);
    if (g_entry.key != nullptr) {
        g_entry.key();
    }
    bool escaped = false;
    if (handle_key(g_entry, code, true, &escaped) >= 0) {
        redraw(g_entry);
    }
}

void win_text_entry_refresh()
{
    if (g_entry.active) {
        redraw(g_entry);
    }
}

// The last redraw comes first because it needs the area, which is freed next. The area given to
// start is therefore gone afterwards, while the text remains in the caller's buffer.
void win_text_entry_end()
{
    if (!g_entry.active) {
        return;
    }
    redraw(g_entry);
    win_text_area_free(g_entry.area);
    if (g_entry.readsKeyboard) {
        input_remove_background_task(entry_task);
    }
    std::free(g_entry.saved);
    g_entry = TextEntry{};
}

int win_text_entry_active()
{
    return g_entry.active ? 1 : 0;
}

int win_text_entry_caret()
{
    return g_entry.caret;
}

// Returns 0 and leaves the area alone when the arguments are unusable. On success the field takes
// over the area and frees it when dropped.
int win_text_field_create(int areaId, char* buffer, int maximum, TextFieldTickFn tick)
{
    const TextArea* a = area(areaId);
    if (a == nullptr || buffer == nullptr || maximum < 0) {
        return 0;
    }
    size_t index = 0;
    while (index < g_fields.size() && g_fields[index].inUse) {
        ++index;
    }
    if (index == g_fields.size()) {
        g_fields.push_back(TextEntry{});
    }
    const int id = static_cast<int>(index) + 1;
    TextEntry& f = g_fields[index];
    f = TextEntry{};
    f.area = areaId;
    f.inUse = true;
    f.buffer = buffer;
    f.maximum = maximum;
    f.tick = tick;
    f.length = static_cast<int>(strnlen(buffer, static_cast<size_t>(maximum)));
    f.caret = f.length;
    f.visible = f.length;
    const int previous = font_get_current();
    font_select(a->font);
    // Lays a button without pictures over the text, so that a click starts the edit. If no button
    // can be made, the field still works through win_text_field_edit_id.
    f.buttonId = win_create_image_button(a->window, a->x, a->y, a->width, font_height(), -1, -1, -1, id | 0x400, 0,
                                         nullptr, nullptr, nullptr);
    font_select(previous);
    if (f.buttonId >= 0) {
        win_set_button_callbacks(f.buttonId, nullptr, nullptr, nullptr, field_released);
    }
    print_area(areaId, buffer, f.length);
    return id;
}

// Does not return until the edit is over. The result is 1 for an existing field, even when another
// edit was running and nothing was changed.
int win_text_field_edit_id(int id)
{
    if (field(id) == nullptr) {
        return 0;
    }
    edit_field(id);
    return 1;
}

int win_text_field_set_done(int id, TextFieldDoneFn done, int value)
{
    TextEntry* f = field(id);
    if (f == nullptr) {
        return 0;
    }
    f->done = done;
    f->doneValue = value;
    return 1;
}

int win_text_field_drop(int id)
{
    TextEntry* f = field(id);
    if (f == nullptr) {
        return 0;
    }
    // The callback gets the final text while the field still exists.
    if (f->done != nullptr) {
        f->done(f->buffer, f->doneValue);
    }
    // Looked up again: the done callback may have dropped fields itself.
    f = field(id);
    if (f != nullptr) {
        free_field(*f);
    }
    return 1;
}

int win_text_field_drop_window(int window)
{
    // Goes by index and checks the size on each pass, since a done callback may change the list.
    for (size_t i = 0; i < g_fields.size(); ++i) {
        const TextArea* a = g_fields[i].inUse ? area(g_fields[i].area) : nullptr;
        if (a != nullptr && a->window == window) {
            win_text_field_drop(static_cast<int>(i) + 1);
        }
    }
    return 1;
}

int windowTextFieldCreate(int x, int y, int width, int font, int align, int flags, int background, char* buffer,
                          int maximum, TextFieldTickFn tick)
{
    const int areaId = windowTextAreaCreate(x, y, width, font, align, flags, background);
    if (areaId < 0) {
        return 0;
    }
    const int id = win_text_field_create(areaId, buffer, maximum, tick);
    // No field took the area over, so it is freed here.
    if (id == 0) {
        win_text_area_free(areaId);
    }
    return id;
}

int windowTextFieldDrop(int id)
{
    // An id of -1 drops all the fields of the current window.
    if (id == -1) {
        const int window = windowGetCurrentId();
        return window >= 0 ? win_text_field_drop_window(window) : 0;
    }
    return win_text_field_drop(id);
}

int windowTextFieldSetDone(int id, TextFieldDoneFn done, int value)
{
    return win_text_field_set_done(id, done, value);
}

// Takes the first free slot and returns its index, or -1 when all 32 are in use.
int win_register_value(int window, int x, int y, ValueDrawFn draw, ValueDrawFn refresh, void* value, int kind,
                       int flags)
{
    for (int i = 0; i < kDisplays; ++i) {
        if (!g_displays[i].inUse) {
            g_displays[i] = ValueDisplay{true, window, x, y, kind, flags, value, draw, refresh};
            return i;
        }
    }
    return -1;
}

int win_unregister_value(int slot)
{
    if (slot < 0 || slot >= kDisplays || !g_displays[slot].inUse) {
        return 0;
    }
    g_displays[slot] = ValueDisplay{};
    return 1;
}

int win_unregister_window(int window)
{
    for (ValueDisplay& d : g_displays) {
        if (d.inUse && d.window == window) {
            d = ValueDisplay{};
        }
    }
    return 1;
}

// Reads the value, turns it into a number and prints it. For kind 0x402, a float of 0.25 is shown
// as 25.00%.
void win_register_update(int slot)
{
    if (slot < 0 || slot >= kDisplays || !g_displays[slot].inUse) {
        return;
    }
    const ValueDisplay& d = g_displays[slot];
    const int input = d.kind & 0xFF;
    // The value is itself the text, so the output byte of kind is not looked at.
    if (input == 8) {
        win_print_text(d.window, static_cast<const char*>(d.value), 0, d.x, d.y, d.flags);
        return;
    }
    double number = 0.0;
    if (input == 1) {
        number = *static_cast<const int32_t*>(d.value);
    } else if (input == 2) {
        number = *static_cast<const float*>(d.value);
    } else if (input == 4) {
        // Fixed point with 16 fraction bits: 98304 reads as 1.5, which the whole-number output
        // cuts to 1.
        number = *static_cast<const int32_t*>(d.value) / 65536.0;
    } else if (input != 16) {
        debug_write("Invalid input type given to win_register_update\n");
        return;
    }
    char text[64];
    switch (d.kind & 0xFF00) {
    case 0x100:
        std::snprintf(text, sizeof text, " %d ", static_cast<int>(number));
        break;
    case 0x200:
        std::snprintf(text, sizeof text, " %f ", number);
        break;
    case 0x400:
        std::snprintf(text, sizeof text, " %6.2f%% ", number * 100.0);
        break;
    case 0x800:
        // The callback receives the raw pointer and not the number, and does its own drawing.
        if (d.draw != nullptr) {
            d.draw(d.value);
        }
        return;
    default:
        debug_write("Invalid output type given to win_register_update\n");
        return;
    }
    win_print_text(d.window, text, 0, d.x, d.y, d.flags | kRefresh);
}

void win_register_draw_all()
{
    for (int i = 0; i < kDisplays; ++i) {
        if (g_displays[i].inUse) {
            win_register_update(i);
        }
    }
}

void win_register_refresh_all()
{
    for (const ValueDisplay& d : g_displays) {
        // Displays that print text or numbers have no refresh step and are passed over.
        if (d.inUse && (d.kind & 0xFF00) == 0x800 && d.refresh != nullptr) {
            d.refresh(d.value);
        }
    }
}

int win_print_centred(int window, const char* text, int y, int flags)
{
    if (text == nullptr || win_find_window(window) == nullptr) {
        return 0;
    }
    // Measured in the font selected now. A text 100 wide in a window 640 wide starts at 270.
    const int x = (win_get_width(window) - font_text_width(text)) / 2;
    return win_print_text(window, text, 0, x, y, flags);
}

void win_widgets_drop_window(int window)
{
    if (window < 0) {
        return;
    }
    // Fields go first: they are matched to the window through their areas, which must still be in
    // use, and their done callbacks run here. Areas without a field follow.
    win_text_field_drop_window(window);
    for (TextArea& a : g_areas) {
        if (a.inUse && a.window == window) {
            a.inUse = false;
        }
    }
    win_unregister_window(window);
}

// Clears everything at once without running done callbacks. The background task is removed only if
// the live entry had added it.
void win_widgets_reset()
{
    for (TextEntry& f : g_fields) {
        std::free(f.saved);
    }
    g_fields.clear();
    g_areas.clear();
    if (g_entry.active) {
        if (g_entry.readsKeyboard) {
            input_remove_background_task(entry_task);
        }
        std::free(g_entry.saved);
    }
    g_entry = TextEntry{};
    for (ValueDisplay& d : g_displays) {
        d = ValueDisplay{};
    }
    g_editing = false;
    win_status_bar_reset();
}
