// The bridge hot-spot panel: draws the player ship's current bridge screen (its picture with an
// optional 3D view cut into it) into the top interface frame's window, and turns the screen's hot
// spots into regions that switch screens, open the stations and the message history, or end the
// mission or the game. The ship module calls it when it shows or pushes a bridge screen.
#pragma once

#include <cstdint>

struct BridgeScreen;
struct Region;
struct Ship;

// Draws the ship's current bridge screen; a palette given is made current at the end.
void bridgeShowScreen(Ship* ship, const uint8_t* palette);
// A screen's set-up (gauges, movie sprites, items); null removes the 3D view and makes no viewport
// current.
void bridgeScreenPrepare(BridgeScreen* screen);
// The region callback of every hot spot: value is the hot spot's index.
void bridgeHotSpotCallback(Region* region, int index, int event);
// What a hot spot that does not name a screen of the ship does.
using BridgeActionFn = void (*)(Region* region, int index, int event);
void bridgeHotSpotAction(Region* region, int index, int event);
void bridgeSetActionHook(BridgeActionFn hook);
// The ship whose bridge was shown last.
Ship* bridgeShownShip();
void bridgeReset();
