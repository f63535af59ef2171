// The mouse: pointer position and button state from the DirectInput mouse (or fed by input
// playback), and the pointer picture drawn over the screen, optionally animated. The input pump
// polls it every cycle; windows and the game query it and hide it around their drawing.
#pragma once

#include <cstdint>

#include "zwk/draw.h"

enum MouseButtonBits : int {
    MOUSE_LEFT_PRESSED = 1,
    MOUSE_RIGHT_PRESSED = 2,
    MOUSE_LEFT_HELD = 4,
    MOUSE_RIGHT_HELD = 8,
    MOUSE_LEFT_RELEASED = 16,
    MOUSE_RIGHT_RELEASED = 32,
};

int mouse_start();
void mouse_stop();
void mouse_poll();
// While the pointer is hidden: reads the device once, as the cycle's poll (a later mouse_poll in
// the same input cycle reads nothing); motion or a button shows the pointer and is applied as
// mouse_poll applies it (1), nothing leaves it hidden (0). A playback leaves the device alone and
// plays the recorded events this read met live instead.
int mouse_wake();
// An input cycle's bounds: between them only the first poll reads the device, so the press and
// release edges last until the buttons have seen them.
void mouse_begin_cycle();
void mouse_end_cycle();
void mouse_feed_event(int dx, int dy, int buttons);
void mouse_get_position(int* x, int* y);
void mouse_move_to(int x, int y);
int mouse_get_buttons();
void mouse_show_pointer();
void mouse_hide_pointer();
int mouse_is_hidden();
int mouse_set_pointer(const uint8_t* picture, int width, int height, int pitch, int hotspot_x, int hotspot_y,
                      int transparent);
int mouse_get_pointer(const uint8_t** picture, int* width, int* height, int* pitch, int* hotspot_x, int* hotspot_y,
                      int* transparent);
int mouse_set_anim_pointer(const uint8_t* strip, int frames, int start, int width, int height, int hotspot_x,
                           int hotspot_y, int transparent, int delay_ms);
int mouse_get_anim_pointer(const uint8_t** strip, int* frames, int* width, int* height, int* hotspot_x, int* hotspot_y,
                           int* transparent, int* delay_ms);
void mouse_set_hotspot(int x, int y);
void mouse_get_hotspot(int* x, int* y);
void mouse_get_rect(Rect32* rect);
int mouse_in_rect(int left, int top, int right, int bottom);
int mouse_hotspot_in_rect(int left, int top, int right, int bottom);
void mouse_set_speed(double speed);
double mouse_get_speed();
void mouse_freeze();
void mouse_unfreeze();
int mouse_is_frozen();
uint32_t mouse_idle_ms();
int mouse_take_idle();
int mouse_is_started();
void mouse_read_raw(int* x, int* y, int* buttons);
// The current animation frame; for tests.
int mouse_get_anim_frame();
// Forgets all state; for tests and a fresh start.
void mouse_reset();
