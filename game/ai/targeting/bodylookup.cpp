/*
 * Finds the atmosphere layer or belt of a named body by scanning the system for the first body of
 * that type whose parent name matches exactly, case included.
 */
#include "game/ai/targeting/bodylookup.h"

#include <algorithm>
#include <cstring>

#include "game/space/galaxy.h"

namespace {

// A null on either side is no match, even against another null.
bool SameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

QVBody* FindBodyAtmosphere(QVSystem* system, const char* bodyName)
{
    if (system == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        QVBody* body = system->bodies[i];
        if (body != nullptr && body->type == kQVBodyLayer && SameName(body->layer.parentName, bodyName)) {
            return body;
        }
    }
    return nullptr;
}

QVBody* FindBodyBelt(QVSystem* system, const char* bodyName)
{
    if (system == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        QVBody* body = system->bodies[i];
        if (body != nullptr && body->type == kQVBodyBelt && SameName(body->belt.parentName, bodyName)) {
            return body;
        }
    }
    return nullptr;
}

double AtmosphereLargestRadius(const QVBody* atmosphere)
{
    if (atmosphere == nullptr) {
        return 0.0;
    }
    // The body's type is not checked here, so the caller must pass a layer, such as one from
    // FindBodyAtmosphere. Radii of 6400, 6500 and 6300 give 6500.
    const float* r = atmosphere->layer.radius;
    return std::max({r[0], r[1], r[2]});
}
