#include "game/ship/ship_death.h"
#include "game/ship/ship_player.h"

#include "game/qvnet/session.h"
#include "game/shell/random.h"
#include "game/ship/damage.h"
#include "game/ship/damage_stats.h"
#include "game/ship/escort.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/team.h"
#include "zwk/debug.h"
#include "zwk/text.h"

namespace {

constexpr uint64_t kResEssential = 0x2000;
constexpr uint32_t kShipExploded = 0x80;

void disable_system(Resource* r)
{
    if ((r->flags & (kResEssential | kResDisableWithShip)) == 0) {
        return;
    }
    r->efficiency -= r->efficiency * r->damageModifier;
    if (r->efficiency < 0.0f) {
        r->efficiency = 0.0f;
    }
    resourceFail(r, 0);
}

// A hulk whose hull still holds was killed by whoever cut its life support; one whose hull is
// gone, when no one is credited yet, by the first boarding party aboard.
void credit_kill(Ship* ship)
{
    const Resource* hull = ship->hull;
    if (hull == nullptr || hull->efficiency != 0.0f) {
        if (ship->lifeSupport != nullptr && ship->lifeSupport->efficiency == 0.0f &&
            ship->lifeSupportAttacker != nullptr) {
            ship->killCredit = ship->lifeSupportAttacker;
        }
    } else if (ship->killCredit == nullptr && ship->boardingParties != nullptr) {
        ship->killCredit = static_cast<const BoardingParty*>(ship->boardingParties)->ship;
    }
}

}  // namespace

Ship* shipGetKillCredit(const Ship* ship)
{
    return ship != nullptr && (ship->flags2 & kShip2Hulk) != 0 ? ship->killCredit : nullptr;
}

void shipExplode(Ship* ship)
{
    if (ship == nullptr || textSameNoCase(ship->name, "external camera") || (ship->flags & kShipDying) != 0) {
        return;
    }
    statsMarkKilled();
    ship->deathDuration = 1500.0f;
    ship->deathElapsed = 0.0f;
    ship->deathSinceBlast = 0.0f;
    ship->flags |= kShipDying;
}

void shipBlowUp(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    ship->flags = (ship->flags | kShipDeletePending | kShipExploded) & ~kShipBecomesHulk;
    shipMarkDeleted(ship);
}

void shipBlowUpShared(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    ship->explosionSeed = 0;
    if (netIsMultiplayer() != 0) {
        if (netIsRemoteShip(ship) != 0) {
            return;
        }
        ship->explosionSeed = randomGetSeed();
        netSendShipSeed(ship, 1);
    }
    shipBlowUp(ship);
}

void shipHulkify(Ship* ship, float p)
{
    if (ship == nullptr) {
        return;
    }
    if (p < 0.0f) {
        p = 0.0f;
    }
    if ((ship->flags2 & kShip2Hulk) != 0) {
        return;
    }
    statsMarkKilled();
    resourceDeactivate(ship->cloak, 0);
    ship->flags2 |= kShip2Hulk;
    credit_kill(ship);
    ship->flags = (ship->flags & ~(kShipCloaked | kShipDecloaking | kShipCloaking)) | kShipVisible;
    // The player watches the rest of the battle from the death observer.
    shipPlayerDied(ship, 1);
    shipCallDiedCallbacks(ship);
    ship->hitPoints = 1e38f;
    shipSetName(ship, "Hulk");
    shipSetTeam(ship, teamGetNeutral());
    if (ship->scale <= 1.0f || randomFloat(1.0f) < p || ship == shipGetPlayer()) {
        shipBlowUpShared(ship);
        return;
    }
    shipDetachEscort(ship, 0);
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
    for (int i = 0; i < ship->resourceCount; ++i) {
        Resource* top = ship->resources[i];
        if (top == nullptr) {
            continue;
        }
        disable_system(top);
        for (int k = 0; k < top->numResources; ++k) {
            disable_system(top->subresources[k]);
        }
    }
    ship->dcCapacity = 0.1f;
    shipCallDisableCallbacks(ship, 1);
}

void shipEnable(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    debug_print("Ship %s no longer disabled\n", ship->name);
    ship->flags &= ~kShipDisabled;
    ship->dcCapacity = ship->dcCapacityMax;
    shipCallDisableCallbacks(ship, 0);
}

void resourceListDestroy(Resource** resources, int count)
{
    for (int i = count - 1; resources != nullptr && i >= 0; --i) {
        Resource* r = resources[i];
        if (r == nullptr) {
            continue;
        }
        resourceListDestroy(r->subresources, r->numResources);
        resourceDestroyCore(r);
    }
}
