// List devices: an array of strings shown in a box of the current managed window, one item a row
// or each item word-wrapped, with one selected item in a second colour. The owner pairs a list
// with a scroll device through the list's scroll function and the device's change function.
// Set up, selection and drawing only: the per-frame mouse and keyboard handling is not part of
// this module yet.
#pragma once

#include <cstdint>

using ListIndexFn = void (*)(int index);
using ListBoxFn = void (*)(int x, int y, int width, int height);

struct ListDevice {
    int32_t x, y, w, h;
    uint8_t style;             // bit 0: items word-wrapped to w
    const char* const* items;  // the owner's
    int32_t count;
    int32_t visible;
    int32_t top;  // -1 until set
    int32_t topLines;
    int32_t selected;  // -1 for none
    ListIndexFn onSelect;
    ListIndexFn onActivate;
    ListIndexFn onDoubleClick;
    ListBoxFn onErase;
    ListBoxFn onFlush;
    ListIndexFn onScroll;
    ListIndexFn onVisible;
    int32_t font;
    int32_t gap;
    int32_t colour, selectedColour;
    uint32_t lastTime, clickTime;
};

constexpr uint8_t kListWrapped = 1;

// A list with style 0 and the default functions (erase fills the box with black, flush copies it
// to the screen, the others do nothing); null with a debug line when memory runs out.
ListDevice* listNew();
void listFree(ListDevice* list);
void listSetBox(ListDevice* list, int x, int y, int width, int height);
void listSetStyle(ListDevice* list, int style);
void listSetColours(ListDevice* list, int colour, int selectedColour);
// Each function that is not null replaces the current one.
void listSetCallbacks(ListDevice* list, ListIndexFn onSelect, ListBoxFn onErase, ListBoxFn onFlush);
void listSetSelectCallback(ListDevice* list, ListIndexFn onSelect);
void listSetDoubleClickCallback(ListDevice* list, ListIndexFn onDoubleClick);
void listSetActivateCallback(ListDevice* list, ListIndexFn onActivate);
void listSetScrollCallback(ListDevice* list, ListIndexFn onScroll);
void listSetVisibleCallback(ListDevice* list, ListIndexFn onVisible);
// The items are not copied. Top becomes -1 (set it before the list is drawn), nothing visible,
// nothing selected.
void listSetItems(ListDevice* list, const char* const* items, int count, int font, int gap, int colour,
                  int selectedColour);
// A new top item is drawn at once.
void listSetTop(ListDevice* list, int top);
int listGetTop(const ListDevice* list);
// 0..count - 1 (0 otherwise) becomes selected, is scrolled into view and drawn; listSelect also
// tells onSelect.
int listSetSelection(ListDevice* list, int index);
int listSelect(ListDevice* list, int index);
int listGetSelected(const ListDevice* list);
void listClearSelection(ListDevice* list);
// Lines an item takes: wrapped to the box width in the wrapped style, else 1.
int listItemLines(const ListDevice* list, int index);
// How many items fit in the box: whole rows from the top in the plain style, the last items
// in the wrapped style.
int listFitItems(const ListDevice* list);
void listDraw(ListDevice* list);
