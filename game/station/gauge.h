// Station gauges: small boxes of a window that redraw themselves every frame as value displays of
// the window layer: a bar showing a value 0..1 (plain or painted from a thermometer picture) or a
// FLIC animation playing in place. Also the system queries the station screens and the HUD share.
// gaugesStart and gaugesStop run at start-up and shut-down.
#pragma once

#include <cstdint>

struct FlicAnimation;
struct Resource;

enum AnimButtonKind : int32_t {
    kGaugeNone = 0,
    kGaugeRatio = 1,  // source: two floats, a maximum then a current value
    kGaugeValue = 2,  // source: one float 0..1
    kGaugeFlic = 3,   // source: the FLIC animation
};

// Gauge flags; bits 0..11 hold the thermometer slot + 1 (0 none).
constexpr int32_t kGaugePlainBar = 0x1000;
constexpr int32_t kGaugeSlide = 0x4000;  // the picture slides in from the left as the value grows
constexpr int32_t kGaugeNoFlush = 0x8000;
constexpr int32_t kGaugeSlotMask = 0xFFF;
constexpr int kThermometerSlots = 15;

struct AnimButton {
    int32_t window;       // platform window id
    int32_t display;      // value-display slot, -1 when not registered
    int32_t backColour;   // -1 none; thermometers: -1 draw nothing below, else restore the background
    int32_t barColour;    // plain bar and "Invalid" colour, -1 none
    int32_t thirdColour;  // kept for the owner
    int32_t x, y, w, h;   // the box in window pixels
    int32_t kind;
    const void* source;
    FlicAnimation* flic;
    int32_t flags;
    int32_t shown;  // the bar length now shown, pixels
    // With keepUnder, the window's pixels under the box from just before the first frame (w x h),
    // put back when the gauge is freed.
    uint8_t* under;
    int32_t keepUnder;
};

// A gauge with kind 0 and no box; attach it with animButtonAttach. Null when memory runs out.
AnimButton* animButtonNew(int backColour, int barColour, int thirdColour);
// A gauge with colours -1 registered on the window at the box, a plain bar; with a file name an
// animation of that FLIC.
AnimButton* animButtonNewRegistered(int window, const char* flicName, int x, int y, int width, int height);
// Gives the gauge its window and box and registers it; 1, or 0 when no display slot is free.
int animButtonAttach(int window, AnimButton* gauge, int x, int y, int width, int height);
// 0, or -1 when either is null.
int animButtonSetRatioSource(const float* source, AnimButton* gauge);
int animButtonSetValueSource(const float* source, AnimButton* gauge);
int animButtonSetFlic(const char* name, AnimButton* gauge);
// FLIC helpers; -1 when the gauge is not an animation with a FLIC, else 0.
int animButtonFlicLoadAll(AnimButton* gauge);
int animButtonFlicPreload(AnimButton* gauge, uint32_t maxSize);
int animButtonFlicSetFlags(AnimButton* gauge, uint32_t bits);
int animButtonFlicClearFlags(AnimButton* gauge, uint32_t bits);
// Makes the gauge a thermometer painted from a picture file scaled to its box, saving the window
// below it; 0, or -1 for a null argument or when all 15 slots are taken.
int attachBufferToThermometer(const char* name, AnimButton* gauge, int flags);
// An animation that draws into its window leaves its last frame there when freed: with this the
// gauge keeps what its box covered before its first frame and puts it back when freed.
void animButtonKeepUnder(AnimButton* gauge);
// Unregisters and frees the gauge of the holder and clears it; 0 when the holder is empty, else 1.
int animButtonFree(AnimButton** holder);
// The per-frame draw and the copy of the box to the screen after it.
void animButtonDraw(AnimButton* gauge);
void animButtonFlush(AnimButton* gauge);
// Draws a thermometer with a bar of `length` pixels.
void drawTextureBox(AnimButton* gauge, int length);

// The condition a station shows for a system, 0..1 (its efficiency); 0 for none.
float resourceGetCondition(const Resource* resource);
// The sum of the current outputs of the three generators of the resource's ship; 0 for none.
float resourceShipGeneratorOutput(const Resource* resource);
// While set, gauges and FLIC animations do not copy to the screen (dialogs cover it).
void stationSetDeviceHold(int hold);

void gaugesStart();
void gaugesStop();
