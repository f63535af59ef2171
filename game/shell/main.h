// The game's main routine: command line, start-up order, main loop and shut-down order; and the
// per-frame routine that runs once inside every input request. Frame state and its accessors
// live here too.
#pragma once

#include "game/base/frame.h"

#include <cstdint>
#include <cstdio>

// Debug targets chosen with -d.
enum MainDebugTarget : int {
    MAIN_DEBUG_NONE = 0,
    MAIN_DEBUG_MONO = 1,
    MAIN_DEBUG_WINDOW = 2,
    MAIN_DEBUG_FILE = 3,
    MAIN_DEBUG_DEBUGGER = 4,
};

// What reading the switches decided.
enum MainCommandResult : int {
    MAIN_CMD_CONTINUE = 0,
    MAIN_CMD_USAGE_RETURN = 1,  // -h or -?: gameMain returns 0
    MAIN_CMD_USAGE_EXIT = 2,    // an unknown switch or a missing value: the process exits with code 2
};

// The start-up and shut-down of gameMain, in their fixed order, for programs that drive the
// frames themselves (gameMain runs the main loop between them). Start-up answers 1 when the
// usage text was asked for (nothing else to do), 0 when the game is up.
int mainStartUp(int argc, char** argv);
// Registers the driver's services with the base services below it (the pause, the 3D view, space,
// the key menu and exit program, the key map's functions, the stardate's network time); start-up
// does it first. For test programs that use the driver without starting the game.
void mainInstallDriverServices();
// The start-up's key and option maps: the key functions, "default.kmf" then the player's
// "custom.kmf", the shipped volumes, then "defoptns.kmf" and the player's "options.kmf".
void mainReadKeyAndOptionMaps();
void mainShutDown();
// The main loop: one input request (and with it one frame) after another, each code handed to
// the key dispatch, until the quit flag is set.
void mainLoop();
// One input code of the main loop: mouse events to ship-edit mode, the chat line first while it
// is open (Enter opens it in a network game, and the fire keys rest until it closes), the rest
// to the key dispatch.
void mainRouteInput(int code);

// Reads the switches; on MAIN_CMD_USAGE_EXIT it has said on standard error what was wrong.
int mainParseCommandLine(int argc, char** argv, MainOptions* options);
// The usage text: every switch the game takes.
void mainPrintUsage(const char* program_path, std::FILE* out = stdout);
// The keyboard layout of the configured language; any language but the first also fits button
// and wrapped texts to their boxes, down to the game's first font.
void mainSetLanguage(int language);
// 1 when the free space (bytes) is too little to run.
int mainDiskSpaceTooLow(uint64_t free_bytes);
// The time rate of a frame under the scaling rules; negative when it must be left alone.
double mainComputeTimeRate(bool network_game, bool station_screen_up, bool interface_slowdown, bool main_menu_active,
                           double game_speed);
// The frame's joystick steering of the player's ship (joystick 0, while joystick input is on and
// letterbox mode is off): the gunnery aim in the gunnery view without the padlock, else the turn
// rates about the ship's x and y axes.
void mainJoystickSteering();

int mainDebugFileWrite(const char* text);
void mainFocusNotify(int active);
int mainScreenRestored();

// The per-frame routine; the frame clock it steps is game/base/frame.h.
void mainFrame();
