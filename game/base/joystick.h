// Joysticks 0 and 1: presence found at start-up, a calibration per device (limits, centre,
// output range, a dead zone of a fifth of each half), raw and scaled positions and the button
// word (buttons 1..4 bits 0x1..0x8, 5..8 bits 0x100..0x800, hat up/right/down/left 0x10..0x80).
#pragma once

void joystickInit();
int joystickPresent(int id);
int joystickCalibrated(int id);
void joystickSetCalibration(int id, int xMin, int yMin, int xMax, int yMax, int xCentre, int yCentre, int xRange,
                            int yRange);
void joystickSetLimitsMin(int id, int x, int y);
void joystickSetLimitsMax(int id, int x, int y);
void joystickSetCentre(int id, int x, int y);
void joystickSetRange(int id, int x, int y);
void joystickGetRawPosition(int id, int* x, int* y, int* buttons);
void joystickGetButtons(int id, int* buttons);
void joystickGetPosition(int id, int* x, int* y, int* buttons);

// Forgets presence and calibrations.
void joystickReset();
