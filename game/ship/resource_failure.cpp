#include "game/ship/resource_failure.h"

#include "game/ship/resource.h"
#include "zwk/debug.h"

void resourceFailureCallback(Resource* resource, int code)
{
    (void)code;
    if (resource != nullptr) {
        debug_print("Failure callback called for resource %s\n", resource->name);
    }
}
