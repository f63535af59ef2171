#include "game/ship/ship_death.h"

#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "zwk/debug.h"
#include "zwk/text.h"

void shipExplode(Ship* ship)
{
    if (ship == nullptr || textSameNoCase(ship->name, "external camera") || (ship->flags & kShipDying) != 0) {
        return;
    }
    ship->deathDuration = 1500.0f;
    ship->deathElapsed = 0.0f;
    ship->deathSinceBlast = 0.0f;
    ship->flags |= kShipDying;
}

void shipHulkify(Ship* ship, float)
{
    if (ship == nullptr || (ship->flags2 & kShip2Hulk) != 0) {
        return;
    }
    resourceDeactivate(ship->cloak, 0);
    ship->flags2 |= kShip2Hulk;
    ship->flags = (ship->flags & ~(kShipCloaked | kShipDecloaking | kShipCloaking)) | kShipVisible;
    shipCallDiedCallbacks(ship);
}

void shipDisable(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if ((ship->flags & kShipDisabled) != 0) {
        debug_print("Ship %s already disabled\n", ship->name);
        return;
    }
    debug_print("Ship %s is disabled\n", ship->name);
    ship->flags |= kShipDisabled;
    ship->dcCapacity = 0.1f;
    shipCallDisableCallbacks(ship, 1);
}
