// Keyboard translator: keeps the up/down state of every key and the three lock states, queues
// each key press with a snapshot of the modifiers, and turns the oldest queued press into a key
// code through the table of the current national layout. Fed scan codes by the input pump and by
// input playback; read by the pump, the key bindings and the pollers.
#pragma once

#include <cstdint>

// Key codes: 1..255 characters of code page 1252, 256 + the BIOS extended code for other keys,
// kKeyAltPad5 for Alt with keypad 5, kKeyNone for nothing.
constexpr int kKeyNone = -1;
constexpr int kKeyAltPad5 = 9999;

// 0 English (US), 1 French, 2 German, 3 Italian, 4 Spanish.
constexpr int kKeyboardLayouts = 5;

// Key states (by key index: scan code, +128 behind the 224 prefix).
constexpr uint8_t kKeyUp = 0;
constexpr uint8_t kKeyDown = 1;
constexpr uint8_t kKeyHeld = 2;

// Lock states.
constexpr int kLockNum = 1;
constexpr int kLockCaps = 2;
constexpr int kLockScroll = 4;

int keyboard_start();
void keyboard_stop();
void keyboard_flush();
// Forgets the waiting key events as keyboard_flush does, but a key still held down stays held (no
// new press): what it does while held goes on. Events the pump has not read yet are read first.
void keyboard_flush_keep_held();
// Forgets which keys are held, for when their releases cannot arrive (the keyboard lost).
void keyboard_forget_pressed();
void keyboard_wait_key();
void keyboard_feed_scancode(uint8_t scan);
int keyboard_next_key();
void keyboard_set_layout(int layout);
int keyboard_get_layout();
// Lowest key index whose row holds the code in any column, or -1.
int keyboard_find_key(int code);

void keyboard_suspend();
void keyboard_resume();
int keyboard_is_suspended();
void keyboard_disable_keypad();
void keyboard_enable_keypad();
int keyboard_keypad_disabled();
void keyboard_ignore_numlock();
void keyboard_use_numlock();
int keyboard_numlock_ignored();

uint32_t keyboard_idle_ms();
void keyboard_reset_idle();

// The key-down table and count that held-key handling and the pollers read.
uint8_t keyboard_key_state(int index);
int keyboard_down_count();
int keyboard_lock_state();

// Turns the translator's own Caps Lock off. The host's Caps Lock cannot be switched off by a
// synthetic key press here, so code that needs it off has the translator disregard it instead.
void keyboard_caps_lock_off();
