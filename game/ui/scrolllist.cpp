/*
 * Ties a list device and a scroll device into a pair in which either one's move sets the other,
 * and draws plain text boxes. Creation claims a slot in a fixed table, and the slot number selects
 * two callbacks compiled for that slot, so a callback that receives only a position still finds
 * its partner. A move runs from one device's callback into the other's setter and then on to the
 * caller's function. The slot stays taken until the pair is freed.
 */
#include "game/ui/scrolllist.h"

#include "game/station/picture.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/font.h"

#include <array>
#include <utility>

namespace {

// The pairs that live at once: each slot has its own pair of callbacks, so a device's move
// reaches its partner without any lookup.
constexpr int kPairs = 6;
constexpr int kBarWidth = 14;
constexpr int kArrowHeight = 17;
constexpr int kThumbSize = 14;
constexpr const char* kFaces = "mainbtns.gfx";

struct Pair {
    ScrollDevice* scroll = nullptr;
    ListDevice* list = nullptr;
    ScrollChangeFn scrollMoved = nullptr;
    ListIndexFn topMoved = nullptr;
};

Pair g_pairs[kPairs];

template <int N>
void scroll_moved(int position)
{
    // The list is set only when its top differs, so a position that both devices already share
    // ends the exchange instead of bouncing back through top_moved.
    Pair& p = g_pairs[N];
    if (p.list != nullptr && listGetTop(p.list) != position) {
        listSetTop(p.list, position);
    }
    if (p.scrollMoved != nullptr) {
        p.scrollMoved(position);
    }
}

template <int N>
void top_moved(int top)
{
    Pair& p = g_pairs[N];
    if (p.scroll != nullptr && p.scroll->position != top) {
        scrollSetValue(p.scroll, top);
    }
    if (p.topMoved != nullptr) {
        p.topMoved(top);
    }
}

// Element N of the array is scroll_moved<N>, so indexing by slot gives the function that reads
// g_pairs[slot]. kPairs alone sets how many are made.
template <int... N>
constexpr auto scroll_fns(std::integer_sequence<int, N...>)
{
    return std::array<ScrollChangeFn, sizeof...(N)>{scroll_moved<N>...};
}

template <int... N>
constexpr auto top_fns(std::integer_sequence<int, N...>)
{
    return std::array<ListIndexFn, sizeof...(N)>{top_moved<N>...};
}

constexpr auto kScrollFns = scroll_fns(std::make_integer_sequence<int, kPairs>{});
constexpr auto kTopFns = top_fns(std::make_integer_sequence<int, kPairs>{});

int free_slot()
{
    for (int i = 0; i < kPairs; ++i) {
        if (g_pairs[i].scroll == nullptr && g_pairs[i].list == nullptr) {
            return i;
        }
    }
    return -1;
}

// The scroll range fits the items that do not show at once; the thumb moves to top.
void fit_range(ScrollDevice* scroll, ListDevice* list, int count, int top)
{
    // With 20 items and 8 that fit, the range is 12, the last top that still fills the box. With 5
    // items it is 0 and the bar has nowhere to go.
    const int visible = listFitItems(list);
    scrollSetRange(scroll, count > visible ? count - visible : 0, visible);
    scrollSetValue(scroll, top);
}

// Null when the rectangle runs past the sheet. A sheet left zeroed has width 0, so it gives null
// for each face.
const uint8_t* face(const Picture& sheet, int x, int y, int w, int h)
{
    return x + w <= sheet.width && y + h <= sheet.height ? picturePixelAddress(&sheet, x, y) : nullptr;
}

}  // namespace

void scrollListCreate(ScrollDevice** scroll, ListDevice** list, int x, int y, int w, int h,
                      const char* const* items, int count, ScrollChangeFn scrollMoved, ListIndexFn topMoved,
                      ListIndexFn select, ListIndexFn doubleClick, int font, int style)
{
    *scroll = nullptr;
    *list = nullptr;
    // The slot is checked before the devices are made, so a full table leaves nothing to release.
    const int slot = free_slot();
    if (slot < 0) {
        return;
    }
    ListDevice* l = listNew();
    ScrollDevice* s = scrollNew();
    if (l == nullptr || s == nullptr) {
        listFree(l);
        scrollFree(s);
        return;
    }
    // The pair is recorded before the callbacks are installed, since they read this slot. The
    // caller's functions can therefore be reached during the set-up below, while both outputs are
    // still null.
    g_pairs[slot] = Pair{s, l, scrollMoved, topMoved};

    listSetBox(l, x, y, w, h);
    listSetStyle(l, style);
    listSetCallbacks(l, select, nullptr, nullptr);
    listSetDoubleClickCallback(l, doubleClick);
    listSetScrollCallback(l, kTopFns[slot]);
    const int colour = color_index_of_rgb555(31u << 10) | kTextTransparent;
    const int highlight = color_index_of_rgb555((31u << 10) | (31u << 5) | 11u) | kTextTransparent;
    listSetItems(l, items, count, font, 0, colour, highlight);

    // Faces: up arrow (0, 0), pressed (0, 17); down arrow (14, 0), pressed (14, 17); thumb (28, 0).
    Picture sheet{};
    pictureLoad(kFaces, &sheet);
    // For y = 50 and h = 100 the bar's box starts at 67 and is 66 high, ending at 133, where the
    // down arrow starts.
    const int barX = x + w + 3;
    scrollSetBox(s, barX, y + kArrowHeight, kBarWidth, h - 2 * kArrowHeight);
    scrollSetUpArrow(s, face(sheet, 0, 0, kBarWidth, kArrowHeight), face(sheet, 0, kArrowHeight, kBarWidth, kArrowHeight),
                     barX, y, kBarWidth, kArrowHeight, sheet.pitch);
    scrollSetDownArrow(s, face(sheet, kBarWidth, 0, kBarWidth, kArrowHeight),
                       face(sheet, kBarWidth, kArrowHeight, kBarWidth, kArrowHeight), barX, y + h - kArrowHeight,
                       kBarWidth, kArrowHeight, sheet.pitch);
    scrollSetThumb(s, face(sheet, 2 * kBarWidth, 0, kThumbSize, kThumbSize), kThumbSize, kThumbSize, sheet.pitch);
    pictureFree(&sheet);
    scrollSetFlags(s, kScrollVertical | kScrollTransparent);
    scrollSetCallbacks(s, kScrollFns[slot], nullptr, nullptr);
    scrollDrawArrow(s, 0, 0);

    listSetTop(l, 0);
    fit_range(s, l, count, 0);
    *scroll = s;
    *list = l;
}

void scrollListFree(ScrollDevice* scroll, ListDevice* list)
{
    // The slot is emptied before the devices are freed, so a late callback finds no partner to
    // touch. A match on either device is enough, and it makes the slot free for the next pair.
    for (Pair& p : g_pairs) {
        if ((scroll != nullptr && p.scroll == scroll) || (list != nullptr && p.list == list)) {
            p = Pair{};
        }
    }
    listFree(list);
    scrollFree(scroll);
}

void scrollListSetItems(ScrollDevice* scroll, ListDevice* list, const char* const* items, int count, int top, int font)
{
    if (list == nullptr) {
        return;
    }
    listSetItems(list, items, count, font, list->gap, list->colour, list->selectedColour);
    // Clamps from above, then from below: top 9 of 5 items becomes 4, and an empty list gives -1,
    // which becomes 0.
    top = top < count ? top : count - 1;
    listSetTop(list, top > 0 ? top : 0);
    if (scroll != nullptr) {
        // Uses the top the list reports, so the thumb agrees with the list even if it settled on
        // another one.
        fit_range(scroll, list, count, listGetTop(list));
    }
    listRedraw(list);
}

void textBoxSet(TextBox* box, int x, int y, int w, int h, int font)
{
    *box = TextBox{x, y, w, h, font};
}

void textBoxShow(const TextBox* box, const char* text, int colour)
{
    windowFillRect(box->x, box->y, box->w, box->h, 0.0f, 0.0f, 0.0f);
    const int windowId = windowGetCurrentId();
    if (text != nullptr && windowId >= 0) {
        // The current font is shared state, so it is put back after printing.
        const int font = font_get_current();
        font_select(box->font);
        textPrintWrapped(windowId, text, box->w, box->h, box->x, box->y, colour | kTextTransparent, kTextAlignLeft, 0, 0);
        font_select(font);
    }
    // Takes corners, not a size. It runs for null text too, which is how textBoxClear gets its
    // black box to the screen.
    windowDrawRect(box->x, box->y, box->x + box->w, box->y + box->h);
}

void textBoxClear(const TextBox* box)
{
    textBoxShow(box, nullptr, 0);
}
