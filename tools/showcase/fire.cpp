/*
 * Fires two of the warship's banks on separate timers, looking the escort up afresh each tick and
 * holding fire without it. Torpedoes are aimed mount by mount, while the shell is given neither
 * aim nor target.
 */
#include "tools/showcase/fire.h"

#include <cmath>
#include <strings.h>

#include "engine/object.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

namespace {

constexpr int kSecondary = 1;
constexpr int kHeavy = 2;

double g_next_torpedo = 2.0;
double g_next_shell = 3.0;


// Fires every mount of the bank from where it is toward the escort's centre.
void fireBankAt(Ship* warship, int bank, Ship* escort)
{
    const Vec3& to = escort->model->position;
    const float target[3] = {to.x, to.y, to.z};
    const WeaponBank& b = warship->banks[bank];
    for (int m = 0; m < b.mountCount; ++m) {
        float from[3];
        weaponMountWorldPosition(&b.mounts[m], from);
        float aim[3] = {target[0] - from[0], target[1] - from[1], target[2] - from[2]};
        const float length = std::sqrt(aim[0] * aim[0] + aim[1] * aim[1] + aim[2] * aim[2]);
        // A mount exactly at the escort's centre has no direction to normalise, and dividing by
        // zero would spoil the aim.
        if (length <= 0.0f) {
            continue;
        }
        for (float& a : aim) {
            a /= length;
        }
        shipFireWeapon(warship, m, bank, aim, target);
    }
}

}  // namespace

void showcaseFire(Ship* warship, double t)
{
    Ship* escort = findEscort();
    if (warship == nullptr || warship->model == nullptr || escort == nullptr) {
        return;
    }
    // The primary is the fire key's (firecontrol.cpp).
    if (t >= g_next_torpedo) {
        // Counted from this tick, so a late one brings a single salvo: due at 2.0 but reached at
        // 6.0, the next is due at 8.5.
        g_next_torpedo = t + 2.5;
        fireBankAt(warship, kSecondary, escort);
    }
    if (t >= g_next_shell) {
        g_next_shell = t + 9.0;
        shipFireWeapon(warship, 0, kHeavy, nullptr, nullptr);
    }
}

// Requiring a model here lets fireBankAt read the escort's position without a test of its own.
Ship* findEscort()
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (strcasecmp(s->name, "TVS Kite") == 0 && s->model != nullptr && shipIsAlive(s) != 0) {
            return s;
        }
    }
    return nullptr;
}
