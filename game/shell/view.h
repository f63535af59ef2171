// Pause and the 3D view: pausing and resuming the game over a frozen copy of the 3D picture, the
// screen-output hooks that let 8-bit windows share the screen with the 16-bit 3D picture, the 3D
// view inside a managed window with its window hooks, and the shell's small state that other
// subsystems reach through accessors (view ship, scale, ship-edit mode, in space).
#pragma once

#include <cstdint>

#include "game/base/driver.h"
#include "zwk/draw.h"

struct Ship;
struct Viewport;

constexpr int kPauseWidth = 640;
constexpr int kPauseHeight = 480;

// The driver's services as the subsystems reach them through game/base/driver.h.
void viewPauseGame(int pause);
void viewCreate3DView(int x, int y, int width, int height);
void viewSetGameDrawHooks();
void viewRestoreDrawHooks();
// The pause capture (640 x 480 16-bit pixels), null when none was taken.
const uint16_t* mainPauseCapture();

// The window system's three screen-output hooks as start-up left them.
void mainSaveDrawHooks();
// viewSetGameDrawHooks frees the pause capture and installs the view-rectangle hooks;
// viewRestoreDrawHooks frees the save area and the capture and puts the saved hooks back.
// The saved hooks, for the render frame's pass-throughs.
struct MainDrawHooks {
    int (*window_blit)(const uint8_t*, int, int, int, int, int, int, int, int);
    int (*blit)(const uint8_t*, int, int, int, int, int, int, int, int);
    int (*blit_transparent)(const uint8_t*, int, int, int, int, int, int, int, int, int);
};
const MainDrawHooks& mainSavedDrawHooks();
// The window system's three screen-output hooks now in force, and replacing all three at once.
MainDrawHooks mainCurrentDrawHooks();
void mainUseDrawHooks(const MainDrawHooks& hooks);

// Steps 4 and 5 of the creation for a given window slot: the viewport on the current managed
// window's buffer. Also used by test programs that have no ship to take the window from.
Viewport* mainAttach3DView(int window, int x, int y, int width, int height);
// Frees the 3D view's viewport (shut-down).
void mainFree3DView();
// The managed-window slot of the 3D view, -1 when there is no 3D view.
int mainGet3DViewWindow();
const char* mainGet3DViewName();
// The managed-window hooks of the 3D view, installed at start-up.
void mainInstallViewHooks();
void mainViewWindowCreated(int slot, const char* name, uint32_t* flags);
void mainViewWindowDeleted(int slot, const char* name);
void mainViewWindowDisplay(int slot, const char* name);

// Camera and view ship.
void mainCameraFollowOn();
void mainCameraFollowOff();
int mainCameraFollows();
Ship* mainGetViewShip();
void mainSetViewShip(Ship* ship);
void mainShipDied(Ship* ship);

double mainGetScale();
void mainSetScale(double scale);
[[noreturn]] void mainExitProgram();

// Ship-edit mode.
void mainSetEditedShip(Ship* ship);
Ship* mainGetEditedShip();
void shipEditEnable();
int mainShipEditMode();

// Back to the start state (no view, not paused, start hooks forgotten); for tests.
void mainResetViewState();
