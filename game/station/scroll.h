// Scroll devices: picture-based scroll bars drawn into the current managed window, a track with a
// thumb and two arrows. The device reports position changes through its change function and
// never owns the value it controls. Set up and drawing only: the per-frame mouse and keyboard
// handling is not part of this module yet.
#pragma once

#include <cstdint>

using ScrollChangeFn = void (*)(int position);
using ScrollBoxFn = void (*)(int x, int y, int width, int height);

struct ScrollFace {
    uint8_t* pixels;  // private copy, width x height at the pitch
    int32_t pitch;
};

struct ScrollDevice {
    int32_t trackX, trackY, trackW, trackH;
    int32_t upX, upY, upW, upH;
    int32_t downX, downY, downW, downH;
    int32_t thumbW, thumbH;
    ScrollFace up, upPressed, down, downPressed, thumb;
    uint8_t flags;  // 1 vertical, 2 colour 0 transparent
    int32_t thumbOffset;
    int32_t count;
    int32_t page;
    int32_t low, high;  // -1 for none
    int32_t position;
    ScrollChangeFn onChange;
    ScrollBoxFn onErase;
    ScrollBoxFn onFlush;
    uint32_t lastTime;
    bool upShown, downShown;
    bool disabled;
    void* userData;
};

constexpr uint8_t kScrollVertical = 1;
constexpr uint8_t kScrollTransparent = 2;

// The default erase (fill the box with black) and flush (copy it to the screen) of the scroll
// and list devices.
void stationEraseBox(int x, int y, int width, int height);
void stationFlushBox(int x, int y, int width, int height);

// A device with limits -1, flags 0 and the default functions (erase fills the box with black,
// flush copies it to the screen); null with a debug line when memory runs out.
ScrollDevice* scrollNew();
void scrollFree(ScrollDevice* device);
void scrollSetBox(ScrollDevice* device, int x, int y, int width, int height);
// Both faces are copied (width x height from buffers of that pitch); a null face stays empty.
void scrollSetUpArrow(ScrollDevice* device, const uint8_t* normal, const uint8_t* pressed, int x, int y, int width,
                      int height, int pitch);
void scrollSetDownArrow(ScrollDevice* device, const uint8_t* normal, const uint8_t* pressed, int x, int y, int width,
                        int height, int pitch);
// Copies the face and sets the thumb size; the position becomes -1 until a value is set.
void scrollSetThumb(ScrollDevice* device, const uint8_t* face, int width, int height, int pitch);
void scrollSetFlags(ScrollDevice* device, int flags);
// Each function that is not null replaces the current one.
void scrollSetCallbacks(ScrollDevice* device, ScrollChangeFn onChange, ScrollBoxFn onErase, ScrollBoxFn onFlush);
void scrollSetRange(ScrollDevice* device, int count, int page);
void scrollSetLimits(ScrollDevice* device, int low, int high);
// Clamped to the limits where set; a new position is stored, reported and drawn. Nothing for a
// null or disabled device.
void scrollSetValue(ScrollDevice* device, int position);
// Draws the thumb at the position (nothing while the range is empty).
void scrollRedraw(ScrollDevice* device);
// Draws both arrows, normal or pressed, and shows their boxes.
void scrollDrawArrow(ScrollDevice* device, int upPressed, int downPressed);
void scrollDisable(ScrollDevice* device);
void scrollEnable(ScrollDevice* device);
// The device that drew or moved last, for change functions.
ScrollDevice* scrollGetCurrent();
