// A system that fails to do what was asked of it (a warp drive that is off when the ship must warp)
// tells its ship's mission: the failure callback.
#pragma once

struct Resource;

// Reports the failure of the resource with the code (1 not on) on the debug output and to the
// failure procedure the mission registered for the owning ship (shipresourcefail), which is called
// at once with the resource's name and the code; no procedure, no call.
void resourceFailureCallback(Resource* resource, int code);
