#include "game/station/powermacro.h"

#include "game/base/tracked.h"

void loadPowerMacro(Ship* ship, int n)
{
    if (n < 0 || n > 7) {
        debugPrintf("Error - Macro number out of range! (%d)", n);
        return;
    }
    if (ship == nullptr) {
        debugPrintf("No ship specified for loadPowerMacro().\n");
        return;
    }
}

void powerMacroName(char* buffer, Ship*, int)
{
    buffer[0] = '\0';
}
