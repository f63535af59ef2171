#include "game/ui/options.h"

#include "game/shell/config.h"

int optionsFlagIsSet(uint32_t bits)
{
    return (mainConfig().optionWord & bits) != 0 ? 1 : 0;
}

int optionsPadlockIsOn()
{
    return 0;
}

int optionsKeyExcluded(int)
{
    return 0;
}
