#include "game/station/hudtarget.h"

#include "game/ship/ship.h"

void hudGetPipBox(int* x, int* y, int* w, int* h)
{
    // The box comes from a bridge-screen region of the player's ship; without one it is empty.
    int* const out[] = {x, y, w, h};
    for (int* v : out) {
        if (v != nullptr) {
            *v = 0;
        }
    }
}

int hudDrawTargetInfo(Ship* ship, uint8_t* buffer, int x, int y, int w, int h, int mode)
{
    (void)ship;
    (void)buffer;
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    (void)mode;
    return 0;
}
