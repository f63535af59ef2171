#include "game/ship/ship.h"

#include "game/ship/resource.h"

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

Object3D* sceneGetLastObject()
{
    return nullptr;
}

void shipDecloak(Ship* ship, int value)
{
    if (ship != nullptr) {
        resourceDeactivate(ship->cloak, value);
    }
}

Ship* shipNextLocal(Ship*)
{
    return nullptr;
}
