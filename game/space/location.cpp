#include "game/space/location.h"

namespace {

int g_sector[3] = {};
int g_system[3] = {};

} // namespace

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

int spaceIsCurrentSystem(const int quadrant[3], const int sector[3], const int system[3])
{
    int q[3];
    int se[3];
    int sy[3];
    spaceGetCurrentLocation(q, se, sy);
    for (int i = 0; i < 3; ++i) {
        if (quadrant[i] != q[i] || sector[i] != se[i] || system[i] != sy[i]) {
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
