/*
 * Hands a failure code to the ship's event report first, then logs the resource's name; null is
 * ignored.
 */
#include "game/ship/resource_failure.h"

#include "game/ship/resource.h"
#include "game/ship/ship_services.h"
#include "zwk/debug.h"

void resourceFailureCallback(Resource* resource, int code)
{
    if (resource == nullptr) {
        return;
    }
    shipReportResourceEvent(resource, code);
    debug_print("Failure callback called for resource %s\n", resource->name);
}
