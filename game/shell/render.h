// The render frame: one frame of the 3D view in its fixed order (sky, world, scene, overlays,
// windows over the view), the warp-travel frame of streaks, and screenshots "scrn%d.bmp".
// Called by the per-frame routine; the screenshot key function requests a shot.
#pragma once

#include <cstdint>

void mainRenderFrame();
void mainRenderWarpFrame();

// Pass-throughs to the screen-output hooks in force when the windows are drawn over the view.
int mainRenderPassC(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                    int screen_x, int screen_y);
int mainRenderPassB(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                    int screen_x, int screen_y);
int mainRenderPassA(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                    int screen_x, int screen_y, int key);

// The next render frame writes "scrn%d.bmp".
void mainRequestScreenshot();
int mainScreenshotRequested();
// The number of the next screenshot; counts from 0 for the life of the process.
int mainScreenshotNumber();
// Writes the back buffer as a 640 x 480 BMP named after the screenshot number; 1 when written.
int mainWriteScreenshot();

// Warp streaks: the same 256 positions every frame (seed 1), moved in z by the warp seconds.
constexpr int kWarpStreaks = 256;
constexpr int kWarpStreakLines = 5;
struct WarpStreak {
    float x, y, z;   // z in 0..8192: the streak runs from z to z + 400
    int brightness;  // 0..31
    bool drawn;      // streaks below brightness 4 are not drawn
};
// Fills out with all 256 streaks and returns how many are drawn. Reseeds the game's random
// generator with 1.
int mainWarpStreaks(float warp_seconds, WarpStreak out[kWarpStreaks]);
// The five RGB555 colours of a streak's lines, first to fifth.
void mainWarpStreakColours(int brightness, uint32_t out[kWarpStreakLines]);

// Sensor-static level of one render routine: phase 0..0.25 moving by its step.
struct StaticPhase {
    float phase = 0.0f;
    float step = 0.0025f;
};
// The level for a random draw r (0..32767); the phase then moves.
float mainStaticLevel(StaticPhase* state, int r);

// Screenshot number back to 0, no request, static phases back to start; for tests.
void mainResetRenderState();
