// The front end's list boxes with their scroll bars, and its text boxes. A scrolling list is a list
// device and a scroll device 14 pixels wide to its right, each moving the other; the pair is the
// caller's to step (listUpdate, scrollUpdate) and to free. A text box is a rectangle of the
// current window that shows one word-wrapped text on black.
#pragma once

#include "game/station/list.h"
#include "game/station/scroll.h"

// Makes a list in the box (x, y, w, h) of the current window with the items (the caller's, not
// copied), in the font and list style, top item 0, and its scroll bar at x + w + 3: arrows
// 14 x 17 at the box's top and bottom and a 14 x 14 thumb between, faces from "mainbtns.gfx".
// scrollMoved and topMoved hear of the pair's moves after the pair has followed them; select and
// doubleClick are the list's. Any callback may be null. Both outputs are null when the devices
// cannot be made, or when every one of the few pairs that may live at once is taken.
void scrollListCreate(ScrollDevice** scroll, ListDevice** list, int x, int y, int w, int h,
                      const char* const* items, int count, ScrollChangeFn scrollMoved, ListIndexFn topMoved,
                      ListIndexFn select, ListIndexFn doubleClick, int font, int style);
// Frees both (either may be null).
void scrollListFree(ScrollDevice* scroll, ListDevice* list);
// New items (not copied) in the font, the top item, and the scroll range fitted to them; nothing
// is selected and the list is drawn.
void scrollListSetItems(ScrollDevice* scroll, ListDevice* list, const char* const* items, int count, int top, int font);

struct TextBox {
    int x, y, w, h;
    int font;
};

void textBoxSet(TextBox* box, int x, int y, int w, int h, int font);
// Fills the box black, prints the text word-wrapped in the box's font and the colour (a palette
// index, as the list devices take it) and copies the box to the screen. A null text leaves it black.
void textBoxShow(const TextBox* box, const char* text, int colour);
// Fills the box black and copies it to the screen.
void textBoxClear(const TextBox* box);
