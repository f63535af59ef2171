/*
 * Turns fire keys and targeting requests into calls on the weapon code: one path picks a firing
 * arc from the gunnery aim, the other picks the timed or the end-point request by bank.
 */
#include "game/ship/gunnery_fire.h"

#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

#include <cmath>

uint32_t shipGunneryArcOf(const float* aim)
{
    const float x = aim[0];
    const float z = aim[2];
    // Height is ignored, and a tie counts as across: the aim (3, 9, -4) is aft, (4, 0, 4) is
    // starboard.
    if (std::fabs(z) > std::fabs(x)) {
        return z > 0.0f ? kArcFore : kArcAft;
    }
    return x > 0.0f ? kArcStarboard : kArcPort;
}

void shipFireInGunneryArc(Ship* ship, uint32_t mask)
{
    if (ship == nullptr) {
        return;
    }
    const uint32_t arc = (ship->flags2 & kShip2GunneryView) != 0 ? shipGunneryArcOf(ship->aiming) : kArcFore;
    // Clearing all four arc bits first leaves the weapon classes in the mask untouched and exactly
    // one arc set.
    FireWeaponClasses(ship, (mask & ~(kArcFore | kArcAft | kArcPort | kArcStarboard)) | arc);
}

int shipFireWeaponByClass(Ship* ship, int mountIndex, int bankIndex, const float* direction, const float* endPoint,
                          int flightMs)
{
    if (ship == nullptr || bankIndex < 0 || bankIndex >= kShipWeaponBanks || direction == nullptr) {
        return 0;
    }
    // The middle banks' shots fly for the time given rather than to an end point.
    const bool middle = bankIndex >= 1 && bankIndex <= 3;
    return middle ? shipFireWeaponTimed(ship, mountIndex, bankIndex, direction, nullptr, flightMs)
                  : shipFireWeapon(ship, mountIndex, bankIndex, direction, endPoint);
}
