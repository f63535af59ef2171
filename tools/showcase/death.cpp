#include "tools/showcase/death.h"

#include <cstdio>
#include <strings.h>

#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

// The hull is struck from this time on, a fifth of it a hit.
constexpr double kFirstHullHit = 4.0;
constexpr double kHullHitEvery = 0.4;
constexpr float kHullShare = 0.2f;

double g_next_hit = kFirstHullHit;
bool g_escort_seen = false;

Ship* findEscort()
{
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (strcasecmp(s->name, "TVS Kite") == 0) {
            return s;
        }
    }
    return nullptr;
}

// The escort's damage area that holds its hull (numbered from 1), or 0.
int hullArea(const Ship* ship)
{
    for (int a = 0; a < ship->damageAreaCount && ship->damageAreas != nullptr; ++a) {
        for (int i = 0; i < ship->damageAreas[a].count; ++i) {
            if (ship->damageAreas[a].resources[i] == ship->hull) {
                return a + 1;
            }
        }
    }
    return 0;
}

}  // namespace

void showcaseDeath(Ship* warship, double t)
{
    Ship* escort = findEscort();
    g_escort_seen = g_escort_seen || escort != nullptr;
    if (warship == nullptr || escort == nullptr || escort->hull == nullptr || t < g_next_hit ||
        (escort->flags & kShipDying) != 0) {
        return;
    }
    g_next_hit = t + kHullHitEvery;
    const int area = hullArea(escort);
    const float modifier = escort->hull->damageModifier > 0.0f ? escort->hull->damageModifier : 1.0f;
    // A destroyed critical hull starts the death: blasts, the final explosion, the end.
    shipDamageArea(escort, area, kHullShare / modifier, warship, 1, 0, 1);
}

void showcaseDeathReport()
{
    if (g_escort_seen && findEscort() == nullptr) {
        std::printf("showcase: TVS Kite destroyed\n");
    }
}
