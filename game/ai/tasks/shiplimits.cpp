#include "game/ai/tasks/shiplimits.h"

#include "game/ai/motion/rmotion.h"
#include "game/ship/ship.h"

double ShipMaxVelocity(Ship* ship)
{
    return shipGetImpulseOutput(ship);
}

double ShipTurnTime(Ship* ship, double angle)
{
    const double rate = ShipAverageMaxTurnRate(ship);
    // A ship that cannot turn never gets round; the motion model's floor for masses is the same.
    return angle / (rate > 1e-30 ? rate : 1e-30);
}
