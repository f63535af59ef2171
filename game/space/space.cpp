#include "game/space/space.h"

void spaceLeaveSystem() {}

void spaceDustFree() {}

void puffFreeCurrent() {}

void puffFreeModels() {}

void puffFreeAll() {}

StarSystem* spaceFindSystem(const int*, const int*, const int*)
{
    return nullptr;
}
