/*
 * Keeps the one flag that says whether joystick input is on, and asks a registered handler for a
 * calibration when an uncalibrated device is switched on.
 */
#include "game/base/main_joystick.h"

#include "game/base/joystick.h"

namespace {

int g_enabled = 0;
void (*g_calibration_request)() = nullptr;

}  // namespace

int mainJoystickEnabled()
{
    return g_enabled;
}

void mainJoystickOn(int device)
{
    g_enabled = 1;
    if (joystickCalibrated(device) == 0 && g_calibration_request != nullptr) {
        g_calibration_request();
    }
}

void mainJoystickSetCalibrationRequest(void (*request)())
{
    g_calibration_request = request;
}

int mainJoystickOff()
{
    const int previous = g_enabled;
    g_enabled = 0;
    return previous;
}

void mainJoystickToggle(int device)
{
    if (g_enabled != 0) {
        g_enabled = 0;
    } else if (joystickCalibrated(device) != 0) {
        // An uncalibrated device stays off here and no calibration is requested, unlike
        // mainJoystickOn.
        g_enabled = 1;
    }
}

void mainJoystickEnable()
{
    g_enabled = 1;
}

void mainJoystickDisable()
{
    g_enabled = 0;
}
