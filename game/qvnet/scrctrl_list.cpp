// List boxes over the page's own arrays of strings, their scroll bars and word wrapping to a box.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/qvnet/scrctrl.h"
#include "game/qvnet/scrctrl_internal.h"
#include "game/base/fontmgr.h"
#include "game/ui/window.h"
#include "zwk/font.h"

namespace {

constexpr int kWrapLines = 16;

// The caller's `out` must have room for 16 characters. Id 7 with part 'u' gives "wsb007u"; the
// parts are 'u', 'd' and 't' for up, down and track.
void scrollBarName(char* out, int id, char part)
{
    std::snprintf(out, 16, "wsb%03d%c", id, part);
}

}  // namespace

// --- List boxes ----------------------------------------------------------------------------

ScreenListBox::ScreenListBox(int id_, int x_, int y_, int width_, int height_, char*** items_, int* count_,
                             int normalColour_, int selectedColour_, int font_, int fromBottom_,
                             ScreenSelectFn selected_)
    : ScreenControl(id_, x_, y_, width_, height_),
      font(font_),
      items(items_),
      count(count_),
      normalColour(normalColour_),
      selectedColour(selectedColour_),
      fromBottom(fromBottom_ != 0 ? 1 : 0),
      selectedFn(selected_)
{
    const scrctrl::FontScope scope(font);
    // Measured once, here: AddRegions, Draw and the scroll bar share these numbers. A height of
    // 100 with lines of 12 shows 8 lines and leaves 4 pixels unused.
    lineHeight = scope.Loaded() ? font_height() : 0;
    // A font that is not loaded has no lines: such a box shows nothing.
    visibleLines = lineHeight > 0 ? height / lineHeight : 0;
}

ScreenListBox::~ScreenListBox()
{
    // Has to run while scrollBar still exists, since it removes the bar's regions along with those
    // of the lines.
    RemoveRegions();
    ControlContainer& c = controlContainer();
    if (scrollBar != nullptr && c.draggedScrollBar == scrollBar.get()) {
        c.draggedScrollBar = nullptr;
    }
}

// In a top-down list `top` is the first item shown; in a list from the bottom it counts the items
// hidden below. With 20 items, 8 lines and top 3 the first shows items 3 to 10, the second 9 to
// 16.
int ScreenListBox::FirstShown() const
{
    const int n = Count();
    return fromBottom != 0 ? std::max(0, n - visibleLines - top) : top;
}

// Gives -1 for an empty list with top 0, so the loop in Draw does not run.
int ScreenListBox::LastShown() const
{
    const int n = Count();
    return fromBottom != 0 ? n - top - 1 : std::min(top + visibleLines - 1, n - 1);
}

int ScreenListBox::ScrollPosition() const
{
    const int n = Count();
    // Keeps the division below from dividing by zero. With 20 items, 8 lines and top 3 the
    // position is 3 * 1024 / 12 = 256, or 767 from the bottom; at top 12 the result 1024 is
    // brought down to 1023.
    if (n == visibleLines) {
        return fromBottom != 0 ? 1023 : 0;
    }
    // A top-down list may scroll one line past its last page: kept on the track.
    const int p = std::clamp(top * 1024 / (n - visibleLines), 0, 1023);
    return fromBottom != 0 ? 1023 - p : p;
}

const char* ScreenListBox::ItemText(int index) const
{
    if (items == nullptr || *items == nullptr || index < 0 || index >= Count()) {
        return "";
    }
    const char* text = (*items)[index];
    return text != nullptr ? text : "";
}

// Without a flag array each item counts as enabled. The index is not checked, so test it first, as
// SelectLine does.
bool ScreenListBox::ItemEnabled(int index) const
{
    return enabled == nullptr || *enabled == nullptr || (*enabled)[index] == 1;
}

int ScreenListBox::ItemColour(int index) const
{
    // Tested before the selection, so a selected item that gets disabled is drawn in the disabled
    // colour.
    if (enabled != nullptr && *enabled != nullptr && index >= 0 && index < Count() && (*enabled)[index] == 0) {
        return disabledColour;
    }
    return index == selected ? selectedColour : normalColour;
}

void ScreenListBox::AddRegions()
{
    for (int line = 0; line < visibleLines; ++line) {
        char name[24];
        std::snprintf(name, sizeof name, "wlb%03d%03d", id, line);
        scrctrl::addRegion(name, x, y + line * lineHeight, width, lineHeight, LineCallback, id * 65536 + line);
    }
    if (scrollBar != nullptr) {
        scrollBar->AddRegions();
    }
}

void ScreenListBox::RemoveRegions()
{
    if (scrollBar != nullptr) {
        scrollBar->RemoveRegions();
    }
    // The names are rebuilt from visibleLines, which therefore must not change between AddRegions
    // and this.
    for (int line = 0; line < visibleLines; ++line) {
        char name[24];
        std::snprintf(name, sizeof name, "wlb%03d%03d", id, line);
        windowButtonDelete(name);
    }
}

void ScreenListBox::SelectLine(int line)
{
    // Lines below the last item have regions too. A click there gives -1, which clears the
    // selection and is reported to the page as -1; a click on a disabled item keeps the old
    // selection.
    int index = FirstShown() + line;
    if (index < 0 || index >= Count()) {
        index = -1;
    }
    if (index == selected) {
        return;
    }
    if (index != -1 && !ItemEnabled(index)) {
        return;
    }
    selected = index;
    controlContainer().MarkForRedraw();
    // Runs last, when `selected` already holds the new index, and nothing of the box is used after
    // it.
    if (selectedFn != nullptr) {
        selectedFn(index);
    }
}

int ScreenListBox::LineCallback(int value, int event)
{
    ControlContainer& c = controlContainer();
    ScreenListBox* box = c.FindListBox(value / 65536);
    if (box == nullptr || event != 1) {
        return 0;
    }
    if (c.HelpMode()) {
        box->ShowHelp();
    } else {
        box->SelectLine(value % 65536);
    }
    return 0;
}

void ScreenListBox::Draw()
{
    const scrctrl::FontScope scope(font);
    const int n = Count();
    auto drawItem = [this](int index, int line) {
        const int row = y + line * lineHeight;
        const int ink = ItemColour(index);
        // Clipped to the lobby's width and not to the box, so a long item runs on past the box's
        // right edge.
        scrctrl::drawText(ItemText(index), -1, x, row, kLobbyWidth, ink);
        if (secondColumn != nullptr && *secondColumn != nullptr && index < Count()) {
            const char* second = (*secondColumn)[index];
            scrctrl::drawText(second, -1, x + secondColumnX, row, kLobbyWidth, ink);
        }
    };
    if (fromBottom == 0) {
        const int last = LastShown();
        for (int index = FirstShown(), line = 0; index <= last; ++index, ++line) {
            drawItem(index, line);
        }
    } else if (n - top >= visibleLines) {
        for (int line = visibleLines - 1, index = n - top - 1; line >= 0; --line, --index) {
            drawItem(index, line);
        }
    } else {
        // Too few items to fill the box: they start at its first line, where FirstShown gives 0 as
        // well.
        for (int index = 0; index < n - top; ++index) {
            drawItem(index, index);
        }
    }
    if (scrollBar != nullptr) {
        scrollBar->Draw();
    }
}

// The arrays of strings and flags are reached through the page's own pointers, read again at each
// use. The page may put new arrays behind them, but the pointer variables must live as long as the
// box.
void ControlContainer::AddListBox(int id, int x, int y, int width, int height, char*** items, int* count,
                                  int normalColour, int selectedColour, int font, int fromBottom,
                                  ScreenSelectFn selected, char*** secondColumn, int secondColumnX,
                                  uint8_t** enabled, int disabledColour)
{
    auto box = std::make_unique<ScreenListBox>(id, x, y, width, height, items, count, normalColour, selectedColour,
                                               font, fromBottom, selected);
    box->secondColumn = secondColumn;
    box->secondColumnX = secondColumnX;
    box->enabled = enabled;
    box->disabledColour = disabledColour;
    listBoxes.push_back(std::move(box));
    if (messageBoxOpen == 0) {
        listBoxes.back()->AddRegions();
    }
    redraw = 1;
}

void ControlContainer::AttachScrollBar(int id, int x, int y, int width, int height, int arrowHeight, int thumbX,
                                       int thumbY, int thumbWidth, int thumbHeight)
{
    ScreenListBox* box = FindListBox(id);
    if (box == nullptr) {
        return;
    }
    if (box->scrollBar != nullptr) {
        // The old bar's regions go before the new bar is made, because both take their names from
        // the box's id; removed later, the new ones would go instead. The bar's destructor does
        // not remove regions.
        box->scrollBar->RemoveRegions();
        if (draggedScrollBar == box->scrollBar.get()) {
            draggedScrollBar = nullptr;
        }
        box->scrollBar.reset();
    }
    box->scrollBar =
        std::make_unique<ScreenScrollBar>(box, x, y, width, height, arrowHeight, thumbX, thumbY, thumbWidth, thumbHeight);
    if (messageBoxOpen == 0) {
        box->scrollBar->AddRegions();
    }
    redraw = 1;
}

// Does not call the page's selection callback and does not check the index; -1 selects nothing.
void ControlContainer::SetListSelection(int id, int index)
{
    if (ScreenListBox* box = FindListBox(id)) {
        if (box->selected != index) {
            box->selected = index;
            redraw = 1;
        }
    }
}

void ControlContainer::SetSecondColumn(int id, int xOffset, char*** strings)
{
    if (ScreenListBox* box = FindListBox(id)) {
        box->secondColumn = strings;
        box->secondColumnX = xOffset;
        redraw = 1;
    }
}

void ControlContainer::SetEnabledFlags(int id, uint8_t** enabled, int disabledColour)
{
    if (ScreenListBox* box = FindListBox(id)) {
        box->enabled = enabled;
        box->disabledColour = disabledColour;
        redraw = 1;
    }
}

// Returns the number of lines and hands the array and its strings to the caller, who releases them
// with std::free. Lines break at the character that no longer fits, whether or not a word ends
// there.
int ControlContainer::WrapText(int id, const char* text, char*** out)
{
    const char* source = text != nullptr ? text : "";
    char** lines = static_cast<char**>(std::calloc(kWrapLines, sizeof(char*)));
    *out = lines;
    const ScreenListBox* box = FindListBox(id);
    if (box == nullptr) {
        lines[0] = scrctrl::copyString(source);
        return 1;
    }
    const scrctrl::FontScope scope(box->font);
    const int width = box->width;
    // Measured in no font, the text stays whole.
    if (!scope.Loaded() || fontTextWidth(source) < width) {
        lines[0] = scrctrl::copyString(source);
        return 1;
    }
    int made = 0;
    const char* rest = source;
    // At most 15 lines are cut here; the last slot is kept for the rest, which stays whole even if
    // it is wider than the box.
    while (made < kWrapLines - 1 && fontTextWidth(rest) >= width) {
        const int n = static_cast<int>(std::strlen(rest));
        int j = 1;
        // Stops at the first j characters that reach the width. With characters of 8 pixels and a
        // width of 40 that is j = 5, so 4 are cut; a text of 12 characters becomes three lines of
        // 4.
        while (j < n && fontTextWidthN(rest, j) < width) {
            ++j;
        }
        // A first character wider than the box still goes on a line of its own, so every line
        // takes at least one character.
        const int cut = std::max(j - 1, 1);
        char* line = static_cast<char*>(std::malloc(static_cast<size_t>(cut) + 1));
        std::memcpy(line, rest, static_cast<size_t>(cut));
        line[cut] = '\0';
        lines[made++] = line;
        rest += cut;
    }
    lines[made++] = scrctrl::copyString(rest);
    return made;
}

// --- Scroll bars ---------------------------------------------------------------------------

ScreenScrollBar::ScreenScrollBar(ScreenListBox* box_, int x_, int y_, int width_, int height_, int arrowHeight_,
                                 int thumbX_, int thumbY_, int thumbWidth_, int thumbHeight_)
    : box(box_),
      x(x_),
      y(y_),
      width(width_),
      height(height_),
      arrowHeight(arrowHeight_),
      thumbX(thumbX_),
      thumbY(thumbY_),
      thumbWidth(thumbWidth_),
      thumbHeight(thumbHeight_)
{
}

ScreenScrollBar::~ScreenScrollBar()
{
    ControlContainer& c = controlContainer();
    if (c.draggedScrollBar == this) {
        c.draggedScrollBar = nullptr;
    }
}

// The three regions share the list box's id as their value, since a bar is found through its box.
// With height 100 and arrows of 12 the track between them is 76 high.
void ScreenScrollBar::AddRegions() const
{
    char name[16];
    scrollBarName(name, box->id, 'u');
    scrctrl::addRegion(name, x, y, width, arrowHeight, UpCallback, box->id);
    scrollBarName(name, box->id, 'd');
    scrctrl::addRegion(name, x, y + height - arrowHeight, width, arrowHeight, DownCallback, box->id);
    scrollBarName(name, box->id, 't');
    scrctrl::addRegion(name, x, y + arrowHeight, width, height - 2 * arrowHeight, TrackCallback, box->id);
}

void ScreenScrollBar::RemoveRegions() const
{
    char name[16];
    for (const char part : {'u', 'd', 't'}) {
        scrollBarName(name, box->id, part);
        windowButtonDelete(name);
    }
}

// Steps one line towards the first item. From the bottom that means raising top, as far as n - v:
// 12 with 20 items and 8 lines, where item 0 stands on the first line.
void ScreenScrollBar::StepBack() const
{
    const int n = box->Count();
    const int v = box->visibleLines;
    int& top = box->top;
    if (box->fromBottom != 0 ? top < n - v : top > 0) {
        top += box->fromBottom != 0 ? 1 : -1;
        controlContainer().MarkForRedraw();
    }
}

void ScreenScrollBar::StepForward() const
{
    const int n = box->Count();
    const int v = box->visibleLines;
    int& top = box->top;
    // A top-down list can scroll one line past its last full page.
    if (box->fromBottom != 0 ? top > 0 : top < n - v + 1) {
        top += box->fromBottom != 0 ? -1 : 1;
        controlContainer().MarkForRedraw();
    }
}

void ScreenScrollBar::SetPressed(bool up, bool pressed)
{
    uint8_t& flag = up ? upPressed : downPressed;
    const uint8_t value = pressed ? 1 : 0;
    if (flag != value) {
        flag = value;
        controlContainer().MarkForRedraw();
    }
}

void ScreenScrollBar::StartDrag()
{
    controlContainer().draggedScrollBar = this;
    dragging = 1;
    dragY = ThumbY();
}

// Moves at most one line for each call, however far the pointer is. dragY is then read again from
// the thumb, so a list at its end does not gather up distance.
void ScreenScrollBar::Drag(int pointerY)
{
    if (pointerY < dragY) {
        StepBack();
    } else if (pointerY > dragY) {
        StepForward();
    }
    dragY = ThumbY();
}

int ScreenScrollBar::ThumbY() const
{
    // The 1 and the 2 keep a pixel free at both ends of the track. With y 50, height 200, arrows
    // of 12 and a thumb of 20 there are 154 pixels to move in; position 256 gives 50 + 12 + 1 + 38
    // = 101.
    return y + arrowHeight + 1 + (height - 2 * arrowHeight - thumbHeight - 2) * box->ScrollPosition() / 1024;
}

void ScreenScrollBar::Draw() const
{
    if (upPressed != 0) {
        scrctrl::cutPressed(x, y, width, arrowHeight, x, y);
    }
    if (downPressed != 0) {
        scrctrl::cutPressed(x, y + height - arrowHeight, width, arrowHeight, x, y + height - arrowHeight);
    }
    // thumbX is both the column in the pressed picture and the column in the window, so the
    // thumb's picture has to lie straight above or below its track.
    scrctrl::cutPressed(thumbX, thumbY, thumbWidth, thumbHeight, thumbX, ThumbY());
}

namespace {

// The scroll bar of the list box with the id, or null when there is none or help mode took the
// event (a click shows the list box's help).
ScreenScrollBar* barFor(int value, int event)
{
    ControlContainer& c = controlContainer();
    ScreenListBox* box = c.FindListBox(value);
    if (box == nullptr || box->scrollBar == nullptr) {
        return nullptr;
    }
    if (c.HelpMode()) {
        if (event == 1) {
            box->ShowHelp();
        }
        return nullptr;
    }
    return box->scrollBar.get();
}

// The arrows: press shows the pressed look, the click steps, leaving takes the look away.
int arrowEvent(int value, int event, bool up)
{
    ScreenScrollBar* found = barFor(value, event);
    if (found == nullptr) {
        return 0;
    }
    ScreenScrollBar& bar = *found;
    switch (event) {
    case 0:
        bar.SetPressed(up, true);
        break;
    case 1:
        // Released before the step, so the pressed look ends even when the list cannot move
        // further.
        bar.SetPressed(up, false);
        if (up) {
            bar.StepBack();
        } else {
            bar.StepForward();
        }
        break;
    case 3:
        bar.SetPressed(up, false);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

int ScreenScrollBar::UpCallback(int value, int event)
{
    return arrowEvent(value, event, true);
}

int ScreenScrollBar::DownCallback(int value, int event)
{
    return arrowEvent(value, event, false);
}

int ScreenScrollBar::TrackCallback(int value, int event)
{
    ScreenScrollBar* bar = barFor(value, event);
    // A press anywhere on the track starts the drag without moving the list; the steps come from
    // Drag.
    if (bar != nullptr && event == 0) {
        bar->StartDrag();
    }
    return 0;
}
