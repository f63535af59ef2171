// A ship's bridge screens as its definition names them: the screen records of the base interface
// frame (picture, hot spots, 3D view), the builder operations that scripts and the ".scs" screen
// files call, and the ship-definition lines `Screen` and `SelectScreen`. The records live as long
// as the ship: `shipFreeScreens` runs when it is freed.
#pragma once

#include <cstdint>

struct BridgeScreen;
struct Ship;

// The named screen of the ship's current frame (name ignoring case), or null.
BridgeScreen* shipFindScreen(Ship* ship, const char* name);
// Finds the named screen of the current frame or appends an empty one, and sets its name and
// background (null: none). The first screen of an empty frame becomes current. Null when the
// ship or name is missing.
BridgeScreen* shipDefineScreen(Ship* ship, const char* name, const char* background);
// Sets the screen's 3D view from a 640 x 480 rectangle, scaled to the screen mode; picture null
// for none. 1, or 0 when the screen is missing.
int shipSetScreen3DView(Ship* ship, const char* screen, const char* picture, int x, int y, int w, int h);
// Appends an animation rectangle (640 x 480, scaled) naming its FLIC; 0 when the screen is missing.
int shipAddScreenAnimation(Ship* ship, const char* screen, const char* name, int x, int y, int w, int h);
// Appends one point (640 x 480) to the named hot spot of the screen, making the hot spot when it
// is new. 1, or 0 when the screen is missing.
int shipAddHotSpotPoint(Ship* ship, const char* screen, const char* spot, int x, int y);
// Sets the hot spot's target (a screen of the frame or an action word) and its pointer; null
// texts are empty. 1, or 0 when the screen or the hot spot is missing.
int shipSetHotSpotAction(Ship* ship, const char* screen, const char* spot, const char* target, const char* pointer,
                         int pointerArgument);
// Appends a region to the screen (window pixels; picture null for none). 0 with a debug line
// when the screen is missing or already has a region of that name.
int shipSetBridgeInterface(Ship* ship, const char* screen, const char* region, int value, int x, int y, int w, int h,
                           const char* picture);
// ORs the parameter and the mode bit into the region's valid modes; the option names are kept
// only when the region has none yet. 0 with a debug line when the screen or region is missing.
int shipSetInterfaceRegion(Ship* ship, const char* screen, const char* region, uint32_t parameter, uint32_t mode,
                           int optionCount, const char* const* optionNames);
// Makes the screen exist and reads its definition file (found in the ship's folder). A file that
// cannot be opened leaves the empty screen and a debug line.
void shipLoadScreenFile(Ship* ship, const char* screen, const char* file);
// The `SelectScreen` line: the named screen, or "Fullview" when the full-screen option is set,
// becomes current; nothing when that screen does not exist.
void shipSelectFirstScreen(Ship* ship, const char* name);
// The `Screen` line's value, "name:file".
void shipReadScreenLine(Ship* ship, const char* value);
// Sets the 3D view of the current screen to a rectangle in screen-mode pixels (left, top,
// right, bottom); 1, or 0 without a current screen (bridge_view.cpp).
int shipSetViewRect(Ship* ship, int left, int top, int right, int bottom);
// Frees the base frame's screens and everything they own.
void shipFreeScreens(Ship* ship);
