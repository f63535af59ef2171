#include "game/ai/tasks/shiplimits.h"

#include "game/ship/ship.h"

double ShipMaxVelocity(Ship* ship)
{
    return shipGetImpulseOutput(ship);
}
