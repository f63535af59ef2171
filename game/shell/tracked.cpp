/*
 * Swallows debug messages: neither the format nor its arguments are read.
 */
#include "game/shell/tracked.h"

int debugPrintf(const char*, ...)
{
    return 1;
}
