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

// The star-system editor's record of a sun, planet or moon world object: the drawing head above,
// then what a saved system file needs. A sun lists its planets and a planet its moons (children,
// std::malloc'd, owned by the editor).
struct SystemEditBody {
    StarSystemBody draw;
    int32_t descriptor;  // BodyDescriptor
    int32_t orbitSlot;   // a planet's slot round its sun, 1 and up
    float orbit[6];      // semi-major, semi-minor, angle A, angle B (radians), focus offset, period
    WorldObject** children;
    int32_t childCount;
};
