// Managed windows: up to 16 named windows over platform windows, one of them current, with the
// hooks through which the shell follows the window that holds its 3D view. Only what the shell
// and the render frame reach so far: creation, deletion, selection, the current window's name,
// buffer and size, rectangle copies to the screen and the drawing of windows over a rectangle.
#pragma once

#include <cstdint>

#include "zwk/draw.h"

constexpr int kManagedWindows = 16;

struct ManagedWindow {
    char name[32];  // empty when the slot is free
    int32_t id;     // platform window id, -1 when free
    uint32_t flags;
    int32_t colour;
    int32_t width;
    int32_t height;
};

// create (slot, name, flags the hook may rewrite); select (slot, record); delete (slot, name);
// display (slot, record, pixels, width, height) before a picture goes into the window.
using WindowCreateHook = void (*)(int slot, const char* name, uint32_t* flags);
using WindowSelectHook = void (*)(int slot, ManagedWindow* window);
using WindowDeleteHook = void (*)(int slot, const char* name);
using WindowDisplayHook = void (*)(int slot, ManagedWindow* window, const uint8_t* pixels, int width, int height);

// The slot (0..15), or -1 when all are in use. Not made current.
int windowCreate(const char* name, int x, int y, int width, int height, int colour, uint32_t flags);
// 1, or 0 when no window has the name.
int windowDelete(const char* name);
void windowDeleteAll();
int windowSelect(const char* name);
int windowSelectIndex(int slot);
int windowGetCurrent();
int windowGetCurrentId();
int windowGetId(int slot);
// The current window's name and pixels; null when none is current.
const char* windowGetName();
uint8_t* windowGetBuffer();
int windowGetWidth();
int windowGetHeight();
int windowDrawRect(int left, int top, int right, int bottom);
// Copies a block of pixels into a platform window's buffer at (x, y), cut at the window's edges;
// transparent leaves the window's pixel wherever the block has 0.
void windowBlitClipped(int windowId, const uint8_t* pixels, int width, int height, int pitch, int x, int y,
                       bool transparent);
// Copies a rectangle (window coordinates, inclusive) of a slot's window to the screen; the 3D
// views give it to their viewports as the present callback, the slot as its argument.
int windowDrawRectOf(int32_t slot, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Each non-null hook replaces the installed one.
void windowSetHooks(WindowCreateHook create, WindowSelectHook select, WindowDeleteHook del,
                    WindowDisplayHook display);
// Tells the display hook that a picture goes into the slot's window.
void windowNotifyDisplay(int slot, const uint8_t* pixels, int width, int height);
// Draws the windows stacked above the slot's window within a screen rectangle.
void windowDrawOver(int slot, const Rect32* rect);

// Hot regions and animated controls: none exist yet, so the ticks find nothing to do.
void windowRegionsOn();
void windowRegionsOff();
int windowRegionsEnabled();
void windowRegionsTick();
void windowTickControls();

int windowScreenWidth();
int windowScreenHeight();

// Back to no windows, no hooks, none current; for tests.
void windowResetLayer();
