// The ship subsystem's part of the render frame: the draw passes of ships, weapons, particles and
// the bridge interface, the camera that follows a ship, sensor static, the ships' system timers
// and the window of a ship's bridge screen.
#pragma once

#include <cstdint>

struct Object3D;
struct Ship;
struct Viewport;
struct AnimButton;
struct MovieSprite;
struct TimedEvent;

// Draws every ship at its detail level and refills the radar blip table.
void shipDrawAll();
// Draws one ship; 1 when drawn, 0 when it is hidden, delete pending or set aside. A drawn ship
// leaves its glow levels (shipLightLevels) in the light module; shipDrawAll sets them back to 1
// after the last ship.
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
// An option of a region, loaded while its screen is shown: kind 0 not loaded, 1 a picture
// (data: width x height pixels), 2 a FLIC animation (data: the FlicAnimation).
struct InterfaceOption {
    int32_t kind;
    int32_t width;
    int32_t height;
    void* data;
};

struct InterfaceRegion {
    char name[16];
    int16_t x, y, w, h;
    char* picture;       // owned; null none
    char** optionNames;  // owned
    int16_t optionCount;
    int32_t window;  // -1 until shown
    uint32_t validModes;
    int32_t currentMode;  // one mode bit; 0 until the screen is first shown
    int16_t value;
    int16_t dirty;
    InterfaceOption* options;  // optionCount entries, owned
    int16_t pitch;             // of the window buffer
    // The region's first pixel in the window buffer and the part of the region inside the window
    // (window pixels); null and empty while the region lies outside the window or is not shown.
    uint8_t* screenAddress;
    int16_t clip[4];
    uint8_t* buffer;       // w x h, owned; null for a region without area
    uint8_t* pictureData;  // the loaded picture while the screen is shown
    int32_t pictureWidth, pictureHeight;
};

// A FLIC animation box of a screen (640 x 480 scaled) named after its file; its button exists
// while the screen is shown.
struct BridgeAnimation {
    int16_t x, y, w, h;
    char name[16];
    AnimButton* button;
};

// Short bridge movies played at random at a point of the window: base names of ".msp" and ".mra"
// pairs, the one playing (-1 none), its sprite and the restart event after one ends.
struct BridgeMovieGroup {
    char name[16];
    int16_t x, y;
    char** movies;  // owned
    int32_t movieCount;
    int32_t playing;
    MovieSprite* sprite;
    TimedEvent* restart;
    int32_t finished;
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
    BridgeAnimation* animations;
    int16_t animationCount;
    BridgeMovieGroup* movieGroups;
    int16_t movieGroupCount;
};

// Pushes a copy of the current frame drawing into a window slot (-1 none) at a rectangle (640 x 480,
// scaled), leaving its screen and removing the bridge screen's 3D view; ship flag 0x4000 tells
// that a frame is pushed. 1, or 0 when the ship holds five frames.
int shipPushInterface(Ship* ship, int window, int x, int y, int width, int height);
// Pops the top frame: the frame below takes its screen list (it may have grown), leaves its screen
// and selects its window again. 1, or 0 on the base frame.
int shipPopInterface(Ship* ship);
constexpr uint32_t kShipInterfacePushed = 0x4000;
// Shows the ship's current bridge screen. While a station screen is up the stations are asked to
// leave instead, and the request is tried again every 50 ms until they have gone.
// Makes the ship the player's ship when it is not; a frame without a window takes the current
// one, and a frame still without one shows nothing.
void shipShowBridgeScreen(Ship* ship, const uint8_t* palette);
// Shows the ship's current bridge screen with the palette as it stands.
void shipShowBridgeScreenDefault(Ship* ship);
// Makes the screen of that name (ignoring case) of the top frame current; 1 when found.
int shipSelectScreen(Ship* ship, const char* name);
// Sets up the screen being shown (shipEnterScreen): its animation buttons, its movies when the
// bridge-movie option is on, its regions' pictures, options and first modes, and the radar region.
void shipBridgeScreenSetup(BridgeScreen* screen);
