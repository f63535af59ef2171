// Push and toggle buttons, images, static texts and sliders of the lobby pages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/qvnet/scrctrl.h"
#include "game/qvnet/scrctrl_internal.h"
#include "game/ui/window.h"
#include "zwk/font.h"

namespace {

// Buttons keep this much room on each side of a label that does not fit; a label that fits
// only inside the button's edges ("Quick Match" on its 83-pixel button) keeps the edge alone, so
// that it shows whole.
constexpr int kLabelMargin = 10;
constexpr int kLabelEdge = 3;

// The id travels as the region's value and comes back as the first argument of the callback, which
// is how the static callbacks below find their control again.
void addRegion(const char* name, const ScreenControl& c, WindowButtonCallback callback)
{
    scrctrl::addRegion(name, c.x, c.y, c.width, c.height, callback, c.id);
}

}  // namespace

// --- Buttons -------------------------------------------------------------------------------

ScreenButton::ScreenButton(int id_, int x_, int y_, int width_, int height_, int kind_, ScreenClickFn click_)
    : ScreenControl(id_, x_, y_, width_, height_), click(click_), kind(kind_)
{
}

ScreenButton::~ScreenButton()
{
    RemoveRegions();
    std::free(label);
}

// The caller's `out` must have room for 16 characters. AddRegions and RemoveRegions both take the
// name from here, so id 7 gives "w007" in both and the region deleted is the one that was added.
// Two buttons must not share an id.
void ScreenButton::RegionName(char* out) const
{
    std::snprintf(out, 16, "w%03d", id);
}

void ScreenButton::AddRegions()
{
    char name[16];
    RegionName(name);
    // Kinds other than toggle and push have a window button that reacts to nothing.
    addRegion(name, *this, kind == kButtonToggle || kind == kButtonPush ? Callback : nullptr);
}

void ScreenButton::RemoveRegions()
{
    char name[16];
    RegionName(name);
    windowButtonDelete(name);
}

// Frees the old label before it copies, so text must not point into the button's own label. Null
// text leaves a null label, and Draw then writes nothing.
void ScreenButton::SetLabel(const char* text)
{
    std::free(label);
    label = scrctrl::copyString(text);
}

void ScreenButton::Toggle()
{
    on = on != 0 ? 0 : 1;
    controlContainer().MarkForRedraw();
}

void ScreenButton::Click() const
{
    if (click != nullptr) {
        click(id);
    }
}

// The value is the button's id; event tells press (0), click (1) and leaving (3) apart. The button
// is looked up anew at each event, so a region whose button is gone does nothing.
int ScreenButton::Callback(int value, int event)
{
    ControlContainer& c = controlContainer();
    ScreenButton* b = c.FindButton(value);
    if (b == nullptr) {
        return 0;
    }
    if (c.HelpMode()) {
        if (event == 1) {
            b->ShowHelp();
        }
        return 0;
    }
    if (b->kind == kButtonToggle) {
        if (event == 1) {
            b->Toggle();
            // Last: the callback may empty the container.
            b->Click();
        }
        return 0;
    }
    switch (event) {
    case 0:
        if (b->on == 0) {
            b->on = 1;
            c.MarkForRedraw();
        }
        break;
    case 1:
        // The look is released before Click(), because the page's callback may destroy this
        // button; after that call neither b nor its fields are used.
        if (b->on != 0) {
            b->on = 0;
            c.MarkForRedraw();
        }
        b->Click();
        break;
    case 3:
        if (b->on != 0) {
            b->on = 0;
            c.MarkForRedraw();
        }
        break;
    default:
        break;
    }
    return 0;
}

void ScreenButton::Draw()
{
    // Own faces win over the highlight. When neither applies nothing is cut, and what the window
    // already holds at this place stays as the button's look.
    if (hasFaces != 0) {
        if (on != 0) {
            scrctrl::cutPressed(pressedX, pressedY, width, height, x, y);
        } else {
            scrctrl::cutPressed(normalX, normalY, width, height, x, y);
        }
    } else if (on != 0 && highlight != 0) {
        // The pressed picture shows every button pressed at its own place.
        scrctrl::cutPressed(x, y, width, height, x, y);
    }
    if (label != nullptr) {
        const scrctrl::FontScope font(kLobbyLabelFont);
        const int d = font_text_width(label);
        // With width 83 the normal margin leaves 63 pixels. A label of 60 keeps margin 10 and is
        // centred at x + 11; one of 70 takes margin 3, fits the 77 pixels left and is centred at x
        // + 6; one of 80 starts at x + 3 and is clipped to 77.
        const int margin = d > width - 2 * kLabelMargin ? kLabelEdge : kLabelMargin;
        const int left = d > width - 2 * margin ? x + margin : x + (width - d) / 2;
        if (font.Loaded()) {
            scrctrl::drawText(label, -1, left, y + (height - font_height()) / 2 + 2, width - 2 * margin,
                              scrctrl::black());
        }
    }
    if (hasPicture != 0) {
        scrctrl::cutPressed(pictureX, pictureY, pictureWidth, pictureHeight, x + (width - pictureWidth) / 2,
                            y + (height - pictureHeight) / 2);
    }
}

// The container owns the button. While a message box is open no region is made, so the new button
// takes no clicks under the box.
void ControlContainer::AddButton(int id, int x, int y, int width, int height, int kind, ScreenClickFn click)
{
    buttons.push_back(std::make_unique<ScreenButton>(id, x, y, width, height, kind, click));
    if (messageBoxOpen == 0) {
        buttons.back()->AddRegions();
    }
}

void ControlContainer::SetButtonLabel(int id, const char* text)
{
    if (ScreenButton* b = FindButton(id)) {
        b->SetLabel(text);
        redraw = 1;
    }
}

// A sourceX of -1 takes the picture away, and Draw then ignores the stored rectangle. An id
// without a button is ignored, as in the setters below.
void ControlContainer::SetButtonPicture(int id, int sourceX, int sourceY, int width, int height)
{
    if (ScreenButton* b = FindButton(id)) {
        b->hasPicture = sourceX != -1 ? 1 : 0;
        b->pictureX = sourceX;
        b->pictureY = sourceY;
        b->pictureWidth = width;
        b->pictureHeight = height;
        redraw = 1;
    }
}

void ControlContainer::SetButtonFaces(int id, int normalX, int normalY, int pressedX, int pressedY)
{
    if (ScreenButton* b = FindButton(id)) {
        b->hasFaces = normalX != -1 ? 1 : 0;
        b->normalX = normalX;
        b->normalY = normalY;
        b->pressedX = pressedX;
        b->pressedY = pressedY;
        redraw = 1;
    }
}

void ControlContainer::SetButtonState(int id, int on)
{
    if (ScreenButton* b = FindButton(id)) {
        const uint8_t state = on != 0 ? 1 : 0;
        if (b->on != state) {
            b->on = state;
            redraw = 1;
        }
    }
}

void ControlContainer::SetButtonHighlight(int id, int on)
{
    if (ScreenButton* b = FindButton(id)) {
        const uint8_t flag = on != 0 ? 1 : 0;
        // The highlight shows only on a button that is on, so one that is off stores the flag
        // without asking for a redraw.
        if (b->highlight != flag && b->on != 0) {
            redraw = 1;
        }
        b->highlight = flag;
    }
}

// --- Images --------------------------------------------------------------------------------

ScreenImage::ScreenImage(int id_, int x_, int y_, int width_, int height_, int sourceX_, int sourceY_)
    : ScreenControl(id_, x_, y_, width_, height_), sourceX(sourceX_), sourceY(sourceY_)
{
}

void ScreenImage::Draw()
{
    if (sourceX != -1) {
        scrctrl::cutPressed(sourceX, sourceY, width, height, x, y);
    }
}

void ControlContainer::AddImage(int id, int x, int y, int width, int height, int sourceX, int sourceY)
{
    images.push_back(std::make_unique<ScreenImage>(id, x, y, width, height, sourceX, sourceY));
    redraw = 1;
}

void ControlContainer::SetImageSource(int id, int sourceX, int sourceY)
{
    if (ScreenImage* i = FindImage(id)) {
        i->sourceX = sourceX;
        i->sourceY = sourceY;
        redraw = 1;
    }
}

// --- Static texts --------------------------------------------------------------------------

ScreenTextControl::ScreenTextControl(int id_, int x_, int y_, int width_, int height_, int font_, int colour_,
                                     const char* text_)
    : ScreenControl(id_, x_, y_, width_, height_), font(font_), colour(colour_)
{
    SetString(text_);
}

ScreenTextControl::~ScreenTextControl()
{
    RemoveRegions();
    std::free(text);
}

// Null is stored as an empty string, so Draw can measure and write the text without a null test.
// The old copy is freed first, so value must not point into it.
void ScreenTextControl::SetString(const char* value)
{
    std::free(text);
    text = scrctrl::copyString(value != nullptr ? value : "");
}

int ScreenTextControl::Callback(int value, int event)
{
    ControlContainer& c = controlContainer();
    ScreenTextControl* t = c.FindText(value);
    // Static texts react only to help.
    if (t != nullptr && c.HelpMode() && event == 1) {
        t->ShowHelp();
    }
    return 0;
}

void ScreenTextControl::AddRegions()
{
    char name[16];
    std::snprintf(name, sizeof name, "wt%03d", id);
    addRegion(name, *this, Callback);
}

void ScreenTextControl::RemoveRegions()
{
    char name[16];
    std::snprintf(name, sizeof name, "wt%03d", id);
    windowButtonDelete(name);
}

void ScreenTextControl::Draw()
{
    const scrctrl::FontScope scope(font);
    if (!scope.Loaded()) {
        return;
    }
    const int w = font_text_width(text);
    int left = x;
    // 0 is left, 1 right and 2 centred; another value draws nothing. In a control 100 wide, a text
    // of 60 starts at x + 40 when right-aligned and at x + 20 when centred.
    if (alignment == 1) {
        left = x + width - w;
    } else if (alignment == 2) {
        left = x + (width - w) / 2;
    } else if (alignment != 0) {
        return;
    }
    // Clipped to the control: a text wider than it starts at its left edge.
    left = std::max(left, x);
    // The clip width is what remains from the start to the right edge. A right-aligned text of 140
    // in a control of 100 would start at x - 40; moved back to x, it loses its end instead.
    scrctrl::drawText(text, -1, left, y, x + width - left, colour);
}

void ControlContainer::AddText(int id, int x, int y, int width, int height, int font, int colour, const char* text)
{
    texts.push_back(std::make_unique<ScreenTextControl>(id, x, y, width, height, font, colour, text));
    if (messageBoxOpen == 0) {
        texts.back()->AddRegions();
    }
    redraw = 1;
}

void ControlContainer::SetText(int id, const char* text, int colour)
{
    if (ScreenTextControl* t = FindText(id)) {
        t->SetString(text);
        if (colour != 0) {
            t->colour = colour;
        }
        redraw = 1;
    }
}

void ControlContainer::SetTextAlignment(int id, int alignment)
{
    if (ScreenTextControl* t = FindText(id)) {
        t->alignment = alignment;
    }
}

// --- Sliders -------------------------------------------------------------------------------

ScreenSlider::ScreenSlider(int id_, int x_, int y_, int width_, int height_, int thumbX_, int thumbY_,
                           int thumbWidth_, int thumbHeight_, ScreenSliderFn changed_)
    : ScreenControl(id_, x_, y_, width_, height_),
      thumbX(thumbX_),
      thumbY(thumbY_),
      thumbWidth(thumbWidth_),
      thumbHeight(thumbHeight_),
      changed(changed_)
{
}

ScreenSlider::~ScreenSlider()
{
    RemoveRegions();
    // The container holds a bare pointer to the slider being dragged. It has to be cleared before
    // the slider goes, or its next use would reach freed memory.
    ControlContainer& c = controlContainer();
    if (c.draggedSlider == this) {
        c.draggedSlider = nullptr;
    }
}

void ScreenSlider::AddRegions()
{
    char name[16];
    // A list box's scroll bar names its track by the same pattern, so a slider must not have the
    // id of a list box with a scroll bar. The region covers the whole slider, not the thumb alone.
    std::snprintf(name, sizeof name, "wsb%03dt", id);
    addRegion(name, *this, Callback);
}

void ScreenSlider::RemoveRegions()
{
    char name[16];
    std::snprintf(name, sizeof name, "wsb%03dt", id);
    windowButtonDelete(name);
}

int ScreenSlider::Callback(int value, int event)
{
    ControlContainer& c = controlContainer();
    ScreenSlider* s = c.FindSlider(value);
    if (s != nullptr && !c.HelpMode() && event == 0) {
        s->StartDrag();
    }
    return 0;
}

void ScreenSlider::StartDrag()
{
    controlContainer().draggedSlider = this;
    dragging = 1;
    // From the thumb's left edge, not from the pointer.
    reference = offset + x;
}

// Moves the thumb a third of the way to the pointer at each call. With x 100, offset 30 and the
// pointer at 160 the first call gives offset 40, the next 46. The division drops fractions, so the
// thumb rests once it is within 2 pixels.
void ScreenSlider::Nudge(int pointerX)
{
    if (pointerX != reference) {
        // A negative Range() is raised to 0, because std::clamp needs an upper bound that is not
        // below the lower one.
        const int moved = std::clamp(offset + (pointerX - reference) / 3, 0, std::max(Range(), 0));
        if (moved != offset) {
            offset = moved;
            Notify();
            controlContainer().MarkForRedraw();
        }
    }
    reference = offset + x;
}

void ScreenSlider::Notify() const
{
    if (changed != nullptr) {
        changed(offset, 0, Range());
    }
}

void ScreenSlider::Draw()
{
    scrctrl::cutPressed(thumbX, thumbY, thumbWidth, thumbHeight, x + offset, y);
}

void ControlContainer::AddSlider(int id, int x, int y, int width, int height, int thumbX, int thumbY, int thumbWidth,
                                 int thumbHeight, ScreenSliderFn changed)
{
    sliders.push_back(
        std::make_unique<ScreenSlider>(id, x, y, width, height, thumbX, thumbY, thumbWidth, thumbHeight, changed));
    if (messageBoxOpen == 0) {
        sliders.back()->AddRegions();
    }
    redraw = 1;
}

// Does not call `changed`, so a page can set the position from that callback without calling
// itself again. The offset is stored as given; the caller keeps it within the range that
// GetSliderRange tells.
void ControlContainer::SetSliderPosition(int id, int offset)
{
    if (ScreenSlider* s = FindSlider(id)) {
        s->offset = offset;
        redraw = 1;
    }
}

void ControlContainer::GetSliderRange(int id, int* low, int* high)
{
    const ScreenSlider* s = FindSlider(id);
    if (low != nullptr) {
        *low = 0;
    }
    if (high != nullptr) {
        *high = s != nullptr ? s->Range() : 0;
    }
}
