/*
 * Reads up to two joysticks through SDL, or through injected fakes that take precedence over real
 * hardware. An id is range-checked first, then its fake is consulted, and SDL is started and the
 * device opened when a real one is first asked for. Opened devices stay cached until
 * host_joystick_close, which leaves the fakes in place.
 */
#include "host/host_joystick.h"

#include <SDL.h>

namespace {

struct Fake {
    bool active = false;
    int has_pov = 0;
    HostJoystickState state{};
    int error = kHostJoyOk;
};

Fake g_fakes[kHostJoysticks];
SDL_Joystick* g_devices[kHostJoysticks] = {};
bool g_subsystem = false;

// The id must already be in range, as it indexes g_devices directly. A failed open leaves the slot
// null, so the next call tries again.
SDL_Joystick* open_device(int id)
{
    if (g_devices[id] != nullptr) {
        return g_devices[id];
    }
    if (!g_subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            return nullptr;
        }
        g_subsystem = true;
    }
    if (id >= SDL_NumJoysticks()) {
        return nullptr;
    }
    g_devices[id] = SDL_JoystickOpen(id);
    return g_devices[id];
}

// Shifts SDL's signed range to an unsigned one: -32768 becomes 0, 0 becomes 32768 and 32767
// becomes 65535. An axis the device lacks reads as centred.
uint32_t axis(SDL_Joystick* device, int index)
{
    if (index >= SDL_JoystickNumAxes(device)) {
        return 32768;
    }
    return static_cast<uint32_t>(SDL_JoystickGetAxis(device, index) + 32768);
}

uint32_t pov_of(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kHostPovCentred;
    }
}

}  // namespace

int host_joystick_caps(int id, int* has_pov)
{
    *has_pov = 0;
    if (id < 0 || id >= kHostJoysticks) {
        return kHostJoyBadDeviceId;
    }
    if (g_fakes[id].active) {
        *has_pov = g_fakes[id].has_pov;
        return g_fakes[id].error;
    }
    SDL_Joystick* device = open_device(id);
    if (device == nullptr) {
        return kHostJoyUnplugged;
    }
    *has_pov = SDL_JoystickNumHats(device) > 0 ? 1 : 0;
    return kHostJoyOk;
}

int host_joystick_read(int id, HostJoystickState* state)
{
    *state = HostJoystickState{0, 0, 0, kHostPovCentred};
    if (id < 0 || id >= kHostJoysticks) {
        return kHostJoyBadDeviceId;
    }
    if (g_fakes[id].active) {
        if (g_fakes[id].error == kHostJoyOk) {
            *state = g_fakes[id].state;
        }
        return g_fakes[id].error;
    }
    SDL_Joystick* device = open_device(id);
    if (device == nullptr) {
        return kHostJoyUnplugged;
    }
    // Refreshes SDL's readings here, so a read does not depend on an event loop having run.
    SDL_JoystickUpdate();
    if (SDL_JoystickGetAttached(device) == SDL_FALSE) {
        return kHostJoyUnplugged;
    }
    state->x = axis(device, 0);
    state->y = axis(device, 1);
    const int buttons = SDL_JoystickNumButtons(device);
    // The mask has 32 bits, so further buttons are left out; buttons 0 and 2 held give 5.
    for (int b = 0; b < buttons && b < 32; ++b) {
        if (SDL_JoystickGetButton(device, b) != 0) {
            state->buttons |= 1u << b;
        }
    }
    if (SDL_JoystickNumHats(device) > 0) {
        state->pov = pov_of(SDL_JoystickGetHat(device, 0));
    }
    return kHostJoyOk;
}

void host_joystick_close()
{
    for (SDL_Joystick*& device : g_devices) {
        if (device != nullptr) {
            SDL_JoystickClose(device);
            device = nullptr;
        }
    }
    // Devices are closed before the subsystem goes, and the cleared flag lets a later open start
    // it again.
    if (g_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        g_subsystem = false;
    }
}

void host_joystick_inject(int id, int has_pov, const HostJoystickState& state, int error)
{
    if (id == -1) {
        for (Fake& fake : g_fakes) {
            fake = Fake{};
        }
        return;
    }
    if (id < 0 || id >= kHostJoysticks) {
        return;
    }
    g_fakes[id] = Fake{true, has_pov, state, error};
}
