/*
 * Builds a ship in memory with a single resource already online, and hands that one object to the
 * ship both as its resource list and as its impulse engine.
 */
#include "bench/support/ai_ships.h"

#include <cstdlib>

#include "engine/object.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

Ship* BenchAIShip(float mass, float radius)
{
    Ship* ship = shipNew();
    ship->model = objNew();
    ship->mass = mass;
    ship->radius = radius;
    Resource* engine = resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr);
    engine->functions[0].phigh = 100.0f;
    engine->functions[0].ohigh = 400.0f;
    engine->functions[0].lgndry = 1.0f;
    engine->functions[0].crew = 1.0f;
    // Equal to ohigh, as currentPower is to phigh: the engine starts at the top of its range.
    engine->output = 400.0f;
    engine->currentPower = 100.0f;
    engine->flags |= kResOnline;
    ship->resources = static_cast<Resource**>(std::malloc(sizeof(Resource*)));
    ship->resources[0] = engine;
    ship->resourceCount = 1;
    ship->impulse = engine;
    return ship;
}
