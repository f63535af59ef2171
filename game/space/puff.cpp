#include "game/space/puff.h"

// No puff set exists until a star system with an atmosphere loads.

void puffCheckSystem() {}

void puffUpdateAll(float) {}

void puffDrawAll() {}

void puffDrawAtmosphere() {}

namespace {

int g_puffs_on = 1;

}  // namespace

void puffsOn()
{
    g_puffs_on = 1;
}

void puffsOff()
{
    g_puffs_on = 0;
}

int puffsEnabled()
{
    return g_puffs_on;
}
