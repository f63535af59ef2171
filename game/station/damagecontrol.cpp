#include "game/station/damagecontrol.h"

void loadDamageMacro(Ship* ship, int n)
{
    if (ship == nullptr || n < 0 || n > 3) {
        return;
    }
}

void damageMacroName(char* buffer, Ship*, int)
{
    buffer[0] = '\0';
}
