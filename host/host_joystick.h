// Joysticks 0 and 1 as the multimedia joystick interface reported them: X and Y from 0 to 65535,
// a button bit per button, and the point-of-view hat in hundredths of a degree (0 up, 9000
// right, ...; kHostPovCentred at rest). Read from SDL; tests inject devices and readings.
#pragma once

#include <cstdint>

constexpr int kHostJoysticks = 2;

// Error codes of a read, named as the game reports them.
constexpr int kHostJoyOk = 0;
constexpr int kHostJoyBadDeviceId = 2;  // MMSYSERR_BADDEVICEID
constexpr int kHostJoyNoDriver = 6;     // MMSYSERR_NODRIVER
constexpr int kHostJoyInvalParam = 11;  // MMSYSERR_INVALPARAM
constexpr int kHostJoyUnplugged = 167;  // JOYERR_UNPLUGGED

constexpr uint32_t kHostPovCentred = 0xFFFF;

struct HostJoystickState {
    uint32_t x;
    uint32_t y;
    uint32_t buttons;  // bit n for button n + 1
    uint32_t pov;
};

// 0 when the device can be read, with whether it has a hat; otherwise an error code.
int host_joystick_caps(int id, int* has_pov);
// 0 and the current state, or an error code.
int host_joystick_read(int id, HostJoystickState* state);
void host_joystick_close();

// Replaces device id with a fake that reads as given (error: what every read returns); a
// negative id of -1 removes all fakes.
void host_joystick_inject(int id, int has_pov, const HostJoystickState& state, int error);
