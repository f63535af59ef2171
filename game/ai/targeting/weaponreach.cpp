#include "game/ai/targeting/weaponreach.h"

#include "game/ship/ship.h"

double GetMaxWeaponRange(const Ship* ship)
{
    if (ship == nullptr) {
        return 0.0;
    }
    double range = 0.0;
    for (const WeaponBank& bank : ship->banks) {
        if (bank.shotsLeft > 0 && bank.mountCount > 0 && bank.range > range) {
            range = bank.range;
        }
    }
    return range;
}
