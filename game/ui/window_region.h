// Named polygon regions of managed windows, polled once a frame against the mouse: enter,
// leave, press, release and hold for the left and right buttons, delivered to native callbacks
// and script procedures. Building and naming act on the current window.
#pragma once

#include <cstdint>

#include "game/ui/region.h"

struct ScriptProgram;

// Building a region in the current window; each returns 0 without a current window.
int windowRegionStart(int points);
// Scaled: x and y are first multiplied by the window's scale factors.
int windowRegionAddPoint(int x, int y, int scaled);
int windowRegionAddRect(int left, int top, int right, int bottom, int scaled);
// Another region of the window with the name is deleted first; 0 when nothing is being built.
int windowRegionSetName(const char* name);
// Closes the region with its first point and returns its index; a region without points ends
// empty (never containing anything).
int windowRegionEnd();

// Regions of the current window by name (first match, case ignored): 1, or 0 when absent.
int windowRegionSetProcs(const char* name, ScriptProgram* program, int enter, int leave, int press, int release);
int windowRegionSetRightProcs(const char* name, ScriptProgram* program, int rightPress, int rightRelease);
int windowRegionSetCallback(const char* name, RegionCallback callback, int value);
int windowRegionSetRightCallback(const char* name, RegionCallback callback, int value);
int windowRegionSetFlags(const char* name, int bits);
void* windowRegionGetUserData(const char* name);
int windowRegionSetUserData(const char* name, void* data);
int windowRegionExists(const char* name);
// A null name deletes every region of the window.
int windowRegionDelete(const char* name);
// Delivers an event by hand: 0..4 to the callback and (0..3) the procedures, 5..9 to the right
// callback as event - 5 and (5, 6) the right procedures. 1 when the region exists.
int windowRegionRunProc(const char* name, int event);

// The region test of one window at a screen point with the platform's mouse button bits; 1
// when something happened. The dispatch adds the enter events that the test left pending.
int windowRegionHitTest(int slot, int x, int y, int buttons);
int windowRegionDispatch(int slot, int x, int y, int buttons);
// Every region of the window under the mouse forgets the mouse was inside, then a dispatch.
int windowRegionsRefresh();
// Delay in milliseconds between a left press and the hold event; 250 at start.
void windowSetHoldDelay(int milliseconds);
