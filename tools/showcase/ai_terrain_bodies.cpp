/*
 * Extends a loaded star system with two extra bodies around its first usable planet. The planet is
 * looked up first, then both bodies are appended to the system's own table, and only then are
 * their layer and belt fields sized from the planet's radius. The caller gets plain pointers to
 * bodies the system holds.
 */
#include "tools/showcase/ai_terrain_bodies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>

#include "game/ai/tasks/freespace.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"

namespace {

// The body is zero-filled, so fields the caller does not set stay zero. It takes the next slot at
// the end of the table, and a full table or failed allocation gives null with the count unchanged.
QVBody* NewBody(QVSystem* system, const char* name, int32_t type, int32_t subtype)
{
    if (system->bodyCount >= kQVMaxBodies) {
        return nullptr;
    }
    auto* body = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
    if (body == nullptr) {
        return nullptr;
    }
    std::snprintf(body->name, sizeof body->name, "%s", name);
    body->type = type;
    body->subtype = subtype;
    system->bodies[system->bodyCount++] = body;
    return body;
}

}  // namespace

// The space module frees the parent names with std::free: they are strdup's copies.
bool AiScenarioAddTerrain(const char* scenario, const Ship* probe, ScenarioTerrain& terrain)
{
    // Cleared first and filled only at the end, so a false return leaves three null pointers.
    terrain = ScenarioTerrain{};
    QVSystem* system = probe != nullptr ? GetShipStarSystem(probe) : nullptr;
    if (system == nullptr) {
        std::fprintf(stderr, "%s: no star system loaded\n", scenario);
        return false;
    }
    QVBody* planetBody = nullptr;
    for (int i = 0; i < system->bodyCount && planetBody == nullptr; ++i) {
        QVBody* b = system->bodies[i];
        // A planet without a ship is passed over, because the radius and parent name are read from
        // that ship.
        if (b != nullptr && b->type == kQVBodyPlanet && b->orbit.ship != nullptr) {
            planetBody = b;
        }
    }
    if (planetBody == nullptr) {
        std::fprintf(stderr, "%s: the star system has no planet\n", scenario);
        return false;
    }
    Ship* planet = planetBody->orbit.ship;
    const double r = planet->radius;
    QVBody* atmosphere = NewBody(system, "Scenario Air", kQVBodyLayer, 11);
    QVBody* belt = NewBody(system, "Scenario Belt", kQVBodyBelt, 0);
    if (atmosphere == nullptr || belt == nullptr) {
        std::fprintf(stderr, "%s: no room for the bodies\n", scenario);
        return false;
    }
    QVLayerFields& air = atmosphere->layer;
    air.parentName = strdup(planet->name);
    air.parent = planetBody;
    // Three equal radii make the layer a sphere. For a planet of radius 5000 the air ends at 11000
    // and the belt spans 17000 to 21000, leaving a clear gap of 6000 between them.
    air.radius[0] = air.radius[1] = air.radius[2] = static_cast<float>(r + 6000.0);
    QVBeltFields& ring = belt->belt;
    ring.parentName = strdup(planet->name);
    ring.parent = planetBody;
    ring.innerRadius = static_cast<float>(r + 12000.0);
    ring.outerRadius = static_cast<float>(r + 16000.0);
    ring.height = 2000.0f;
    terrain = {planet, atmosphere, belt};
    return true;
}
