// The frame clock and the main routine's state that every subsystem reads: the length and count of
// the current frame, the game speed, the quit request and the start-up switches. The per-frame
// routine (the driver on top) steps the clock; everything else only reads it.
#pragma once

#include <cstdint>

// What the switches of the command line chose; set once by start-up.
struct MainOptions {
    int debug_target;
    char debug_file[13];
    bool second_debug_file;
    bool hardware_3d_sound;
    bool ship_loader_flag;
    bool silent;  // -s: no sound driver, no music
};

const MainOptions& mainGetOptions();
void mainSetOptions(const MainOptions& options);

// A suspended frame routine returns at once: the weapon hit passes hold it while they strike, so an
// input request made inside a damage callback runs no frame of its own.
int mainSuspendFrame();
void mainResumeFrame();
int mainFrameSuspended();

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
// The gunnery mouse factor the option pages keep (1.0 at start).
double mainGetGunneryMouse();
void mainSetGunneryMouse(double factor);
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

// The per-frame routine's steps of the clock. Begin measures the frame from the previous one
// (10 ms after a reset) and adds it to the totals; End makes this frame the previous one.
void mainFrameClockBegin();
// Wall-clock seconds since the previous call.
float mainFrameWallStep();
void mainFrameClockEnd();
void mainCountRenderedFrame(double wall_seconds);
// Adds the frame to the warp travel's seconds while warping, clears them otherwise.
void mainCountWarpSeconds(bool warping);
