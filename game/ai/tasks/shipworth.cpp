/*
 * Puts a number on how much of a ship's target value has been lost. ShipDamageWorth adds up weapon
 * banks, a fixed set of systems and the shield facings, and the ship's flags decide whether each
 * part counts in full or only by its missing efficiency. Worth makes that choice for a single
 * part, and null parts add 0.
 */
#include "game/ai/tasks/shipworth.h"

#include "game/ai/targeting/targetvalues.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

// Dying in any of its forms: the ship's whole worth counts as lost.
constexpr uint32_t kShipWorthLost = 0x80 | 0x100 | kShipDying | 0x4000;

double Worth(const Resource* resource, bool whole)
{
    if (resource == nullptr) {
        return 0.0;
    }
    return whole ? static_cast<double>(GetTargetValue(resource)) : ResourceDamageWorth(resource);
}

// A list slot (a bank's group system) counts member by member.
double ListWorth(const Resource* group, bool whole)
{
    double sum = 0.0;
    for (int i = 0; group != nullptr && i < group->numResources; ++i) {
        sum += Worth(group->subresources[i], whole);
    }
    return sum;
}

}  // namespace

// A system valued at 200 with efficiency 0.75 has lost 200 x 0.25 = 50.
double ResourceDamageWorth(const Resource* resource)
{
    if (resource == nullptr) {
        return 0.0;
    }
    return static_cast<double>(GetTargetValue(resource)) * (1.0 - static_cast<double>(resource->efficiency));
}

// Only the direct children count; neither the system's own loss nor that of deeper levels is
// added.
double ChildrenDamageWorth(const Resource* resource)
{
    double sum = 0.0;
    for (int i = 0; resource != nullptr && i < resource->numResources; ++i) {
        sum += ResourceDamageWorth(resource->subresources[i]);
    }
    return sum;
}

double ShipDamageWorth(const Ship* ship)
{
    if (ship == nullptr) {
        return 0.0;
    }
    // Decided once for the whole ship: with any one of these bits set, even an undamaged system
    // adds its full value.
    const bool whole = (ship->flags & kShipWorthLost) != 0;
    double sum = 0.0;
    for (const Resource* bank : ship->weaponBanks) {
        // The bank's own value is left out, as ListWorth adds only its members.
        sum += ListWorth(bank, whole);
    }
    // Photons, Sensors, Communications, Cloak, Workbees and Shields do not count.
    const Resource* const counted[] = {ship->impulse,     ship->auxiliary, ship->warp,          ship->scanners,
                                       ship->ecm,         ship->comm,      ship->jamming,       ship->lifeSupport,
                                       ship->hull,        ship->transporter, ship->tractorBeam, ship->probe,
                                       ship->security,    ship->damageControl, ship->medical,   ship->shuttle,
                                       ship->bridge};
    // Ships need not carry every system, since an absent one is null and Worth turns it into 0.
    for (const Resource* r : counted) {
        sum += Worth(r, whole);
    }
    for (const Resource* facing : ship->shieldFacings) {
        sum += Worth(facing, whole);
    }
    return sum;
}
