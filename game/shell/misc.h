// Shell odds and ends: the current mission number and its data files, big-endian readers for
// database files, the input poller that turns the keypad, Alt, Ctrl and joystick 0's buttons and
// hat into game key codes with auto-repeat, and the animated pointer's hooks.
#pragma once

#include <cstdint>

// Missions.
int miscSetCurrentMission(int n);
int miscGetCurrentMission();
void miscClearMission();

// Input.
constexpr int kMiscInputLines = 26;
constexpr int kMiscQueueSize = 32;
constexpr uint32_t kMiscRepeatMs = 500;
int miscPollInput(int code);
int miscLineHeld(int scan);
// Back to all lines up and an empty queue.
void miscResetInput();

// The animated pointer's hooks: file name, timer rate and timer.
const char* miscPointerFileName(const char* name);
int miscPointerTimerRate();
uint32_t miscPointerTimer();
