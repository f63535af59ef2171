// The in-flight HUD as the render frame and the shell reach it: the magnification level of the 3D
// view, the layout per race, the HUD picture slots, letterbox mode, the overlay draws and the timed
// messages. No layout file is loaded yet, so no slot is shown, letterbox mode is off, the overlays
// draw nothing; timed messages are kept but not drawn.
#pragma once

#include <cstdint>

struct HudPoint;
struct Ship;

constexpr int kHudSlots = 13;

// Colour and alpha (0..1) of a HUD polygon.
struct HudColour {
    float red, green, blue, alpha;
};

// Level 2 (field of view 0.877028), the level a new 3D view starts with.
void hudMagnifyReset();
int hudMagnifyLevel();
void hudSelectForRace(Ship* ship);
int hudSlotVisible(int slot);
// The polygons of a slot: how many, whether polygon j is translucent, its points (count out) and
// texture, the blend of the translucent ones and the settings of an opaque one. Null points and
// count 0 for a polygon that does not exist.
int hudSlotPolygonCount(int slot);
int hudSlotPolygonTranslucent(int slot, int polygon);
const HudPoint* hudSlotPolygonPoints(int slot, int polygon, int32_t* count);
int32_t hudSlotPolygonTexture(int slot, int polygon);
HudColour hudGetBlend();
HudColour hudSlotPolygonOpaque(int slot, int polygon);

int letterboxIsActive();
// Bar 1 or 2 into out (room for 32 points); count 0 when there is none.
void letterboxGetBar(int bar, HudPoint* out, int32_t* count);
// The overlay polygon of letterbox mode: its points (count out) and colour; null when there is none.
const HudPoint* letterboxGetOverlay(int32_t* count, HudColour* colour);
void hudMessagesDraw();
void hudDrawOverlay();
// Empties the polygon lists of the 13 HUD picture slots.
void hudClearSlots();
// Timed on-screen messages. A message shows its title and body for duration seconds of wall
// time, or until it is expired when the duration is negative; the smallest priority shows. Ids
// count from 1. The speech queue shows a message while a line with texts plays.
int hudMessageAdd(const char* title, const char* body, float duration, int priority);
// The message gets duration 0; an unknown id does nothing.
void hudMessageExpire(int id);
// The message shown, or 0 when none is active.
int hudMessageShown();
int hudMessageCount();
// Skipping the shown message stops its speech line (callbacks run with the value): 1, or 0 when
// no message is active.
int hudMessageDismiss(int value);
// Removes every timed on-screen message and stops the scripted speech lines.
void hudMessagesClear(int a, int b);
// The magnification level of the 3D view, one step up or down within 1..5.
void hudMagnifyPlus();
void hudMagnifyMinus();
// Records the abort value (1 Esc, 2 Space) of the letterbox message being shown.
void letterboxSetAbort(int value);
int letterboxGetAbort();
// Skips the speech of the timed message being shown and answers 1; 0 without one.
int hudMessageSkipSpeech(int value);
// 1 in the on-phase of the 3 Hz blink of blinking HUD marks.
int hudBlink();

// The HUD's gauges (slots 1..10: generation, warp, speed, the weapon charges, sensors), 0..1.
constexpr int kHudGauges = 11;
void hudSetGauge(int slot, float value);
float hudGetGauge(int slot);
// The automatic-targeting option (off until the options set it).
int hudGetAutoTargeting();
void hudSetAutoTargeting(int on);
struct Resource;
// The condition a station shows for a system: its efficiency; 0 for none.
float resourceGetCondition(const Resource* resource);
// The font the HUD prints objective texts in.
constexpr int kHudTextFont = 100;
// Cuts text (in place) to fit maxWidth pixels in the current font: when it is wider, characters
// go from its end until the rest fits maxWidth less the width of "...", then "..." is appended.
// The buffer must hold three more characters than the text.
void hudTruncateText(char* text, int maxWidth);
// The HUD's copy of an objective text: a new string (three characters of room) cut to 170 pixels
// in the HUD font; null for a null text.
char* hudFitObjectiveText(const char* text);
