#include "game/ship/tractor.h"

#include "game/ship/ship.h"

void tractorUpdateAll() {}

void tractorEngage(Ship* ship, int)
{
    if (ship == nullptr) {
        return;
    }
    Ship* target = ship->targetKind == 1 ? ship->targetShip : nullptr;
    if (target == nullptr || target == ship) {
        return;
    }
    if (target->tractoredBy != nullptr && target->tractoredBy != ship) {
        return;
    }
    tractorRelease(ship);
    ship->tractorTarget = target;
    target->tractoredBy = ship;
}

void tractorRelease(Ship* ship)
{
    if (ship == nullptr || ship->tractorTarget == nullptr) {
        return;
    }
    if (ship->tractorTarget->tractoredBy == ship) {
        ship->tractorTarget->tractoredBy = nullptr;
    }
    ship->tractorTarget = nullptr;
}

int tractorIsHeld(const Ship* ship)
{
    return ship != nullptr && ship->tractorTarget != nullptr ? 1 : 0;
}
