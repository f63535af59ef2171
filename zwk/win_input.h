// What the window manager and the mouse use of the input pump. Weak until the pump is linked in, so the window manager builds and runs on its own:
// without the pump, dialogs see no input and tasks do not run.
#pragma once

#include <cstdint>

#include "zwk/dinput.h"

using WinTaskFn = void (*)();

int input_start(int flags) __attribute__((weak));
void input_stop() __attribute__((weak));
int input_next_event() __attribute__((weak));
void input_push_code(int code) __attribute__((weak));
void input_flush() __attribute__((weak));
void input_add_background_task(WinTaskFn task) __attribute__((weak));
struct InputTask;
InputTask* input_remove_background_task(WinTaskFn task) __attribute__((weak));
void input_run_tasks() __attribute__((weak));
void input_pump_messages() __attribute__((weak));

// Replaces the input pump as the source of dialog input (tests); null restores the pump.
using WinEventSourceFn = int (*)();
void win_set_event_source(WinEventSourceFn source);
WinEventSourceFn win_get_event_source();

namespace winlink {

inline int next_event()
{
    if (win_get_event_source() != nullptr) {
        return win_get_event_source()();
    }
    return input_next_event != nullptr ? input_next_event() : -1;
}

// Whether anything can answer a dialog.
inline bool has_input()
{
    return win_get_event_source() != nullptr || input_next_event != nullptr;
}

inline void push_code(int code)
{
    if (input_push_code != nullptr && code != -1) {
        input_push_code(code);
    }
}

inline void flush()
{
    if (input_flush != nullptr) {
        input_flush();
    }
}

inline void add_task(WinTaskFn task)
{
    if (input_add_background_task != nullptr) {
        input_add_background_task(task);
    }
}

inline void remove_task(WinTaskFn task)
{
    if (input_remove_background_task != nullptr) {
        input_remove_background_task(task);
    }
}

}  // namespace winlink

namespace winlink {

// Milliseconds of the system tick count.
uint32_t ticks();

}  // namespace winlink
