// A system that fails to do what was asked of it (a warp drive that is off when the ship must warp)
// tells its ship's mission: the failure callback.
#pragma once

struct Resource;

// Reports the failure of the resource with the code (1 not on) on the debug output. Ships carry no
// script failure procedure yet, so no script hears of it.
void resourceFailureCallback(Resource* resource, int code);
