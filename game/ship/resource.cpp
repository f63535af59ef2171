#include "game/ship/resource.h"

void resourceDeactivate(Resource* resource, int argument)
{
    if (resource == nullptr) {
        return;
    }
    if (resource->callbacks[kResDeactivate] != nullptr) {
        resource->callbacks[kResDeactivate](resource, argument, 0);
    }
    resource->desiredOutput = 0.0f;
    resource->flags &= ~(kResOn | kResInUse);
}

void resourceUse(Resource*)
{
}

void resourceDamage(Resource*, int, float)
{
}

float resourceDamageDivisor(const Resource*)
{
    return 0.0f;
}
