// Debris: pieces thrown off a hit ship as world objects with their own spin, speed and lifetime.
// Pieces are small models from junk boxes (folders "JUNKBOX\<name>\<kind>\<size>" of LightWave
// files, at most 16 boxes loaded); ships keep copies of their box's models. Owns the loaded boxes,
// the current emitter and the quantity setting; the ship module loads, aims and emits.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct Object3D;
struct Resource;
struct Ship;

constexpr int kDebrisClasses = 9;
constexpr int kDebrisMaxJunkBoxes = 16;
constexpr int kDebrisMaxTextures = 16;

void debrisInit();
// Nine arrays of model copies (sharing the box's model data) and, through outCounts, a new array
// of their nine counts. Free both with debrisFreeJunk.
Object3D*** debrisLoadJunkBox(const char* name, int32_t** outCounts);
void debrisFreeJunk(Object3D*** junk, int32_t* counts);
// Frees every loaded junk box; leaving space and shut-down.
void debrisFreeAll();
int debrisJunkBoxCount();

// position and direction are in model's frame; system is the ship system that was hit.
void debrisSetEmitter(const Vec3& position, const Vec3& direction, Resource* system, Object3D* model);
int debrisEmitterTextureCount();
void debrisEmit(int classIndex, int count, float radius, float spread, float lifetime, Ship* ship);

// Option-page setting: the factor on the number of pieces, 1.0 at start.
extern double DebrisQuantityScale;
