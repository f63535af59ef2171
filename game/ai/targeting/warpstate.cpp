#include "game/ai/targeting/warpstate.h"

#include "game/ship/resource.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/object.h"

int SameSystemOrWarpDestination(const Ship* a, const Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    const bool same = std::memcmp(a->quadrant, b->quadrant, sizeof a->quadrant) == 0 &&
                      std::memcmp(a->sector, b->sector, sizeof a->sector) == 0 &&
                      std::memcmp(a->system, b->system, sizeof a->system) == 0;
    return same ? 1 : 0;
}

int IsShipInWarpSequence(const Ship* ship)
{
    if (shipIsAlive(ship) == 0) {
        return 0;
    }
    return (ship->flags & 0x9800000U) != 0 || (ship->flags2 & 0x80U) != 0 ? 1 : 0;
}

double DistanceToWarpDestination(const Ship* a, const Ship* b)
{
    if (a == nullptr || shipIsAlive(b) == 0) {
        return -1.0;
    }
    const bool warping = (b->flags & 0x9000000U) != 0 || (b->flags2 & 0x80U) != 0;
    if (!warping) {
        return -1.0;
    }
    const auto* stored = static_cast<const int32_t*>(b->warpDestination);
    const bool here = stored != nullptr ? std::memcmp(stored, a->quadrant, sizeof a->quadrant) == 0 &&
                                              std::memcmp(stored + 3, a->sector, sizeof a->sector) == 0 &&
                                              std::memcmp(stored + 6, a->system, sizeof a->system) == 0
                                        : SameSystemOrWarpDestination(a, b) != 0;
    if (!here) {
        return -1.0;
    }
    if (a->model == nullptr) {
        return -1.0;
    }
    const double dx = static_cast<double>(b->warpPosition[0]) - a->model->position.x;
    const double dy = static_cast<double>(b->warpPosition[1]) - a->model->position.y;
    const double dz = static_cast<double>(b->warpPosition[2]) - a->model->position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int HasWorkingWarp(const Ship* ship)
{
    return ship != nullptr && ship->warp != nullptr && (ship->warp->flags & kResDestroyed) == 0 ? 1 : 0;
}

double GetEffectiveWarpFactor(Ship* ship)
{
    if (ship == nullptr) {
        return 0.0;
    }
    const double factor = shipGetWarpFactor(ship);
    return ship->warp != nullptr ? std::min(factor, static_cast<double>(resourceGetOutput(ship->warp))) : factor;
}

double GetWarpTravelTime(Ship* ship, const int quadrant[3], const int sector[3], const int system[3])
{
    if (ship == nullptr) {
        return 0.0;
    }
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double from = ship->quadrant[i] * 10000.0 + ship->sector[i] * 100.0 + ship->system[i];
        const double to = quadrant[i] * 10000.0 + sector[i] * 100.0 + system[i];
        sum += (to - from) * (to - from);
    }
    const double distance = std::sqrt(sum);
    const double t = std::clamp((GetEffectiveWarpFactor(ship) - 1.0) / 9.0, 0.0, 1.0);
    return distance * 86400.0 * (2.75 + (0.5 - 2.75) * t);
}
