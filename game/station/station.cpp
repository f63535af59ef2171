#include "game/station/station.h"

// No station screen exists to be shown yet.
int stationScreenIsUp()
{
    return 0;
}
