/*
 * Draws and maintains small boxes of a window: plain bars, bars painted from a scaled picture, and
 * FLIC animations. A gauge is registered with the window layer as a value display with itself as
 * owner; the layer's draw and flush callbacks lead to animButtonDraw, which picks the bar or the
 * animation by kind, and animButtonFlush, which copies the box to the screen. Picture bars borrow
 * an entry of the shared slot table, found again through the low bits of the gauge's flags. Window
 * and box must be set before a picture is attached, and gaugesStart must run before slots are
 * taken.
 */
#include "game/station/gauge.h"

#include "game/ai/targeting/rpower.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/flic.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/sound/moviespr.h"
#include "game/station/library.h"
#include "game/station/picture.h"
#include "game/ui/widget.h"
#include "game/ui/window_draw.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "zwk/debug.h"
#include "zwk/font.h"
#include "zwk/win.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kDisplayKind = 2064;  // no value read; the draw function gets the owner
constexpr int kInvalidFont = 100;
// FLIC flag of an animation whose frames go to the library's 16-bit picture copy instead of the window.
constexpr uint32_t kFlicTo16Bit = 0x4;

// One painted bar's pixels. The search for a free slot looks at `used` alone, so a slot whose
// picture failed to load still counts as taken until free_slot clears it.
struct Thermometer {
    uint8_t* picture;     // w x h, pitch w; the slot is in use while set
    uint8_t* background;  // (w + w / 10) x h, pitch that width
    int32_t width;
    int32_t height;
    bool used;
};

Thermometer g_slots[kThermometerSlots];
int g_hold = 0;

// A tenth is added and cut to whole pixels: 55 gives 55 + 5 = 60. The result is both the saved
// background's width and its pitch, so saving and drawing must both take it from here.
int background_width(int width)
{
    return width + static_cast<int>(0.1 * width);
}

// The flags hold slot + 1, so that 0 can mean no slot: 0x4003 gives slot 2, while a plain bar's
// 0x1000 gives -1 and so null.
Thermometer* slot_of(const AnimButton* gauge)
{
    const int slot = (gauge->flags & kGaugeSlotMask) - 1;
    return slot >= 0 && slot < kThermometerSlots ? &g_slots[slot] : nullptr;
}

// Clearing the whole entry drops both pointers together with `used`, so freeing the same slot
// again finds nothing left to release.
void free_slot(Thermometer& t)
{
    imageFree(t.picture);
    std::free(t.background);
    t = Thermometer{};
}

// The window's pixels at (x, y), cut at its edges, into a buffer of the given pitch; the part
// outside the window is left as it was.
void read_window(int window, uint8_t* to, int pitch, int x, int y, int width, int height)
{
    const WinWindow* w = win_find_window(window);
    if (w == nullptr || to == nullptr) {
        return;
    }
    // The cut is made in window coordinates and the offset into the buffer follows from it: x = -3
    // with width 10 gives left 0 and right 7, so 7 bytes go to buffer column 3.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, w->width);
    const int bottom = std::min(y + height, w->height);
    // A box wholly left or right of the window gives left >= right; the test stops a negative
    // width from turning into a huge unsigned copy size.
    for (int row = top; row < bottom && left < right; ++row) {
        std::memcpy(to + static_cast<size_t>(row - y) * pitch + (left - x),
                    w->buffer + static_cast<size_t>(row) * w->width + left, static_cast<size_t>(right - left));
    }
}

// What the box covered before the first frame, back into the window (cut at its edges) and on to
// the screen.
void put_back(AnimButton* gauge)
{
    // The window is looked up again because it may have gone since the pixels were saved; the
    // saved copy is released either way.
    const WinWindow* w = win_find_window(gauge->window);
    if (w != nullptr && w->buffer != nullptr) {
        const int left = std::max(gauge->x, 0);
        const int top = std::max(gauge->y, 0);
        const int right = std::min(gauge->x + gauge->w, w->width);
        const int bottom = std::min(gauge->y + gauge->h, w->height);
        for (int row = top; row < bottom && left < right; ++row) {
            // The saved pixels have the gauge's own width as pitch, so the box must still be the
            // one they were read with.
            std::memcpy(w->buffer + static_cast<size_t>(row) * w->width + left,
                        gauge->under + static_cast<size_t>(row - gauge->y) * gauge->w + (left - gauge->x),
                        static_cast<size_t>(right - left));
        }
        if (left < right && top < bottom && g_hold == 0) {
            const Rect32 box{left, top, right, bottom};
            win_draw_window_rect(gauge->window, &box);
        }
    }
    std::free(gauge->under);
    gauge->under = nullptr;
}

// The bar's fraction 0..1 from its source.
float value_of(const AnimButton* gauge)
{
    const auto* source = static_cast<const float*>(gauge->source);
    if (source == nullptr) {
        return 0.0f;
    }
    // The maximum comes first, the current value second: {200, 50} gives 0.25. A maximum of 0
    // gives an empty bar instead of a division by zero. The result is not limited to 0..1 here;
    // draw_bar clamps the pixel length.
    if (gauge->kind == kGaugeRatio) {
        return source[0] != 0.0f ? source[1] / source[0] : 0.0f;
    }
    // Cut down to whole hundredths, so 0.537 becomes 0.53 and changes smaller than that do not
    // move the bar.
    return static_cast<float>(static_cast<int>(source[0] * 100.0f)) * 0.01f;
}

void draw_display(void* owner)
{
    animButtonDraw(static_cast<AnimButton*>(owner));
}

void flush_display(void* owner)
{
    animButtonFlush(static_cast<AnimButton*>(owner));
}

// The window layer receives the gauge's address as owner, so the gauge must stay allocated until
// its display is unregistered. The box is read here and must be set beforehand.
int register_gauge(AnimButton* gauge)
{
    gauge->display = win_register_value(gauge->window, gauge->x, gauge->y, draw_display, flush_display, gauge,
                                        kDisplayKind, 0);
    return gauge->display >= 0 ? 1 : 0;
}

// The FLIC of an animation gauge, null for any other.
FlicAnimation* flic_of(const AnimButton* gauge)
{
    return gauge != nullptr && gauge->kind == kGaugeFlic ? gauge->flic : nullptr;
}

// Input filter set by gaugesStart: each call refreshes all registered displays, whatever its
// argument.
int refresh_filter(int)
{
    win_register_refresh_all();
    return 0;
}

void draw_bar(AnimButton* gauge)
{
    const float value = value_of(gauge);
    if ((gauge->flags & kGaugePlainBar) != 0) {
        if (gauge->backColour != -1) {
            win_fill_rect(gauge->window, gauge->x, gauge->y, gauge->w, gauge->h, gauge->backColour);
        }
        if (gauge->barColour != -1) {
            // A value of 0.5 on a box 80 wide fills 40 pixels; the clamp keeps values below 0 or
            // above 1 inside the box.
            const int length = std::clamp(static_cast<int>(value * gauge->w), 0, gauge->w);
            win_fill_rect(gauge->window, gauge->x, gauge->y, length, gauge->h, gauge->barColour);
        }
        return;
    }
    // A full thermometer shows w - 1 pixels; the bar moves at most 2 pixels a frame.
    const int target = std::clamp(static_cast<int>(value * gauge->w), 0, std::max(gauge->w - 1, 0));
    // `shown` carries over from draw to draw and starts at 0. With 10 shown and a target of 15 the
    // next draws show 12, 14 and 15; min and max stop the last step from overshooting, which would
    // make the bar swing around its target.
    if (gauge->shown < target) {
        gauge->shown = std::min(gauge->shown + 2, target);
    } else if (gauge->shown > target) {
        gauge->shown = std::max(gauge->shown - 2, target);
    }
    drawTextureBox(gauge, gauge->shown);
}

void draw_flic(AnimButton* gauge)
{
    // A FLIC that did not load leaves the pointer null while the kind stays kGaugeFlic, so the box
    // shows a text in its place.
    if (gauge->flic == nullptr) {
        if (gauge->backColour != -1) {
            win_fill_rect(gauge->window, gauge->x, gauge->y, gauge->w, gauge->h, gauge->backColour);
        }
        // The current font is shared by all text drawing, so it is put back after the one word.
        const int font = font_get_current();
        font_select(kInvalidFont);
        win_print_text(gauge->window, "Invalid", gauge->w - 4, gauge->x + 2, gauge->y + 1, gauge->barColour);
        font_select(font);
        return;
    }
    // Unless a new frame is due the window is left alone and goes on holding the previous one.
    if (flicNextFrame(gauge->flic, nullptr, 0) != kFlicShown) {
        return;
    }
    const FlicImage* frame = flicGetImage(gauge->flic);
    if (frame == nullptr || frame->pixels == nullptr) {
        return;
    }
    // Must come before the first blit, or the saved pixels would already contain the animation.
    // The null test makes it happen once; parts of the box outside the window stay 0 and put_back
    // cuts them off again.
    if (gauge->keepUnder != 0 && gauge->under == nullptr && gauge->w > 0 && gauge->h > 0) {
        gauge->under = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(gauge->w) * gauge->h, 1));
        if (gauge->under != nullptr) {
            read_window(gauge->window, gauge->under, gauge->w, gauge->x, gauge->y, gauge->w, gauge->h);
        }
    }
    const bool transparent = flicTestFlags(gauge->flic, kFlicTransparent) != 0;
    if (flicTestFlags(gauge->flic, kFlicTo16Bit) != 0) {
        // The library's picture area shows the frame in 16 bits through the FLIC's own colours.
        libraryMakeImage16(frame->pixels, flicGetColourTable(gauge->flic), frame->width, frame->height);
    } else if (frame->width == gauge->w && frame->height == gauge->h) {
        windowBlitClipped(gauge->window, frame->pixels, frame->width, frame->height, frame->pitch, gauge->x,
                          gauge->y, transparent);
    } else {
        // One scratch buffer serves every gauge's scaled frame.
        static std::vector<uint8_t> scaled;
        // Negative sizes count as 0 before the conversion to unsigned, and a box without area
        // skips the scaling and the blit.
        scaled.resize(static_cast<size_t>(std::max(gauge->w, 0)) * std::max(gauge->h, 0));
        if (!scaled.empty()) {
            scaleBufferPitch(scaled.data(), gauge->w, gauge->h, gauge->w, frame->pixels, frame->width,
                             frame->height, frame->pitch);
            windowBlitClipped(gauge->window, scaled.data(), gauge->w, gauge->h, gauge->w, gauge->x, gauge->y,
                              transparent);
        }
    }
    // Runs after the frame is in place, since a later blit would cover whatever was drawn into the
    // same box.
    const Rect32 box{gauge->x, gauge->y, gauge->x + gauge->w, gauge->y + gauge->h};
    movieSpritesDraw(&box);
}

}  // namespace

AnimButton* animButtonNew(int backColour, int barColour, int thirdColour)
{
    auto* gauge = static_cast<AnimButton*>(std::calloc(1, sizeof(AnimButton)));
    if (gauge == nullptr) {
        return nullptr;
    }
    // Zero could be a real id, so both start at -1; animButtonFree takes a display of 0 or more as
    // registered. The other fields keep calloc's zeros: no kind, no slot, nothing shown.
    gauge->window = -1;
    gauge->display = -1;
    gauge->backColour = backColour;
    gauge->barColour = barColour;
    gauge->thirdColour = thirdColour;
    return gauge;
}

AnimButton* animButtonNewRegistered(int window, const char* flicName, int x, int y, int width, int height)
{
    AnimButton* gauge = animButtonNew(-1, -1, -1);
    if (gauge == nullptr) {
        return nullptr;
    }
    // With both colours at -1 a plain bar paints nothing until the owner sets a colour and a
    // source. A FLIC name changes the kind, and the bar flag then has no effect on drawing.
    gauge->flags = kGaugePlainBar;
    animButtonAttach(window, gauge, x, y, width, height);
    if (flicName != nullptr) {
        animButtonSetFlic(flicName, gauge);
    }
    return gauge;
}

// The box is stored first because register_gauge reads it from the gauge. Attach a gauge once: it
// remembers a single display number, and that is the one animButtonFree unregisters.
int animButtonAttach(int window, AnimButton* gauge, int x, int y, int width, int height)
{
    if (gauge == nullptr) {
        return 0;
    }
    gauge->window = window;
    gauge->x = x;
    gauge->y = y;
    gauge->w = width;
    gauge->h = height;
    return register_gauge(gauge);
}

// Only the address is kept and both floats are read anew at each draw, so they must outlive the
// gauge.
int animButtonSetRatioSource(const float* source, AnimButton* gauge)
{
    if (source == nullptr || gauge == nullptr) {
        return -1;
    }
    gauge->kind = kGaugeRatio;
    gauge->source = source;
    return 0;
}

int animButtonSetValueSource(const float* source, AnimButton* gauge)
{
    if (source == nullptr || gauge == nullptr) {
        return -1;
    }
    gauge->kind = kGaugeValue;
    gauge->source = source;
    return 0;
}

// Returns 0 even when the file gives no FLIC; the gauge then shows "Invalid". A loaded FLIC
// belongs to the gauge and is closed by animButtonFree.
int animButtonSetFlic(const char* name, AnimButton* gauge)
{
    if (name == nullptr || gauge == nullptr) {
        return -1;
    }
    gauge->kind = kGaugeFlic;
    gauge->flic = flicLoad(name);
    return 0;
}

int animButtonFlicLoadAll(AnimButton* gauge)
{
    FlicAnimation* flic = flic_of(gauge);
    if (flic == nullptr) {
        return -1;
    }
    flicPreloadAll(flic);
    return 0;
}

int animButtonFlicPreload(AnimButton* gauge, uint32_t maxSize)
{
    FlicAnimation* flic = flic_of(gauge);
    if (flic == nullptr) {
        return -1;
    }
    flicPreload(flic, maxSize);
    return 0;
}

int animButtonFlicSetFlags(AnimButton* gauge, uint32_t bits)
{
    FlicAnimation* flic = flic_of(gauge);
    if (flic == nullptr) {
        return -1;
    }
    flicSetFlags(flic, bits);
    return 0;
}

int animButtonFlicClearFlags(AnimButton* gauge, uint32_t bits)
{
    FlicAnimation* flic = flic_of(gauge);
    if (flic == nullptr) {
        return -1;
    }
    flicClearFlags(flic, bits);
    return 0;
}

// The window and box must be set already, since both the scaling and the saved background depend
// on them. The kind is left alone: a source setter must choose it before animButtonDraw paints the
// bar.
int attachBufferToThermometer(const char* name, AnimButton* gauge, int flags)
{
    if (name == nullptr || gauge == nullptr) {
        return -1;
    }
    int slot = 0;
    while (slot < kThermometerSlots && g_slots[slot].used) {
        ++slot;
    }
    if (slot == kThermometerSlots) {
        debug_print("attachBufferToThermometer:  max sliders alloc'd\n");
        return -1;
    }
    // Flags of 0, or with a bit outside 0xF000, are replaced by the sliding default. For slot
    // index 2, flags 0 give 0x4003 and flags 0x8000 give 0x8003. The gauge's earlier flags are
    // overwritten, including a plain-bar flag.
    gauge->flags = (flags == 0 || (flags & ~0xF000) != 0) ? (slot + 1) | kGaugeSlide : flags | (slot + 1);
    Thermometer& t = g_slots[slot];
    t.used = true;
    t.width = std::max(gauge->w, 0);
    t.height = std::max(gauge->h, 0);
    // A picture that does not load leaves the slot without one; the draw then says so.
    Picture loaded{};
    uint8_t* picture = pictureLoad(interpretResolvePath(name), &loaded);
    if (picture != nullptr && (loaded.width != t.width || loaded.height != t.height)) {
        // The extra byte keeps the request above zero for a box without area. Once scaled, the
        // loaded picture is released and the slot owns the copy; a picture that already fits is
        // kept as loaded.
        auto* scaled = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(t.width) * t.height + 1));
        if (scaled != nullptr) {
            scaleBuffer(scaled, t.width, t.height, picture, loaded.width, loaded.height);
        }
        pictureFree(&loaded);
        picture = scaled;
    }
    t.picture = picture;
    const int backWidth = background_width(t.width);
    t.background = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(backWidth) * t.height + 1, 1));
    // Read now, before the first bar is drawn, because this copy is what later draws lay under the
    // bar. The window should therefore already show its final background.
    read_window(gauge->window, t.background, backWidth, gauge->x, gauge->y, backWidth, t.height);
    return 0;
}

// Call before the first frame is shown: draw_flic saves the box at the next shown frame, which
// would otherwise hold an earlier frame. Bars ignore the setting.
void animButtonKeepUnder(AnimButton* gauge)
{
    if (gauge != nullptr) {
        gauge->keepUnder = 1;
    }
}

int animButtonFree(AnimButton** holder)
{
    if (holder == nullptr || *holder == nullptr) {
        return 0;
    }
    AnimButton* gauge = *holder;
    // Unregistering comes first so that the window layer no longer holds the address of a gauge
    // being torn down.
    if (gauge->display >= 0) {
        win_unregister_value(gauge->display);
    }
    if (gauge->kind == kGaugeFlic && gauge->flic != nullptr) {
        flicClose(gauge->flic);
    }
    if (Thermometer* t = slot_of(gauge)) {
        free_slot(*t);
    }
    // Needs the gauge's window and box, so it must run before the gauge itself is released.
    if (gauge->under != nullptr) {
        put_back(gauge);
    }
    std::free(gauge);
    *holder = nullptr;
    return 1;
}

void animButtonDraw(AnimButton* gauge)
{
    if (gauge == nullptr) {
        return;
    }
    switch (gauge->kind) {
    case kGaugeRatio:
    case kGaugeValue:
        draw_bar(gauge);
        break;
    case kGaugeFlic:
        draw_flic(gauge);
        break;
    default:
        break;
    }
}

// Drawing into the window's buffer goes on during a hold; only this copy to the screen is left
// out.
void animButtonFlush(AnimButton* gauge)
{
    if (gauge == nullptr || g_hold != 0 || (gauge->flags & kGaugeNoFlush) != 0) {
        return;
    }
    const Rect32 box{gauge->x, gauge->y, gauge->x + gauge->w, gauge->y + gauge->h};
    win_draw_window_rect(gauge->window, &box);
}

void drawTextureBox(AnimButton* gauge, int length)
{
    Thermometer* t = gauge != nullptr ? slot_of(gauge) : nullptr;
    if (t == nullptr) {
        return;
    }
    // The saved background is as wide as the box plus a tenth: both copies stop at the window's
    // edge.
    if (gauge->backColour != -1 && t->background != nullptr) {
        const int backWidth = background_width(t->width);
        windowBlitClipped(gauge->window, t->background, backWidth, t->height, backWidth, gauge->x, gauge->y, false);
    }
    if (t->picture == nullptr) {
        debug_print("drawTextureBox:  no texture in buffer.\n");
        return;
    }
    // The length is also the number of columns read, so it may not exceed the picture's width.
    length = std::clamp(length, 0, t->width);
    // A sliding bar takes the picture's right end: with width 100 and length 30, columns 70 to 99
    // appear at the left of the box. Otherwise columns 0 to 29 do, and the picture is uncovered in
    // place.
    const int column = (gauge->flags & kGaugeSlide) != 0 ? t->width - length : 0;
    windowBlitClipped(gauge->window, t->picture + column, length, t->height, t->width, gauge->x, gauge->y, false);
}

float resourceGetCondition(const Resource* resource)
{
    return resource != nullptr ? resource->efficiency : 0.0f;
}

float resourceShipGeneratorOutput(const Resource* resource)
{
    if (resource == nullptr || resource->ship == nullptr) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const Generator* generator : resource->ship->generators) {
        if (generator != nullptr) {
            sum += GetGeneratorOutput(generator);
        }
    }
    return sum;
}

// A plain value, not a count: the last call decides, so nested holds are not balanced. The same
// value goes to the FLIC player.
void stationSetDeviceHold(int hold)
{
    g_hold = hold;
    flicSetAllPaused(hold);
}

// The table is cleared without freeing, so this may run only while no slot owns pixels, at
// start-up or after gaugesStop.
void gaugesStart()
{
    for (Thermometer& t : g_slots) {
        t = Thermometer{};
    }
    win_widgets_reset();
    windowAddInputFilter(refresh_filter);
}

// Frees the slots' pixels but not the gauges, which stay with their owners. The hold is lifted so
// that a later start does not begin with flushing blocked.
void gaugesStop()
{
    for (Thermometer& t : g_slots) {
        free_slot(t);
    }
    win_widgets_reset();
    g_hold = 0;
}
