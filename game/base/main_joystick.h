// The joystick-input switch: whether joystick 0 steers the player ship and feeds the
// joystick lines. Off at start; set by the "joystick" configuration key and the option pages.
#pragma once

int mainJoystickEnabled();
// Joystick input on; a device without a calibration also asks for one (the request below).
void mainJoystickOn(int device);
// Who is asked to calibrate an uncalibrated device switched on (the option pages); none at start.
void mainJoystickSetCalibrationRequest(void (*request)());
int mainJoystickOff();
void mainJoystickToggle(int device);
// Joystick 0 on or off for the option pages (the caller starts a calibration when it has none).
void mainJoystickEnable();
void mainJoystickDisable();
