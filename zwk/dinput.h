// Keyboard and mouse devices: buffered key events and immediate mouse states, read from the
// host's input buffers. The input module starts, grabs and releases them.
#pragma once

int dinput_start();
void dinput_stop();
int dinput_grab_mouse();
int dinput_grab_keyboard();
int dinput_release_mouse();
int dinput_release_keyboard();
// x and y motion since the last read and the left and right button states.
int dinput_read_mouse(int* dx, int* dy, int* left, int* right);
int dinput_flush_keys();
// The next key event: its DirectInput key code and whether it is a press.
int dinput_next_key(int* code, int* pressed);
