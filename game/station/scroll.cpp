/*
 * Runs scroll bars made of a track, a thumb and two arrows, drawn into the current managed window.
 * An owner creates a device, gives it boxes, faces and a range, then sets a value and calls the
 * update with the mouse and the key handler with key codes. Mouse steps and key steps both end in
 * scrollStep, which limits their rate, while a thumb drag works out its position from the pointer.
 * Each change is stored and passed to the owner's callback before the thumb is drawn. The window
 * that holds the bar must be current during drawing and mouse handling, because no window is
 * selected here.
 */
#include "game/station/scroll.h"

#include "game/base/clock.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/debug.h"
#include "zwk/mouse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The device that last reported a change or started drawing. The callbacks get only numbers, so
// this is set before they run and lets them find out which device is calling.
ScrollDevice* g_current = nullptr;

// Stands in until the owner sets a callback, so report can call onChange without a null test.
void no_change(int) {}

// Shared by held mouse buttons and held keys: the first step is immediate, repeats wait this long.
constexpr uint32_t kRepeatDelayMs = 500;
// Least time between two steps from any source, which allows about 16 steps a second (1000 / 62).
constexpr uint32_t kStepIntervalMs = 62;

uint32_t now_ms()
{
    return static_cast<uint32_t>(timeGetSystemSeconds() * 1000.0);
}

bool vertical(const ScrollDevice* device)
{
    return (device->flags & kScrollVertical) != 0;
}

// Room the thumb has to move along the track.
int span_of(const ScrollDevice* device)
{
    // A 200 pixel track with a 20 pixel thumb gives 180. The result is zero or negative when the
    // thumb fills the track, so scrollDrag tests it before dividing.
    return vertical(device) ? device->trackH - device->thumbH : device->trackW - device->thumbW;
}

bool inside(int x, int y, int left, int top, int width, int height)
{
    // The right and bottom edges are outside: left 10 with width 5 covers 10 to 14. Boxes that
    // touch therefore never both claim a point, and an empty box claims none.
    return x >= left && x < left + width && y >= top && y < top + height;
}

void free_face(ScrollFace& face)
{
    std::free(face.pixels);
    // Resetting the whole face drops the old pointer, so a later free_face cannot free the same
    // pixels again.
    face = ScrollFace{};
}

void copy_face(ScrollFace& face, const uint8_t* source, int width, int height, int pitch)
{
    // The old pixels go first, so source must not point into this same face. With no source, an
    // empty size or no memory the face stays empty.
    free_face(face);
    if (source == nullptr || width <= 0 || height <= 0) {
        return;
    }
    face.pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height)));
    if (face.pixels == nullptr) {
        debug_print("scroll: no memory for a %dx%d face\n", width, height);
        return;
    }
    // Rows are packed without padding, so the copy's pitch is its width whatever the source's
    // pitch was.
    face.pitch = width;
    for (int row = 0; row < height; ++row) {
        // The source offset is signed, so a negative pitch walks upwards through a bottom-up
        // picture.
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

// A position raised to the low limit and lowered to the high one where they are set.
int within_limits(const ScrollDevice* device, int position)
{
    // -1 means no limit on that side. With low 5 and high -1, 3 becomes 5 and 40 stays 40. Zero
    // and count are not applied here, and high wins if the two limits cross.
    if (device->low != -1 && position < device->low) {
        position = device->low;
    }
    if (device->high != -1 && position > device->high) {
        position = device->high;
    }
    return position;
}

// Stores a new position and tells the owner; the caller draws.
void report(ScrollDevice* device, int position)
{
    g_current = device;
    // Stored before the call, so a callback that reads the device sees the new position. The
    // callback must not free the device, because the callers go on to draw with it.
    device->position = position;
    device->onChange(position);
}

// Erases the track and draws the thumb at its offset.
void draw_thumb(ScrollDevice* device)
{
    // The whole track is erased because the thumb's previous place is not kept. The flush comes
    // last so that it covers both the erasing and the new thumb.
    device->onErase(device->trackX, device->trackY, device->trackW, device->trackH);
    const int x = vertical(device) ? device->trackX : device->trackX + device->thumbOffset;
    const int y = vertical(device) ? device->trackY + device->thumbOffset : device->trackY;
    draw_face(device->thumb, x, y, device->thumbW, device->thumbH, (device->flags & kScrollTransparent) != 0);
    device->onFlush(device->trackX, device->trackY, device->trackW, device->trackH);
}

// One arrow shown pressed or normal, when it is not so already.
void show_arrow(ScrollDevice* device, bool first, bool pressed)
{
    // A reference, so the assignment below updates the device's own flag for the chosen arrow.
    bool& shown = first ? device->upShown : device->downShown;
    // scrollUpdate asks for the same state again on each call while a button is held; this test
    // keeps that from redrawing the arrow every time.
    if (shown == pressed) {
        return;
    }
    g_current = device;
    shown = pressed;
    const ScrollFace& face = first ? (pressed ? device->upPressed : device->up)
                                   : (pressed ? device->downPressed : device->down);
    const int x = first ? device->upX : device->downX;
    const int y = first ? device->upY : device->downY;
    const int w = first ? device->upW : device->downW;
    const int h = first ? device->upH : device->downH;
    draw_face(face, x, y, w, h, (device->flags & kScrollTransparent) != 0);
    device->onFlush(x, y, w, h);
}

// Mouse point in the current window's pixels.
void mouse_in_window(int* x, int* y)
{
    // The boxes are stored relative to the window, so the window's origin is taken off before any
    // hit test.
    mouse_get_position(x, y);
    *x -= windowGetX();
    *y -= windowGetY();
}

// A held key repeats only after the first 500 ms.
int key_step(ScrollDevice* device, int delta, uint32_t now)
{
    // A key first seen at 1000 ms steps at once, is refused up to 1499, and from 1500 on is
    // limited only by the interval in scrollStep. The held state is for the keyboard as a whole: a
    // second key pressed before scrollKey hears of a release counts as a repeat.
    if (!device->keyHeld) {
        device->keyHeld = true;
        device->keyTime = now;
    } else if (now - device->keyTime < kRepeatDelayMs) {
        return 0;
    }
    return scrollStep(device, delta);
}

}  // namespace

void stationEraseBox(int x, int y, int width, int height)
{
    windowFillRect(x, y, width, height, 0.0f, 0.0f, 0.0f);
}

void stationFlushBox(int x, int y, int width, int height)
{
    // The draw call takes the far corner instead of a size: box 10, 20, 30, 40 is passed as 10,
    // 20, 40, 60.
    windowDrawRect(x, y, x + width, y + height);
}

ScrollDevice* scrollNew()
{
    // Zeroed memory gives empty boxes, no flags and nothing held. No constructor runs, so each
    // default other than zero has to be set below.
    auto* device = static_cast<ScrollDevice*>(std::calloc(1, sizeof(ScrollDevice)));
    if (device == nullptr) {
        debug_print("Error - Allocating new scroll device.\n");
        return nullptr;
    }
    // Zero would be a real limit here: a high of 0 would pin the bar at its start.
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
    // Slots that were never loaded are still zeroed from scrollNew and go through here as well.
    for (Picture& picture : device->loaded) {
        pictureFree(&picture);
    }
    // Keeps scrollGetCurrent from returning a device that no longer exists. The owner's userData
    // is left alone.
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
    // Both faces are copied, so the caller may release its buffers afterwards. They share one box
    // and one pitch, and nothing is drawn yet.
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
    // -1 differs from any ordinary position, so the next scrollSetValue, even to 0, is reported
    // and drawn. Set a value before calling scrollRedraw, which would otherwise place the thumb
    // from -1.
    device->position = -1;
}

void scrollSetFlags(ScrollDevice* device, int flags)
{
    if (device != nullptr) {
        // Only the low eight bits are kept.
        device->flags = static_cast<uint8_t>(flags);
    }
}

void scrollSetCallbacks(ScrollDevice* device, ScrollChangeFn onChange, ScrollBoxFn onErase, ScrollBoxFn onFlush)
{
    if (device == nullptr) {
        return;
    }
    // A null argument keeps the callback already set, so the three pointers stay callable. To
    // return to the default drawing, pass stationEraseBox and stationFlushBox.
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
        // Positions run from 0 to count inclusive unless limits narrow them, so a list showing 10
        // of 30 lines needs 20. Neither the position nor the drawing changes here. The page is the
        // step for track presses and page keys.
        device->count = count;
        device->page = page;
    }
}

void scrollSetPageSize(ScrollDevice* device, int page)
{
    if (device != nullptr) {
        device->page = page;
    }
}

void scrollSetLimits(ScrollDevice* device, int low, int high)
{
    if (device != nullptr) {
        // The present position is not moved into the new limits; they take effect at the next
        // change.
        device->low = low;
        device->high = high;
    }
}

void scrollSetValue(ScrollDevice* device, int position)
{
    if (device == nullptr || device->disabled) {
        return;
    }
    // Limits are applied before the comparison, so asking for a value beyond a limit the bar
    // already stands on causes no callback and no drawing.
    position = within_limits(device, position);
    if (position == device->position) {
        return;
    }
    report(device, position);
    scrollRedraw(device);
}

void scrollRedraw(ScrollDevice* device)
{
    // The thumb's place divides by the range: an empty range has nowhere to put it.
    if (device == nullptr || device->count <= 0) {
        return;
    }
    g_current = device;
    // The cast keeps the fraction: position 25 of 100 over a span of 180 gives 45, where integer
    // division would give 0. Position count puts the thumb at the far end.
    device->thumbOffset = static_cast<int>(static_cast<double>(device->position) / device->count * span_of(device));
    draw_thumb(device);
}

void scrollDraw(ScrollDevice* device)
{
    if (device != nullptr) {
        scrollRedraw(device);
    }
}

void scrollDrawArrow(ScrollDevice* device, int upPressed, int downPressed)
{
    if (device == nullptr) {
        return;
    }
    // Draws both arrows whatever their state, which the first paint needs: a new device counts its
    // arrows as shown normal, so show_arrow would skip them. The flags are then set to match what
    // is on screen.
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

void scrollShowDownPressed(ScrollDevice* device)
{
    if (device != nullptr) {
        show_arrow(device, false, true);
    }
}

void scrollShowDownNormal(ScrollDevice* device)
{
    if (device != nullptr) {
        show_arrow(device, false, false);
    }
}

void scrollLoadPictures(ScrollDevice* device, const char* upPressedFile, const char* upFile, int upX, int upY,
                        const char* downFile, const char* downPressedFile, int downX, int downY,
                        const char* thumbFile)
{
    if (device == nullptr) {
        return;
    }
    // The pressed picture comes first for the up arrow but second for the down arrow. The indexes
    // below follow this order.
    const char* const files[5] = {upPressedFile, upFile, downFile, downPressedFile, thumbFile};
    for (int i = 0; i < 5; ++i) {
        // Frees the picture from an earlier load, so the function can be called again on the same
        // device.
        pictureFree(&device->loaded[i]);
        pictureLoad(files[i], &device->loaded[i]);
    }
    const Picture& upPressed = device->loaded[0];
    const Picture& up = device->loaded[1];
    const Picture& down = device->loaded[2];
    const Picture& downPressed = device->loaded[3];
    const Picture& thumb = device->loaded[4];
    // A pressed face of another size than its normal one is cut to the normal one's box.
    device->upX = upX;
    device->upY = upY;
    // The normal picture sets the arrow's box; the pressed one does so only when the normal one
    // has no pixels.
    device->upW = up.pixels != nullptr ? up.width : upPressed.width;
    device->upH = up.pixels != nullptr ? up.height : upPressed.height;
    copy_face(device->up, up.pixels, up.width, up.height, up.pitch);
    copy_face(device->upPressed, upPressed.pixels, std::min(upPressed.width, device->upW),
              std::min(upPressed.height, device->upH), upPressed.pitch);
    device->downX = downX;
    device->downY = downY;
    device->downW = down.pixels != nullptr ? down.width : downPressed.width;
    device->downH = down.pixels != nullptr ? down.height : downPressed.height;
    copy_face(device->down, down.pixels, down.width, down.height, down.pitch);
    copy_face(device->downPressed, downPressed.pixels, std::min(downPressed.width, device->downW),
              std::min(downPressed.height, device->downH), downPressed.pitch);
    copy_face(device->thumb, thumb.pixels, thumb.width, thumb.height, thumb.pitch);
    device->thumbW = thumb.width;
    device->thumbH = thumb.height;
    // As in scrollSetThumb, makes the next scrollSetValue draw the new thumb.
    device->position = -1;
}

int scrollHitTest(const ScrollDevice* device, int x, int y)
{
    if (device == nullptr) {
        return kScrollNothing;
    }
    // The track is tested first and wins where an arrow overlaps it. With thumbOffset 45 and a 20
    // pixel thumb, 44 along is before the thumb, 45 to 64 is on it and 65 is after.
    if (inside(x, y, device->trackX, device->trackY, device->trackW, device->trackH)) {
        const int along = vertical(device) ? y - device->trackY : x - device->trackX;
        const int length = vertical(device) ? device->thumbH : device->thumbW;
        if (along < device->thumbOffset) {
            return kScrollTrackBefore;
        }
        return along < device->thumbOffset + length ? kScrollThumb : kScrollTrackAfter;
    }
    if (inside(x, y, device->upX, device->upY, device->upW, device->upH)) {
        return kScrollFirstArrow;
    }
    if (inside(x, y, device->downX, device->downY, device->downW, device->downH)) {
        return kScrollSecondArrow;
    }
    return kScrollNothing;
}

int scrollStep(ScrollDevice* device, int delta)
{
    if (device == nullptr) {
        return 0;
    }
    const uint32_t now = now_ms();
    // One clock for mouse and keys, so using both does not double the speed. An attempt that
    // passes this test restarts the interval even when the bar is already at its end.
    if (now - device->stepTime < kStepIntervalMs) {
        return 0;
    }
    device->stepTime = now;
    int result = device->position;
    if (delta < 0) {
        const int floor = device->low != -1 ? device->low : 0;
        if (device->position == floor) {
            return 0;
        }
        result = std::max(device->position + delta, floor);
    } else {
        const int ceiling = device->high != -1 ? device->high : device->count;
        if (delta == 0 || device->position >= ceiling) {
            return 0;
        }
        // A step is cut short at the end: a page of 10 from 95 with count 100 lands on 100. The
        // return value is 1 only when a step was made.
        result = std::min(device->position + delta, ceiling);
    }
    report(device, result);
    scrollRedraw(device);
    return 1;
}

void scrollDrag(ScrollDevice* device, int x, int y)
{
    // The thumb's place divides by the range and the span: without either it stays at the start.
    if (device == nullptr || device->count <= 0) {
        return;
    }
    const int span = span_of(device);
    const int m = vertical(device) ? y : x;
    // The pointer coordinate at which the thumb would sit at offset 0, given where on the thumb it
    // was grabbed. If the pointer is exactly where the present offset puts it, there is nothing to
    // do.
    const int s = (vertical(device) ? device->trackY : device->trackX) + device->grabOffset;
    if (m == s + device->thumbOffset || span <= 0) {
        return;
    }
    const double count = device->count;
    int position = 0;
    if (m < s) {
        position = device->low != -1 ? device->low : 0;
        device->thumbOffset = device->low != -1 ? static_cast<int>(device->low / count * span) : 0;
    } else if (m < s + span) {
        // Half a position's width is added so that the cut to a whole number rounds to the
        // nearest. With span 180 and count 10, 42 pixels becomes 51 and gives position 2; 45
        // becomes 54 and gives 3.
        const int nearest = static_cast<int>((m - s) + span / (2.0 * count));
        position = within_limits(device, static_cast<int>(count * nearest / span));
        // The thumb snaps to the place of the chosen position: 3 of 10 over 180 pixels is 54.
        device->thumbOffset = static_cast<int>(static_cast<double>(span) * position / count);
    } else {
        position = device->high != -1 ? device->high : device->count;
        device->thumbOffset = device->high != -1 ? static_cast<int>(device->high / count * span) : span;
    }
    if (position == device->position) {
        return;
    }
    report(device, position);
    // The offset was worked out above, so the thumb is drawn directly without going through
    // scrollRedraw.
    draw_thumb(device);
}

int scrollUpdate(ScrollDevice* device)
{
    if (device == nullptr || device->disabled || device->count <= 0) {
        return 0;
    }
    const uint32_t now = now_ms();
    device->lastTime = now;
    const bool down = (mouse_get_buttons() & (MOUSE_LEFT_PRESSED | MOUSE_LEFT_HELD)) != 0;
    if (!down) {
        // Release: an arrow left pressed is put back to normal before the hold ends. The return
        // value 1 means the bar was handled, not that it moved.
        if (device->held) {
            if (device->part == kScrollFirstArrow) {
                show_arrow(device, true, false);
            } else if (device->part == kScrollSecondArrow) {
                show_arrow(device, false, false);
            }
            device->held = false;
        }
        return 1;
    }
    int x = 0;
    int y = 0;
    mouse_in_window(&x, &y);
    const int over = scrollHitTest(device, x, y);
    if (!device->held) {
        device->pressTime = now;
        // The part is fixed at the moment of the press. A press that begins elsewhere is held as
        // kScrollNothing, so sliding onto an arrow afterwards does nothing.
        device->part = over;
        switch (over) {
        case kScrollFirstArrow:
            show_arrow(device, true, true);
            scrollStep(device, -1);
            break;
        case kScrollSecondArrow:
            show_arrow(device, false, true);
            scrollStep(device, 1);
            break;
        case kScrollTrackBefore:
            scrollStep(device, -device->page);
            break;
        case kScrollTrackAfter:
            scrollStep(device, device->page);
            break;
        case kScrollThumb:
            // Distance from the thumb's start to the pointer: 53 along the track with offset 45
            // gives 8. scrollDrag keeps this distance, so the thumb does not jump under the
            // pointer.
            device->grabOffset = (vertical(device) ? y - device->trackY : x - device->trackX) - device->thumbOffset;
            break;
        default:
            break;
        }
        device->held = true;
        return 1;
    }
    if (device->part == kScrollThumb) {
        scrollDrag(device, x, y);
        return 1;
    }
    if (now - device->pressTime < kRepeatDelayMs) {
        return 1;
    }
    switch (device->part) {
    case kScrollFirstArrow:
    case kScrollSecondArrow: {
        const bool first = device->part == kScrollFirstArrow;
        // The arrow comes up when the pointer slides off it and goes down again on return; it
        // steps only while the pointer is on it.
        show_arrow(device, first, over == device->part);
        if (over == device->part) {
            scrollStep(device, first ? -1 : 1);
        }
        break;
    }
    case kScrollTrackBefore:
    case kScrollTrackAfter:
        // Paging stops once the thumb arrives under the pointer, because the hit test then gives
        // kScrollThumb instead of the pressed part.
        if (over == device->part) {
            scrollStep(device, device->part == kScrollTrackBefore ? -device->page : device->page);
        }
        break;
    default:
        break;
    }
    return 1;
}

int scrollKey(ScrollDevice* device, int code, int keyFlags)
{
    // Keys are ignored while the mouse button is held, so the two cannot move the bar against each
    // other.
    if (device == nullptr || device->disabled || device->held) {
        return 0;
    }
    // A negative code means no key is down, and the next key then steps at once. Callers must send
    // it, or later presses are treated as repeats.
    if (code < 0) {
        device->keyHeld = false;
        return 0;
    }
    const uint32_t now = now_ms();
    const bool arrows = (keyFlags & kScrollKeyArrows) != 0;
    switch (code) {
    case 328:  // Up
    case 336:  // Down
        // Arrow keys act only along the bar's own direction, so a vertical and a horizontal bar
        // can be given the same keys.
        return arrows && vertical(device) ? key_step(device, code == 328 ? -1 : 1, now) : 0;
    case 331:  // Left
    case 333:  // Right
        return arrows && !vertical(device) ? key_step(device, code == 331 ? -1 : 1, now) : 0;
    case 329:  // Page Up
    case 337:  // Page Down
        return (keyFlags & kScrollKeyPages) != 0 ? key_step(device, code == 329 ? -device->page : device->page, now)
                                                 : 0;
    case 327:  // Home
    case 335:  // End
        if ((keyFlags & kScrollKeyEnds) == 0 || device->keyHeld) {
            return 0;
        }
        // A jump of the full count always overshoots and scrollStep cuts it to the end: Home from
        // 30 of 100 asks for -70 and gets 0, or the low limit if one is set.
        return scrollStep(device, code == 327 ? -device->count : device->count);
    default:
        return 0;
    }
}

bool scrollIsDragging(const ScrollDevice* device)
{
    // The part keeps its value after a release, so held must be tested as well.
    return device != nullptr && device->held && device->part == kScrollThumb;
}

bool scrollIsStepping(const ScrollDevice* device)
{
    return device != nullptr && device->part >= kScrollFirstArrow && device->part <= kScrollTrackAfter;
}

void scrollSetUserData(ScrollDevice* device, void* data)
{
    if (device != nullptr) {
        device->userData = data;
    }
}

void* scrollGetUserData(const ScrollDevice* device)
{
    return device != nullptr ? device->userData : nullptr;
}

void scrollDisable(ScrollDevice* device)
{
    if (device != nullptr) {
        // Stops scrollSetValue, scrollUpdate and scrollKey. The drawing functions, scrollStep and
        // scrollDrag still work when called directly.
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
    // Null until some device has reported or drawn, and again once that device is freed.
    return g_current;
}
