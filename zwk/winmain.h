// Process entry and the main window's procedure: single instance, the argument vector, the
// fatal-signal handler, and the application's active flag. The window itself is created by the
// screen-mode set-up.
#pragma once

#include <cstdint>

struct HostLock;

struct AppState {
    int window;  // non-zero once the screen-mode set-up made the main window
    const char* command_line;
    int show_command;
    int32_t active;
    HostLock* mutex;
};

extern AppState app_state;

struct ArgVector {
    int count;
    char** args;
};

// The process entry: argv as given by the system. Returns 1 when the game ran, 0 when start-up
// stopped early; the process exit code is this result.
int WinMain(int argc, char** argv);

int check_windows_version();
intptr_t main_window_proc(int message, uintptr_t wparam, intptr_t lparam);
void args_init(ArgVector* vector);
int args_build(ArgVector* vector, const char* command_line);
void args_free(ArgVector* vector);
void on_fatal_signal(int signal);

// The game's main routine, called with the argument vector.
int gameMain(int argc, char** argv);

// Releases the single-instance lock; the game does this at shut-down.
void winmain_close_mutex();
