// The game's main routine: command line, start-up order, main loop and shut-down order; and the
// per-frame routine that runs once inside every input request. Frame state and its accessors
// live here too.
#pragma once

#include <cstdint>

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
    MAIN_CMD_USAGE_EXIT = 2,    // an unknown switch: the process exits with code 0
};

struct MainOptions {
    int debug_target;
    char debug_file[13];
    bool second_debug_file;
    bool hardware_3d_sound;
    bool ship_loader_flag;
};

// The start-up and shut-down of gameMain, in their fixed order, for programs that drive the
// frames themselves (gameMain runs the main loop between them). Start-up answers 1 when the
// usage text was asked for (nothing else to do), 0 when the game is up.
int mainStartUp(int argc, char** argv);
void mainShutDown();
// The main loop: one input request (and with it one frame) after another, each code handed to
// the key dispatch, until the quit flag is set.
void mainLoop();

int mainParseCommandLine(int argc, char** argv, MainOptions* options);
void mainPrintUsage(const char* program_path);
// 1 when the free space (bytes) is too little to run.
int mainDiskSpaceTooLow(uint64_t free_bytes);
// The time rate of a frame under the scaling rules; negative when it must be left alone.
double mainComputeTimeRate(bool network_game, bool station_screen_up, bool interface_slowdown, bool main_menu_active,
                           double game_speed);

int mainDebugFileWrite(const char* text);
void mainFocusNotify(int active);
int mainScreenRestored();

// Per-frame routine and its state.
void mainFrame();
int mainSuspendFrame();
void mainResumeFrame();
void mainQuit();
int mainQuitRequested();
uint32_t mainGetFrameMs();
double mainGetFrameSeconds();
double mainGetFrameTime();
int mainGetFrameCount();
// Counts one frame of the given length without running it: for programs that step the
// simulation passes themselves (the headless AI simulator, tests).
void mainSetFrameStep(double seconds);
int mainGetTotalMs();
void mainSetGameSpeed(double speed);
double mainGetGameSpeed();
int mainGetInterfaceSlowdown();
void mainSetInterfaceSlowdown(int on);
// The next frame steps 10 ms whatever time has passed.
void mainResetFrameClock();
// The render frames add their frame to the count.
void mainCountFrame();
// Frames rendered through a 3D view and the wall seconds spent in them.
int mainGetRenderedFrames();
double mainGetRenderedSeconds();
// Summed frame seconds of the current warp travel; 0 outside warp.
float mainGetWarpSeconds();
// Back to the state at start; for tests.
void mainResetFrameState();
// Sets the frame step without running a frame; for tests and benchmarks that drive passes alone.
void mainSetFrameMs(uint32_t ms);

// Start-up state read by the subsystems.
const MainOptions& mainGetOptions();
