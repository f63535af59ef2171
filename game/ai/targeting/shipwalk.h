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
