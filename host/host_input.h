// Keyboard and mouse as the input layer reads them: buffered key events carrying the
// DirectInput key codes (a table from SDL scan codes), and accumulated relative mouse motion with
// the two button states. Tests feed events through the push functions.
#pragma once

#include <cstdint>

struct HostKeyEvent {
    uint8_t code;
    uint8_t pressed;
};

struct HostMouseState {
    int32_t dx;
    int32_t dy;
    uint8_t left;
    uint8_t right;
};

void host_keyboard_push(uint8_t code, int pressed);
// Takes up to max buffered key events; returns how many were taken.
int host_keyboard_read(HostKeyEvent* out, int max);
void host_keyboard_flush();
// The key code for an SDL scan code number; 0 when the key has none.
uint8_t host_key_code_for_scancode(int scancode);

void host_mouse_push_motion(int32_t dx, int32_t dy);
void host_mouse_push_button(int button, int down);
// Takes the motion gathered since the last read and the current button states.
void host_mouse_read(HostMouseState* state);

// Forgets buffered input, e.g. when focus is lost.
void host_input_reset();

// Exclusive use of the mouse: relative motion with the system pointer hidden and held.
void host_mouse_grab(int grab);
