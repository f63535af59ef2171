// Atmospheres and nebulae of star-system bodies: created when a system's bodies are built, freed
// when space is unloaded. Their fog and puffs are not drawn yet: each is its record only.
#pragma once

#include <cstdint>

struct Object3D;
struct GalaxyLocation;

// An atmosphere (or other layered kind) on the parent model; 1 when made.
int atmosphereCreate(Object3D* parent, const char* objectName, const float fogColour[3], float thickness,
                     const float radius[3], float maxFog, float maxTransparency, int32_t flags, int32_t debrisCount,
                     const char* puffGraphic, float disappear, const GalaxyLocation& location);
void atmospheresFreeAll();
int atmosphereCount();

// The current nebula: one at a time, replaced by the next one added. orientation: nine floats,
// row-major.
int nebulaAdd(const char* objectName, const float position[3], float radius, const float orientation[9],
              const GalaxyLocation& location);
void nebulaFree();
int nebulaExists();
// The current nebula's 3D object; none until nebula models are built, and without a nebula.
Object3D* nebulaGetObject();
// The current nebula's radius; 0 without one.
double nebulaGetExtent();
