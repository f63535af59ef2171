/*
 * Reads two joysticks through the host layer and turns their raw axes into centred values within a
 * chosen range. joystickInit has to find a device before any reading works, and
 * joystickGetPosition also needs joystickSetCalibration first. A scaled read goes through
 * joystickGetRawPosition, drops the lowest bits and lets scale apply the dead zone and limits. All
 * state sits in g_sticks, indexed by device id.
 */
#include "game/base/joystick.h"

#include "host/host_joystick.h"
#include "zwk/debug.h"

#include <cstdint>

namespace {

// button_word only tests this against 0, to know whether the hat should be looked at.
constexpr int kPovFlag = 0x40;

struct Joystick {
    int xMin, yMin;
    int xMax, yMax;
    int xCentre, yCentre;
    int xRange, yRange;
    int calibrated;
    int present;
    // Raw values from low to high, both included, scale to 0. Only joystickSetCalibration derives
    // these; the separate setters for limits and centre leave them as they are.
    int xDeadLow, yDeadLow;
    int xDeadHigh, yDeadHigh;
    int hatFlag;
};

Joystick g_sticks[2] = {};

// Null for an id other than 0 or 1. The public functions that take an id then do nothing or report
// zeros.
Joystick* stick(int id)
{
    if (id < 0 || id > 1) {
        return nullptr;
    }
    return &g_sticks[id];
}

const char* error_name(int error)
{
    switch (error) {
    case kHostJoyUnplugged:
        return "JOYERR_UNPLUGGED";
    case kHostJoyBadDeviceId:
        return "MMSYSERR_BADDEVICEID";
    case kHostJoyInvalParam:
        return "MMSYSERR_INVALPARAM";
    case kHostJoyNoDriver:
        return "MMSYSERR_NODRIVER";
    default:
        return nullptr;
    }
}

void report(int error)
{
    const char* name = error_name(error);
    if (name != nullptr) {
        debug_print("joystickGetRawPosition: joyGetPosEx returned %s", name);
    } else {
        debug_print("Unknown error %d (%x)", error, static_cast<unsigned>(error));
    }
}

// Packs buttons and hat into one word. The second group of four buttons moves up to bits 8 to 11,
// leaving bits 4 to 7 for the hat: host buttons 0x11 become 0x101.
int button_word(const HostJoystickState& state, int hatFlag)
{
    int word = static_cast<int>(state.buttons & 0xF);
    word |= static_cast<int>((state.buttons >> 4) & 0xF) << 8;
    if (hatFlag != 0) {
        // The host gives the hat direction in hundredths of a degree, and only the four exact
        // directions set a bit. 9000 gives 0x20, while a diagonal such as 4500 gives none.
        switch (state.pov) {
        case 0:
            word |= 0x10;
            break;
        case 9000:
            word |= 0x20;
            break;
        case 18000:
            word |= 0x40;
            break;
        case 27000:
            word |= 0x80;
            break;
        default:
            break;
        }
    }
    return word;
}

// False (and a debug line) on a read error.
bool read(int id, HostJoystickState* state)
{
    const int error = host_joystick_read(id, state);
    if (error != kHostJoyOk) {
        report(error);
        return false;
    }
    return true;
}

// The product is taken in 64 bits so that a large range cannot overflow.
int ratio(int a, int range, int b)
{
    return static_cast<int>(static_cast<int64_t>(a) * range / b);
}

// Maps each side of the dead zone linearly, so the output starts from 0 at its edge instead of
// jumping. With limits 0 and 1000, dead zone 400 to 600 and range 100, the value 800 gives 200 *
// 100 / 400 = 50, 200 gives -50 and 500 gives 0. Values beyond a limit give the full range.
int scale(int value, int min, int max, int deadLow, int deadHigh, int range)
{
    int result = 0;
    if (value >= deadLow && value <= deadHigh) {
        result = 0;
    } else if (value > deadHigh) {
        result = value > max ? range : (max - deadHigh == 0 ? range : ratio(value - deadHigh, range, max - deadHigh));
    } else {
        result = value < min ? -range : (deadLow - min == 0 ? -range : ratio(value - deadLow, range, deadLow - min));
    }
    if (result > range) {
        result = range;
    }
    if (result < -range) {
        result = -range;
    }
    return result;
}

}  // namespace

void joystickInit()
{
    for (int id = 0; id < 2; ++id) {
        Joystick& j = g_sticks[id];
        int has_pov = 0;
        // Being present takes two successes: the capability query here and a trial read below, so
        // a known device that cannot be read counts as absent.
        j.present = host_joystick_caps(id, &has_pov) == kHostJoyOk ? 1 : 0;
        if (j.present != 0) {
            j.hatFlag = has_pov != 0 ? kPovFlag : 0;
            HostJoystickState state{};
            if (host_joystick_read(id, &state) != kHostJoyOk) {
                j.present = 0;
            }
        }
    }
}

int joystickPresent(int id)
{
    const Joystick* j = stick(id);
    return j != nullptr ? j->present : 0;
}

int joystickCalibrated(int id)
{
    const Joystick* j = stick(id);
    return j != nullptr ? j->calibrated : 0;
}

void joystickSetCalibration(int id, int xMin, int yMin, int xMax, int yMax, int xCentre, int yCentre, int xRange,
                            int yRange)
{
    Joystick* j = stick(id);
    if (j == nullptr) {
        return;
    }
    // Equal limits are spread by one unit, so that neither axis is left with an empty span.
    if (yMax == yMin) {
        yMax = yMin + 1;
    }
    if (xMax == xMin) {
        xMax = xMin + 1;
    }
    // Each edge lies a fifth of the way from the centre to its limit, so an off-centre stick gets
    // an uneven dead zone. Limits 0 and 1000 with centre 500 give 400 and 600; with centre 300
    // they give 240 and 440.
    j->xDeadLow = xCentre + (xMin - xCentre) / 5;
    j->yDeadLow = yCentre + (yMin - yCentre) / 5;
    j->xDeadHigh = xCentre + (xMax - xCentre) / 5;
    j->yDeadHigh = yCentre + (yMax - yCentre) / 5;
    j->xMin = xMin;
    j->yMin = yMin;
    j->xMax = xMax;
    j->yMax = yMax;
    j->xCentre = xCentre;
    j->yCentre = yCentre;
    j->xRange = xRange;
    j->yRange = yRange;
    j->calibrated = 1;
}

void joystickSetLimitsMin(int id, int x, int y)
{
    if (Joystick* j = stick(id)) {
        j->xMin = x;
        j->yMin = y;
    }
}

void joystickSetLimitsMax(int id, int x, int y)
{
    if (Joystick* j = stick(id)) {
        j->xMax = x;
        j->yMax = y;
    }
}

void joystickSetCentre(int id, int x, int y)
{
    if (Joystick* j = stick(id)) {
        j->xCentre = x;
        j->yCentre = y;
    }
}

void joystickSetRange(int id, int x, int y)
{
    if (Joystick* j = stick(id)) {
        j->xRange = x;
        j->yRange = y;
    }
}

// The outputs are zeroed before any check, so an absent device or a failed read reports zeros. All
// three pointers must be valid.
void joystickGetRawPosition(int id, int* x, int* y, int* buttons)
{
    *x = 0;
    *y = 0;
    *buttons = 0;
    const Joystick* j = stick(id);
    if (j == nullptr || j->present == 0) {
        return;
    }
    HostJoystickState state{};
    if (!read(id, &state)) {
        return;
    }
    *x = static_cast<int>(state.x);
    *y = static_cast<int>(state.y);
    *buttons = button_word(state, j->hatFlag);
}

// Gives the same button word as joystickGetRawPosition; neither needs a calibration.
void joystickGetButtons(int id, int* buttons)
{
    *buttons = 0;
    const Joystick* j = stick(id);
    if (j == nullptr || j->present == 0) {
        return;
    }
    HostJoystickState state{};
    if (!read(id, &state)) {
        return;
    }
    *buttons = button_word(state, j->hatFlag);
}

void joystickGetPosition(int id, int* x, int* y, int* buttons)
{
    *x = 0;
    *y = 0;
    *buttons = 0;
    const Joystick* j = stick(id);
    if (j == nullptr || j->present == 0 || j->calibrated == 0) {
        return;
    }
    int rawX = 0;
    int rawY = 0;
    joystickGetRawPosition(id, &rawX, &rawY, buttons);
    // Dropping the lowest three bits hides small jitter of the stick: 800 to 807 all become 800.
    // The limits and dead zone are not rounded this way.
    rawX &= ~7;
    rawY &= ~7;
    *x = scale(rawX, j->xMin, j->xMax, j->xDeadLow, j->xDeadHigh, j->xRange);
    *y = scale(rawY, j->yMin, j->yMax, j->yDeadLow, j->yDeadHigh, j->yRange);
}

void joystickReset()
{
    g_sticks[0] = Joystick{};
    g_sticks[1] = Joystick{};
}
