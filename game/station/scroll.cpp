#include "game/station/scroll.h"

#include "game/shell/clock.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/debug.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

ScrollDevice* g_current = nullptr;

void no_change(int) {}

void free_face(ScrollFace& face)
{
    std::free(face.pixels);
    face = ScrollFace{};
}

void copy_face(ScrollFace& face, const uint8_t* source, int width, int height, int pitch)
{
    free_face(face);
    if (source == nullptr || width <= 0 || height <= 0) {
        return;
    }
    face.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height)));
    if (face.pixels == nullptr) {
        debug_print("scroll: no memory for a %dx%d face\n", width, height);
        return;
    }
    face.pitch = width;
    for (int row = 0; row < height; ++row) {
        std::memcpy(face.pixels + static_cast<size_t>(row) * width, source + static_cast<intptr_t>(row) * pitch,
                    static_cast<size_t>(width));
    }
}

void set_arrow(ScrollFace& face, ScrollFace& pressedFace, const uint8_t* normal, const uint8_t* pressed, int width,
               int height, int pitch)
{
    copy_face(face, normal, width, height, pitch);
    copy_face(pressedFace, pressed, width, height, pitch);
}

// Into the current managed window, cut at its edges.
void draw_face(const ScrollFace& face, int x, int y, int width, int height, bool transparent)
{
    windowBlitClipped(windowGetCurrentId(), face.pixels, width, height, face.pitch, x, y, transparent);
}

}  // namespace

void stationEraseBox(int x, int y, int width, int height)
{
    windowFillRect(x, y, width, height, 0.0f, 0.0f, 0.0f);
}

void stationFlushBox(int x, int y, int width, int height)
{
    windowDrawRect(x, y, x + width, y + height);
}

ScrollDevice* scrollNew()
{
    auto* device = static_cast<ScrollDevice*>(std::calloc(1, sizeof(ScrollDevice)));
    if (device == nullptr) {
        debug_print("Error - Allocating new scroll device.\n");
        return nullptr;
    }
    device->low = -1;
    device->high = -1;
    device->onChange = no_change;
    device->onErase = stationEraseBox;
    device->onFlush = stationFlushBox;
    device->lastTime = static_cast<uint32_t>(timeGetSystemSeconds() * 1000.0);
    return device;
}

void scrollFree(ScrollDevice* device)
{
    if (device == nullptr) {
        return;
    }
    for (ScrollFace* face : {&device->up, &device->upPressed, &device->down, &device->downPressed, &device->thumb}) {
        free_face(*face);
    }
    if (g_current == device) {
        g_current = nullptr;
    }
    std::free(device);
}

void scrollSetBox(ScrollDevice* device, int x, int y, int width, int height)
{
    if (device != nullptr) {
        device->trackX = x;
        device->trackY = y;
        device->trackW = width;
        device->trackH = height;
    }
}

void scrollSetUpArrow(ScrollDevice* device, const uint8_t* normal, const uint8_t* pressed, int x, int y, int width,
                      int height, int pitch)
{
    if (device != nullptr) {
        set_arrow(device->up, device->upPressed, normal, pressed, width, height, pitch);
        device->upX = x;
        device->upY = y;
        device->upW = width;
        device->upH = height;
    }
}

void scrollSetDownArrow(ScrollDevice* device, const uint8_t* normal, const uint8_t* pressed, int x, int y, int width,
                        int height, int pitch)
{
    if (device != nullptr) {
        set_arrow(device->down, device->downPressed, normal, pressed, width, height, pitch);
        device->downX = x;
        device->downY = y;
        device->downW = width;
        device->downH = height;
    }
}

void scrollSetThumb(ScrollDevice* device, const uint8_t* face, int width, int height, int pitch)
{
    if (device == nullptr) {
        return;
    }
    copy_face(device->thumb, face, width, height, pitch);
    device->thumbW = width;
    device->thumbH = height;
    device->position = -1;
}

void scrollSetFlags(ScrollDevice* device, int flags)
{
    if (device != nullptr) {
        device->flags = static_cast<uint8_t>(flags);
    }
}

void scrollSetCallbacks(ScrollDevice* device, ScrollChangeFn onChange, ScrollBoxFn onErase, ScrollBoxFn onFlush)
{
    if (device == nullptr) {
        return;
    }
    if (onChange != nullptr) {
        device->onChange = onChange;
    }
    if (onErase != nullptr) {
        device->onErase = onErase;
    }
    if (onFlush != nullptr) {
        device->onFlush = onFlush;
    }
}

void scrollSetRange(ScrollDevice* device, int count, int page)
{
    if (device != nullptr) {
        device->count = count;
        device->page = page;
    }
}

void scrollSetLimits(ScrollDevice* device, int low, int high)
{
    if (device != nullptr) {
        device->low = low;
        device->high = high;
    }
}

void scrollSetValue(ScrollDevice* device, int position)
{
    if (device == nullptr || device->disabled) {
        return;
    }
    if (device->low != -1 && position < device->low) {
        position = device->low;
    }
    if (device->high != -1 && position > device->high) {
        position = device->high;
    }
    if (position == device->position) {
        return;
    }
    g_current = device;
    device->position = position;
    device->onChange(position);
    scrollRedraw(device);
}

void scrollRedraw(ScrollDevice* device)
{
    // The thumb's place divides by the range: an empty range has nowhere to put it.
    if (device == nullptr || device->count <= 0) {
        return;
    }
    g_current = device;
    const bool vertical = (device->flags & kScrollVertical) != 0;
    const int span = vertical ? device->trackH - device->thumbH : device->trackW - device->thumbW;
    device->thumbOffset = static_cast<int>(static_cast<double>(device->position) / device->count * span);
    device->onErase(device->trackX, device->trackY, device->trackW, device->trackH);
    const int x = vertical ? device->trackX : device->trackX + device->thumbOffset;
    const int y = vertical ? device->trackY + device->thumbOffset : device->trackY;
    draw_face(device->thumb, x, y, device->thumbW, device->thumbH, (device->flags & kScrollTransparent) != 0);
    device->onFlush(device->trackX, device->trackY, device->trackW, device->trackH);
}

void scrollDrawArrow(ScrollDevice* device, int upPressed, int downPressed)
{
    if (device == nullptr) {
        return;
    }
    g_current = device;
    const bool transparent = (device->flags & kScrollTransparent) != 0;
    draw_face(upPressed ? device->upPressed : device->up, device->upX, device->upY, device->upW, device->upH,
              transparent);
    draw_face(downPressed ? device->downPressed : device->down, device->downX, device->downY, device->downW,
              device->downH, transparent);
    device->upShown = upPressed != 0;
    device->downShown = downPressed != 0;
    device->onFlush(device->upX, device->upY, device->upW, device->upH);
    device->onFlush(device->downX, device->downY, device->downW, device->downH);
}

void scrollDisable(ScrollDevice* device)
{
    if (device != nullptr) {
        device->disabled = true;
    }
}

void scrollEnable(ScrollDevice* device)
{
    if (device != nullptr) {
        device->disabled = false;
    }
}

ScrollDevice* scrollGetCurrent()
{
    return g_current;
}
