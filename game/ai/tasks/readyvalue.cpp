/*
 * Scores weapons and shield facings as plain numbers that can be compared between sides. The bank
 * score rewards weapons that become ready early within a time horizon; the fire potential adds a
 * range test to it, and the ship-wide sums run over the banks with a fixed horizon.
 */
#include "game/ai/tasks/readyvalue.h"

#include <algorithm>

#include "game/ai/targeting/weapons.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

double WeaponBankReadyValue(const Ship* ship, int arc, int bank, double horizon)
{
    if (ship == nullptr || bank < 0 || bank >= kShipWeaponBanks || horizon <= 0.0) {
        return 0.0;
    }
    const WeaponBank& b = ship->banks[bank];
    double sum = 0.0;
    int counted = 0;
    for (int i = 0; i < b.mountCount && b.mounts != nullptr; ++i) {
        const WeaponMount* mount = &b.mounts[i];
        if (IsWeaponInArc(mount, arc) == 0) {
            continue;
        }
        // Starts negative, so a mount is skipped unless the call supplies a time of zero or more.
        double seconds = -1.0;
        GetWeaponReadiness(mount->resource, &seconds);
        // A weapon that cannot fire by waiting does not count toward the limit.
        if (seconds < 0.0) {
            continue;
        }
        ++counted;
        // A weapon ready only after the horizon adds nothing yet still uses up one of the counted
        // shots. Mounts are taken in array order, not soonest first.
        sum += std::max(0.0, horizon - seconds);
        if (counted >= b.shotsMax) {
            break;
        }
    }
    // With strength 5, horizon 10 and weapons ready in 0, 4 and 12 seconds, the sum is 10 + 6 + 0
    // = 16 and the result 5 / 10 x 16 = 8.
    return b.strength / horizon * sum;
}

double WeaponBankFirePotential(const Ship* ship, int arc, int bank, double horizon, double distance)
{
    // A range equal to the distance still counts as in reach.
    if (ship == nullptr || bank < 0 || bank >= kShipWeaponBanks || ship->banks[bank].range < distance) {
        return 0.0;
    }
    return WeaponBankReadyValue(ship, arc, bank, horizon);
}

double ShipReadyValue(const Ship* ship, int arc)
{
    double sum = 0.0;
    for (int bank = 0; bank < kShipWeaponBanks; ++bank) {
        sum += WeaponBankReadyValue(ship, arc, bank, 10.0);
    }
    return sum;
}

double ArcFirePotential(const Ship* ship, int arc, double distance)
{
    double sum = 0.0;
    for (int bank = 0; bank < kShipWeaponBanks; ++bank) {
        sum += WeaponBankFirePotential(ship, arc, bank, 10.0, distance);
    }
    return sum;
}

double ShieldFacingRating(const Resource* facing)
{
    if (facing == nullptr) {
        return 0.0;
    }
    // A facing without capacity gets 0 here instead of a division by zero.
    const double charge = facing->maxCharge > 0.0f ? facing->charge / facing->maxCharge : 0.0;
    return resourceGetReadiness(facing) + charge + facing->efficiency;
}
