#include "game/ai/tasks/shiplimits.h"

#include <algorithm>

#include "game/ai/motion/rmotion.h"
#include "game/ship/ship.h"

double ShipMaxVelocity(Ship* ship)
{
    return shipGetImpulseOutput(ship);
}

double ShipMaxSpeedForTurnRadius(Ship* ship, double radius)
{
    const double pitch = 2.0 * radius * shipMaxAngularVelocityIgnoringEmergencyTurns(ship, 0);
    const double yaw = 2.0 * radius * shipMaxAngularVelocityIgnoringEmergencyTurns(ship, 1);
    return std::min({ShipMaxVelocity(ship), pitch, yaw});
}

double ShipTurnTime(Ship* ship, double angle)
{
    const double rate = ShipAverageMaxTurnRate(ship);
    // A ship that cannot turn never gets round; the motion model's floor for masses is the same.
    return angle / (rate > 1e-30 ? rate : 1e-30);
}
