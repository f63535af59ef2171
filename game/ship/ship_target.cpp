#include "game/ship/ship_target.h"

#include "game/ship/ship.h"

void shipSetTarget(Ship* ship, void* object, int kind)
{
    if (ship == nullptr) {
        return;
    }
    const bool isShip = kind == 1 && object != nullptr;
    ship->target = isShip ? object : nullptr;
    ship->targetShip = isShip ? static_cast<Ship*>(object) : nullptr;
    ship->targetKind = isShip ? 1 : 0;
    ship->targetManual = 0;
    ship->subtarget = nullptr;
}

int shipTargetFilter(Ship*, Ship*)
{
    return 1;
}

void shipTargetUpkeep(Ship* ship)
{
    if (ship != nullptr && ship->targetShip != nullptr && shipIsAlive(ship->targetShip) == 0) {
        shipSetTarget(ship, nullptr, 0);
    }
}

Resource* shipFacingShield(Ship* ship, Ship*)
{
    return ship != nullptr ? ship->shieldFacings[0] : nullptr;
}
