// Input as a hand makes it, injected through the host's devices: a click spread over input
// requests. Header-only, so the benchmarks that drive the game's menus share it with the tests.
#pragma once

#include "host/host_input.h"
#include "zwk/mouse.h"

namespace testinput {

// At `since` 0 the pointer moves to (x, y), at 2 the left button goes down (a button takes a
// press only once the pointer is over it), at 5 it comes up; other values do nothing.
inline void clickStep(int since, int x, int y)
{
    if (since == 0) {
        int mx = 0;
        int my = 0;
        mouse_get_position(&mx, &my);
        host_mouse_push_motion(x - mx, y - my);
    } else if (since == 2) {
        host_mouse_push_button(0, 1);
    } else if (since == 5) {
        host_mouse_push_button(0, 0);
    }
}

// How far below the top of a conversation's option window its first option is clicked: inside
// the dialogs' frame border (14 pixels high, set at start-up) and half a line down.
constexpr int kFirstOptionDown = 14 + 6;

}  // namespace testinput
