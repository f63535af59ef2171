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
