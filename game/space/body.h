// The part of a star-system body record that world-object drawing reads through a sun's or a
// planet's userData: a planet's companion billboard; a sun's corona with the milliseconds gathered
// since it was last turned and the random numbers drawn each time it turns. The star-system code
// owns the records.
#pragma once

#include <cstdint>

struct WorldObject;

struct StarSystemBody {
    WorldObject* companion;
    int32_t accumulatorMs;
    int32_t randomCount;
};
