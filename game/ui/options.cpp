#include "game/ui/options.h"

#include "game/shell/config.h"

int optionsFlagIsSet(uint32_t bits)
{
    return (mainConfig().optionWord & bits) != 0 ? 1 : 0;
}
