// The least flight, weapon, view and bridge-screen controls that the key functions call on a
// ship. Each grows in place as the flight model, weapons, sensors and stations arrive.
#include <algorithm>
#include <cstdint>

#include "game/ai/motion/rmotion.h"
#include "game/qvnet/session.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

int g_look_mode = 0;
int g_invulnerable = 0;
constexpr uint64_t kBankManualFire = 0x2000;

}  // namespace

namespace {

Ship* g_observer = nullptr;

}  // namespace

Ship* shipGetObserver()
{
    return g_observer;
}

void shipSetObserver(Ship* ship)
{
    g_observer = ship;
}

void shipTransferPlayer(Ship*, Ship* next)
{
    shipSetPlayer(next);
}

int cameraGetLookMode()
{
    return g_look_mode;
}

void cameraSetLookMode(int mode)
{
    g_look_mode = mode;
}

void shipAccelerate(Ship*, float, float, float) {}

void shipSetAngularVelocity(Ship* ship, int axis, float value)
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

void shipSetHitTimer(Ship* ship)
{
    if (ship != nullptr) {
        ship->hitTimer = 4.0f;
    }
}

namespace {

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
    r->flags = on != 0 ? (r->flags | kBankManualFire) : (r->flags & ~kBankManualFire);
}

void tractorEngage(Ship*, WeaponMount*) {}

void shipTargetNearestEnemy(Ship*) {}

void shipCycleSensorRange(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    const int32_t r = ship->sensorRange;
    ship->sensorRange = r > 3 ? 2 : (r + 1) % 4;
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

void shipLoadAllReport() {}

const char* shipGetScreenName(Ship*)
{
    return "";
}

InterfaceRegion* shipFindInterfaceRegion(Ship*, uint32_t)
{
    return nullptr;
}

void interfaceRegionReset(InterfaceRegion*) {}

void interfaceSetStateByName(const char*, int) {}

int shipGetCommList(Ship* ship, ShipCommEntry*, int)
{
    // The list itself comes with the communications system: a Comm resource lists nobody yet.
    return shipFindResource(ship, "Comm") != nullptr ? 0 : -1;
}

void shipSetCommSelection(Ship* ship, void*)
{
    if (ship != nullptr && shipFindResource(ship, "Comm") == nullptr) {
        debug_print("Ship %s doesn't have communications", ship->name);
    }
}

void shipSetSubtarget(Ship* ship, void* object, int kind)
{
    if (ship == nullptr) {
        return;
    }
    if (kind == 1) {
        ship->subtarget = ship->targetShip != nullptr ? object : nullptr;
    } else if (kind == 3) {
        ship->subtarget = object;
    } else {
        ship->subtarget = nullptr;
    }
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
