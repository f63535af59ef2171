/*
 * Gives a ship's Transporter its fixed callbacks and runs its use step. Requests to activate or
 * use it are granted, while both power-up callbacks switch it off. The use step tests the target
 * in a fixed order (present, a ship, shields, then the boarding check), and a refusal goes out
 * under one code both as a system message and as a resource event.
 */
#include "game/ship/trnsprtr.h"

#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/stock_callbacks.h"

namespace {

// Refusal codes, which are also the message rows of the Transporter's report set.
constexpr int kTargetShieldsUp = 19;
constexpr int kNoTarget = 20;
constexpr int kOutOfRange = 21;
constexpr int kTooWeak = 22;

int transporter_allow(Resource*, int, int)
{
    return 1;
}

// Power-up would put it online: switched off instead.
int transporter_refuse_power(Resource* r, int, int)
{
    resourceDeactivate(r, 0);
    return 0;
}

int transporter_nothing(Resource*, int, int)
{
    return 0;
}

void refuse(Resource* r, int code)
{
    shipPostSystemMessage(r, code);
    shipReportResourceEvent(r, code);
}

bool online(const Resource* r)
{
    return r != nullptr && (r->flags & kResOnline) != 0;
}

// The Shields system and every one of its subsystems online.
bool all_shields_up(const Ship* ship)
{
    const Resource* shields = ship->shields;
    if (!online(shields)) {
        return false;
    }
    // One offline subsystem is enough to count the shields as not all up; with no subsystems the
    // Shields system's own state decides.
    for (int32_t i = 0; i < shields->numResources; ++i) {
        if (!online(shields->subresources[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

void transporterInstall(Ship* ship)
{
    Resource* r = ship != nullptr ? ship->transporter : nullptr;
    if (r == nullptr) {
        return;
    }
    r->callbacks[kResActivateRequest] = transporter_allow;
    r->callbacks[kResUseRequest] = transporter_allow;
    r->callbacks[kResActivatePulse] = transporter_allow;
    r->callbacks[kResPowerUp] = transporter_refuse_power;
    r->callbacks[kResPowerUpResume] = transporter_refuse_power;
    r->callbacks[kResPowerLost] = transporter_nothing;
    r->callbacks[kResDeactivate] = transporter_nothing;
    r->callbacks[kResStopUse] = transporter_nothing;
    r->callbacks[kResUseStep] = transporterUsePulse;
    r->callbacks[kResUseStart] = transporter_allow;
    r->callbacks[kResUseStartAlternate] = transporter_allow;
}

int transporterUsePulse(Resource* r, int status, int)
{
    // The 0 is kept for a step that was blocked by status bits; a refused transport still returns
    // 1.
    if (status != 0) {
        return 0;
    }
    Ship* ship = r != nullptr ? r->ship : nullptr;
    if (ship == nullptr) {
        return 1;
    }
    if (ship->target == nullptr) {
        refuse(r, kNoTarget);
        return 1;
    }
    // A target of another kind ends the step silently, unlike a missing target, which is reported.
    Ship* target = ship->targetKind == 1 ? ship->targetShip : nullptr;
    if (target == nullptr) {
        return 1;
    }
    if (all_shields_up(target)) {
        refuse(r, kTargetShieldsUp);
        return 1;
    }
    // Filled in by boardingCheck and read in case 1 alone, where it names the shield to cycle.
    Resource* ownShield = nullptr;
    switch (boardingCheck(target, ship, &ownShield)) {
    case 0:
        refuse(r, kOutOfRange);
        break;
    case 1:
        // Down and at once asked up again: it returns after its activation time.
        resourceDeactivateCb(ownShield, 0, 0);
        resourceActivateCb(ownShield, 0, 0);
        break;
    // The boarding check can still find shields in the way after the test above passed, and shares
    // its code.
    case 2:
        refuse(r, kTargetShieldsUp);
        break;
    case 3:
        refuse(r, kTooWeak);
        break;
    default:
        break;
    }
    return 1;
}
