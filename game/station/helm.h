// The helm's warp services that the helm station and the verbal warp orders share: starting a
// warp into another star system, and the helmsman's report that terrain near the ship troubles
// the warp engine.
#pragma once

#include <cstdint>

struct QVSystem;
struct Ship;

// Orders the ship's AI to warp into the system at the location: to the record's default warp
// body, else to its default warp point, else (no record, or neither set) to the body the AI
// picks.
void helmWarpToSystem(Ship* ship, const QVSystem* record, const int quadrant[3], const int sector[3],
                      const int system[3]);
// When a terrain effect near the ship strikes its Warp system now (checked without damage), the
// helm's crew report "helm05" is queued delayMs of frame clock later. 1 when it struck.
int helmWarnOfTerrain(Ship* ship, uint32_t delayMs);

// ---- The helm station (station 9) ----

// Runs the helm screen for the station ship until it is left; Engage then orders the warp.
void helmScreen(Ship* ship);
// The screen's handlers: buttons (Evasive 9, Persue 10, Maintain 11, System 6, Sector 7, Engage 8,
// Center 16), the two pads (L 0, R 1, U 2, D 3, I 4, O 5), the star-map callbacks, the key code
// (the arrows move the cursor), the mouse and the per-pass update.
int helmOnButton(int value, int event);
int helmOnViewPad(int direction, int event);
int helmOnCursorPad(int direction, int event);
void helmOnStarmapBodyPicked(int index);
void helmOnStarmapCellMoved();
void helmKey(int code);
void helmMouse();
void helmUpdate();

// ---- Lists and panels ----

void helmBuildLists(Ship* ship);
void helmFreeLists();
void helmDrawListCaptions();
void helmShowSectorPlaces();
void helmShowSystemPlaces();
void helmOnObjectivePicked(int row);
void helmOnSystemPicked(int row);
void helmOnBodyPicked(int row);
void helmOnPlaceScroll(int value);
void helmOnPlaceListScrolled(int top);
void helmDrawTitle(const char* text);
void helmDrawLocationPanel();
void helmDrawDestinationPanel();
// The mission clock's text (damgstatClockText) of the seconds, centred in the box.
void helmDrawMissionClock(int x, int y, double seconds, int width, int height, int font);

// ---- Speed and power gauges ----

void helmBuildGauges(Ship* ship);
void helmFreeGauges();
void helmRefreshGaugeLimits();
void helmOnWarpSlider(int value);
void helmOnImpulseSlider(int value);
void helmOnWarpPower(int value);
void helmOnImpulsePower(int value);
void helmDrawWarpLadder(int x, int y, int width, int height);
void helmDrawImpulseLadder(int x, int y, int width, int height);
void helmDrawWarpPower(int x, int y, int width, int height);
void helmDrawImpulsePower(int x, int y, int width, int height);
// One segment 0..24 of a ladder in the box at (x, y): style 1 commanded, 2 lit, 3 unlit.
void helmDrawLadderSegment(int x, int y, int segment, int style);
// The impulse gauges' zero line: 154 positions forward, 46 reverse.
constexpr int kHelmImpulseZero = 218 * 200 / 283;
