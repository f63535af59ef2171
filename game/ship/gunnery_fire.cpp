#include "game/ship/gunnery_fire.h"

#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

#include <cmath>

namespace {

constexpr uint32_t kArcBits = 0x1E0;
constexpr int32_t kUnlimitedShots = 2147483647;
constexpr uint32_t kNoFireFlags = 0x9800000;
constexpr uint32_t kNoFireFlags2 = 0x60 | 0x80;

WeaponMount* mountOf(Ship* ship, int bank, int index)
{
    if (ship == nullptr || bank < 0 || bank >= kShipWeaponBanks) {
        return nullptr;
    }
    WeaponBank& b = ship->banks[bank];
    return index >= 0 && index < b.mountCount && b.mounts != nullptr ? &b.mounts[index] : nullptr;
}

// The ship refuses every shot while cloaked or changing cloak, warping or caged; a bank without
// ammunition refuses too. Otherwise one unit is taken.
bool takeShot(Ship* ship, WeaponBank* bank)
{
    if ((ship->flags & (kShipCloaked | kShipDecloaking | kShipCloaking)) != 0 || (ship->flags & kNoFireFlags) != 0 ||
        (ship->flags2 & kNoFireFlags2) != 0 || bank == nullptr || bank->shotsLeft == 0) {
        return false;
    }
    if (bank->shotsLeft != kUnlimitedShots) {
        --bank->shotsLeft;
    }
    return true;
}

int request(Ship* ship, WeaponMount* mount, const double* direction, const float* endPoint)
{
    if (mount == nullptr || !takeShot(ship, mount->bank)) {
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        mount->aim[i] = static_cast<float>(direction[i]);
        if (endPoint != nullptr) {
            mount->target[i] = endPoint[i];
        }
    }
    mount->flags = endPoint != nullptr ? (mount->flags & ~1u) : (mount->flags | 1u);
    if (mount->resource != nullptr) {
        resourceUse(mount->resource);
    }
    return 1;
}

int fireAlongMount(Ship* ship, WeaponMount* mount)
{
    if (mount == nullptr) {
        return 0;
    }
    double p[3];
    double d[3];
    GetMountWorldPose(ship, mount, p, d);
    return request(ship, mount, d, nullptr);
}

}  // namespace

uint32_t shipGunneryArcOf(const float* aim)
{
    const float x = aim[0];
    const float z = aim[2];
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
    FireWeaponClasses(ship, (mask & ~kArcBits) | arc);
}

int shipFireWeaponByClass(Ship* ship, int mountIndex, int bankIndex, const float* direction, const float* endPoint,
                          int flightMs)
{
    WeaponMount* mount = mountOf(ship, bankIndex, mountIndex);
    if (mount == nullptr || direction == nullptr) {
        return 0;
    }
    const double d[3] = {direction[0], direction[1], direction[2]};
    const bool middle = bankIndex >= 1 && bankIndex <= 3;
    if (middle) {
        mount->pulseDuration = flightMs;
    }
    return request(ship, mount, d, middle ? nullptr : endPoint);
}

int shipFireBankMount(Ship* ship, int mountIndex)
{
    return fireAlongMount(ship, mountOf(ship, 0, mountIndex));
}

int weaponMountFireAt(Resource* weapon)
{
    if (weapon == nullptr || weapon->ship == nullptr) {
        return 0;
    }
    Ship* ship = weapon->ship;
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        for (int32_t i = 0; i < ship->banks[b].mountCount && ship->banks[b].mounts != nullptr; ++i) {
            if (ship->banks[b].mounts[i].resource == weapon) {
                return fireAlongMount(ship, &ship->banks[b].mounts[i]);
            }
        }
    }
    return 0;
}
