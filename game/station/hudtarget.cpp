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
