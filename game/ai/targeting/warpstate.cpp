/*
 * Answers questions about a ship's warp from its flag words, its star system triples and its
 * stored destination, and works out travel times; nothing here changes a ship. The queries are
 * built in layers: a mark test says whether a ship is warping, a comparison of triples says where
 * it is bound, and the distance queries measure only after both hold. Travel time depends on the
 * effective warp factor, which the Warp system's output can hold down.
 */
#include "game/ai/targeting/warpstate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/object.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/warp.h"

namespace {

bool SameTriples(const int* a, const int* b)
{
    return std::memcmp(a, b, sizeof(int) * 3) == 0;
}

bool InSameSystem(const Ship* a, const Ship* b)
{
    return SameTriples(a->quadrant, b->quadrant) && SameTriples(a->sector, b->sector) &&
           SameTriples(a->system, b->system);
}

// The travel mark counts whatever mask is passed, so IsShipInWarpSequence and IsShipInWarp differ
// only in warp control.
bool MarkedWith(const Ship* ship, uint32_t first)
{
    return (ship->flags & first) != 0 || (ship->flags2 & kWarpTravel2) != 0;
}

double DistanceToArrival(const Ship* a, const Ship* b)
{
    const double dx = static_cast<double>(b->warpPosition[0]) - a->model->position.x;
    const double dy = static_cast<double>(b->warpPosition[1]) - a->model->position.y;
    const double dz = static_cast<double>(b->warpPosition[2]) - a->model->position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

int SameSystemOrWarpDestination(const Ship* a, const Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    return InSameSystem(a, b) ? 1 : 0;
}

int IsShipInWarpSequence(const Ship* ship)
{
    return shipIsAlive(ship) != 0 && MarkedWith(ship, kWarpControl | kWarpingOut | kWarpArriving) ? 1 : 0;
}

int IsShipInWarp(const Ship* ship)
{
    return shipIsAlive(ship) != 0 && MarkedWith(ship, kWarpingOut | kWarpArriving) ? 1 : 0;
}

// Looks at b's stored destination alone, not at its marks, so the queries below pair it with a
// mark test.
int IsShipBoundForSystemOf(const Ship* a, const Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    warpSplitCoordinates(b->warpGalacticDestination, quadrant, sector, system);
    return SameTriples(quadrant, a->quadrant) && SameTriples(sector, a->sector) && SameTriples(system, a->system)
               ? 1
               : 0;
}

int IsShipWarpingWithinMySystem(const Ship* a, const Ship* b)
{
    return a != nullptr && b != nullptr && InSameSystem(a, b) && IsShipInWarp(b) != 0 &&
                   IsShipBoundForSystemOf(a, b) != 0
               ? 1
               : 0;
}

// The -1 must be tested for before comparing with a range, since it is less than any positive one;
// 0 is a real distance.
double DistanceToShipWarpArrival(const Ship* a, const Ship* b)
{
    if (a == nullptr || a->model == nullptr || IsShipInWarp(b) == 0 || IsShipBoundForSystemOf(a, b) == 0) {
        return -1.0;
    }
    return DistanceToArrival(a, b);
}

int IsShipWarpingNear(const Ship* a, const Ship* b, double range)
{
    if (a == nullptr || a->model == nullptr || b == nullptr ||
        !MarkedWith(b, kWarpControl | kWarpingOut | kWarpArriving) || IsShipBoundForSystemOf(a, b) == 0) {
        return 0;
    }
    return DistanceToArrival(a, b) < range ? 1 : 0;
}

int IsShipWarpingToMySystem(const Ship* a, const Ship* b)
{
    return IsShipInWarp(b) != 0 && IsShipBoundForSystemOf(a, b) != 0 ? 1 : 0;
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
    // A factor of 9 with an output of 6 gives 6.
    return std::min(factor, static_cast<double>(resourceGetOutput(ship->warp)));
}

double GetWarpTravelTime(Ship* ship, const int quadrant[3], const int sector[3], const int system[3])
{
    if (ship == nullptr) {
        return 0.0;
    }
    float from[3];
    float to[3];
    // Both ends are joined into galactic positions first, so the distance runs across sector and
    // quadrant borders.
    warpJoinCoordinates(from, ship->quadrant, ship->sector, ship->system);
    warpJoinCoordinates(to, quadrant, sector, system);
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = static_cast<double>(to[i]) - from[i];
        sum += d * d;
    }
    const double distance = std::sqrt(sum);
    // For 2 units at factor 5.5, halfway between 1 and 10, the result is halfway between 5.5 days
    // and 1 day: 3.25 days, or 280800 seconds.
    return LerpClamped(1.0, distance * 86400.0 * 2.75, 10.0, distance * 86400.0 * 0.5, GetEffectiveWarpFactor(ship));
}
