// The managed-window layer over the platform window system: its start in one of twelve screen
// modes, its stop, the shared blend table, and the input request that passes codes through the
// registered input filters.
#pragma once

#include <cstdint>

constexpr int kScreenModes = 12;

struct WindowScreenMode {
    int width;
    int height;
    int font;  // the mode's text font
};

// Starts the window system in mode 0..11 and returns only on success: every failure (a mode
// outside the table among them) shows its text in a box and ends the process with exit code 1.
// Fonts missing because "data.dat" is not in the current folder are told as that, with the folder.
void windowSystemStart(int mode, int flags);
void windowSystemStop();
// The row of a mode, null outside 0..11.
const WindowScreenMode* windowScreenMode(int mode);
// The start code of a mode: 0, or the platform's error code (1 for a mode outside the table).
int windowSystemStartCode(int mode, int flags);

// A filter returns non-zero when it consumed the input code.
using WindowInputFilter = int (*)(int code);
// Adds a filter once; the window system's stop removes them all.
void windowAddInputFilter(WindowInputFilter filter);
// The next input code; -1 when there is none or a filter consumed it.
int windowGetInput();
// The text for a window-system start code; empty for the silent failure (8).
const char* windowSystemErrorText(int code, char* buffer, int size);
const char* windowSystemErrorTextForMode(int code, int mode, char* buffer, int size);

// 1 while the main menu runs (kept by the main menu module).
int mainMenuIsActive();
