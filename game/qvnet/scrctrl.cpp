// The control container: the page's pictures, the lists of controls by kind, the draw and input
// passes, help mode and the modal message box.
#include "game/qvnet/scrctrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/qvnet/scrctrl_internal.h"
#include "game/qvnet/session.h"
#include "game/base/bmp.h"
#include "game/sound/mousemgr.h"
#include "game/ui/window.h"
#include "host/host_time.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/mouse.h"

namespace {

// The name is shared by ShowMessageBox, which creates the window button, and CloseMessageBox,
// which deletes it.
constexpr char kMessageBoxRegion[] = "ws_messagebox";
constexpr int kMessageBoxX = 133;
constexpr int kMessageBoxY = 112;
constexpr int kMessageBoxColumn = 380;
// One byte less than the line buffer in drawText, which leaves room for the terminator.
constexpr int kMessageBoxLine = 1023;
// The ship display draws a frame of its own at most this often (milliseconds).
constexpr uint32_t kShipFrameMs = 32;

ControlContainer g_container;

// The width is widened to size_t before the multiplication; the result is 640 * 480 = 307200, one
// byte a pixel.
size_t pictureBytes()
{
    return static_cast<size_t>(kLobbyWidth) * kLobbyHeight;
}

// A picture as a 640 x 480 block: a smaller one is padded with 0, a larger one cut. Blank (all
// 0) when it does not load.
std::unique_ptr<uint8_t[]> loadPicture(const char* name)
{
    // The trailing parentheses zero the block, so uncovered rows and columns, or a picture that
    // fails to load, read as colour 0. The result is therefore never null, and Load relies on
    // that.
    std::unique_ptr<uint8_t[]> block(new uint8_t[pictureBytes()]());
    int w = 0;
    int h = 0;
    uint8_t* pixels = name != nullptr ? imageLoad(name, &w, &h) : nullptr;
    if (pixels == nullptr) {
        debug_print("ControlContainer::Load: cannot load %s\n", name != nullptr ? name : "(null)");
        return block;
    }
    const int rows = std::min(h, kLobbyHeight);
    const int cols = std::min(w, kLobbyWidth);
    // Source rows are w bytes apart and block rows 640. An 800 x 600 picture keeps its top left
    // 640 x 480: row 2 is read from offset 1600 and written at 1280.
    for (int r = 0; r < rows; ++r) {
        std::memcpy(block.get() + static_cast<size_t>(r) * kLobbyWidth, pixels + static_cast<size_t>(r) * w,
                    static_cast<size_t>(cols));
    }
    imageFree(pixels);
    return block;
}

// The box opens under the pointer, often from the release of the click that asked for it: only
// a release that follows a press on the box itself closes it.
bool g_boxPressed = false;

// Event 0 is the press and event 1 the release. The flag is not cleared here; ShowMessageBox
// clears it for each new box.
int messageBoxCallback(int, int event)
{
    ControlContainer& c = controlContainer();
    if (event == 0) {
        g_boxPressed = true;
    } else if (event == 1 && g_boxPressed && c.MessageBoxOpen()) {
        c.CloseMessageBox();
    }
    return 0;
}

// Runs once the help box has been closed, so one look at a help text ends help mode and brings the
// normal pointer back.
void helpContinuation()
{
    controlContainer().SetHelpMode(0);
}

// A linear search in list order: with duplicate ids the first one wins, and an absent id gives
// null. The pointer is borrowed and dies with the control.
template <typename T>
T* findById(const std::vector<std::unique_ptr<T>>& list, int id)
{
    for (const auto& c : list) {
        if (c->id == id) {
            return c.get();
        }
    }
    return nullptr;
}

}  // namespace

ControlContainer& controlContainer()
{
    return g_container;
}

namespace scrctrl {

// Copies a rectangle of a 640 x 480 picture into the window, treating colour 0 as transparent.
// Source and target may lie partly outside: left and topRow skip what falls before either edge,
// right and bottom stop at the nearer end. With sx 600 and w 100, at most 40 columns are copied; a
// rectangle wholly outside leaves an empty range and nothing is drawn.
void cutPicture(const uint8_t* picture, int sx, int sy, int w, int h, int dx, int dy)
{
    uint8_t* window = windowGetBuffer();
    const int ww = windowGetWidth();
    const int wh = windowGetHeight();
    if (picture == nullptr || window == nullptr) {
        return;
    }
    // Cut the rectangle at the picture's edges, then at the window's.
    int left = std::max({0, -sx, -dx});
    int topRow = std::max({0, -sy, -dy});
    const int right = std::min({w, kLobbyWidth - sx, ww - dx});
    const int bottom = std::min({h, kLobbyHeight - sy, wh - dy});
    for (int r = topRow; r < bottom; ++r) {
        const uint8_t* from = picture + static_cast<size_t>(sy + r) * kLobbyWidth + sx;
        uint8_t* to = window + static_cast<size_t>(dy + r) * ww + dx;
        for (int i = left; i < right; ++i) {
            if (from[i] != 0) {
                to[i] = from[i];
            }
        }
    }
}

void cutPressed(int sx, int sy, int w, int h, int dx, int dy)
{
    cutPicture(controlContainer().PressedPicture(), sx, sy, w, h, dx, dy);
}

// Draws with the current font, so callers select it first. A negative n means the whole text; a
// larger n than the text is cut to its length, which also means the text must be terminated. Text
// starting left of or above the window, or without a full line height below y, is dropped
// entirely, while the right side is clipped.
void drawText(const char* text, int n, int x, int y, int clipWidth, int colour)
{
    uint8_t* window = windowGetBuffer();
    const int ww = windowGetWidth();
    const int wh = windowGetHeight();
    if (text == nullptr || window == nullptr || x < 0 || y < 0 || y + font_height() > wh || x >= ww) {
        return;
    }
    const int limit = std::min(clipWidth, ww - x);
    if (limit <= 0) {
        return;
    }
    // The font layer gets a terminated string, so a part of a longer text has to be copied out
    // first. Anything past 1023 bytes is cut.
    char line[1024];
    const size_t length = n < 0 ? std::strlen(text) : std::min(static_cast<size_t>(n), std::strlen(text));
    const size_t kept = std::min(length, sizeof line - 1);
    std::memcpy(line, text, kept);
    line[kept] = '\0';
    font_draw_text(window + static_cast<size_t>(y) * ww + x, line, limit, ww, colour & 0xFF);
}

// The current font must be read before font_select changes it. Members are initialised in
// declaration order, so previous_ has to be declared ahead of loaded_.
FontScope::FontScope(int font) : previous_(font_get_current()), loaded_(font_select(font) == 0) {}

// Restores the earlier font even when the new one did not load, so early returns in the drawing
// code need no clean-up.
FontScope::~FontScope()
{
    font_select(previous_);
}

void addRegion(const char* name, int x, int y, int width, int height, WindowButtonCallback callback, int value)
{
    windowButtonAddHotspot(name, x, y, width, height, 0);
    if (callback != nullptr) {
        windowButtonSetCallback(name, callback, value);
    }
}

int black()
{
    return color_index_of_rgb555(0);
}

// The copy comes from malloc and must be released with std::free, not delete. Null stays null, but
// an empty string gives a real one-byte copy, which ShowHelp counts as present.
char* copyString(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

}  // namespace scrctrl

ScreenControl::ScreenControl(int id_, int x_, int y_, int width_, int height_)
    : id(id_), x(x_), y(y_), width(width_), height(height_)
{
}

ScreenControl::~ScreenControl()
{
    std::free(helpTitle);
    std::free(helpText);
}

// The old strings are freed before the new ones are copied, so the arguments must not point at
// this control's own help strings.
void ScreenControl::SetHelp(const char* title, const char* text)
{
    std::free(helpTitle);
    std::free(helpText);
    helpTitle = scrctrl::copyString(title);
    helpText = scrctrl::copyString(text);
}

// With either string missing no box opens, so helpContinuation does not run and help mode stays as
// it was.
void ScreenControl::ShowHelp() const
{
    if (helpTitle != nullptr && helpText != nullptr) {
        controlContainer().ShowMessageBox(helpTitle, helpText, helpContinuation);
    }
}

// Starts by emptying the container, so a page has to add its controls after this call, not before
// it.
void ControlContainer::Load(const char* pressedName, const char* normalName)
{
    Clear();
    normal = loadPicture(normalName);
    pressed = loadPicture(pressedName);
    messageBox = loadPicture("mp/msgbox.gfx");
    // The backdrop shows through wherever the page's picture is empty.
    const std::unique_ptr<uint8_t[]> backdrop = loadPicture("mp/bg.gfx");
    // The merge is done once here, which lets Draw copy the finished page with plain memcpy. The
    // backdrop itself is released on return.
    for (size_t i = 0; i < pictureBytes(); ++i) {
        if (normal[i] == 0) {
            normal[i] = backdrop[i];
        }
    }
    redraw = 1;
}

// The borrowed pointers are dropped before the lists that own their targets, so none is left
// pointing at a destroyed control.
void ControlContainer::Clear()
{
    draggedScrollBar = nullptr;
    draggedSlider = nullptr;
    focused = nullptr;
    buttons.clear();
    images.clear();
    shipDisplay.reset();
    textInputs.clear();
    texts.clear();
    listBoxes.clear();
    sliders.clear();
    // Closed after the lists are emptied: AddAllRegions then finds no control to give regions to,
    // and there is no ship display to resume. A pending continuation still runs.
    if (messageBoxOpen != 0) {
        CloseMessageBox();
    }
    normal.reset();
    pressed.reset();
    messageBox.reset();
}

ScreenButton* ControlContainer::FindButton(int id) const
{
    return findById(buttons, id);
}

ScreenImage* ControlContainer::FindImage(int id) const
{
    return findById(images, id);
}

ScreenTextControl* ControlContainer::FindText(int id) const
{
    return findById(texts, id);
}

ScreenSlider* ControlContainer::FindSlider(int id) const
{
    return findById(sliders, id);
}

ScreenListBox* ControlContainer::FindListBox(int id) const
{
    return findById(listBoxes, id);
}

ScreenTextInputControl* ControlContainer::FindTextInput(int id) const
{
    return findById(textInputs, id);
}

// An unknown kind or id is ignored without a message. Images, sliders and the ship display cannot
// be given help through here.
void ControlContainer::SetHelp(int kind, int id, const char* title, const char* text)
{
    ScreenControl* control = nullptr;
    switch (kind) {
    case kHelpButton:
        control = FindButton(id);
        break;
    case kHelpTextInput:
        control = FindTextInput(id);
        break;
    case kHelpText:
        control = FindText(id);
        break;
    case kHelpListBox:
        control = FindListBox(id);
        break;
    default:
        break;
    }
    if (control != nullptr) {
        control->SetHelp(title, text);
    }
}

// Repaints the whole page when redraw is set. Otherwise the ship display, if there is one and no
// box covers it, may draw a frame alone. A frame last drawn at 1000 ms is not renewed at 1032 but
// is at 1033.
void ControlContainer::Draw()
{
    if (shipDisplay != nullptr && messageBoxOpen == 0) {
        if (redraw == 0) {
            if (host_time_ms() - shipDisplay->LastFrame() > kShipFrameMs) {
                shipDisplay->Draw();
            }
            // Checked again because the ship display's own drawing may have asked for a full pass.
            if (redraw == 0) {
                return;
            }
        }
    } else if (redraw == 0) {
        return;
    }
    uint8_t* window = windowGetBuffer();
    // Without a window the request stays set, so a later call draws the page.
    if (window == nullptr) {
        return;
    }
    if (normal != nullptr) {
        const int ww = windowGetWidth();
        const int rows = std::min(windowGetHeight(), kLobbyHeight);
        const int cols = std::min(ww, kLobbyWidth);
        for (int r = 0; r < rows; ++r) {
            std::memcpy(window + static_cast<size_t>(r) * ww, normal.get() + static_cast<size_t>(r) * kLobbyWidth,
                        static_cast<size_t>(cols));
        }
    }
    // The drawing order decides what covers what: each later list paints over the earlier ones,
    // and the message box or the ship display comes last.
    for (const auto& c : buttons) {
        c->Draw();
    }
    for (const auto& c : images) {
        c->Draw();
    }
    for (const auto& c : textInputs) {
        c->Draw();
    }
    for (const auto& c : texts) {
        c->Draw();
    }
    for (const auto& c : listBoxes) {
        c->Draw();
    }
    for (const auto& c : sliders) {
        c->Draw();
    }
    if (messageBoxOpen != 0) {
        DrawMessageBox();
    } else if (shipDisplay != nullptr) {
        shipDisplay->Draw();
    }
    windowDraw();
    // Cleared at the end, so a mark made while the controls draw does not cause another full pass.
    redraw = 0;
}

// Advances a running drag, then feeds the key to the focused text input. Drags come first and need
// no key, so this has to be called every frame. The code is returned unchanged whether or not an
// input used it.
int ControlContainer::HandleInput(int code)
{
    if (draggedScrollBar != nullptr || draggedSlider != nullptr) {
        int mx = 0;
        int my = 0;
        mouse_get_position(&mx, &my);
        // The pointer is turned into window coordinates, the ones the controls are placed in.
        mx -= windowGetX();
        my -= windowGetY();
        const bool held = (mouse_get_buttons() & 5) != 0;
        // The bar moves before the button state is considered, so the pass that sees the release
        // still applies the last position. The slider below works the same way.
        if (ScreenScrollBar* bar = draggedScrollBar) {
            bar->Drag(my);
            if (!held) {
                bar->dragging = 0;
                draggedScrollBar = nullptr;
            }
        }
        if (ScreenSlider* slider = draggedSlider) {
            slider->Nudge(mx);
            if (!held) {
                slider->dragging = 0;
                draggedSlider = nullptr;
            }
        }
    }
    ScreenTextInputControl* input = focused;
    if (input == nullptr || code == -1 || code == -2) {
        return code;
    }
    switch (code) {
    // Backspace is a step left followed by a delete; at the start there is nothing before the
    // cursor, so both are skipped.
    case 8:
        if (!input->AtStart()) {
            input->Left();
            input->DeleteAtCursor();
        }
        break;
    // Tab moves to the next input in list order and wraps: with three inputs, index 2 gives 3,
    // which is out of range and becomes 0.
    case 9: {
        const auto at = std::find_if(textInputs.begin(), textInputs.end(),
                                     [input](const auto& c) { return c.get() == input; });
        const size_t next = at == textInputs.end() ? 0 : static_cast<size_t>(at - textInputs.begin() + 1);
        FocusOn(textInputs[next < textInputs.size() ? next : 0].get());
        break;
    }
    case 13:
    case 27:
        // The control keeps its focused look but takes no keys until one is focused again.
        if (!input->KeepsFocus()) {
            focused = nullptr;
        }
        break;
    case 327:
        input->Home();
        break;
    case 335:
        input->End();
        break;
    case 331:
        input->Left();
        break;
    case 333:
        input->Right();
        break;
    case 339:
        input->DeleteAtCursor();
        break;
    default:
        // A key the input cannot take returns here, before redraw is set, so it costs no repaint.
        if (code < 0 || code > 255 || !textInputCharAllowed(code)) {
            return code;
        }
        input->Insert(code);
        input->Right();
        break;
    }
    redraw = 1;
    return code;
}

void ControlContainer::FocusOn(ScreenTextInputControl* input)
{
    // One left without the focus by enter keeps its look until another takes the focus: only one
    // caret is ever shown.
    for (const auto& t : textInputs) {
        t->focused = 0;
    }
    // The container's pointer decides who receives keys, the control's flag who looks focused.
    // Null takes both away from all inputs.
    focused = input;
    if (input != nullptr) {
        input->focused = 1;
    }
}

// Acts on a change of state alone, so repeated calls do not set the pointer picture again.
void ControlContainer::SetHelpMode(int on)
{
    if (on != 0 && helpMode == 0) {
        helpMode = 1;
        mouseSetFrame("nethelp.mdf", 0);
    } else if (on == 0 && helpMode != 0) {
        helpMode = 0;
        mouseSetFrame("default.mdf", 0);
    }
}

// Takes the mouse away from the controls while a box is open. Images and the ship display are left
// out because they create no regions.
void ControlContainer::RemoveAllRegions()
{
    for (const auto& c : buttons) {
        c->RemoveRegions();
    }
    for (const auto& c : textInputs) {
        c->RemoveRegions();
    }
    for (const auto& c : texts) {
        c->RemoveRegions();
    }
    for (const auto& c : listBoxes) {
        c->RemoveRegions();
    }
    for (const auto& c : sliders) {
        c->RemoveRegions();
    }
}

// Must cover the same lists as RemoveAllRegions; a kind missing here would stop reacting to the
// mouse after the first message box.
void ControlContainer::AddAllRegions()
{
    for (const auto& c : buttons) {
        c->AddRegions();
    }
    for (const auto& c : textInputs) {
        c->AddRegions();
    }
    for (const auto& c : texts) {
        c->AddRegions();
    }
    for (const auto& c : listBoxes) {
        c->AddRegions();
    }
    for (const auto& c : sliders) {
        c->AddRegions();
    }
}

void ControlContainer::ShowMessageBox(const char* title, const char* text, ScreenContinuationFn next)
{
    // Copied first: the strings may be the help of a control or the text of the open box.
    char* titleCopy = scrctrl::copyString(title);
    char* textCopy = scrctrl::copyString(text);
    // Closing the open box runs its continuation and gives the controls their regions back. Both
    // must happen before the new continuation is stored and the regions are removed below.
    if (messageBoxOpen != 0) {
        CloseMessageBox();
    }
    if (shipDisplay != nullptr) {
        shipDisplay->Suspend();
    }
    RemoveAllRegions();
    continuation = next;
    messageBoxOpen = 1;
    std::free(messageTitle);
    std::free(messageText);
    messageTitle = titleCopy;
    messageText = textCopy;
    g_boxPressed = false;
    // The region spans the whole page, so a click anywhere closes the box, not just one on its
    // picture.
    scrctrl::addRegion(kMessageBoxRegion, 0, 0, kLobbyWidth, kLobbyHeight, messageBoxCallback, 0);
    redraw = 1;
}

void ControlContainer::CloseMessageBox()
{
    if (messageBoxOpen == 0) {
        return;
    }
    messageBoxOpen = 0;
    std::free(messageTitle);
    std::free(messageText);
    messageTitle = nullptr;
    messageText = nullptr;
    windowButtonDelete(kMessageBoxRegion);
    AddAllRegions();
    if (shipDisplay != nullptr) {
        shipDisplay->Resume();
    }
    redraw = 1;
    // The pointer is cleared before the call because the continuation may open another box;
    // clearing it afterwards would wipe out the one that box has just stored.
    if (continuation != nullptr) {
        const ScreenContinuationFn next = continuation;
        continuation = nullptr;
        next();
    }
}

void ControlContainer::DrawMessageBox() const
{
    scrctrl::cutPicture(messageBox.get(), 0, 0, kLobbyWidth, kLobbyHeight, 0, 0);
    const scrctrl::FontScope font(kLobbyLabelFont);
    if (!font.Loaded()) {
        return;
    }
    const int h = font_height();
    const int ink = scrctrl::black();
    if (messageTitle != nullptr) {
        const int w = font_text_width(messageTitle);
        // A title 100 pixels wide gets an indent of (380 - 100) / 2 = 140 and starts at x 273 with
        // 240 pixels left. One of 380 or more starts at the left edge and is clipped.
        const int indent = w < kMessageBoxColumn ? (kMessageBoxColumn - w) / 2 : 0;
        scrctrl::drawText(messageTitle, -1, kMessageBoxX + indent, kMessageBoxY + h, kMessageBoxColumn - indent, ink);
    }
    if (messageText == nullptr) {
        return;
    }
    // The title sits one line height below the top and the text three, leaving one blank line
    // between them.
    int row = kMessageBoxY + 3 * h;
    // Lines break at line feeds alone; there is no wrapping, and a line wider than the column is
    // clipped. An empty line still takes up a row, and the piece after the last line feed is drawn
    // before the loop ends.
    for (const char* line = messageText;; row += h) {
        const char* end = std::strchr(line, '\n');
        const int n = end != nullptr ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
        scrctrl::drawText(line, std::min(n, kMessageBoxLine), kMessageBoxX, row, kMessageBoxColumn, ink);
        if (end == nullptr) {
            break;
        }
        line = end + 1;
    }
}
