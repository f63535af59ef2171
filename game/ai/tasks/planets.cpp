/*
 * Turns a star system's body table and its terrain records into planet ships and points in space.
 * Index lookups go through one checked helper that reports why it failed, and its callers choose
 * their own debug line and result from that reason. A terrain spot is the parent planet's position
 * plus a distance along a direction, shaped by the belt's plane or the atmosphere's stand-off, and
 * the hostile ship search measures from it. The two processes wrap the lookup: one finds the
 * system from coordinates, the other uses the own ship's system. No state is kept between calls.
 */
#include "game/ai/tasks/planets.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/space/galaxy.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

constexpr double kBeyondPlanet = 3000.0;
constexpr double kWithinAtmosphere = 4000.0;

// Separate reasons let PlanetWithIndex print a different line for each failure, while
// FindPlanetInQSS folds the last two into one.
enum class Lookup { kFound, kNoSystem, kBadIndex, kEmptyBody };

// The planet is cleared first, so each failure leaves it null. kFound only says that the body
// entry exists: the ship it carries is passed on unchecked and may itself be null.
Lookup BodyShip(QVSystem* system, int32_t index, Ship*& planet)
{
    planet = nullptr;
    if (system == nullptr) {
        return Lookup::kNoSystem;
    }
    // The index has to pass both limits, because bodyCount is data while kQVMaxBodies is a
    // constant; a count larger than the constant cannot carry the read past it.
    if (index < 0 || index >= system->bodyCount || index >= kQVMaxBodies) {
        return Lookup::kBadIndex;
    }
    const QVBody* body = system->bodies[index];
    if (body == nullptr) {
        return Lookup::kEmptyBody;
    }
    planet = body->orbit.ship;
    return Lookup::kFound;
}

// The three components of a triple, truncated toward zero; false when one is not finite or lies
// outside the int range, where the conversion would mean nothing.
bool TruncatedTriple(const RVector& v, int out[3])
{
    const double c[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
        // The limits are one beyond the int range and excluded, since truncation pulls fractions
        // back inside: 2147483647.9 becomes 2147483647 and is accepted, 2147483648.0 is refused.
        // Both limits are exact in a double. On false, earlier components may already have been
        // written to out.
        if (!std::isfinite(c[i]) || c[i] <= static_cast<double>(INT_MIN) - 1.0 ||
            c[i] >= static_cast<double>(INT_MAX) + 1.0) {
            return false;
        }
        out[i] = static_cast<int>(c[i]);
    }
    return true;
}

}  // namespace

Ship* PlanetWithIndex(const Ship* ship, int32_t index)
{
    Ship* planet = nullptr;
    // A null ship takes the same path as an unknown system, so it ends in the kNoSystem message
    // and a null result.
    QVSystem* system = ship != nullptr ? spaceFindSystem(ship->sector, ship->system) : nullptr;
    switch (BodyShip(system, index, planet)) {
    case Lookup::kNoSystem:
        debug_print("System not found in function PlanetWithIndex.");
        break;
    case Lookup::kBadIndex:
        debug_print("Invalid PlanetIndex given to PlanetWithIndex\n");
        break;
    case Lookup::kEmptyBody:
        debug_print("Invalid body given to PlanetWithIndex\n");
        break;
    case Lookup::kFound:
        break;
    }
    return planet;
}

Ship* TerrainPlanet(const QVBody* terrain)
{
    if (terrain == nullptr) {
        return nullptr;
    }
    // Any type other than a belt is read through its layer member, so pass only belts and layered
    // bodies. SpotOnTerrainToMeasureDistanceFrom checks the type before it calls this.
    const QVBody* parent = terrain->type == kQVBodyBelt ? terrain->belt.parent : terrain->layer.parent;
    return parent != nullptr ? parent->orbit.ship : nullptr;
}

int IsTerrainAtmosphere(const QVBody* terrain)
{
    return terrain != nullptr && terrain->type == kQVBodyLayer &&
                   (terrain->subtype == 10 || terrain->subtype == 11 || terrain->subtype == 14)
               ? 1
               : 0;
}

RVector BeltPlaneNormal(const QVBody* belt)
{
    // The belt lies in its planet's equator: its tilt is the planet's axis tilt, the angle the
    // planet's orbit order spins it about (0, cos a, sin a).
    const QVBody* planet = belt != nullptr && belt->type == kQVBodyBelt ? belt->belt.parent : nullptr;
    const double tilt = planet != nullptr ? planet->orbit.rotationAngle : 0.0;
    // The length is 1 for any tilt, which lets callers project onto the normal without dividing by
    // its length. A tilt of 0 gives (0, 1, 0).
    return {0.0, std::cos(tilt), std::sin(tilt)};
}

double AtmosphereStandOffDistance(const Ship* ship, const QVBody* atmosphere)
{
    const double radius = ship != nullptr ? ship->radius : 0.0;
    const double r = atmosphere != nullptr ? atmosphere->layer.radius[0] : 0.0;
    // The first term wins for thin atmospheres. With a ship radius of 5000, R = 20000 gives
    // max(8000, 16000) = 16000, while R = 10000 gives max(8000, 6000) = 8000.
    return std::max(radius + kBeyondPlanet, r - kWithinAtmosphere);
}

RVector SpotOnTerrainToMeasureDistanceFrom(const QVBody* terrain, const RVector& direction)
{
    if (terrain != nullptr && terrain->type == kQVBodyBelt) {
        if (terrain->belt.parent == nullptr) {
            debug_print("ERROR - Asteroid belt %s not associated with a planet\n", terrain->name);
            return {};
        }
        const Ship* planet = TerrainPlanet(terrain);
        if (planet == nullptr) {
            debug_print("ERROR - Planet for asteroid belt %s not found\n", terrain->name);
            return {};
        }
        // Taking away the part of the direction along the normal leaves the part lying in the
        // belt's plane, so the spot stays in the ring however steeply the direction points out of
        // it.
        const RVector n = BeltPlaneNormal(terrain);
        const RVector across =
            RVector::Normalized(RVector::Difference(direction, RVector::Scaled(n, RVector::Dot(direction, n))));
        // Halfway between the edges: an inner radius of 8000 and an outer one of 12000 put the
        // spot 10000 from the planet's position.
        const double middle = (terrain->belt.innerRadius + terrain->belt.outerRadius) / 2.0;
        return RVector::Sum(ShipPosition(planet), RVector::Scaled(across, middle));
    }
    if (IsTerrainAtmosphere(terrain) != 0) {
        const Ship* planet = TerrainPlanet(terrain);
        if (planet == nullptr) {
            return {};
        }
        // The planet itself is passed as the ship, so the stand-off is kept from the planet's own
        // radius.
        return RVector::Sum(ShipPosition(planet), RVector::Scaled(RVector::Normalized(direction),
                                                                  AtmosphereStandOffDistance(planet, terrain)));
    }
    debug_print("ERROR : Terrain type of terrain %s not supported by function SpotOnTerrainToMeasureDistanceFrom\n",
                terrain != nullptr ? terrain->name : "(none)");
    return {};
}

Ship* NearestHostileShipToTerrainSpot(Ship* ship, const QVBody* terrain, const RVector& direction, double& distance)
{
    return NearestHostileShipToPoint(ship, SpotOnTerrainToMeasureDistanceFrom(terrain, direction), distance);
}

FindPlanetInQSS::FindPlanetInQSS(RRSVar* quadrant, RRSVar* sector, RRSVar* system, RRSVar* index, RRSVar* planet)
    : RProcess("FindPlanetInSystem", nullptr, new RRSVarList(quadrant, sector, system, index), new RRSVarList(planet),
               nullptr)
{
}

int16_t FindPlanetInQSS::Execute()
{
    int quadrant[3];
    int sector[3];
    int system[3];
    QVSystem* found = nullptr;
    // The quadrant has to convert like the others, but the lookup uses only sector and system. If
    // any triple fails to convert, found stays null and the switch below reports a missing system.
    if (TruncatedTriple(InputVector(this, 0), quadrant) && TruncatedTriple(InputVector(this, 1), sector) &&
        TruncatedTriple(InputVector(this, 2), system)) {
        found = spaceFindSystem(sector, system);
    }
    Ship* planet = nullptr;
    switch (BodyShip(found, InputInt(this, 3), planet)) {
    case Lookup::kNoSystem:
        debug_print("System not found in function FindPlanetInSystemFnc.");
        return FAILED;
    case Lookup::kBadIndex:
    case Lookup::kEmptyBody:
        debug_print("Invalid PlanetIndex given to FindPlanetInSystemFnc\n");
        return FAILED;
    case Lookup::kFound:
        break;
    }
    // Reached only on success, so a FAILED run leaves the output cell as it was.
    if (Outputs() != nullptr && Outputs()->Slot(0) != nullptr) {
        Outputs()->SetObject(0, planet);
    }
    return SUCCEEDED;
}

FindPlanetInSystem::FindPlanetInSystem(RRSVar* index, RRSVar* planet)
    : RProcess("FindPlanetInSystem", nullptr, new RRSVarList(index), new RRSVarList(planet), nullptr)
{
}

int16_t FindPlanetInSystem::Execute()
{
    Ship* planet = PlanetWithIndex(ProcessShip(this), InputInt(this, 0));
    if (Outputs() != nullptr && Outputs()->Slot(0) != nullptr) {
        Outputs()->SetObject(0, planet);
    }
    // A failed lookup still succeeds and overwrites the output with null, so whoever reads the
    // cell has to test it.
    return SUCCEEDED;
}
