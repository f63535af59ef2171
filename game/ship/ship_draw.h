// The ship subsystem's part of the render frame: the draw passes of ships, weapons, particles and
// the bridge interface, the camera that follows a ship, sensor static, the ships' system timers
// and the window of a ship's bridge screen. No ships are loaded yet, so every pass finds nothing.
#pragma once

#include <cstdint>

struct Object3D;
struct Ship;
struct Viewport;

// Draws every ship at its detail level and refills the radar blip table.
void shipDrawAll();
// Draws one ship; 1 when drawn, 0 when it is hidden, delete pending or set aside.
int shipDraw(Ship* ship);
// The point manager's puffs, after the 3D scene.
void particleDrawAll();
void bridgeInterfaceDraw();

// 1 when the object is in the current scene: the tree the camera rides in, or the model of a ship
// drawn this frame (not hidden, in the current star system); 0 for null.
int shipHasModel(const Object3D* object);
Object3D* shipGetModel(const Ship* ship);
// 1 when the ship has a Sensors system.
int shipHasSensors(const Ship* ship);

// The sensor-static effect: off until switched on.
int shipSensorStaticEnabled();
void shipSetSensorStatic(int on);
// Static of the given kind over the buffer while the ship's sensors effectiveness x level is at
// most 0.66 (shipSensorInterference, with the ship's own disturbance state; state is unused);
// 1 when it drew.
int shipDrawSensorStatic(Ship* ship, uint8_t* buffer, int width, int height, int pitch, int state, int kind,
                         float level, int duration);

// Pauses (1) or resumes (0) every ship's system timers: charging stops and repair times are kept
// relative to the pause (shipPauseAll).
void shipPauseTimers(int pause);
// The managed-window slot of the ship's current bridge screen; -1 without one.
int shipGetBridgeWindow(const Ship* ship);

// A bridge screen's 3D view: the rectangle in screen-mode pixels of the picture and an optional
// mask picture ("" none).
struct BridgeView {
    int32_t x, y, w, h;
    char mask[32];
};

// A hot spot of a bridge screen: a polygon in the 640 x 480 frame, its region name, its target (a
// screen of the ship or an action) and the pointer shown while the mouse is over it ("" none).
struct BridgeHotSpot {
    int16_t* points;  // x, y pairs
    int32_t pointCount;
    char name[32];
    char target[32];
    char pointer[32];
    int32_t pointerFrame;
};

// A rectangle of a bridge screen that the interface draws into (radar, damage displays, HUD
// boxes ...): window pixels, its background picture and option pictures by name, and the mode
// bits it may take together with their packed parameters.
struct InterfaceRegion {
    char name[16];
    int16_t x, y, w, h;
    char* picture;  // owned; null none
    char** optionNames;  // owned
    int16_t optionCount;
    int32_t window;  // -1 until shown
    uint32_t validModes;
    int32_t currentMode;  // one mode bit; 0 until the screen is first shown
    int16_t value;
    int16_t dirty;
};

// One bridge screen of a ship, held in the screen lists of its interface frames.
struct BridgeScreen {
    char name[32];
    char picture[32];
    BridgeHotSpot* hotSpots;
    int16_t hotSpotCount;
    BridgeView* view;  // null: no 3D view
    InterfaceRegion* regions;
    int32_t regionCount;
};

// Pushes an interface frame drawing into a window slot (-1 none) at a rectangle and removes the
// bridge screen's 3D view; 0, or -1 when the ship holds the most frames it can.
int shipPushInterface(Ship* ship, int window, int x, int y, int width, int height);
// Pops the top frame; the base frame always stays.
void shipPopInterface(Ship* ship);
// Shows the ship's current bridge screen. While a station screen is up the stations are asked to
// leave instead; their loop shows the bridge screen as it ends.
// Makes the ship the player's ship when it is not; a frame without a window takes the current
// one, and a frame still without one shows nothing.
void shipShowBridgeScreen(Ship* ship, const uint8_t* palette);
// Shows the ship's current bridge screen with the palette as it stands.
void shipShowBridgeScreenDefault(Ship* ship);
// Makes the screen of that name (ignoring case) of the top frame current; 1 when found.
int shipSelectScreen(Ship* ship, const char* name);
// Sets up a screen's gauges, movie sprites and items (none are defined yet).
void shipBridgeScreenSetup(BridgeScreen* screen);
