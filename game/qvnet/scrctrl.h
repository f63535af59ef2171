// The multiplayer lobby's screen controls: buttons, images, static texts, sliders, list boxes with
// scroll bars, text inputs and the ship display, all kept in the one control container that also
// owns the page's pictures, the modal message box and help mode. The lobby pages fill the
// container on entry, call its draw and input passes every frame and empty it on leave. Controls
// draw into the current managed window and take the mouse through named window buttons of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct Object3D;
struct Ship;

constexpr int kLobbyWidth = 640;
constexpr int kLobbyHeight = 480;
// The font of button labels and the message box.
constexpr int kLobbyLabelFont = 110;

// Kinds that carry help texts (`ControlContainer::SetHelp`).
enum ScreenHelpKind : int {
    kHelpButton = 0,
    kHelpTextInput = 1,
    kHelpText = 2,
    kHelpListBox = 3,
};

// Button kinds.
constexpr int kButtonToggle = 0;
constexpr int kButtonPush = 1;

using ScreenClickFn = void (*)(int id);
using ScreenSelectFn = void (*)(int index);
using ScreenSliderFn = void (*)(int offset, int low, int high);
using ScreenContinuationFn = void (*)();

class ScreenControl {
public:
    ScreenControl(int id, int x, int y, int width, int height);
    ScreenControl(const ScreenControl&) = delete;
    ScreenControl& operator=(const ScreenControl&) = delete;
    virtual ~ScreenControl();

    virtual void Draw() = 0;
    // Creates (Add) or deletes (Remove) the control's window buttons; none by default.
    virtual void AddRegions() {}
    virtual void RemoveRegions() {}

    // Copies of both strings; a null argument clears that one.
    void SetHelp(const char* title, const char* text);
    // Shows the help in the message box when the control has both strings; else nothing.
    void ShowHelp() const;

    int id;
    int x, y, width, height;
    char* helpTitle = nullptr;  // owned
    char* helpText = nullptr;   // owned
};

class ScreenButton : public ScreenControl {
public:
    ScreenButton(int id, int x, int y, int width, int height, int kind, ScreenClickFn click);
    ~ScreenButton() override;
    void Draw() override;
    void AddRegions() override;
    void RemoveRegions() override;
    void SetLabel(const char* text);
    void Toggle();
    void Click() const;
    // "w%03d" into a buffer of at least 16 bytes.
    void RegionName(char* out) const;
    // The window layer's callback: value is the button id.
    static int Callback(int value, int event);

    uint8_t on = 0;
    uint8_t highlight = 1;
    ScreenClickFn click;
    char* label = nullptr;  // owned
    uint8_t hasPicture = 0;
    int pictureX = 0, pictureY = 0, pictureWidth = 0, pictureHeight = 0;
    uint8_t hasFaces = 0;
    int normalX = 0, normalY = 0, pressedX = 0, pressedY = 0;
    int kind;
};

class ScreenImage : public ScreenControl {
public:
    ScreenImage(int id, int x, int y, int width, int height, int sourceX, int sourceY);
    void Draw() override;

    int sourceX, sourceY;  // source x -1: nothing drawn
};

class ScreenTextControl : public ScreenControl {
public:
    ScreenTextControl(int id, int x, int y, int width, int height, int font, int colour, const char* text);
    ~ScreenTextControl() override;
    void Draw() override;
    void AddRegions() override;
    void RemoveRegions() override;
    // Replaces the text by a copy without a redraw.
    void SetString(const char* text);
    static int Callback(int value, int event);

    int font;
    int colour;
    char* text = nullptr;  // owned, never null
    int alignment = 0;     // 0 left, 1 right, 2 centred
};

class ScreenSlider : public ScreenControl {
public:
    ScreenSlider(int id, int x, int y, int width, int height, int thumbX, int thumbY, int thumbWidth, int thumbHeight,
                 ScreenSliderFn changed);
    ~ScreenSlider() override;
    void Draw() override;
    void AddRegions() override;
    void RemoveRegions() override;
    void StartDrag();
    // One input pass of a drag with the pointer's x: the thumb moves a third of the way.
    void Nudge(int pointerX);
    void Notify() const;
    int Range() const { return width - thumbWidth; }
    static int Callback(int value, int event);

    int thumbX, thumbY, thumbWidth, thumbHeight;
    uint8_t dragging = 0;
    int reference = 0;
    int offset = 0;
    ScreenSliderFn changed;
};

class ScreenListBox;

class ScreenScrollBar {
public:
    ScreenScrollBar(ScreenListBox* box, int x, int y, int width, int height, int arrowHeight, int thumbX, int thumbY,
                    int thumbWidth, int thumbHeight);
    ScreenScrollBar(const ScreenScrollBar&) = delete;
    ScreenScrollBar& operator=(const ScreenScrollBar&) = delete;
    ~ScreenScrollBar();
    void Draw() const;
    void AddRegions() const;
    void RemoveRegions() const;
    void StepBack() const;
    void StepForward() const;
    void SetPressed(bool up, bool pressed);
    void StartDrag();
    // One input pass of a drag with the pointer's y: at most one line toward it.
    void Drag(int pointerY);
    int ThumbY() const;
    static int UpCallback(int value, int event);
    static int DownCallback(int value, int event);
    static int TrackCallback(int value, int event);

    ScreenListBox* box;
    int x, y, width, height, arrowHeight;
    int thumbX, thumbY, thumbWidth, thumbHeight;
    uint8_t upPressed = 0, downPressed = 0, dragging = 0;
    int dragY = 0;
};

class ScreenListBox : public ScreenControl {
public:
    ScreenListBox(int id, int x, int y, int width, int height, char*** items, int* count, int normalColour,
                  int selectedColour, int font, int fromBottom, ScreenSelectFn selected);
    ~ScreenListBox() override;
    void Draw() override;
    void AddRegions() override;
    void RemoveRegions() override;

    int Count() const { return count != nullptr ? *count : 0; }
    int FirstShown() const;
    int LastShown() const;
    // 0..1023.
    int ScrollPosition() const;
    // An empty string outside the items.
    const char* ItemText(int index) const;
    int ItemColour(int index) const;
    bool ItemEnabled(int index) const;
    // A click on a visible line.
    void SelectLine(int line);
    static int LineCallback(int value, int event);

    int font;
    char*** items;
    int* count;
    int top = 0;
    int normalColour, selectedColour;
    int fromBottom;
    int visibleLines = 0;
    int selected = -1;
    ScreenSelectFn selectedFn;
    std::unique_ptr<ScreenScrollBar> scrollBar;
    char*** secondColumn = nullptr;
    int secondColumnX = 0;
    uint8_t** enabled = nullptr;
    int disabledColour = 0;
    int lineHeight = 0;
};

class ScreenTextInputControl : public ScreenControl {
public:
    ScreenTextInputControl(int id, int x, int y, int width, int height, int capacity, char* buffer, int keepFocus,
                           int font, int colour);
    ~ScreenTextInputControl() override;
    void Draw() override;
    void AddRegions() override;
    void RemoveRegions() override;
    void Home() { cursor = 0; }
    void End() { cursor = length; }
    void Left();
    void Right();
    void DeleteAtCursor();
    void Insert(int character);
    bool AtStart() const { return cursor == 0; }
    bool KeepsFocus() const { return keepFocus != 0; }
    static int Callback(int value, int event);

    int cursor;
    int font, colour;
    char* buffer;  // the page's, capacity bytes
    int capacity;
    int length;
    uint8_t keepFocus;
    uint8_t focused = 0;
    // A password: drawn as one '*' a character.
    uint8_t masked = 0;
};

class ScreenShipDisplay : public ScreenControl {
public:
    ScreenShipDisplay(int id, int x, int y, int width, int height);
    ~ScreenShipDisplay() override;
    void Draw() override;
    void ShowShip(Object3D* model);
    // The message box opens over the display and closes again.
    void Suspend();
    void Resume();
    uint32_t LastFrame() const { return lastFrame; }

    Object3D* model = nullptr;  // not owned
    float savedAmbient;
    uint32_t lastFrame;

private:
    void OpenScene();
    void CloseViewer();
    std::unique_ptr<Ship> carrier_;  // the viewer shows ships: this one carries the model
    bool viewing_ = false;
};

class ControlContainer {
public:
    // The page's pictures (pressed, then normal), the message box's and the backdrop under the
    // normal picture's colour 0. A picture that does not load is left blank.
    void Load(const char* pressed, const char* normal);
    void Clear();

    void AddButton(int id, int x, int y, int width, int height, int kind, ScreenClickFn click);
    void SetButtonLabel(int id, const char* text);
    void SetButtonPicture(int id, int sourceX, int sourceY, int width, int height);
    void SetButtonFaces(int id, int normalX, int normalY, int pressedX, int pressedY);
    void SetButtonState(int id, int on);
    void SetButtonHighlight(int id, int on);
    void AddImage(int id, int x, int y, int width, int height, int sourceX, int sourceY);
    void SetImageSource(int id, int sourceX, int sourceY);
    void AddText(int id, int x, int y, int width, int height, int font, int colour, const char* text);
    // A colour of 0 keeps the old one.
    void SetText(int id, const char* text, int colour);
    void SetTextAlignment(int id, int alignment);
    void AddSlider(int id, int x, int y, int width, int height, int thumbX, int thumbY, int thumbWidth,
                   int thumbHeight, ScreenSliderFn changed);
    // Stored as given: not clamped, no callback.
    void SetSliderPosition(int id, int offset);
    // 0 and width - thumb width; both 0 for an unknown id.
    void GetSliderRange(int id, int* low, int* high);
    // items and count are the addresses of the page's array and count, read at every draw.
    void AddListBox(int id, int x, int y, int width, int height, char*** items, int* count, int normalColour,
                    int selectedColour, int font, int fromBottom, ScreenSelectFn selected, char*** secondColumn,
                    int secondColumnX, uint8_t** enabled, int disabledColour);
    void AttachScrollBar(int id, int x, int y, int width, int height, int arrowHeight, int thumbX, int thumbY,
                         int thumbWidth, int thumbHeight);
    void SetListSelection(int id, int index);
    void SetSecondColumn(int id, int xOffset, char*** strings);
    void SetEnabledFlags(int id, uint8_t** enabled, int disabledColour);
    // The text cut into at most 16 lines no wider than the box; the caller frees the array and its
    // lines with std::free. The number of lines.
    int WrapText(int id, const char* text, char*** lines);
    // buffer holds capacity bytes and a terminated text.
    void AddTextInput(int id, int x, int y, int width, int height, int capacity, char* buffer, int takeFocus,
                      int keepFocus, int font, int colour);
    void ClearTextInput(int id);
    void MaskTextInput(int id);
    void FocusTextInput(int id);
    void SetShipDisplay(int id, int x, int y, int width, int height);
    void ShowShip(int id, Object3D* model);

    void SetHelp(int kind, int id, const char* title, const char* text);
    void Draw();
    int HandleInput(int code);
    void ShowMessageBox(const char* title, const char* text, ScreenContinuationFn continuation);
    void SetHelpMode(int on);
    void MarkForRedraw() { redraw = 1; }

    // Lookups by kind and id (null when absent), for the callbacks and for tests.
    ScreenButton* FindButton(int id) const;
    ScreenImage* FindImage(int id) const;
    ScreenTextControl* FindText(int id) const;
    ScreenSlider* FindSlider(int id) const;
    ScreenListBox* FindListBox(int id) const;
    ScreenTextInputControl* FindTextInput(int id) const;
    ScreenShipDisplay* ShipDisplay() const { return shipDisplay.get(); }
    ScreenTextInputControl* Focused() const { return focused; }
    bool HelpMode() const { return helpMode != 0; }
    bool MessageBoxOpen() const { return messageBoxOpen != 0; }
    bool NeedsRedraw() const { return redraw != 0; }
    const uint8_t* NormalPicture() const { return normal.get(); }
    const uint8_t* PressedPicture() const { return pressed.get(); }

    // Closes the message box (the click on it, and Clear).
    void CloseMessageBox();
    void ShowHelpOf(const ScreenControl* control) { control->ShowHelp(); }

    std::vector<std::unique_ptr<ScreenButton>> buttons;
    std::vector<std::unique_ptr<ScreenImage>> images;
    std::unique_ptr<ScreenShipDisplay> shipDisplay;
    std::vector<std::unique_ptr<ScreenTextInputControl>> textInputs;
    ScreenTextInputControl* focused = nullptr;  // borrowed
    std::vector<std::unique_ptr<ScreenTextControl>> texts;
    std::vector<std::unique_ptr<ScreenListBox>> listBoxes;
    ScreenScrollBar* draggedScrollBar = nullptr;  // borrowed
    std::vector<std::unique_ptr<ScreenSlider>> sliders;
    ScreenSlider* draggedSlider = nullptr;  // borrowed
    uint8_t redraw = 0;
    std::unique_ptr<uint8_t[]> normal;  // 640 x 480 each
    std::unique_ptr<uint8_t[]> pressed;
    std::unique_ptr<uint8_t[]> messageBox;
    ScreenContinuationFn continuation = nullptr;
    char* messageTitle = nullptr;  // owned
    char* messageText = nullptr;   // owned
    uint8_t helpMode = 0;
    uint8_t messageBoxOpen = 0;

private:
    void RemoveAllRegions();
    void AddAllRegions();
    void DrawMessageBox() const;
    void FocusOn(ScreenTextInputControl* input);
};

// The one container of the lobby pages.
ControlContainer& controlContainer();
