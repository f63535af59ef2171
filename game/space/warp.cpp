#include "game/space/warp.h"

int warpIsActive()
{
    return 0;
}

void warpDrawFlashes(int) {}

void warpUpdateShipAI(Ship*) {}

void warpPursueTarget() {}
