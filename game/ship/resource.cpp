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
