#include "game/ship/ship.h"

// No ship definitions are loaded yet, so the list is empty and there is no player ship.

Ship* shipGetPlayer()
{
    return nullptr;
}

Ship* shipNext(Ship*)
{
    return nullptr;
}

void shipUpdateAll()
{
}
