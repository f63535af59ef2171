#include "game/ship/tractor.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"

void tractorUpdateAll() {}

// The overflow list comes with the tractor's shield drain; until then the Hull takes it all.
void shipDamageRandomResource(Ship* ship, float amount)
{
    if (ship != nullptr && ship->hull != nullptr) {
        resourceDamage(ship->hull, 1, amount);
    }
}

void tractorEngage(Ship* ship, WeaponMount*)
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
