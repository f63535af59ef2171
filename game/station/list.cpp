#include "game/station/list.h"

#include "game/shell/clock.h"
#include "game/station/scroll.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/debug.h"
#include "zwk/font.h"

#include <cstdlib>
#include <cstring>

namespace {

void no_index(int) {}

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

}  // namespace

ListDevice* listNew()
{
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

int listItemLines(const ListDevice* list, int index)
{
    if (list == nullptr || index < 0 || index >= list->count) {
        return 0;
    }
    if (!(list->style & kListWrapped)) {
        return 1;
    }
    const int font = font_get_current();
    font_select(list->font);
    const int lines = lines_of(list, index);
    font_select(font);
    return lines;
}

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
            fit = 1 + (list->h - lineHeight) / row;
        }
        if (fit > list->count) {
            fit = list->count;
        }
    } else {
        int used = 0;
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
        int offset = -list->topLines * lineHeight;
        for (int i = list->top; i < list->count && lineHeight > 0 && list->h >= offset + lineHeight; ++i) {
            const int colour = (i == list->selected ? list->selectedColour : list->colour) | kTextTransparent;
            const int first = i == list->top ? list->topLines : 0;
            const int lines = textPrintWrapped(windowId, item_text(list, i), list->w, list->h - offset, list->x,
                                               list->y + offset, colour, kTextAlignLeft, 0, first);
            offset += lines * lineHeight + list->gap;
            ++drawn;
        }
        if (drawn != list->visible) {
            list->visible = drawn;
            list->onVisible(drawn);
        }
    } else {
        const int row = lineHeight + list->gap;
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
