// Shared state of the window manager's files (windows, buttons, dialogs); not for other modules.
#pragma once

#include "zwk/win.h"

namespace winsys {

// Windows in stacking order, slot 0 the root.
WinWindow* window_at(int slot);
int window_count();
// Draws every button of the window into its buffer within the window-relative part.
void draw_buttons_in(WinWindow* window, const Rect32& part);
void set_last_button_window(int id);
// Fills a window-relative area with the window's colour (the background picture when it is 256).
void fill_background(WinWindow* window, int x, int y, int width, int height);
// The tile picture of the window-system background, or null.
const uint8_t* background_picture();

}  // namespace winsys
