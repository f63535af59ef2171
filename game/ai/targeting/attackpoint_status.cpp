/*
 * Answers questions about an attack point's nearest spot by rebuilding it as a target entry and
 * resolving its path on the given ship. A point without a spot counts as disabled and has no world
 * position.
 */
#include "game/ai/targeting/attackpoint_status.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ship/resource.h"

namespace {

constexpr uint64_t kResourceUnusable = 0x400;

// The point's nearest spot as a target entry, so its path resolves like any entry's.
RTargetInfo SpotOf(const AttackInfo* point)
{
    RTargetInfo spot;
    for (int i = 0; i < 4; ++i) {
        spot.path[i] = point->nearestPath[i];
    }
    spot.location = point->nearestLocation;
    spot.polygon = point->nearestPolygon;
    return spot;
}

}  // namespace

int AttackPointIsDisabled(const AttackInfo* point, const Ship* ship)
{
    if (point == nullptr || point->nearestLocation < 0) {
        return 1;
    }
    const Resource* system = SpotOf(point).GetResource(ship);
    // A path that does not resolve on this ship counts as disabled too.
    return system == nullptr || (system->flags & kResourceUnusable) != 0 ? 1 : 0;
}

int AttackPointIsOnResource(const AttackInfo* point, const Ship* ship, const Resource* system)
{
    if (point == nullptr || system == nullptr) {
        return 0;
    }
    return SpotOf(point).IsUnderResource(ship, system);
}

int AttackPointWorldPosition(const AttackInfo* point, const Ship* ship, double* out)
{
    if (point == nullptr || point->nearestLocation < 0) {
        return 0;
    }
    // This is the attack point itself, not the spot on the hull. It is stored in model axes, so it
    // is rotated by the ship's orientation before the ship's position is added.
    const RVector world = RVector::Sum(ShipPosition(ship), RMatrix::Transform(ShipOrientation(ship),
                                                                               RVector::FromArray(point->position)));
    out[0] = world.x;
    out[1] = world.y;
    out[2] = world.z;
    return 1;
}
