/*
 * Shows strings as a scrolling list in a box of the current window and turns mouse presses, arrow
 * keys and typed letters into a selection. ListDevice holds the state: after listSetItems a top
 * must be set, since listDraw draws nothing while top is -1. listUpdate handles the mouse and
 * textRegionKey the keys; both are polled, and both redraw through listDraw. That call stores in
 * visible how many items it drew, which scrolling and hit tests then rely on. onSelect reports a
 * selection at once, while onActivate follows key input after a pause.
 */
#include "game/station/list.h"

#include "game/base/clock.h"
#include "game/station/scroll.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/mouse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Fills the index callbacks that are not set, so the code can call them without a null check.
void no_index(int) {}

constexpr uint32_t kDoubleClickMs = 250;
constexpr uint32_t kRepeatDelayMs = 500;
// Milliseconds without a key before a pending activation fires. One value serves all lists.
uint32_t g_activation_delay = 1000;

// A null function puts back the one that does nothing.
void set_index_fn(ListDevice* list, ListIndexFn ListDevice::*member, ListIndexFn fn)
{
    if (list != nullptr) {
        list->*member = fn != nullptr ? fn : no_index;
    }
}

uint32_t now_ms()
{
    return static_cast<uint32_t>(timeGetSystemSeconds() * 1000.0);
}

// A missing array or a null entry reads as an empty string, so callers can measure and compare the
// result directly. The index is not checked against count here.
const char* item_text(const ListDevice* list, int index)
{
    const char* text = list->items != nullptr ? list->items[index] : nullptr;
    return text != nullptr ? text : "";
}

// Lines of an item in the font that is selected now.
int lines_of(const ListDevice* list, int index)
{
    if (!(list->style & kListWrapped)) {
        return 1;
    }
    return windowCountTextLines(item_text(list, index), list->w, 0);
}

// Moves top by the least needed to bring the selection back into the range last drawn. With top 2,
// visible 5 and selected 9, top becomes 9 - 5 + 1 = 5, making item 9 the last row. onScroll is
// called even when top stays the same.
void scroll_into_view(ListDevice* list)
{
    if (list->selected < list->top) {
        list->top = list->selected;
    } else if (list->selected >= list->top + list->visible) {
        list->top = list->selected - list->visible + 1;
    }
    if (list->top < 0) {
        list->top = 0;
    }
    list->topLines = 0;
    list->onScroll(list->top);
}

// The item under a screen point inside the box, -1 for none.
int item_at(const ListDevice* list, int mouseY)
{
    if (list->top < 0) {
        return -1;
    }
    // The height belongs to the selected font, so the caller must select the list's font first.
    const int lineHeight = font_height();
    if (!(list->style & kListWrapped)) {
        const int row = lineHeight + list->gap;
        // The gap below a row counts as part of that row. With y 100, line height 12 and gap 2, a
        // press at 130 gives 30 / 14 = 2, the third row shown.
        const int index = row > 0 ? list->top + (mouseY - list->y) / row : -1;
        return index >= list->top && index < list->top + list->visible && index < list->count ? index : -1;
    }
    int bottom = list->y;
    for (int i = list->top; i < list->top + list->visible && i < list->count; ++i) {
        // Lines of the top item that are scrolled off above the box take no room on screen, so
        // they are subtracted.
        const int lines = lines_of(list, i) - (i == list->top ? list->topLines : 0);
        bottom += lines * lineHeight;
        if (mouseY < bottom) {
            return i;
        }
    }
    return -1;
}

bool same_letter(char a, char b)
{
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The first item from `from` on whose character at pos is the key, ignoring case; -1 for none.
int find_letter(const ListDevice* list, int from, int pos, int key)
{
    // Extended key codes such as 328 lie above 255 and would turn into some other letter when cut
    // down to a char.
    if (key <= 0 || key > 255) {
        return -1;
    }
    for (int i = from; i < list->count; ++i) {
        const char* text = item_text(list, i);
        // The length test keeps text[pos] inside the string; an item shorter than the typed
        // position cannot match.
        if (static_cast<int>(std::strlen(text)) > pos && same_letter(text[pos], static_cast<char>(key))) {
            return i;
        }
    }
    return -1;
}

// Type-ahead: a new search by first letters, or the next letter of the running one. 1 when the
// selection changed.
int type_ahead(ListDevice* list, int code)
{
    int found = -1;
    if (!list->pending) {
        list->typePos = 0;
        list->pending = true;
        found = find_letter(list, 0, 0, code);
        if (found < 0) {
            list->typeMatch = false;
            return 0;
        }
        list->typeMatch = true;
    } else {
        if (!list->typeMatch) {
            return 0;
        }
        ++list->typePos;
        // The search goes on from the current selection, so further letters can only keep it or
        // move it down.
        const int from = list->selected >= 0 ? list->selected : 0;
        found = find_letter(list, from, list->typePos, code);
        if (found < 0) {
            list->typeMatch = false;
            return 0;
        }
        // The selected item also has the new letter: it is reported again, but nothing is redrawn
        // and 0 is returned because the selection did not change.
        if (found == list->selected) {
            list->onSelect(found);
            return 0;
        }
        const char* was = list->selected >= 0 ? item_text(list, list->selected) : "";
        const char* now = item_text(list, found);
        // find_letter compared one position only, so the letters before it must agree with the
        // item selected so far. The test for the terminator stops the loop when that item is
        // shorter, or when none was selected.
        for (int i = 0; i < list->typePos; ++i) {
            if (was[i] == '\0' || !same_letter(was[i], now[i])) {
                list->typeMatch = false;
                return 0;
            }
        }
    }
    list->selected = found;
    scroll_into_view(list);
    listDraw(list);
    list->onSelect(found);
    return 1;
}

// Moves the selection to index (none selected: the first item, shown from the top).
int move_selection(ListDevice* list, int index)
{
    // With no selection the index is ignored, so the -2 that listSelectPrevious passes then does
    // no harm. Setting top to 0 also lets a list whose top is still -1 be drawn.
    if (list->selected < 0) {
        list->selected = 0;
        if (list->top != 0) {
            list->top = 0;
            list->topLines = 0;
            list->onScroll(0);
        }
    } else {
        list->selected = index;
        scroll_into_view(list);
    }
    listDraw(list);
    list->onSelect(list->selected);
    return 1;
}

}  // namespace

ListDevice* listNew()
{
    // The zeroed memory leaves drawItem and onOutside null, which is why those two are tested
    // before use, unlike the callbacks set below. The caller releases the list with listFree.
    auto* list = static_cast<ListDevice*>(std::calloc(1, sizeof(ListDevice)));
    if (list == nullptr) {
        debug_print("Error - Allocating new list device.\n");
        return nullptr;
    }
    list->selected = -1;
    list->top = -1;
    list->onSelect = no_index;
    list->onActivate = no_index;
    list->onDoubleClick = no_index;
    list->onScroll = no_index;
    list->onVisible = no_index;
    list->onErase = stationEraseBox;
    list->onFlush = stationFlushBox;
    list->lastTime = now_ms();
    list->clickTime = list->lastTime;
    return list;
}

// Frees the device only; the item array and its strings stay with their owner. Null is allowed.
void listFree(ListDevice* list)
{
    std::free(list);
}

void listSetBox(ListDevice* list, int x, int y, int width, int height)
{
    if (list != nullptr) {
        list->x = x;
        list->y = y;
        list->w = width;
        list->h = height;
    }
}

void listSetStyle(ListDevice* list, int style)
{
    if (list != nullptr) {
        list->style = static_cast<uint8_t>(style);
    }
}

void listSetColours(ListDevice* list, int colour, int selectedColour)
{
    if (list != nullptr) {
        list->colour = colour;
        list->selectedColour = selectedColour;
    }
}

// A null argument keeps the present function here, whereas the single setters for index callbacks
// put back no_index. onErase and onFlush therefore never become null, and listDraw calls them
// unchecked.
void listSetCallbacks(ListDevice* list, ListIndexFn onSelect, ListBoxFn onErase, ListBoxFn onFlush)
{
    if (list == nullptr) {
        return;
    }
    if (onSelect != nullptr) {
        list->onSelect = onSelect;
    }
    if (onErase != nullptr) {
        list->onErase = onErase;
    }
    if (onFlush != nullptr) {
        list->onFlush = onFlush;
    }
}

void listSetSelectCallback(ListDevice* list, ListIndexFn onSelect)
{
    set_index_fn(list, &ListDevice::onSelect, onSelect);
}

void listSetDoubleClickCallback(ListDevice* list, ListIndexFn onDoubleClick)
{
    set_index_fn(list, &ListDevice::onDoubleClick, onDoubleClick);
}

void listSetActivateCallback(ListDevice* list, ListIndexFn onActivate)
{
    set_index_fn(list, &ListDevice::onActivate, onActivate);
}

void listSetScrollCallback(ListDevice* list, ListIndexFn onScroll)
{
    set_index_fn(list, &ListDevice::onScroll, onScroll);
}

void listSetVisibleCallback(ListDevice* list, ListIndexFn onVisible)
{
    set_index_fn(list, &ListDevice::onVisible, onVisible);
}

// Used for wrapped lists only. The function must return the number of lines it took, as listDraw
// places the next item by it; null returns to textPrintWrapped.
void listSetDrawItemCallback(ListDevice* list, ListDrawItemFn drawItem)
{
    if (list != nullptr) {
        list->drawItem = drawItem;
    }
}

void listSetOutsideCallback(ListDevice* list, ListOutsideFn onOutside)
{
    if (list != nullptr) {
        list->onOutside = onOutside;
    }
}

// In single-click mode a press on the item already selected calls onSelect again, and
// onDoubleClick is not used.
void listSetClickMode(ListDevice* list, int singleClick)
{
    if (list != nullptr) {
        list->singleClick = singleClick != 0;
    }
}

// Keeps the pointer without copying, so the array and its strings must outlive their use by the
// list. Selection, top and visible are reset and nothing is drawn; a following listSetTop(list, 0)
// differs from -1 and so draws the first page.
void listSetItems(ListDevice* list, const char* const* items, int count, int font, int gap, int colour,
                  int selectedColour)
{
    if (list == nullptr) {
        return;
    }
    list->items = items;
    list->count = items != nullptr && count > 0 ? count : 0;
    list->font = font;
    list->gap = gap;
    list->colour = colour;
    list->selectedColour = selectedColour;
    list->top = -1;
    list->topLines = 0;
    list->visible = 0;
    list->selected = -1;
}

// Neither clamps top nor calls onScroll, so it can be used from the code that handles scrolling
// without reporting back to it.
void listSetTop(ListDevice* list, int top)
{
    if (list == nullptr || list->top == top) {
        return;
    }
    list->top = top;
    list->topLines = 0;
    listDraw(list);
}

int listGetTop(const ListDevice* list)
{
    return list != nullptr ? list->top : -1;
}

// Scrolls by text lines within a wrapped list: the given number of lines of the top item is hidden
// above the box.
void listSetTopLine(ListDevice* list, int top, int lines)
{
    if (list == nullptr || (list->top == top && list->topLines == lines)) {
        return;
    }
    list->top = top;
    list->topLines = lines;
    listDraw(list);
}

// Does not call onSelect, which listSelect adds, though onScroll is still called through
// scroll_into_view. An index out of range changes nothing and gives 0.
int listSetSelection(ListDevice* list, int index)
{
    if (list == nullptr || index < 0 || index >= list->count) {
        return 0;
    }
    list->selected = index;
    scroll_into_view(list);
    listDraw(list);
    return 1;
}

int listSelect(ListDevice* list, int index)
{
    if (listSetSelection(list, index) == 0) {
        return 0;
    }
    list->onSelect(index);
    return 1;
}

int listGetSelected(const ListDevice* list)
{
    return list != nullptr ? list->selected : -1;
}

void listClearSelection(ListDevice* list)
{
    if (list != nullptr) {
        list->selected = -1;
        listDraw(list);
    }
}

int listSelectPrevious(ListDevice* list)
{
    // A selection of -1 passes this test on purpose of move_selection, which then picks the first
    // item.
    if (list == nullptr || list->count <= 0 || list->selected == 0) {
        return 0;
    }
    return move_selection(list, list->selected - 1);
}

int listSelectNext(ListDevice* list)
{
    if (list == nullptr || list->count <= 0 || list->selected >= list->count - 1) {
        return 0;
    }
    return move_selection(list, list->selected + 1);
}

int listItemLines(const ListDevice* list, int index)
{
    if (list == nullptr || index < 0 || index >= list->count) {
        return 0;
    }
    if (!(list->style & kListWrapped)) {
        return 1;
    }
    // Wrapping depends on the font, so the list's own font is selected for the measurement and the
    // caller's is put back.
    const int font = font_get_current();
    font_select(list->font);
    const int lines = lines_of(list, index);
    font_select(font);
    return lines;
}

// Counts how many items fit when the end of the list is shown, so count minus the result is the
// top for the last page.
int listFitItems(const ListDevice* list)
{
    if (list == nullptr || list->count <= 0) {
        return 0;
    }
    const int font = font_get_current();
    font_select(list->font);
    const int lineHeight = font_height();
    int fit = 0;
    if (!(list->style & kListWrapped)) {
        // A row needs a whole line; the gap below the last row may be cut.
        const int row = lineHeight + list->gap;
        if (lineHeight > 0 && row > 0 && list->h >= lineHeight) {
            // The first row needs only its line, each further one a line and a gap. With height
            // 100, line height 12 and gap 2 this gives 1 + 88 / 14 = 7 rows, which take 96.
            fit = 1 + (list->h - lineHeight) / row;
        }
        if (fit > list->count) {
            fit = list->count;
        }
    } else {
        int used = 0;
        // Wrapped items differ in height, so they are added up from the last one backwards until
        // the box is full.
        for (int i = list->count - 1; i >= 0; --i) {
            used += lines_of(list, i) * lineHeight + list->gap;
            if (used > list->h) {
                break;
            }
            ++fit;
        }
    }
    font_select(font);
    return fit;
}

// Draws into the current window and does nothing without one. It selects the list's font and
// restores the caller's at the end, and the box is erased before the rows and flushed after them.
void listDraw(ListDevice* list)
{
    const int windowId = windowGetCurrentId();
    if (list == nullptr || list->top < 0 || windowId < 0) {
        return;
    }
    const int font = font_get_current();
    font_select(list->font);
    const int lineHeight = font_height();
    list->onErase(list->x, list->y, list->w, list->h);
    const int bottom = list->y + list->h;
    int drawn = 0;
    if (list->style & kListWrapped) {
        // Starts above the box by the hidden lines. With topLines 2 and line height 12 the offset
        // is -24; if the item reports 5 lines, the next one starts at 36 plus the gap.
        int offset = -list->topLines * lineHeight;
        // An item is started when at least one whole line still fits, so the last one may be cut
        // off at the bottom.
        for (int i = list->top; i < list->count && lineHeight > 0 && list->h >= offset + lineHeight; ++i) {
            const int colour = (i == list->selected ? list->selectedColour : list->colour) | kTextTransparent;
            const int first = i == list->top ? list->topLines : 0;
            const int lines = list->drawItem != nullptr
                                  ? list->drawItem(windowId, item_text(list, i), list->w, list->h - offset, list->x,
                                                   list->y + offset, colour, 0, i)
                                  : textPrintWrapped(windowId, item_text(list, i), list->w, list->h - offset,
                                                     list->x, list->y + offset, colour, kTextAlignLeft, 0, first);
            offset += lines * lineHeight + list->gap;
            ++drawn;
        }
        // The number of wrapped items shown varies with their lengths, so onVisible is told when
        // it changes. Lists of single lines only store it.
        if (drawn != list->visible) {
            list->visible = drawn;
            list->onVisible(drawn);
        }
    } else {
        const int row = lineHeight + list->gap;
        // The whole line must fit but its gap need not, the same rule as in listFitItems.
        for (int i = list->top; i < list->count && row > 0 && list->y + drawn * row + lineHeight <= bottom; ++i) {
            const int colour = (i == list->selected ? list->selectedColour : list->colour) | kTextTransparent;
            const char* text = item_text(list, i);
            textPrintLine(windowId, text, static_cast<int>(std::strlen(text)), list->w, bottom, list->x,
                          list->y + drawn * row, colour, kTextAlignLeft);
            ++drawn;
        }
        list->visible = drawn;
    }
    list->onFlush(list->x, list->y, list->w, list->h);
    font_select(font);
}

void listRedraw(ListDevice* list)
{
    listDraw(list);
}

// Acts once for each press, and returns 1 in all cases. held stays set until the button is up, so
// holding or dragging does nothing more, and textRegionKey uses no keys meanwhile.
int listUpdate(ListDevice* list)
{
    if (list == nullptr) {
        return 1;
    }
    const uint32_t now = now_ms();
    list->lastTime = now;
    const bool down = (mouse_get_buttons() & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) != 0;
    if (!down) {
        list->held = false;
        return 1;
    }
    if (list->held) {
        return 1;
    }
    // Set before the box is tested, so a press that began outside does not select an item when
    // dragged in.
    list->held = true;
    list->pressTime = now;
    int mx = 0;
    int my = 0;
    mouse_get_position(&mx, &my);
    if (mx < list->x || mx >= list->x + list->w || my < list->y || my >= list->y + list->h) {
        if (list->onOutside != nullptr) {
            list->onOutside();
        }
        return 1;
    }
    const int font = font_get_current();
    font_select(list->font);
    const int index = item_at(list, my);
    font_select(font);
    if (index < 0) {
        return 1;
    }
    // The press that selected the item also set clickTime, so a second press within 250 ms counts
    // as a double click. Each press restarts the interval.
    if (index == list->selected) {
        if (list->singleClick) {
            list->onSelect(index);
        } else if (now - list->clickTime < kDoubleClickMs) {
            list->onDoubleClick(index);
        }
        list->clickTime = now;
        return 1;
    }
    list->clickTime = now;
    list->selected = index;
    listDraw(list);
    list->onSelect(index);
    return 1;
}

int listFirePendingActivation(ListDevice* list)
{
    if (list == nullptr || !list->pending) {
        return 0;
    }
    // Cleared before the callback runs, so it is not fired twice and the next letter starts a new
    // search. The result is 1 even when no item is selected and onActivate is not called.
    list->pending = false;
    if (list->selected >= 0) {
        list->onActivate(list->selected);
    }
    return 1;
}

// Has to be called regularly, with a negative code when no key is down, because the pause is
// measured here and the negative code ends a key's held state. Returns 1 when the selection moved.
int textRegionKey(ListDevice* list, int code, int keyFlags)
{
    if (list == nullptr) {
        return 0;
    }
    const uint32_t now = now_ms();
    // With a delay of 1000 and the last key at 5000, a call at 6000 still waits and one at 6001
    // fires. That call handles no key.
    if (list->pending && now - list->lastKeyTime > g_activation_delay) {
        listFirePendingActivation(list);
        return 0;
    }
    if (code < 0) {
        list->keyHeld = false;
        return 0;
    }
    if (list->held) {
        return 0;
    }
    switch (code) {
    case 13:
        // Ends the letter search but leaves pending set, so the activation still follows after the
        // pause.
        list->typeMatch = false;
        return 0;
    case 327:
    case 335:
        if ((keyFlags & kTextKeyEnds) != 0 && !list->keyHeld) {
            debug_print("Why do you want to assign the home/end key to the text region?\n");
        }
        return 0;
    case 329:
    case 337:
        if ((keyFlags & kTextKeyPages) != 0 && !list->keyHeld) {
            debug_print("Why do you want to assign the page up/down key to the text region?\n");
        }
        return 0;
    case 328:
    case 336:
        if ((keyFlags & kTextKeyArrows) == 0) {
            // The code goes on to the typing part, where find_letter turns it down for being above
            // 255.
            break;
        }
        // Renewed on each call while the key is down, even when the repeat delay blocks a move, so
        // onActivate waits until the key is released. Clearing typeMatch makes letters in that
        // time go unused.
        list->lastKeyTime = now;
        list->pending = true;
        list->typeMatch = false;
        // The first call moves at once, and later ones only from 500 ms after it: pressed at 1000,
        // the key moves again at 1500 and then on each call.
        if (!list->keyHeld) {
            list->keyTime = now;
            list->keyHeld = true;
        } else if (now - list->keyTime < kRepeatDelayMs) {
            return 0;
        }
        return code == 328 ? listSelectPrevious(list) : listSelectNext(list);
    default:
        break;
    }
    if ((keyFlags & kTextKeyTyping) == 0) {
        return 0;
    }
    list->lastKeyTime = now;
    return type_ahead(list, code);
}

void textRegionSetDelay(int milliseconds)
{
    // Zero or less gives no pause: the activation fires on the first call whose clock is past the
    // last key.
    g_activation_delay = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0;
}
