// The input queue and message pump: every request for the next input code dispatches window
// messages, reads keys with synthetic auto-repeat, runs the background tasks once (so one game
// frame runs per request), polls the mouse, asks buttons then the keyboard for a code, handles the
// pause and screen-dump keys, and hands out one code from a ring of 40.
#pragma once

#include <cstdint>

constexpr int kInputNone = -1;
constexpr int kInputMouse = -2;
constexpr int kInputRingSize = 40;

using InputTaskFn = void (*)();
using InputPauseBoxFn = int (*)(int pause_key);
using InputDumpWriterFn = int (*)(int width, int height, const uint8_t* pixels, const uint8_t* palette);
using InputFocusFn = void (*)(int active);
using InputIdleFn = void (*)();

struct InputTask {
    int32_t flags;  // bit 0: marked for removal
    InputTaskFn function;
    InputTask* next;
};

int input_start(int flags);
void input_stop();
int input_restart_devices();
void input_remove_keyboard_hook();
void input_set_keyboard_hook(int active);

int input_next_event();
void input_process();
void input_push_code(int code);
int input_pop_code();
void input_get_event_position(int* x, int* y);
void input_flush();

void input_add_background_task(InputTaskFn function);
InputTask* input_remove_background_task(InputTaskFn function);
void input_enable_background();
void input_disable_background();
void input_run_tasks();
uint32_t input_last_run_time();

void input_set_pause_key(int code, InputPauseBoxFn box);
void input_set_screen_dump_key(int code, InputDumpWriterFn writer);
void input_pause(int pause_key);
void input_request_pause(int pause_key);
int input_is_paused();
void input_screen_dump();
int input_write_bmp(int width, int height, const uint8_t* pixels, const uint8_t* palette);

void input_set_focus_callback(InputFocusFn callback);
InputFocusFn input_get_focus_callback();
void input_set_inactive_idle(InputIdleFn idle);
InputIdleFn input_get_inactive_idle();

void input_set_repeat_interval(int ms);
int input_get_repeat_interval();
void input_set_repeat_delay(int ms);
int input_get_repeat_delay();
void input_clear_key_repeat();

void input_wait_active();
void input_wait_ms(int ms);
void input_busy_wait_ms(int ms);
uint32_t input_elapsed_ms(uint32_t start);
uint32_t input_tick_diff(uint32_t a, uint32_t b);

void input_pump_messages();
// The key part of the pump: the keys waiting in the device (or due in a playback) reach the
// translator, unless the program is inactive, or the keyboard suspended and whileSuspended not
// set (then false).
bool input_pump_keys(bool whileSuspended);
void input_feed_key(int code, int pressed);
// The keyboard filter's decision for one key: 0 lets the system act on it, 1 swallows it, 2 passes
// it on unchanged. Only the three system combinations and the lock keys reach the system.
int input_keyboard_hook(int virtual_key, int alt_down, int ctrl_down);
int input_keyboard_hook_installed();

// The scan code fed to the keyboard translator for a DirectInput key code in the current table.
uint8_t input_key_table_entry(int code);
void input_build_key_table(int layout);
