#include "game/ai/tasks/shiptests.h"

#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"

int IsShipSteered(Ship* ship)
{
    if (ship == shipGetPlayer() || (ship->aiFlags & kShipAIFlies) != 0) {
        return 1;
    }
    return GetShipAI(ship)->motionSync != nullptr ? 1 : 0;
}
