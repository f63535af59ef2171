/*
 * Turns SDL events into a fixed ring of window messages and gives the program a peek, get and
 * dispatch loop over it. host_peek_message runs the hook, drains SDL through translate and may
 * sleep in wait_for_pass until the next frame; host_get_message then takes the oldest entry and
 * host_dispatch_message hands it to the registered procedure. Key, button and motion events bypass
 * the ring and go to the input buffers. Painting uses an HM_PAINT message together with one merged
 * rectangle, which host_get_update_rect hands out and clears. SDL is polled only between host_init
 * and host_shutdown.
 */
#include "host/host_window.h"

#include "host/host_input.h"
#include "host/host_sys.h"
#include "host/host_time.h"
#include "host/host_video.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kQueueSize = 128;

// A ring: g_head is the oldest entry and g_count the number waiting, so the next free slot is
// (g_head + g_count) % kQueueSize. With head 126 and count 3 that is slot 1.
std::array<HostMessage, kQueueSize> g_queue{};
int g_head = 0;
int g_count = 0;

HostWindowProc g_proc = nullptr;
HostPumpHook g_hook = nullptr;
bool g_started = false;
bool g_has_update = false;
HostWindowRect g_update{};

// Frame pacing: the pump's passes go at the display's pace, waiting on the event queue between.
bool g_pacing = true;
uint32_t g_period_ms = 16;
// The SDL tick at which the next pass is due. Zero lets the first pass through without sleeping.
uint64_t g_next_pass = 0;

void push(int kind, uintptr_t wparam, intptr_t lparam)
{
    // A full ring drops the new message without telling the caller; those already waiting keep
    // their places.
    if (g_count == kQueueSize) {
        return;
    }
    g_queue[(g_head + g_count) % kQueueSize] = HostMessage{kind, wparam, lparam};
    ++g_count;
}

// Keeps a single bounding box: {0, 0, 10, 10} and {50, 50, 60, 60} become {0, 0, 60, 60}. Several
// HM_PAINT messages can share it, so the first handler to fetch it may leave nothing for the later
// ones.
void merge_update(const HostWindowRect& r)
{
    if (!g_has_update) {
        g_update = r;
        g_has_update = true;
        return;
    }
    g_update.left = std::min(g_update.left, r.left);
    g_update.top = std::min(g_update.top, r.top);
    g_update.right = std::max(g_update.right, r.right);
    g_update.bottom = std::max(g_update.bottom, r.bottom);
}

void whole_window_update(SDL_Window* window)
{
    int w = 0;
    int h = 0;
    if (window != nullptr) {
        SDL_GetWindowSize(window, &w, &h);
    }
    merge_update(HostWindowRect{0, 0, w, h});
    push(HM_PAINT, 0, 0);
}

int mouse_button_index(uint8_t button)
{
    if (button == SDL_BUTTON_LEFT) {
        return 0;
    }
    if (button == SDL_BUTTON_RIGHT) {
        return 1;
    }
    return -1;
}

void translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        push(HM_DESTROY, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            push(HM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            push(HM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // Without this the next frame, if identical to the last, would be skipped and the
            // uncovered window would not be redrawn.
            host_video_show_again();
            whole_window_update(SDL_GetWindowFromID(e.window.windowID));
            break;
        case SDL_WINDOWEVENT_ENTER:
            push(HM_SETCURSOR, kMainWindowHandle, 0);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The input layer makes its own repeats.
        if (e.key.repeat == 0) {
            host_keyboard_push(host_key_code_for_scancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        }
        break;
    case SDL_MOUSEMOTION:
        host_mouse_push_motion(e.motion.xrel, e.motion.yrel);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int index = mouse_button_index(e.button.button);
        // Buttons other than left and right have index -1 and are dropped.
        if (index >= 0) {
            host_mouse_push_button(index, e.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
    }
    default:
        break;
    }
}

// The display's frame time in whole milliseconds; 60 a second when the display does not say.
uint32_t display_period_ms()
{
    SDL_DisplayMode mode{};
    // The bounds keep a zero or implausible rate out of the division. Accepted rates give periods
    // from 50 down to 2 ms; 144 a second gives 6.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 20 && mode.refresh_rate <= 500) {
        return static_cast<uint32_t>(1000 / mode.refresh_rate);
    }
    return 1000 / 60;
}

// Sleeps on the event queue until the next pass is due, or a window message arrives. Input events
// met on the way go to their buffers and are read by the next frame.
void wait_for_pass()
{
    uint64_t now = SDL_GetTicks64();
    // Input wakes the wait but does not end it, so the clock is read again after each batch of
    // events.
    while (g_count == 0 && now < g_next_pass) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(g_next_pass - now)) != 0) {
            translate(e);
            while (SDL_PollEvent(&e) != 0) {
                translate(e);
            }
        }
        now = SDL_GetTicks64();
    }
    // Only a pass that is due moves the deadline. Due at 100 with a period of 16, waking at 103
    // sets 116, while waking at 130 sets 146.
    if (now < g_next_pass) {
        return;  // a window message came first; the wait goes on at the next call
    }
    // A pass that fell more than a frame behind starts the count again rather than hurrying.
    g_next_pass = (now > g_next_pass + g_period_ms ? now : g_next_pass) + g_period_ms;
}

}  // namespace

int host_init()
{
    if (g_started) {
        return 0;
    }
    // g_started is set only after this succeeds, so a failed start can be tried again.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return -1;
    }
    // The program refuses the screen saver and monitor power-off while it runs.
    SDL_DisableScreenSaver();
    g_started = true;
    g_head = 0;
    g_count = 0;
    g_has_update = false;
    g_period_ms = display_period_ms();
    g_next_pass = 0;
    return 0;
}

void host_shutdown()
{
    if (!g_started) {
        return;
    }
    host_workers_stop();
    SDL_Quit();
    g_started = false;
    g_count = 0;
}

void host_set_window_proc(HostWindowProc proc)
{
    g_proc = proc;
}

int host_peek_message()
{
    // The hook runs even before host_init, and ahead of the wait, so a message it posts is counted
    // and spares the sleep.
    if (g_hook != nullptr) {
        g_hook();
    }
    if (g_started) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            translate(e);
        }
        if (g_count == 0 && g_pacing && !host_clock_is_stepped()) {
            wait_for_pass();
        }
    }
    return g_count > 0 ? 1 : 0;
}

int host_get_message(HostMessage* message)
{
    if (g_count == 0) {
        return -1;
    }
    *message = g_queue[g_head];
    g_head = (g_head + 1) % kQueueSize;
    --g_count;
    return 1;
}

intptr_t host_dispatch_message(const HostMessage* message)
{
    if (g_proc == nullptr) {
        return host_default_window_proc(message->kind, message->wparam, message->lparam);
    }
    return g_proc(message->kind, message->wparam, message->lparam);
}

void host_post_message(int kind, uintptr_t wparam, intptr_t lparam)
{
    push(kind, wparam, lparam);
}

int host_get_update_rect(HostWindowRect* rect)
{
    if (!g_has_update) {
        return 0;
    }
    *rect = g_update;
    g_has_update = false;
    return 1;
}

void host_invalidate(const HostWindowRect* rect)
{
    merge_update(*rect);
    push(HM_PAINT, 0, 0);
}

void host_set_pump_hook(HostPumpHook hook)
{
    g_hook = hook;
}

void host_set_frame_pacing(int on)
{
    g_pacing = on != 0;
    // Forgetting the old deadline lets the first pass after a switch go at once.
    g_next_pass = 0;
}

int host_frame_pacing()
{
    return g_pacing ? 1 : 0;
}

void host_show_system_cursor(int show)
{
    if (g_started) {
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
}

intptr_t host_default_window_proc(int, uintptr_t, intptr_t)
{
    return 0;
}
