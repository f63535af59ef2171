// The least flight, weapon, view and bridge-screen controls that the key functions call on a
// ship. Each grows in place as the flight model, weapons, sensors and stations arrive.
#include <algorithm>
#include <cstdint>

#include "game/ai/motion/rmotion.h"
#include "game/qvnet/session.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_player.h"
#include "game/ship/ship_draw.h"
#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/base/clock.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship_controls.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/space/location.h"
#include "game/station/scan.h"
#include "zwk/debug.h"

namespace {

int g_invulnerable = 0;
constexpr uint64_t kBankManualFire = 0x2000;

}  // namespace

// In multiplayer the change is announced before shipSetPlayer runs, so during that call the
// player's ship is still the previous one.
void shipTransferPlayer(Ship* ship, Ship* next)
{
    if (netIsMultiplayer() != 0) {
        netPlayerShipChanged(ship, next);
    }
    // Without a new ship only the other machines hear of it: the player keeps the ship until
    // another is given.
    if (next != nullptr) {
        shipSetPlayer(next);
    }
}

// A second name for shipSetTurnRate, with the same checks and clamping.
void shipSetAngularVelocity(Ship* ship, int axis, float value)
{
    shipSetTurnRate(ship, axis, value);
}

// Takes the rate unclamped and then limits all three axes, so a rate stored earlier is also pulled
// back if its limit has dropped since. With a limit of 0.5, a request of -2 is stored as -0.5. The
// limits must not be negative, because std::clamp needs its lower bound at or below its upper one.
void shipSetTurnRate(Ship* ship, int axis, float value)
{
    if (ship == nullptr || axis < 0 || axis > 2) {
        return;
    }
    ship->angularVelocity[axis] = value;
    for (int i = 0; i < 3; ++i) {
        const auto limit = static_cast<float>(shipMaxAngularVelocityIgnoringEmergencyTurns(ship, i));
        ship->angularVelocity[i] = std::clamp(ship->angularVelocity[i], -limit, limit);
    }
}

// Restarts the timer at 4 on each call; repeated hits do not add up.
void shipSetHitTimer(Ship* ship)
{
    if (ship != nullptr) {
        ship->hitTimer = 4.0f;
    }
}

namespace {

// Null until shipSetFireService is called; while it is null, shipFireWeapons does nothing.
ShipFireService g_fireService = nullptr;

}  // namespace

void shipSetFireService(ShipFireService service)
{
    g_fireService = service;
}

void shipFireWeapons(Ship* ship, uint32_t mask)
{
    if (g_fireService != nullptr) {
        g_fireService(ship, mask);
    }
}

void shipSetBankManualFire(Ship* ship, int bank, int on)
{
    if (ship == nullptr || bank < 0 || bank >= kShipWeaponBanks || ship->weaponBanks[bank] == nullptr) {
        return;
    }
    Resource* r = ship->weaponBanks[bank];
    // Touches only the manual-fire bit. The mask is 64 bits wide like the constant, so its
    // complement keeps the upper flags as well.
    r->flags = on != 0 ? (r->flags | kBankManualFire) : (r->flags & ~kBankManualFire);
}

void shipCycleSensorRange(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    const int32_t r = ship->scanRange;
    // Steps 0, 1, 2, 3 and back to 0, since (3 + 1) % 4 is 0. A stored value above 3 goes to 2
    // instead of wrapping.
    ship->scanRange = r > 3 ? 2 : (r + 1) % 4;
}

Ship* shipNextAll(Ship* ship)
{
    return shipNext(ship);
}

void shipSetInvulnerable(int on)
{
    g_invulnerable = on;
}

int shipIsInvulnerable()
{
    return g_invulnerable;
}

void shipLoadAllReport()
{
    shipWriteTextureTable();
}

// Gives empty text when there is no ship, no screen set or no current screen. The set's current
// entry must really be a BridgeScreen, as the cast does not check it.
const char* shipGetScreenName(Ship* ship)
{
    const auto* screen = ship != nullptr && ship->screenSet != nullptr
                             ? static_cast<const BridgeScreen*>(ship->screenSet->current)
                             : nullptr;
    return screen != nullptr ? screen->name : "";
}

int shipIsLocal(const Ship* ship)
{
    return netIsRemoteShip(ship) == 0 ? 1 : 0;
}

double shipGetImpulseOutput(const Ship* ship)
{
    if (ship == nullptr || ship->impulse == nullptr) {
        return 0.0;
    }
    return ship->impulse->output;
}

// Adds one frame's worth of acceleration to the velocity: at 10 with an acceleration of 20 and a
// frame of 0.05 s, the axis goes to 11. The result depends on the frame time, so call it once per
// frame for each push.
void shipAccelerate(Ship* ship, float ax, float ay, float az)
{
    if (ship == nullptr) {
        return;
    }
    const float a[3] = {ax, ay, az};
    const auto seconds = static_cast<float>(mainGetFrameSeconds());
    // The same pair of limits serves all three axes, not just the forward one. Without impulse
    // engines the upper limit is 0.
    const auto low = static_cast<float>(ShipImpulseReverseLimit(ship));
    const float high = ship->impulse != nullptr ? resourceOutputAtPower(ship->impulse, ship->impulse->currentPower)
                                                : 0.0f;
    for (int i = 0; i < 3; ++i) {
        // An axis given no acceleration keeps its velocity, even outside the limits.
        if (a[i] != 0.0f) {
            // The upper bound is raised to the lower one when it would fall below it, because
            // std::clamp is undefined for bounds in the wrong order.
            ship->velocity[i] = std::clamp(ship->velocity[i] + a[i] * seconds, low, std::max(low, high));
        }
    }
}

void shipSetPosition(Ship* ship, float x, float y, float z)
{
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    objSetPosition(ship->model, x, y, z);
    // All three history samples get the new place and the current orientation, so the jump leaves
    // no difference between samples that could be taken for movement.
    for (int k = 0; k < 3; ++k) {
        ship->historyPosition[k][0] = x;
        ship->historyPosition[k][1] = y;
        ship->historyPosition[k][2] = z;
        std::copy(&ship->model->orientation.m[0][0], &ship->model->orientation.m[0][0] + 9,
                  ship->historyOrientation[k]);
    }
    // The intervals are reset along with the samples, so no frame time from before the jump stays
    // paired with the new positions.
    ship->historyFrameMs[0] = 50;
    ship->historyFrameMs[1] = 50;
}

void shipCloak(Ship* ship)
{
    if (ship != nullptr) {
        resourceUse(ship->cloak);
    }
}

namespace {

// Any one of these three bits puts a ship out of play.
constexpr uint32_t kOutOfPlay = 0x400000u | 0x2000000u | 0x10000000u;

// The kind decides the cast: 1 means a Ship, anything else a WorldObject. A kind that does not
// match its pointer would read the wrong fields, so the two must be stored together. The target
// must not be null; shipValidateTarget checks that first.
bool outsideSystem(int kind, void* target)
{
    if (kind == 1) {
        const auto* s = static_cast<const Ship*>(target);
        return spaceIsCurrentSystem(s->quadrant, s->sector, s->system) == 0 || (s->flags & kOutOfPlay) != 0;
    }
    const auto* o = static_cast<const WorldObject*>(target);
    return spaceIsCurrentSystem(o->quadrant, o->sector, o->system) == 0;
}

// Integer part of 3 x (1 - Sensors effectiveness), added to the bits as a number.
uint32_t sensorTerm(const Ship* ship)
{
    if (ship->sensors == nullptr) {
        return 0;
    }
    // Effectiveness 1 gives 0, 0.5 gives 1 (1.5 truncated) and 0 gives 3. A ship without sensors
    // gets 0, the same as one with perfect sensors.
    return static_cast<uint32_t>(static_cast<int>(3.0f * (1.0f - resourceGetEffectiveness(ship->sensors))));
}

// Moves the live target into the saved slot and empties the live one; what the saved slot held
// before is overwritten, not swapped back. The notification comes last, so it finds the target
// already cleared.
void swapSaved(Ship* ship)
{
    ship->savedTargetKind = ship->targetKind;
    ship->savedTarget = ship->target;
    ship->savedSubtargetKind = ship->subtargetKind;
    ship->savedSubtarget = ship->subtarget;
    ship->savedSubtargetPart = ship->subtargetPart;
    // Clearing through shipSetTarget would drop the saved slot it has just been given.
    ship->target = nullptr;
    ship->targetShip = nullptr;
    ship->targetKind = 0;
    ship->subtarget = nullptr;
    ship->subtargetKind = 0;
    shipTargetNotify(ship);
}

// Runs the player's sensor drop-outs as two states kept in sensorsScrambled. In the normal state a
// random draw may hide the target in the saved slot; in the scrambled state targets stay hidden
// until the restore time has passed, and then the saved one comes back.
void sensorDropOuts(Ship* ship)
{
    if (shipGetShieldSuppression() == 0 || ship != shipGetPlayer() || ship->sensors == nullptr) {
        return;
    }
    const double now = timeGetMs();
    if (ship->sensorsScrambled == 0) {
        const float u = static_cast<float>(randomNext()) / 32767.0f;
        // The weaker the sensors, the likelier the drop-out: with u spread evenly from 0 to 1,
        // effectiveness 1 loses the target on about 5% of calls and 0.5 on about 10%. The number
        // is drawn even when there is no target to lose.
        if (u * resourceGetEffectiveness(ship->sensors) < 0.05f && ship->target != nullptr) {
            swapSaved(ship);
            ship->sensorsScrambled = 1;
            // The outage lasts between 500 and 1000 ms.
            ship->sensorsRestoreTime = now + 500.0 + randomNext() * 500.0 / 32767.0;
        }
        return;
    }
    // A target picked during the outage is hidden too and replaces the saved one. The restore time
    // stays as it was, so picking targets does not lengthen the outage.
    if (ship->target != nullptr) {
        swapSaved(ship);
        return;
    }
    if (now > ship->sensorsRestoreTime) {
        ship->sensorsScrambled = 0;
        // The saved slot may have been emptied meanwhile by shipValidateTarget with saved 1, in
        // which case there is nothing to bring back.
        if (ship->savedTargetKind != 0 && ship->savedTarget != nullptr) {
            ship->targetKind = ship->savedTargetKind;
            ship->target = ship->savedTarget;
            // targetShip mirrors target for ships only and has to be rebuilt here, because
            // swapSaved cleared it and did not save it.
            ship->targetShip = ship->targetKind == 1 ? static_cast<Ship*>(ship->target) : nullptr;
            ship->subtargetKind = ship->savedSubtargetKind;
            ship->subtarget = ship->savedSubtarget;
            ship->subtargetPart = ship->savedSubtargetPart;
            shipTargetNotify(ship);
        }
        ship->savedTargetKind = 0;
        ship->savedTarget = nullptr;
        ship->savedSubtargetKind = 0;
        ship->savedSubtarget = nullptr;
    }
}

}  // namespace

void shipValidateTarget(Ship* ship, int saved)
{
    if (ship == nullptr) {
        return;
    }
    // References to the chosen slot, so one test serves both the live and the saved target.
    int& kind = saved != 0 ? ship->savedTargetKind : ship->targetKind;
    void*& target = saved != 0 ? ship->savedTarget : ship->target;
    if (target == nullptr) {
        return;
    }
    if (outsideSystem(kind, target)) {
        if (saved != 0) {
            ship->savedTargetKind = 0;
            ship->savedTarget = nullptr;
            ship->savedSubtargetKind = 0;
            ship->savedSubtarget = nullptr;
        } else {
            // Only the player's ship chooses again; any other ship lets the target go.
            shipTargetNearestEnemy(ship);
            if (ship != shipGetPlayer()) {
                shipSetTarget(ship, nullptr, 0);
            }
        }
    }
    // The live target is read again because the step above may have changed or cleared it. Only
    // the live target is measured.
    if (saved != 0 || ship->target == nullptr) {
        return;
    }
    // The old bits are kept to notice the moment the target comes near: the region is cleared when
    // the near bit goes from 0 to 1, not on each frame it stays set.
    const uint32_t before = ship->targetRangeBits;
    const float d2 = scanSurfaceDistanceSq(ship, ship->target, ship->targetKind == 1 ? kScanShipModel : kScanObject);
    ship->targetDistanceSq = d2;
    ship->targetRangeBits = scanRangeBits(ship, d2) + sensorTerm(ship);
    if ((before & kRangeNear) == 0 && (ship->targetRangeBits & kRangeNear) != 0 && ship == shipGetPlayer()) {
        shipClearRegion(shipFindInterfaceRegion(ship, 0x2));
    }
}

// The drop-outs run first, so a target that has just been moved to the saved slot is checked there
// in the same call.
void shipTargetUpkeep(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    sensorDropOuts(ship);
    shipValidateTarget(ship, 0);
    shipValidateTarget(ship, 1);
}
