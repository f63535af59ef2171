#include "game/space/location.h"

#include "engine/light.h"
#include "engine/viewport.h"

namespace {

int g_sector[3] = {};
int g_system[3] = {};

}  // namespace

void spaceGetCurrentLocation(int quadrant[3], int sector[3], int system[3])
{
    for (int i = 0; i < 3; ++i) {
        quadrant[i] = 0;
        sector[i] = g_sector[i] & 3;
        system[i] = g_system[i] & 31;
    }
}

void spaceSetCurrentLocation(const int sector[3], const int system[3])
{
    for (int i = 0; i < 3; ++i) {
        g_sector[i] = sector[i];
        g_system[i] = system[i];
    }
}

void spaceResetLocation()
{
    for (int i = 0; i < 3; ++i) {
        g_sector[i] = 0;
        g_system[i] = 0;
    }
}

void spaceForgetLocation()
{
    for (int i = 0; i < 3; ++i) {
        g_sector[i] = -1;
        g_system[i] = -1;
    }
}

void spaceLeaveLocation()
{
    spaceForgetLocation();
    if (Viewport* view = viewportGetCurrent()) {
        view->clear_colour = 0;
    }
    lightSetAmbientColor(0.0f, 0.0f, 0.0f);
}

int spaceIsCurrentSystem(const int quadrant[3], const int sector[3], const int system[3])
{
    // Compared with the stored values, so that a forgotten location (-1) matches nothing.
    for (int i = 0; i < 3; ++i) {
        if (quadrant[i] != 0 || sector[i] != g_sector[i] || system[i] != g_system[i]) {
            return 0;
        }
    }
    return 1;
}

void spaceLoadAdjacentSystem(const int step[3], int system[3], int sector[3], int quadrant[3])
{
    for (int i = 0; i < 3; ++i) {
        system[i] += step[i];
        if (system[i] > 31) {
            system[i] -= 32;
            ++sector[i];
        } else if (system[i] < 0) {
            system[i] += 32;
            --sector[i];
        }
        if (sector[i] > 3) {
            sector[i] -= 4;
            ++quadrant[i];
        } else if (sector[i] < 0) {
            sector[i] += 4;
            --quadrant[i];
        }
    }
}
