// The front-end helpers of the shell: text boxes and scrolling lists.
#include "game/base/misc.h"

#include "game/station/list.h"
#include "game/station/picture.h"
#include "game/station/scroll.h"
#include "game/ui/credits.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/debug.h"

namespace {

constexpr const char* kButtonsPicture = "mainbtns.gfx";
// The sheet's parts: arrows of 14 x 17 (up at x 0, down at x 14; pressed in the top row, normal
// in the second) and the 14 x 14 thumb below them.
constexpr int kBarWidth = 14;
constexpr int kArrowHeight = 17;
constexpr int kThumbTop = 34;
constexpr int kSheetWidth = 2 * kBarWidth;
// With 14-pixel columns the parts need a sheet of at least 28 x 48 pixels.
constexpr int kSheetHeight = kThumbTop + kBarWidth;

// The right and bottom edges passed on are inclusive: a box at x 10 that is 100 wide covers 10 to
// 109.
void refresh(const MiscTextBox* box)
{
    windowDrawRect(box->x, box->y, box->x + box->width - 1, box->y + box->height - 1);
}

// The scroll position is the index of the top item, so its range is what does not fit: 30 items in
// a box that shows 12 give a range of 18 and a page of 12.
void fit_scroll_range(ScrollDevice* scroll, const ListDevice* list, int count)
{
    const int visible = listFitItems(list);
    scrollSetRange(scroll, count - visible, visible);
}

}  // namespace

void miscSetTextBox(MiscTextBox* box, int x, int y, int width, int height, int font)
{
    if (box != nullptr) {
        *box = MiscTextBox{x, y, width, height, font};
    }
}

// Prints into the current window over a black background. The box is refreshed once when blank and
// again with its text, and the font that was in force before the call is put back at the end.
void miscDrawTextBox(const MiscTextBox* box, const char* text, int colour)
{
    if (box == nullptr) {
        return;
    }
    const int previous = windowGetFont();
    windowSetFont(box->font);
    windowFillRect(box->x, box->y, box->width, box->height, 0.0f, 0.0f, 0.0f);
    refresh(box);
    windowPrintRectIn(windowGetCurrentId(), text, box->width, box->height, box->x, box->y, colour, kTextAlignLeft);
    refresh(box);
    windowSetFont(previous);
}

void miscClearTextBox(const MiscTextBox* box)
{
    if (box == nullptr) {
        return;
    }
    windowFillRect(box->x, box->y, box->width, box->height, 0.0f, 0.0f, 0.0f);
    refresh(box);
}

// Creates both devices, places the bar to the right of the list and fills the list. The caller
// owns the pair and gives it back through miscListFree; when either device cannot be made, both
// pointers come back null.
void miscListBuild(ScrollDevice** scroll, ListDevice** list, int x, int y, int width, int height,
                   const char* const* items, int count, void (*scrollMoved)(int position),
                   void (*listDraw)(int x, int y, int width, int height), void (*listSelect)(int index),
                   void (*listDoubleClick)(int index), int font, int wrap)
{
    if (scroll == nullptr || list == nullptr) {
        return;
    }
    *scroll = scrollNew();
    *list = listNew();
    if (*scroll == nullptr || *list == nullptr) {
        miscListFree(scroll, list);
        return;
    }
    // For a list at x 10, y 100, 200 wide and 150 high, the bar stands at x 213: up arrow on rows
    // 100 to 116, track on 120 to 229, down arrow on 233 to 249, with three free rows between the
    // parts.
    const int barX = x + width + 3;
    miscScrollBarFaces(*scroll, barX, y, y + 20, height - 40, y + height - kArrowHeight);
    if (scrollMoved != nullptr) {
        scrollSetCallbacks(*scroll, scrollMoved, nullptr, nullptr);
    }

    ListDevice* shown = *list;
    listSetBox(shown, x, y, width, height);
    listSetCallbacks(shown, listSelect, listDraw, nullptr);
    if (listDoubleClick != nullptr) {
        listSetDoubleClickCallback(shown, listDoubleClick);
    }
    listSetStyle(shown, wrap != 0 ? kListWrapped : 0);
    listSetItems(shown, items, count, font, 0, windowGetTextColorIndex(), windowGetHighlightColorIndex());
    // The item count is read back from the list, so this has to follow listSetItems.
    fit_scroll_range(*scroll, shown, shown->count);
    listSetTop(shown, 0);
    scrollSetValue(*scroll, 0);
}

void miscScrollBarFaces(ScrollDevice* bar, int x, int upY, int trackY, int trackHeight, int downY)
{
    if (bar == nullptr) {
        return;
    }
    Picture sheet{};
    pictureLoad(kButtonsPicture, &sheet);
    // A sheet below the needed size is dropped here, because the part addresses worked out below
    // would lie outside its pixels.
    if (sheet.pixels != nullptr && (sheet.width < kSheetWidth || sheet.height < kSheetHeight)) {
        debug_print("miscScrollBarFaces: %s is smaller than its parts\n", kButtonsPicture);
        pictureFree(&sheet);
    }
    // Without the sheet the bar keeps its boxes and has no faces to draw.
    const auto part = [&sheet](int px, int py) { return picturePixelAddress(&sheet, px, py); };
    scrollSetBox(bar, x, trackY, kBarWidth, trackHeight);
    // The normal face goes first and the pressed one second, so the second row of the sheet is
    // named before the first.
    scrollSetUpArrow(bar, part(0, kArrowHeight), part(0, 0), x, upY, kBarWidth, kArrowHeight, sheet.pitch);
    scrollSetDownArrow(bar, part(kBarWidth, kArrowHeight), part(kBarWidth, 0), x, downY, kBarWidth, kArrowHeight,
                       sheet.pitch);
    scrollSetThumb(bar, part(0, kThumbTop), kBarWidth, kBarWidth, sheet.pitch);
    scrollSetFlags(bar, kScrollVertical);
    // The device copied its faces.
    pictureFree(&sheet);
}

// Takes the addresses of the pointers so that the caller's copies become null too. Either argument
// may be null, and the other device is still freed.
void miscListFree(ScrollDevice** scroll, ListDevice** list)
{
    if (scroll != nullptr) {
        scrollFree(*scroll);
        *scroll = nullptr;
    }
    if (list != nullptr) {
        listFree(*list);
        *list = nullptr;
    }
}

// Replaces the items but keeps the gap and colours the list already has. The range is fitted
// before the list moves to top; the bar's own value is not set here, only its range.
void miscListSetItems(ScrollDevice* scroll, ListDevice* list, const char* const* items, int count, int top, int font)
{
    if (list == nullptr) {
        return;
    }
    listSetItems(list, items, count, font, list->gap, list->colour, list->selectedColour);
    fit_scroll_range(scroll, list, list->count);
    listSetTop(list, top);
}

void miscListSelect(ListDevice* list, int index)
{
    listSelect(list, index);
}

void miscShowCredits()
{
    creditsRun();
}
