/*
 * Ties a ship's cloak resource to the ship's cloak state bits through a table of callbacks. The
 * activation pulse leads to cloakEngage, while deactivating or stopping use leads to
 * cloakDisengage. Both check the state bits, send the network message, then call the start
 * functions, which change the bits and play the sound.
 */
#include "game/ship/cloak.h"

#include "engine/poly.h"
#include "game/qvnet/session.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_player.h"
#include "game/sound/soundfx.h"

namespace {

void playCloakSound(Ship* ship, int effect)
{
    if (ship == shipGetPlayer()) {
        // The player's ship plays them through its own sound set.
        Sound** slot = shipPlayerSoundSlot(effect == kSfxCloak ? 2 : 3);
        sfxPlay(slot, effect, 1, 8, 1, 0, 0, 0);
    } else {
        sfxPlayOnObject(ship, kSfxKindCloak, effect, 1);
    }
}

void sendCloakState(Ship* ship, int state)
{
    // A remote ship's change is not sent, so a change that came from another player is not echoed
    // back.
    if (netIsMultiplayer() != 0 && netIsRemoteShip(ship) == 0) {
        netSendCloak(ship, state);
    }
}

Ship* owner(Resource* resource)
{
    return resource != nullptr ? resource->ship : nullptr;
}

int answerOne(Resource*, int, int)
{
    return 1;
}

// Engages only on a nonzero ok with no failures: 1 and 0 engage, 1 and 2 deactivate the resource.
// Repeated pulses are harmless, as cloakEngage ignores a ship already cloaking.
int cloakInUse(Resource* resource, int ok, int failures)
{
    if (ok == 0 || failures != 0) {
        resourceDeactivate(resource, 0);
        return 0;
    }
    cloakEngage(owner(resource));
    return 1;
}

int cloakSwitchOff(Resource* resource, int, int)
{
    resourceDeactivate(resource, 0);
    return 0;
}

int cloakPowerLost(Resource* resource, int value, int)
{
    shipDecloak(owner(resource), value);
    return 0;
}

int cloakOff(Resource* resource, int, int)
{
    cloakDisengage(owner(resource));
    return 0;
}

}  // namespace

void cloakInstallCallbacks(Ship* ship)
{
    Resource* cloak = ship != nullptr ? ship->cloak : nullptr;
    if (cloak == nullptr) {
        return;
    }
    ResourceCallback* slot = cloak->callbacks;
    slot[kResActivateRequest] = answerOne;
    slot[kResUseRequest] = answerOne;
    slot[kResActivatePulse] = cloakInUse;
    // Power coming up switches the resource off; of these callbacks only the pulse engages.
    slot[kResPowerUp] = cloakSwitchOff;
    slot[kResPowerUpResume] = cloakSwitchOff;
    slot[kResPowerLost] = cloakPowerLost;
    slot[kResDeactivate] = cloakOff;
    slot[kResStopUse] = cloakOff;
    slot[kResInUseFrame] = answerOne;
    slot[kResUseStep] = answerOne;
    slot[kResUseStart] = answerOne;
}

void shipStartCloak(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    ship->flags = (ship->flags & ~(kShipDecloaking | kShipVisible)) | kShipCloaking;
    playCloakSound(ship, kSfxCloak);
}

void shipStartDecloak(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // Clearing kShipCloaking too lets a decloak interrupt an unfinished cloak.
    ship->flags &= ~(kShipCloaked | kShipCloaking);
    if (ship->model != nullptr) {
        objClearMark(ship->model);
    }
    ship->flags |= kShipDecloaking;
    playCloakSound(ship, kSfxDecloak);
}

void cloakEngage(Ship* ship)
{
    if (ship == nullptr || (ship->flags & (kShipCloaked | kShipCloaking)) != 0) {
        return;
    }
    sendCloakState(ship, 1);
    shipStartCloak(ship);
}

void cloakDisengage(Ship* ship)
{
    // Two slots lead here; the second call finds kShipDecloaking set and repeats neither message
    // nor sound.
    if (ship == nullptr || (ship->flags & (kShipDecloaking | kShipVisible)) != 0) {
        return;
    }
    sendCloakState(ship, 0);
    shipStartDecloak(ship);
}
