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
    return angle / ShipAverageMaxTurnRate(ship);
}
