// What the window manager and the mouse use of the input pump, with a replaceable source of
// dialog input for tests.
#pragma once

#include <cstdint>

#include "zwk/dinput.h"
#include "zwk/input.h"

using WinTaskFn = InputTaskFn;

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
    return input_next_event();
}

// Whether anything can answer a dialog.
inline bool has_input()
{
    return true;
}

inline void push_code(int code)
{
    if (code != -1) {
        input_push_code(code);
    }
}

inline void flush()
{
    input_flush();
}

inline void add_task(WinTaskFn task)
{
    input_add_background_task(task);
}

inline void remove_task(WinTaskFn task)
{
    input_remove_background_task(task);
}

// Milliseconds of the system tick count.
uint32_t ticks();

}  // namespace winlink
