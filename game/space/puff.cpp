/*
 * One switch for the whole program; nothing here draws or frees.
 */
#include "game/space/puff.h"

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
