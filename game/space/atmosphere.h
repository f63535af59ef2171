// Atmospheres and nebulae: the translucent shells around a system's layered bodies, the nebula
// cloud of a system, the fog they lay over the scene and over every vertex, and the puffs drawn
// around points inside a nebula or an atmosphere with debris. Created while a system's bodies are
// built, freed when space is unloaded.
#pragma once

#include <cstdint>

struct Object3D;
struct GalaxyLocation;
struct SpriteAnim;

// ---- Atmospheres ----

// An atmosphere (or other layered kind) around the parent model; 1 when made. "Unable to form
// atmosphere object %s." when its shell does not load. A negative debris count counts as none.
int atmosphereCreate(Object3D* parent, const char* objectName, const float fogColour[3], float thickness,
                     const float radius[3], float maxFog, float maxTransparency, int32_t flags, int32_t debrisCount,
                     const char* puffGraphic, float disappear, const GalaxyLocation& location);
void atmospheresFreeAll();
int atmosphereCount();
// The shells of the current system, in the render frame after the nebula.
void atmospheresDrawAll();
// Fog 0..255 at a point from the current system's atmospheres; cameraFlag 1 also sets the fog
// colour. A point within 1e5 of the camera inside an atmosphere gets at least 1.
int atmosphereFogAt(const float point[3], int cameraFlag);
// The debris count of the current system's atmosphere holding the point (its puffs become the
// current puff set); 0 when none holds it.
int atmosphereDebrisAt(const float point[3]);

// ---- Nebulae ----

// A nebula definition (the orientation is not used); the first of the current system is shown.
int nebulaAdd(const char* objectName, const float position[3], float radius, const float orientation[9],
              const GalaxyLocation& location);
// Drops the current nebula and every definition.
void nebulaFree();
int nebulaExists();
// First step of every render frame: keeps the current nebula while its system is current, else
// takes the current system's first definition and loads its model.
void nebulaSelect();
// Early in the scene: draws the nebula and publishes the scene fog (0..255), from the nebula's
// fog zone or else the atmospheres around the camera.
int nebulaRenderFog();
// The renderer's fog hooks: the fog at a root object's point, and the scene's translucency.
void nebulaVertexFog(const float point[3]);
int fogVertexIntensity();
// The engine's hook forms of the two above.
struct Vec3;
void nebulaVertexFogAt(const Vec3& point);
Object3D* nebulaGetModel();
int nebulaCameraInside();
double nebulaCoreRadius();
// The current nebula's radius; 0 without one.
double nebulaGetExtent();
// The density of the last nebula fog frame (0, or 0.95..0.99) and the fog a camera offset d from
// the nebula's centre meets, for a model of radius R.
double nebulaDensity();
double nebulaDensityAt(const float d[3], double R);

// ---- Puffs ----

void nebulaPuffsInit();
void nebulaPuffsFree();
// Five puffs around the point for dust slot `slot` (slots 0..50), faded by the distance.
void nebulaPuffsDraw(const float point[3], int slot);
// The current puff set: an atmosphere's 256 sprites, or null for the nebula's.
void puffsSelectSet(SpriteAnim** set);
// Puffs drawn since start-up (the scenario's count).
int puffsDrawnCount();
// The intensity of a puff at distance x (0..63).
int puffIntensityAt(double x);
