// Text inputs editing a buffer of the page, and the ship display: a model turning over the star
// map in a rectangle of the page.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/light.h"
#include "engine/object.h"
#include "game/qvnet/scrctrl.h"
#include "game/qvnet/scrctrl_internal.h"
#include "game/scene/viewer.h"
#include "game/ship/ship.h"
#include "game/base/fontmgr.h"
#include "game/base/driver.h"
#include "game/space/starmap.h"
#include "game/ui/window.h"
#include "host/host_time.h"
#include "zwk/color.h"
#include "zwk/font.h"

namespace {

constexpr float kShipMapZoom = 2.73f;
constexpr float kShipAmbient = 0.5f;
constexpr uint32_t kShownInViewer = 0x40000000;
// The longest masked text drawn; passwords hold 24 characters.
constexpr int kMaskedMax = 63;
// Pure green in the 32K colour table.
constexpr uint32_t kViewerGreen = 992;

}  // namespace

// --- Text inputs ---------------------------------------------------------------------------

ScreenTextInputControl::ScreenTextInputControl(int id_, int x_, int y_, int width_, int height_, int capacity_,
                                               char* buffer_, int keepFocus_, int font_, int colour_)
    : ScreenControl(id_, x_, y_, width_, height_),
      font(font_),
      colour(colour_),
      buffer(buffer_),
      capacity(capacity_),
      keepFocus(keepFocus_ != 0 ? 1 : 0)
{
    // The count stops at capacity, so a buffer without an end is not read past its last byte; a
    // negative capacity counts as 0.
    length = buffer != nullptr ? static_cast<int>(strnlen(buffer, static_cast<size_t>(std::max(capacity, 0)))) : 0;
    // A text that fills the buffer without its end is cut to what the buffer holds.
    if (buffer != nullptr && capacity > 0 && length >= capacity) {
        // With capacity 8 and 8 characters without an end, length becomes 7 and buffer[7] the end.
        // For a positive capacity 0 <= cursor <= length <= capacity - 1 then holds, and the
        // editing methods below rely on it.
        length = capacity - 1;
        buffer[length] = '\0';
    }
    cursor = length;
}

// The buffer belongs to the page, which must keep it alive as long as the control; it is not freed
// here.
ScreenTextInputControl::~ScreenTextInputControl()
{
    RemoveRegions();
}

void ScreenTextInputControl::AddRegions()
{
    char name[16];
    std::snprintf(name, sizeof name, "wti%03d", id);
    scrctrl::addRegion(name, x, y, width, height, Callback, id);
}

void ScreenTextInputControl::RemoveRegions()
{
    char name[16];
    std::snprintf(name, sizeof name, "wti%03d", id);
    windowButtonDelete(name);
}

int ScreenTextInputControl::Callback(int value, int event)
{
    ControlContainer& c = controlContainer();
    ScreenTextInputControl* input = c.FindTextInput(value);
    if (input == nullptr || event != 1) {
        return 0;
    }
    if (c.HelpMode()) {
        input->ShowHelp();
    } else {
        c.FocusTextInput(value);
    }
    return 0;
}

void ScreenTextInputControl::Left()
{
    if (cursor > 0) {
        --cursor;
    }
}

void ScreenTextInputControl::Right()
{
    if (cursor < length) {
        ++cursor;
    }
}

void ScreenTextInputControl::DeleteAtCursor()
{
    if (buffer == nullptr || cursor >= length) {
        return;
    }
    // The count takes in the end of the string. With "abcd" and the cursor at 1, the 3 bytes "cd"
    // and the end move down by one and leave "acd"; the cursor stays where it is.
    std::memmove(buffer + cursor, buffer + cursor + 1, static_cast<size_t>(length - cursor));
    --length;
}

// Leaves the cursor before the new character; Right() steps past it. Nothing is inserted with the
// cursor at the last place of the buffer, which is kept for the end of the string.
void ScreenTextInputControl::Insert(int character)
{
    if (buffer == nullptr || cursor >= capacity - 1) {
        return;
    }
    // With capacity 5, "abcd" and the cursor at 1, grown stays 4 and 2 bytes move up, so inserting
    // x gives "axbc". The count cannot be negative, as the cursor is at most length and at most
    // capacity - 2.
    const int grown = std::min(length + 1, capacity - 1);
    // When the text was full its last character drops off the end.
    std::memmove(buffer + cursor + 1, buffer + cursor, static_cast<size_t>(grown - cursor - 1));
    buffer[cursor] = static_cast<char>(character);
    length = grown;
    buffer[length] = '\0';
}

void ScreenTextInputControl::Draw()
{
    if (buffer == nullptr) {
        return;
    }
    const scrctrl::FontScope scope(font);
    if (!scope.Loaded()) {
        return;
    }
    const char* text = buffer;
    int shownLength = length;
    int shownCursor = cursor;
    char stars[kMaskedMax + 1];
    // The stars replace the text for drawing and for measuring, so the caret stands where the
    // stars end and not where the real letters would. The buffer itself is untouched.
    if (masked != 0) {
        shownLength = std::min(length, kMaskedMax);
        shownCursor = std::min(cursor, shownLength);
        std::memset(stars, '*', static_cast<size_t>(shownLength));
        stars[shownLength] = '\0';
        text = stars;
    }
    if (focused == 0) {
        scrctrl::drawText(text, -1, x, y, width, colour);
        return;
    }
    // The shown part starts where the text up to and with the cursor's character fits; at the
    // end of the text the caret itself is that character, so it never falls outside.
    const int atCursor = shownCursor < shownLength ? fontTextWidthN(text + shownCursor, 1) : fontTextWidth("_");
    int start = 0;
    // With characters and caret 8 pixels wide, width 40 and the cursor at the end of 10
    // characters, start goes up to 6: four characters take 32 pixels and the caret the last 8.
    while (start < shownCursor && fontTextWidthN(text + start, shownCursor - start) + atCursor > width) {
        ++start;
    }
    scrctrl::drawText(text + start, -1, x, y, width, colour);
    const int caret = fontTextWidthN(text + start, shownCursor - start);
    if (caret < width) {
        scrctrl::drawText("_", -1, x + caret, y, width - caret, colour);
    }
}

void ControlContainer::AddTextInput(int id, int x, int y, int width, int height, int capacity, char* buffer,
                                    int takeFocus, int keepFocus, int font, int colour)
{
    const bool first = textInputs.empty();
    textInputs.push_back(
        std::make_unique<ScreenTextInputControl>(id, x, y, width, height, capacity, buffer, keepFocus, font, colour));
    if (messageBoxOpen == 0) {
        textInputs.back()->AddRegions();
    }
    // The first input of a page gets the focus even when takeFocus is 0. The bare pointer given to
    // FocusOn stays good when the vector grows, since the inputs are held by unique_ptr.
    if (first || takeFocus != 0) {
        FocusOn(textInputs.back().get());
    }
    redraw = 1;
}

void ControlContainer::ClearTextInput(int id)
{
    if (ScreenTextInputControl* input = FindTextInput(id)) {
        input->length = 0;
        input->cursor = 0;
        if (input->buffer != nullptr && input->capacity > 0) {
            input->buffer[0] = '\0';
        }
        redraw = 1;
    }
}

void ControlContainer::MaskTextInput(int id)
{
    if (ScreenTextInputControl* input = FindTextInput(id)) {
        input->masked = 1;
        redraw = 1;
    }
}

void ControlContainer::FocusTextInput(int id)
{
    if (ScreenTextInputControl* input = FindTextInput(id)) {
        FocusOn(input);
        redraw = 1;
    }
}

// --- Ship display --------------------------------------------------------------------------

ScreenShipDisplay::ScreenShipDisplay(int id_, int x_, int y_, int width_, int height_)
    : ScreenControl(id_, x_, y_, width_, height_),
      savedAmbient(lightGetAmbient()),
      lastFrame(host_time_ms()),
      carrier_(std::make_unique<Ship>())
{
    OpenScene();
}

ScreenShipDisplay::~ScreenShipDisplay()
{
    CloseViewer();
    mainSetViewRect(0, 0, 0, 0);
    starmapClose();
    lightSetAmbient(savedAmbient);
}

void ScreenShipDisplay::OpenScene()
{
    starmapSetZoom(kShipMapZoom);
    starmapOpen(nullptr, x, y, width, height, nullptr);
    mainSetViewRect(x, y, width, height);
}

void ScreenShipDisplay::CloseViewer()
{
    // The flag makes this do nothing without an open viewer, so ShowShip, Suspend and the
    // destructor can call it in either state.
    if (viewing_) {
        viewerClose(nullptr, 0);
        viewerResetStyle();
        viewing_ = false;
    }
}

void ScreenShipDisplay::ShowShip(Object3D* shown)
{
    CloseViewer();
    model = shown;
    if (model == nullptr) {
        return;
    }
    model->flags |= kShownInViewer;
    viewerSetStyle(-1, -1);
    viewerSetOwnFrame(1);
    // The viewer is given a ship and not a bare model; carrier_ is the ship that brings the model
    // to it.
    carrier_->model = model;
    // A result of 0 means the viewer opened. Draw and CloseViewer go by viewing_, so after a
    // failed open nothing is drawn and nothing closed.
    viewing_ = viewerOpen(carrier_.get(), nullptr, 0, x, y, width, height, color_index_of_rgb555(kViewerGreen), nullptr,
                          nullptr, nullptr) == 0;
    viewerSetIsolatedLighting(0);
    viewerSetPicking(0);
    lightSetAmbient(kShipAmbient);
    viewerSetSpin(8, 2);
    controlContainer().MarkForRedraw();
}

void ScreenShipDisplay::Draw()
{
    if (model != nullptr && viewing_) {
        lastFrame = host_time_ms();
        viewerDraw(nullptr, 0, nullptr);
    }
}

void ScreenShipDisplay::Suspend()
{
    CloseViewer();
    mainSetViewRect(0, 0, 0, 0);
    starmapClose();
    lightSetAmbient(savedAmbient);
}

void ScreenShipDisplay::Resume()
{
    // Read before ShowShip sets its own ambient light, and read anew because the light may have
    // changed since Suspend. Call this only after Suspend: with a ship on show it would save
    // kShipAmbient as the value to restore.
    savedAmbient = lightGetAmbient();
    OpenScene();
    ShowShip(model);
}

void ControlContainer::SetShipDisplay(int id, int x, int y, int width, int height)
{
    // The old display must be gone before the new one is built. Assigning alone would run the old
    // destructor last, closing the star map and clearing the view rectangle that the new display
    // had just set up.
    shipDisplay.reset();
    shipDisplay = std::make_unique<ScreenShipDisplay>(id, x, y, width, height);
    redraw = 1;
}

void ControlContainer::ShowShip(int id, Object3D* model)
{
    if (shipDisplay != nullptr && shipDisplay->id == id) {
        shipDisplay->ShowShip(model);
    }
}
