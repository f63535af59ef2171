// Scroll devices: picture-based scroll bars drawn into the current managed window, a track with a
// thumb and two arrows. The device reports position changes through its change function and
// never owns the value it controls. The owner calls scrollUpdate every frame (and scrollKey with
// the frame's key) and moves what the device controls from its change function. Times are whole
// milliseconds of the unscaled wall clock.
#pragma once

#include "game/station/picture.h"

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
    int32_t grabOffset;  // where the mouse holds the thumb during a drag
    int32_t count;
    int32_t page;
    int32_t low, high;  // -1 for none
    int32_t position;
    ScrollChangeFn onChange;
    ScrollBoxFn onErase;
    ScrollBoxFn onFlush;
    uint32_t lastTime;
    uint32_t pressTime, stepTime;
    bool held;     // the left button is held since a press on (or off) the device
    int32_t part;  // what that press hit: one of ScrollPart
    bool upShown, downShown;
    bool keyHeld;
    uint32_t keyTime;
    bool disabled;
    Picture loaded[5];  // the pictures read by scrollLoadPictures, kept until freed
    void* userData;
};

// What a point of the device is over.
enum ScrollPart : int32_t {
    kScrollNothing = 0,
    kScrollFirstArrow = 1,
    kScrollSecondArrow = 2,
    kScrollTrackBefore = 3,
    kScrollTrackAfter = 4,
    kScrollThumb = 5,
};

// Key flags of scrollKey: which keys the device answers.
constexpr int kScrollKeyArrows = 1;
constexpr int kScrollKeyPages = 2;
constexpr int kScrollKeyEnds = 4;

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
void scrollSetPageSize(ScrollDevice* device, int page);
void scrollSetLimits(ScrollDevice* device, int low, int high);
// Clamped to the limits where set; a new position is stored, reported and drawn. Nothing for a
// null or disabled device.
void scrollSetValue(ScrollDevice* device, int position);
// Draws the thumb at the position (nothing while the range is empty).
void scrollRedraw(ScrollDevice* device);
void scrollDraw(ScrollDevice* device);
// Draws both arrows, normal or pressed, and shows their boxes.
void scrollDrawArrow(ScrollDevice* device, int upPressed, int downPressed);
void scrollShowDownPressed(ScrollDevice* device);
void scrollShowDownNormal(ScrollDevice* device);
// Loads the five faces from picture files (first arrow pressed and normal with its corner, second
// arrow normal and pressed with its corner, thumb); each box takes its picture's size. A file that
// does not load leaves its face empty, and an empty face is not drawn.
void scrollLoadPictures(ScrollDevice* device, const char* upPressedFile, const char* upFile, int upX, int upY,
                        const char* downFile, const char* downPressedFile, int downX, int downY,
                        const char* thumbFile);

// The per-frame mouse handling: arrows step at once and repeat after 500 ms, the track pages, the
// thumb drags. 0 for a null or disabled device or an empty range, else 1.
int scrollUpdate(ScrollDevice* device);
// Keyboard handling with kScrollKey* flags; 1 when the position changed.
int scrollKey(ScrollDevice* device, int code, int keyFlags);
// Moves the position by delta within 0..count and the limits, at most once every 62 ms; 1 when it
// moved.
int scrollStep(ScrollDevice* device, int delta);
// Moves the thumb to a mouse point (window pixels) held at grabOffset.
void scrollDrag(ScrollDevice* device, int x, int y);
// The part of the device under a point in window pixels.
int scrollHitTest(const ScrollDevice* device, int x, int y);
bool scrollIsDragging(const ScrollDevice* device);
bool scrollIsStepping(const ScrollDevice* device);
void scrollSetUserData(ScrollDevice* device, void* data);
void* scrollGetUserData(const ScrollDevice* device);

void scrollDisable(ScrollDevice* device);
void scrollEnable(ScrollDevice* device);
// The device that drew or moved last, for change functions.
ScrollDevice* scrollGetCurrent();
