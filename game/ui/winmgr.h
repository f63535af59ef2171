// The managed-window layer over the platform window system: its start with a screen mode, its
// stop, and the input request that passes codes through the registered input filters.
#pragma once

// Starts the window system in mode 0..11 of the mode table; a failure shows its text and ends
// the process with exit code 1.
void windowSystemStart(int mode, int flags);
void windowSystemStop();
// The next input code; -1 when a filter consumed it.
int windowGetInput();
// The text for a window-system start code; empty for the silent failure (8).
const char* windowSystemErrorText(int code, char* buffer, int size);

// 1 while the in-game main menu runs.
int mainMenuIsActive();
