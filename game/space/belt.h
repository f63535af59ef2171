// Asteroid belts: created around a body's model when a star system's bodies are built, freed
// when space is unloaded. The rocks themselves are not made yet: a belt is its record only.
#pragma once

#include <cstdint>

struct Object3D;
struct GalaxyLocation;

// One entry of a ship's list of nearby rocks (Ship::rocks, Ship::rockCount), refreshed once a frame
// for ships near a belt; collision avoidance reads it.
struct BeltRock {
    float position[3];
    float velocity[3];
    float radius;
};

// A belt around the parent model; trackCount may be 0 (no tracks). 1 when the belt was made.
int beltsCreate(Object3D* parent, float innerRadius, float outerRadius, float height, int32_t trackCount,
                char* const* trackNames, const int32_t* rockCounts, const double* trackVelocities, int32_t flags,
                float disappear, const GalaxyLocation& location);
void beltsFreeAll();
int beltsCount();
// Tracks of belt n (creation order), -1 past the end.
int beltsTrackCount(int n);

// Per-frame pass over the current system's belts (draws them).
void beltUpdateAll();
void beltDrawRocks();
