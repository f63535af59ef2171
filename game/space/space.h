// The star-system module's start-up and shut-down: the galaxy tables, the quadrant map, the
// catalogue of ".sys" files and the ".qvs" systems (galaxy.h), and unloading what a system built
// when the game leaves space. Start-up calls spaceInit after the explosion types.
#pragma once

struct Resource;
struct Ship;

// The space view's vision flag the option pages set (1 at start).
extern int LarkinVision;

// Terrain effects (terrain.cpp). Firing a system through a body's feedback effect hurts the hull;
// the answer is always 0 (firing goes on). The ship may be null (the resource's own is taken).
int spaceTerrainBlocksResource(Ship* ship, Resource* resource);
// The sum of the effects of a kind (naming the system, when a name is given) over the bodies
// reaching the ship, each at its reach.
double spaceGetTerrainEffectValue(Ship* ship, const char* name, int kind);
// 1 when the system may be used, 0 when a failure effect of a body near its ship strikes it now
// (then damaging it when apply is set and the system is switched on).
int spaceCheckTerrainEffect(Resource* resource, int apply);
// Effect kinds a ship's sensors read: the penalty to its own scanners, and the ECM it enjoys.
constexpr int kTerrainECM = 9;
constexpr int kTerrainSensorPenalty = 13;

void spaceInit();
void spaceShutdown();
// Ship-delete callback: forgets the ship the starfield follows.
void spaceShipDeleted(Ship* ship);
// Reads "quadrant.qad" (64 bytes); a missing file gives an empty map.
void spaceReadQuadrantMap();

// Leaving space: frees the nebula, belts and atmospheres and forgets every built body's ship,
// model and parent, so that entering a system builds its bodies again; every system's random
// encounter may come again.
void spaceUnloadBodies();
// Leaving space: the nebula (current and definitions), the atmospheres, the nebula puffs.
void puffFreeCurrent();
void puffFreeModels();
void puffFreeAll();
