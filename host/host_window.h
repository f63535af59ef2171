// The main window's messages and the message loop: SDL events become the window messages the
// platform library handles (destroy, paint, activate, set-cursor, system commands), delivered to
// one registered window procedure. Keyboard and mouse events go to the input buffers of
// host_input.h instead.
#pragma once

#include <cstdint>

enum HostMessageKind : int {
    HM_NONE = 0,
    HM_DESTROY,
    HM_PAINT,
    HM_ACTIVATEAPP,
    HM_SETCURSOR,
    HM_SYSCOMMAND,
    HM_USER,  // socket notifications and other private messages start here
};

// System-command requests the window procedure may refuse.
constexpr uintptr_t kSysCommandScreenSave = 0xF140;
constexpr uintptr_t kSysCommandMonitorPower = 0xF170;
constexpr uintptr_t kMainWindowHandle = 1;

struct HostWindowRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct HostMessage {
    int kind;
    uintptr_t wparam;
    intptr_t lparam;
};

using HostWindowProc = intptr_t (*)(int kind, uintptr_t wparam, intptr_t lparam);
using HostPumpHook = void (*)();

// Starts the event layer (SDL video and events); 0 on success, -1 on failure.
int host_init();
void host_shutdown();

void host_set_window_proc(HostWindowProc proc);

// Gathers pending system events; 1 when a window message waits. With frame pacing on and no window
// message waiting, it first sleeps on the event queue until the next frame of the display is due
// (its refresh rate, or 60 a second), so a waiting program waits and the message loop's frames
// are not drawn faster than the display shows them.
int host_peek_message();
// Takes the oldest waiting message; 0 when it was a quit request, 1 otherwise, -1 when none waits.
int host_get_message(HostMessage* message);
intptr_t host_dispatch_message(const HostMessage* message);
void host_post_message(int kind, uintptr_t wparam, intptr_t lparam);

// The area the last paint request asked for; 1 when there is one (and it is then cleared).
int host_get_update_rect(HostWindowRect* rect);
void host_invalidate(const HostWindowRect* rect);

// Called once per pass of host_peek_message, e.g. to poll sockets.
void host_set_pump_hook(HostPumpHook hook);

// Frame pacing of host_peek_message: on after host_init; never under the stepped clock. Programs
// that pace their frames by their own clock switch it off.
void host_set_frame_pacing(int on);
int host_frame_pacing();

// Whether the window system's cursor shows over the window.
void host_show_system_cursor(int show);

// Messages for which nothing is registered take the default: zero.
intptr_t host_default_window_proc(int kind, uintptr_t wparam, intptr_t lparam);
