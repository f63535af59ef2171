// Walks of the whole ship list by the weapon and power queries. The ship pass streams each
// ship's whole record through the caches ahead of its update, so while one ship's turn asks
// about every other ship, those ships' few tested fields are seldom still near; the walk asks
// for the next ship's fields while the present one is tested. Only a hint: nothing is read.
#pragma once

#include "engine/object.h"
#include "game/ship/ship.h"

#include <cstddef>

inline void PrefetchShipTestFields(const Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    const char* record = reinterpret_cast<const char*>(ship);
    // Flags and model; the next link, radius and team; the place.
    __builtin_prefetch(record + offsetof(Ship, flags));
    __builtin_prefetch(record + offsetof(Ship, next));
    __builtin_prefetch(record + offsetof(Ship, system));
}

// Whether a ship whose centre lies at this squared distance from a point is beyond a reach from
// it: reach is the farthest centre distance less the ship's radius at which a test that follows
// could still hold, negative where no such bound is known. The margin lies far above the
// rounding of those exact tests, so a ship passed over here is one they would pass over too.
inline bool ShipBeyondReach(double squared, double reach, const Ship* ship)
{
    if (!(reach >= 0.0) || !(ship->radius >= 0.0f)) {
        return false;
    }
    const double beyond = (reach + ship->radius) * (1.0 + 1e-6);
    return squared > beyond * beyond;
}
