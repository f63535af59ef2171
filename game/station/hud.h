// The in-flight HUD as the render frame and the shell reach it: the magnification level of the 3D
// view, the layout per race and which of its elements show, the overlay draws, the timed messages
// with their message box, the gauges and the auto-targeting option. Letterbox mode, the pictures,
// the timers and the drawing primitives have headers of their own.
#pragma once

#include <cstdint>

struct HudPoint;
struct ScriptProgram;
struct Ship;

// Level 2 (field of view 0.877028), the level a new 3D view starts with.
void hudMagnifyReset();
int hudMagnifyLevel();
// Layout per race: the layout file read after the options (through the data-path resolver), the
// switch to the player ship's race before the polygon pass, which of the 13 elements show, and
// the polygons of the shown ones queued as HUD polygons. Accessors clamp out-of-range indices.
void hudLoadLayout(const char* name);
void hudSwitchRace(Ship* ship);
char hudCurrentRace();
int hudElementVisible(int element);
int hudGetPolygonCount(int element);
struct HudLayoutPoint;
void hudGetPolygon(int element, int polygon, HudLayoutPoint** points, int* count);
void hudGetTexturedPolygon(int element, int polygon, HudLayoutPoint** points, int* count, uint32_t* texture);
int hudBindPolygonTexture(int element, int polygon);
void hudPolygonPass();
// Textures are looked up again after the engine flushed its own.
void hudResetPolygonTextures();
// Whether the ship shows its "Fullview" bridge screen (the name compared ignoring case), where
// the player looks out of the ship and the HUD is drawn.
int hudFullviewShown(const Ship* ship);

// Draws the chosen message in entry colour 7 and the HUD font: the box picture (52) at
// (200, 360), the title centred in the width at y + 6, the body wrapped from (x + 16, y + 22) to
// width - 32. Remembers whether a message was found (hudMessagesShowing).
void hudMessagesDraw(int x, int y, int width, int height);
int hudMessagesShowing();
// The rectangle the last draw put the message box in; false when that draw found no message.
bool hudMessageBoxDrawn(int* x, int* y, int* width, int* height);
// Queues a scripted speech line (type 1) whose texts show as a message while it plays; the speech
// queue keeps the program and calls the procedure when the line ends.
void hudMessageQueueSpeech(const char* title, const char* body, const char* speech, float duration, int speaker,
                           ScriptProgram* program, int procedure);
// The HUD's overlay of the frame: the message box while its element shows.
void hudDrawOverlay();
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
// Removes every timed on-screen message (Free) and first stops the scripted speech lines (Clear).
void hudMessagesFree();
void hudMessagesClear();
// One malloc'ed "title:  body" line per message in list order, for the communications log; null
// and 0 when empty. Free with hudMessagesLogFree.
char** hudMessagesLog(int* count);
void hudMessagesLogFree(char** log, int count);
// The magnification level of the 3D view, one step up or down within 1..5.
void hudMagnifyPlus();
void hudMagnifyMinus();
// Skips the speech of the timed message being shown and answers 1; 0 without one.
int hudMessageSkipSpeech(int value);

// The HUD's gauges (slots 1..10: generation, warp, speed, the weapon charges, sensors), 0..1.
constexpr int kHudGauges = 11;
void hudSetGauge(int slot, float value);
float hudGetGauge(int slot);
// The automatic-targeting option (on at start). Switching it on releases the player ship's target
// lock, switching it off locks the present target.
int hudGetAutoTargeting();
void hudSetAutoTargeting(int on);
// The display switches of the verbal menu's display orders, all off at start: the frame-rate line,
// the target panel's sensor info lines and sensor precision (the target read as if fully seen).
constexpr int kHudSensorInfo = 0;
constexpr int kHudSensorPrecision = 1;
constexpr int kHudFrameRate = 2;
int hudGetDisplayOption(int option);
// Sets (1) or clears (0) a switch; other numbers do nothing.
void hudSetDisplayOption(int option, int on);
// The HUD's copy of an objective text: a new string (three characters of room) cut to 170 pixels
// in the HUD font (hudTruncateText); null for a null text. Free with free().
char* hudFitObjectiveText(const char* text);
