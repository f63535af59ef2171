/*
 * Reads a ship's turn limit, giving 0 without a ship or valid axis, and reports no collision
 * recovery.
 */
#include "game/ai/motion/shipmotion.h"

#include "game/ship/ship.h"

float shipMaxAngularAccelerationIgnoringEmergencyTurns(Ship* ship, int axis)
{
    return ship != nullptr && axis >= 0 && axis <= 2 ? ship->maxAngularAcceleration[axis] : 0.0f;
}

int IsShipInCollisionRecovery(Ship*)
{
    return 0;
}
