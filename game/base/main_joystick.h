// The joystick-input switch: whether joystick 0 steers the player ship and feeds the
// joystick lines. Off at start; set by the "joystick" configuration key and the option pages.
#pragma once

int mainJoystickEnabled();
void mainJoystickOn(int device);
int mainJoystickOff();
void mainJoystickToggle(int device);
// Joystick 0 on or off for the option pages (the caller starts a calibration when it has none).
void mainJoystickEnable();
void mainJoystickDisable();
