/*
 * Fills the callback slots of a ship's scanners resource. Ten of the twelve slots just answer 1 or
 * 0; the other two act on the resource, deactivating it when its activation pulse finds it unfit
 * and stopping its use on the in-use frame.
 */
#include "game/station/scanner.h"

#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"

namespace {

int allow(Resource*, int, int)
{
    return 1;
}

int nothing(Resource*, int, int)
{
    return 0;
}

// Switched on: runs only when it is ready and nothing stands in the way.
int activation_check(Resource* r, int ready, int problems)
{
    // Both arguments count: with ready 1 and problems 1 the resource is still deactivated.
    if (ready != 0 && problems == 0) {
        return 1;
    }
    resourceDeactivate(r, ready);
    return 0;
}

// A scan lasts one pass.
int end_of_pass(Resource* r, int, int)
{
    resourceStopUse(r, 0);
    return 0;
}

}  // namespace

void scannerInstallDefaultHooks(Ship* ship)
{
    Resource* r = ship != nullptr ? ship->scanners : nullptr;
    if (r == nullptr) {
        return;
    }
    r->callbacks[kResActivateRequest] = allow;
    r->callbacks[kResUseRequest] = allow;
    r->callbacks[kResActivatePulse] = activation_check;
    r->callbacks[kResPowerUp] = allow;
    r->callbacks[kResPowerUpResume] = allow;
    r->callbacks[kResPowerLost] = nothing;
    r->callbacks[kResDeactivate] = nothing;
    r->callbacks[kResStopUse] = nothing;
    r->callbacks[kResInUseFrame] = end_of_pass;
    r->callbacks[kResUseStep] = allow;
    r->callbacks[kResUseStart] = allow;
    r->callbacks[kResUseStartAlternate] = allow;
}
