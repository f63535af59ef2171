#include "game/space/sky.h"

// No star system is current: no sky, no atmosphere, no encounters.

void spaceDrawSky(Ship*) {}

int spaceGetAtmosphere()
{
    return 0;
}

void spaceSetAtmosphereView(int) {}

void spaceUpdate() {}
