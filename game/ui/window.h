// Managed windows: up to 16 named windows over platform windows, one of them current, each with
// named buttons (faces owned here, events run as script procedures and native callbacks) and
// polygon regions (window_region.h). Every operation that takes no window acts on the current
// one. The shell follows the window that holds its 3D view through the four hooks.
#pragma once

#include <cstdint>

#include "zwk/draw.h"

constexpr int kManagedWindows = 16;

struct Region;
struct ScriptProgram;

// Button and region event codes.
enum ButtonEventCode : int {
    kEventPress = 0,
    kEventRelease = 1,
    kEventEnter = 2,
    kEventLeave = 3,
    kEventHold = 4,
};

// Button state value: events are ignored.
constexpr int32_t kButtonInactive = 2;
// Platform flag: the up face is the hit mask.
constexpr int32_t kButtonShaped = 0x20;

// Native button callback: (caller value, event code); its result goes back to the platform.
using WindowButtonCallback = int (*)(int value, int event);

struct WindowButton {
    int32_t buttonId;  // platform button id
    int32_t width, height, x, y;
    int32_t state;
    int32_t platformFlags;
    char name[32];
    ScriptProgram* program;
    uint8_t* down;  // faces of width x height, owned; null for a hot spot
    uint8_t* up;
    uint8_t* hover;
    uint8_t* mask;  // owned copy of the hit mask, null by default
    int32_t pressProc, releaseProc, enterProc, leaveProc;
    int32_t rightPressProc, rightReleaseProc;
    WindowButtonCallback callback;
    WindowButtonCallback rightCallback;
    int32_t value, rightValue;
};

struct ManagedWindow {
    char name[32];  // empty when the slot is free
    int32_t id;     // platform window id, -1 when free
    int32_t width;
    int32_t height;
    Region** regions;         // entries may be null after a deletion
    int32_t regionBuilding;   // entry that points are added to
    int32_t regionEntries;    // entries in use, empty ones included
    int32_t regionDeletions;  // moves on with every region deletion; stops event delivery
    WindowButton* buttons;
    int32_t buttonCount;
    int32_t cursorX, cursorY;  // text cursor in window pixels
    int32_t colour;
    uint32_t flags;
    float xScale, yScale;  // applied to positions that callers give
};

// create (slot, name, flags the hook may rewrite); select (slot, record); delete (slot, name);
// display (slot, record, pixels, width, height) before a picture goes into the window.
using WindowCreateHook = void (*)(int slot, const char* name, uint32_t* flags);
using WindowSelectHook = void (*)(int slot, ManagedWindow* window);
using WindowDeleteHook = void (*)(int slot, const char* name);
using WindowDisplayHook = void (*)(int slot, ManagedWindow* window, const uint8_t* pixels, int width, int height);
// Sound functions given to platform buttons: (button id, code).
using WindowButtonSoundFn = void (*)(int buttonId, int code);

// The slot (0..15), or -1 when all are in use or the platform refused the window (the slot then
// stays wholly free). Not made current.
int windowCreate(const char* name, int x, int y, int width, int height, int colour, uint32_t flags);
// 1, or 0 when no window has the name.
int windowDelete(const char* name);
void windowDeleteAll();
int windowExists(const char* name);
// The slot made current, or -1 (the current window stays) when none has the name.
int windowSelect(const char* name);
// 1 when the slot is in use and now current, else 0.
int windowSelectIndex(int slot);
// Select keeping the window that was current on a stack of at most 16; the slot now current or -1.
int windowPushSelect(const char* name);
int windowPopSelect();
int windowGetCurrent();
int windowGetCurrentId();
int windowGetId(int slot);
// The record of a slot in use, null otherwise.
ManagedWindow* windowGetRecord(int slot);
// The slot whose platform window has the id, -1 when none.
int windowFindById(int id);
// The current window's name and pixels; null when none is current.
const char* windowGetName();
uint8_t* windowGetBuffer();
int windowGetWidth();
int windowGetHeight();
int windowGetX();
int windowGetY();
int windowGetRect(Rect32* rect);
// 1 when left <= x < right and top <= y < bottom of the current window's screen rectangle.
int windowContainsPoint(int x, int y);
// 1, or 0 when no window is current.
int windowShow();
int windowHide();
int windowDraw();
int windowDrawRect(int left, int top, int right, int bottom);
// Copies a block of pixels into a platform window's buffer at (x, y), cut at the window's edges;
// transparent leaves the window's pixel wherever the block has 0.
void windowBlitClipped(int windowId, const uint8_t* pixels, int width, int height, int pitch, int x, int y,
                       bool transparent);
// Copies a rectangle (window coordinates, inclusive) of a slot's window to the screen; the 3D
// views give it to their viewports as the present callback, the slot as its argument.
int windowDrawRectOf(int32_t slot, int32_t left, int32_t top, int32_t right, int32_t bottom);
void windowRefreshAbove(int slot, const Rect32* rect);
// A new platform window of the size in place of the old, pixels, buttons and regions scaled;
// 0, or -1 when no window has the name. The scaled form also makes later positions given in
// the window's design size land scaled.
int windowMoveResize(const char* name, int x, int y, int width, int height);
int windowMoveResizeScaled(const char* name, int x, int y, int width, int height);
// Each non-null hook replaces the installed one.
void windowSetHooks(WindowCreateHook create, WindowSelectHook select, WindowDeleteHook del, WindowDisplayHook display);
// Tells the display hook that a picture goes into the slot's window.
void windowNotifyDisplay(int slot, const uint8_t* pixels, int width, int height);
// Draws the windows stacked above the slot's window within a screen rectangle.
void windowDrawOver(int slot, const Rect32* rect);
// Forgets a freed script program in every button and region.
void windowCleanupScript(ScriptProgram* program);

// Buttons of the current window. Each returns 0 (-1 for an id) without a current window or
// without a button of the name; the first button of a name counts.
int windowButtonAdd(const char* name, int x, int y, int width, int height, int flags);
int windowButtonAddHotspot(const char* name, int x, int y, int width, int height, int flags);
// A null name deletes every button of the window.
int windowButtonDelete(const char* name);
int windowButtonGetId(const char* name);
int windowButtonSetEnabled(const char* name, int on);
int windowButtonSetFlags(const char* name, int bits);
int windowButtonClearFlags(const char* name, int bits);
int windowButtonSetGfx(const char* name, const char* downFile, const char* upFile, const char* hoverFile);
int windowButtonSetPictures(const char* name, const uint8_t* down, const uint8_t* up, const uint8_t* hover,
                            int sourceWidth, int sourceHeight, int sourcePitch);
int windowButtonSetMask(const char* name, const uint8_t* pixels);
int windowButtonSetProcs(const char* name, ScriptProgram* program, int enter, int leave, int press, int release);
int windowButtonSetRightProcs(const char* name, ScriptProgram* program, int rightPress, int rightRelease);
int windowButtonSetCallback(const char* name, WindowButtonCallback callback, int value);
int windowButtonSetRightCallback(const char* name, WindowButtonCallback callback, int value);
int windowButtonSetText(const char* name, const char* text, int downDx, int downDy, int upDx, int upDy);
int windowButtonAddText(const char* name, const char* text);
// The button of a name in the current window, null when none.
WindowButton* windowButtonFind(const char* name);
void windowSetButtonSounds(WindowButtonSoundFn press, WindowButtonSoundFn release, WindowButtonSoundFn inactivePress);
// Draws the default faces of a button size into whichever buffer is non-null.
void windowDrawDefaultFaces(int width, int height, uint8_t* up, uint8_t* down, uint8_t* hover);

// Hot regions (window_region.cpp): on from the start, off while the game is paused.
int windowRegionsOn();
int windowRegionsOff();
int windowRegionsEnabled();
void windowRegionsTick();
void windowTickControls();

int windowScreenWidth();
int windowScreenHeight();

// Back to no windows, no hooks, none current; for tests.
void windowResetLayer();
