// Ships built by hand for the power, state and update tests: generators of given outputs and
// top-level systems with flat response functions.
#pragma once

#include <cstdlib>

#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace testship {

// Output 1 from powerLow up, a constant charge rate and maximum charge at any power.
inline void setFunctions(Resource* r, float powerLow, float phigh, float rate, float maxCharge)
{
    r->functions[kResFunctionOutput] = ResourceFunction{0.0f, powerLow, 1.0f, phigh, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
    r->functions[kResFunctionChargeRate] = ResourceFunction{rate, powerLow, rate, phigh, rate, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
    r->functions[kResFunctionMaxCharge] =
        ResourceFunction{maxCharge, powerLow, maxCharge, phigh, maxCharge, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
    for (ResourceFunction& f : r->functions) {
        resourceFunctionPrepare(r, &f);
    }
}

// A ship in the list with up to three generators (an output of 0 or less leaves the slot empty).
inline Ship* makeShip(float g0, float g1 = 0.0f, float g2 = 0.0f)
{
    Ship* ship = shipNew();
    const float outputs[kShipGenerators] = {g0, g1, g2};
    for (int i = 0; i < kShipGenerators; ++i) {
        if (outputs[i] > 0.0f) {
            ship->generators[i] = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
            ship->generators[i]->output = outputs[i];
        }
    }
    return ship;
}

// A top-level system asking for desired power, at both priorities, with powerLow.
inline Resource* addTop(Ship* ship, const char* name, float desired, int priority = 5, float powerLow = 0.0f)
{
    Resource* r = resourceNew(name, kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    auto* grown = static_cast<Resource**>(
        std::realloc(ship->resources, sizeof(Resource*) * static_cast<size_t>(ship->resourceCount + 1)));
    ship->resources = grown;
    grown[ship->resourceCount++] = r;
    r->ship = ship;
    setFunctions(r, powerLow, powerLow + 100.0f, 0.0f, 0.0f);
    r->powerLowPriority = r->abovePowerLowPriority = priority;
    r->desiredOutput = desired;
    r->flags |= kResOn;
    return r;
}

inline Resource* addSub(Resource* parent, const char* name, float desired, int priority = 5, float powerLow = 0.0f)
{
    Resource* r = resourceNew(name, kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    resourceAddSubresource(parent, r);
    setFunctions(r, powerLow, powerLow + 100.0f, 0.0f, 0.0f);
    r->powerLowPriority = r->abovePowerLowPriority = priority;
    r->desiredOutput = desired;
    r->flags |= kResOn;
    return r;
}

}  // namespace testship
