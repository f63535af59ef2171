#include "game/ai/targeting/bodylookup.h"

#include <algorithm>
#include <cstring>

#include "game/space/galaxy.h"

namespace {

bool SameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The first body of the kind (an atmosphere or a belt) whose parent is named so.
QVBody* FindChildBody(QVSystem* system, int32_t type, const char* bodyName)
{
    if (system == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < system->bodyCount && i < kQVMaxBodies; ++i) {
        QVBody* body = system->bodies[i];
        if (body == nullptr || body->type != type) {
            continue;
        }
        const char* parent = type == kQVBodyBelt ? body->belt.parentName : body->layer.parentName;
        if (SameName(parent, bodyName)) {
            return body;
        }
    }
    return nullptr;
}

}  // namespace

QVBody* FindBodyAtmosphere(QVSystem* system, const char* bodyName)
{
    return FindChildBody(system, kQVBodyLayer, bodyName);
}

QVBody* FindBodyBelt(QVSystem* system, const char* bodyName)
{
    return FindChildBody(system, kQVBodyBelt, bodyName);
}

double AtmosphereLargestRadius(const QVBody* atmosphere)
{
    if (atmosphere == nullptr) {
        return 0.0;
    }
    const float* r = atmosphere->layer.radius;
    return std::max({r[0], r[1], r[2]});
}
