#include "game/ai/targeting/warpstate.h"

#include "game/ship/ship.h"

#include <cstring>

int SameSystemOrWarpDestination(const Ship* a, const Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    const bool same = std::memcmp(a->quadrant, b->quadrant, sizeof a->quadrant) == 0 &&
                      std::memcmp(a->sector, b->sector, sizeof a->sector) == 0 &&
                      std::memcmp(a->system, b->system, sizeof a->system) == 0;
    return same ? 1 : 0;
}

int IsShipInWarpSequence(const Ship* ship)
{
    if (shipIsAlive(ship) == 0) {
        return 0;
    }
    return (ship->flags & 0x9800000U) != 0 || (ship->flags2 & 0x80U) != 0 ? 1 : 0;
}
