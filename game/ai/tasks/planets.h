// Planets by their place in a star system, and the point of a terrain (belt or atmosphere) from
// which the AI measures distances to enemies. No state.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct QVBody;
struct QVSystem;
struct Ship;

// The ship that stands for body `index` of the ship's star system; null (with a debug line) when
// there is no system, the index lies outside [0, body count) or the entry is empty.
Ship* PlanetWithIndex(const Ship* ship, int32_t index);
// The planet ship a belt or atmosphere belongs to; null when it has none.
Ship* TerrainPlanet(const QVBody* terrain);
// 1 for the atmospheres the terrain processes accept: layered kinds 10, 11 and 14.
int IsTerrainAtmosphere(const QVBody* terrain);
// The unit normal of a belt's plane, (0, cos a, sin a) for its tilt a: the axis tilt of the planet
// it belongs to (level without one).
RVector BeltPlaneNormal(const QVBody* belt);
// max(radius(ship) + 3000, R - 4000) for the atmosphere's first radius R.
double AtmosphereStandOffDistance(const Ship* ship, const QVBody* atmosphere);
// The middle of a belt's ring on the side the direction points to, or the stand-off point of an
// atmosphere toward the direction; the zero vector (with a debug line) for anything else.
RVector SpotOnTerrainToMeasureDistanceFrom(const QVBody* terrain, const RVector& direction);
// The nearest hostile ship to that spot, by the rule of NearestHostileShip; gives the ship an
// agent when it has none.
Ship* NearestHostileShipToTerrainSpot(Ship* ship, const QVBody* terrain, const RVector& direction, double& distance);

// Inputs 0, 1, 2: quadrant, sector and system triples as vectors; 3: body index. Output 0: the
// planet ship. SUCCEEDED when found, else FAILED.
class FindPlanetInQSS : public RProcess {
public:
    FindPlanetInQSS(RRSVar* quadrant, RRSVar* sector, RRSVar* system, RRSVar* index, RRSVar* planet);
    int16_t Execute() override;
};

// Input 0: body index in the own ship's system. Output 0: the planet ship or null. Always
// SUCCEEDED.
class FindPlanetInSystem : public RProcess {
public:
    FindPlanetInSystem(RRSVar* index, RRSVar* planet);
    int16_t Execute() override;
};
