// List devices: an array of strings shown in a box of the current managed window, one item a row
// or each item word-wrapped, with one selected item in a second colour. The owner pairs a list
// with a scroll device through the list's scroll function and the device's change function.
// The owner calls listUpdate every frame and, for keyboard use (a text region), textRegionKey with
// the frame's key. Times are whole milliseconds of the unscaled wall clock.
#pragma once

#include <cstdint>

using ListIndexFn = void (*)(int index);
using ListBoxFn = void (*)(int x, int y, int width, int height);
using ListOutsideFn = void (*)();
// Draws one item in place of the wrapped printing: (window id, text, width, height left, x, y,
// colour, 0, index) -> lines used.
using ListDrawItemFn = int (*)(int windowId, const char* text, int width, int heightLeft, int x, int y, int colour,
                               int flags, int index);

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
    uint32_t lastTime, pressTime, clickTime;
    bool held;  // the left button is held since a press
    bool keyHeld;
    uint32_t keyTime;
    uint32_t lastKeyTime;  // of the last navigation key
    bool pending;          // an activation waits for the keyboard to rest
    bool typeMatch;
    int32_t typePos;
    bool singleClick;  // a click on the selected item selects it again instead of a double click
    ListDrawItemFn drawItem;
    ListOutsideFn onOutside;
};

// Key flags of textRegionKey.
constexpr int kTextKeyArrows = 1;
constexpr int kTextKeyPages = 2;
constexpr int kTextKeyEnds = 4;
constexpr int kTextKeyTyping = 8;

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
void listSetDrawItemCallback(ListDevice* list, ListDrawItemFn drawItem);
void listSetOutsideCallback(ListDevice* list, ListOutsideFn onOutside);
void listSetClickMode(ListDevice* list, int singleClick);
// The items are not copied. Top becomes -1 (set it before the list is drawn), nothing visible,
// nothing selected.
void listSetItems(ListDevice* list, const char* const* items, int count, int font, int gap, int colour,
                  int selectedColour);
// A new top item is drawn at once.
void listSetTop(ListDevice* list, int top);
int listGetTop(const ListDevice* list);
// A new top item or count of its lines scrolled off is drawn at once.
void listSetTopLine(ListDevice* list, int top, int lines);
// 0..count - 1 (0 otherwise) becomes selected, is scrolled into view and drawn; listSelect also
// tells onSelect.
int listSetSelection(ListDevice* list, int index);
int listSelect(ListDevice* list, int index);
int listGetSelected(const ListDevice* list);
void listClearSelection(ListDevice* list);
// Moves the selection by one (none selected: the first item), scrolls it into view, draws and
// tells onSelect; 1 when it moved.
int listSelectPrevious(ListDevice* list);
int listSelectNext(ListDevice* list);
// Lines an item takes: wrapped to the box width in the wrapped style, else 1.
int listItemLines(const ListDevice* list, int index);
// How many items fit in the box: whole rows from the top in the plain style, the last items
// in the wrapped style.
int listFitItems(const ListDevice* list);
void listDraw(ListDevice* list);
void listRedraw(ListDevice* list);

// The per-frame mouse handling: a press selects the item under it, a second press on the selected
// item within 250 ms is a double click (in single-click mode it selects it again); always 1.
int listUpdate(ListDevice* list);
// Keyboard handling with kTextKey* flags: arrows move the selection and leave an activation
// pending until the keyboard rests; typing selects by the items' first letters. 1 when the
// selection changed.
int textRegionKey(ListDevice* list, int code, int keyFlags);
// A pending activation fires now; 1 when one was pending.
int listFirePendingActivation(ListDevice* list);
// The rest the keyboard needs before a pending activation fires (1000 ms at start).
void textRegionSetDelay(int milliseconds);
