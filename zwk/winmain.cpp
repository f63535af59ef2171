/*
 * Starts the program and handles its main window's messages. WinMain takes a lock that allows one
 * running copy, brings up the host layer, turns the command line into an argument vector, installs
 * the signal handlers and then runs the game. The order matters: each early exit undoes only what
 * was set up before it. While the game runs, main_window_proc receives window messages and keeps
 * the active flag in app_state in step with focus.
 */
#include "zwk/winmain.h"

#include "host/host_sys.h"
#include "host/host_window.h"
#include "zwk/input.h"
#include "zwk/win.h"

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

AppState app_state{};

namespace {

constexpr int kProgramPathChars = 256;

// Copies length bytes and adds the terminator itself, so the source may be a word in the middle of
// a longer line. The caller owns the result, which is null when memory runs out.
char* copy_text(const char* text, size_t length)
{
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

// Takes ownership of text, freeing it if the array cannot grow. A null text, as from a failed
// copy_text, counts as failure. After either failure the vector still holds its earlier entries,
// so args_free can release them.
bool append_arg(ArgVector* vector, char* text)
{
    if (text == nullptr) {
        return false;
    }
    auto* grown = static_cast<char**>(std::realloc(vector->args, sizeof(char*) * (vector->count + 1)));
    if (grown == nullptr) {
        std::free(text);
        return false;
    }
    vector->args = grown;
    vector->args[vector->count++] = text;
    return true;
}

// The system splits the command line itself; the game reads it as one line of words split at
// white space, so it is joined again here.
std::string join_command_line(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

}  // namespace

int check_windows_version()
{
    return 1;
}

intptr_t main_window_proc(int message, uintptr_t wparam, intptr_t lparam)
{
    switch (message) {
    case HM_DESTROY:
        std::exit(0);
    case HM_PAINT: {
        HostWindowRect r{};
        if (host_get_update_rect(&r) == 1) {
            // The right and bottom edges are lowered by one: an update area from 0 to 640 is
            // passed on as 0 to 639.
            const Rect32 area{r.left, r.top, r.right - 1, r.bottom - 1};
            win_refresh_screen_rect(&area);
        }
        return host_default_window_proc(message, wparam, lparam);
    }
    case HM_ACTIVATEAPP:
        app_state.active = static_cast<int32_t>(wparam);
        if (wparam != 0) {
            input_set_keyboard_hook(1);
            win_refresh_screen_rect(&screen_rect);
        } else {
            input_set_keyboard_hook(0);
        }
        return 0;
    case HM_SETCURSOR:
        if (wparam == kMainWindowHandle) {
            host_show_system_cursor(0);
            return 1;
        }
        return host_default_window_proc(message, wparam, lparam);
    case HM_SYSCOMMAND:
        // The mask drops the low four bits before comparing, so 0xF143 is matched as 0xF140.
        // Returning 0 here keeps the request from the default handling.
        if ((wparam & 0xFFF0) == kSysCommandScreenSave || (wparam & 0xFFF0) == kSysCommandMonitorPower) {
            return 0;
        }
        return host_default_window_proc(message, wparam, lparam);
    default:
        return host_default_window_proc(message, wparam, lparam);
    }
}

void args_init(ArgVector* vector)
{
    vector->count = 0;
    vector->args = nullptr;
}

// Puts the program path first, then one entry per word: "  -a  b" gives a count of 3. If the path
// cannot be read, entry 0 is an empty string, so words still start at index 1. On failure the
// vector is left empty.
int args_build(ArgVector* vector, const char* command_line)
{
    args_init(vector);
    char path[kProgramPathChars];
    if (host_program_path(path, sizeof path) != 0) {
        path[0] = '\0';
    }
    if (!append_arg(vector, copy_text(path, std::strlen(path)))) {
        args_free(vector);
        return 0;
    }
    const char* p = command_line != nullptr ? command_line : "";
    while (*p != '\0') {
        // The cast matters because isspace is undefined for negative char values other than EOF.
        if (std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        const char* start = p;
        while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
        }
        if (!append_arg(vector, copy_text(start, static_cast<size_t>(p - start)))) {
            args_free(vector);
            return 0;
        }
    }
    return 1;
}

void args_free(ArgVector* vector)
{
    for (int i = vector->count - 1; i >= 0; --i) {
        std::free(vector->args[i]);
    }
    std::free(vector->args);
    // Resetting the fields makes a second call harmless.
    args_init(vector);
}

void on_fatal_signal(int signal)
{
    win_system_exit();
    // With the default action restored first, raising the signal again ends the process by that
    // signal instead of re-entering this handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void winmain_close_mutex()
{
    host_lock_close(app_state.mutex);
    app_state.mutex = nullptr;
}

int WinMain(int argc, char** argv)
{
    HostLock* mutex = nullptr;
    const int locked = host_lock_create("ZWK95MUTEX", &mutex);
    if (locked != HOST_LOCK_CREATED) {
        // Started from a desktop there is no terminal to read: the player is told why nothing comes up.
        host_message_box(locked == HOST_LOCK_EXISTS
                             ? "Tarvesh Vornhall is already running: only one copy can run at a time."
                             : "Tarvesh Vornhall cannot start: it could not create its lock file in the "
                               "run-time folder (XDG_RUNTIME_DIR, else /tmp).",
                         "Tarvesh Vornhall", HOST_MB_ERROR | HOST_MB_TOPMOST);
        return 0;
    }
    app_state.mutex = mutex;
    // The system's own services stand where the three DirectX libraries were loaded.
    if (host_init() != 0) {
        host_message_box("This program requires Windows 95 with DirectX 3.0a or later or Windows NT version 4.0 "
                         "with Service Pack 3 or greater.",
                         "Could not load DirectX", HOST_MB_ERROR);
        winmain_close_mutex();
        return 0;
    }
    host_show_system_cursor(0);
    host_set_window_proc(main_window_proc);
    if (check_windows_version() == 0) {
        host_shutdown();
        winmain_close_mutex();
        return 0;
    }
    const std::string command_line = join_command_line(argc, argv);
    // The pointer refers to the local string's buffer, so it is valid only until WinMain returns.
    app_state.command_line = command_line.c_str();
    app_state.show_command = 1;
    ArgVector vector;
    if (args_build(&vector, app_state.command_line) == 0) {
        host_shutdown();
        winmain_close_mutex();
        return 0;
    }
    std::signal(SIGABRT, on_fatal_signal);
    std::signal(SIGILL, on_fatal_signal);
    std::signal(SIGSEGV, on_fatal_signal);
    app_state.active = 1;
    gameMain(vector.count, vector.args);
    args_free(&vector);
    host_shutdown();
    return 1;
}
