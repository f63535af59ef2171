// The global ship list, network ids, creation with every default, deletion and the freed list.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "engine/object.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship_camera.h"
#include "game/ai/core/rconditions.h"
#include "game/ai/core/rshipai.h"
#include "game/scene/lw.h"
#include "game/qvnet/session.h"
#include "game/script/handles.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/ship/phaser.h"
#include "game/ship/special.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/pointmgr.h"
#include "game/ship/escort.h"
#include "game/ship/tractor.h"
#include "game/ship/ship_collision.h"
#include "game/ship/ship_messages.h"
#include "game/sound/soundfx.h"
#include "game/ship/ship_callbacks.h"
#include "game/space/bodies.h"
#include "game/ship/weapon.h"
#include "game/ship/radar.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_player.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_listed.h"
#include "game/ship/ship_target.h"
#include "game/ship/shield.h"
#include "game/base/icon.h"
#include "game/space/location.h"
#include "game/station/nav.h"
#include "game/station/objectives.h"
#include "game/station/station.h"
#include "zwk/screen.h"

namespace {

Ship* g_head = nullptr;
// Listed ships by network id, filled as they are looked up: network games look ships up by id
// for every message. An entry counts only while the ship still has that id; a ship leaving the
// list leaves the index.
std::unordered_map<uint32_t, Ship*> g_netIndex;

void forgetNetIndex(const Ship* ship)
{
    for (auto it = g_netIndex.begin(); it != g_netIndex.end();) {
        it = it->second == ship ? g_netIndex.erase(it) : std::next(it);
    }
}
Ship* g_tail = nullptr;
Ship* g_freed = nullptr;
Ship* g_camera = nullptr;
uint32_t g_netCounter = 0;
uint32_t g_netPrefix = 0;
// The ships that stand for celestial bodies, in list order: every ship's motion asks for them each
// frame, so they are gathered once and again only after the list or the pass changed.
std::vector<Ship*> g_bodies;
bool g_bodiesStale = true;
// Every listed ship in list order, for walks that meet every ship many times a frame (a chain of
// links is read one link at a time); gathered with the bodies.
std::vector<Ship*> g_listed;

void gatherBodiesAndListed()
{
    if (!g_bodiesStale) {
        return;
    }
    g_bodies.clear();
    g_listed.clear();
    for (Ship* ship = g_head; ship != nullptr; ship = ship->next) {
        g_listed.push_back(ship);
        if ((ship->flags2 & kShip2Celestial) != 0) {
            g_bodies.push_back(ship);
        }
    }
    g_bodiesStale = false;
}

// Movement defaults every new ship and bank takes (the ship catalogue's start sets these).
constexpr float kDefaultMaxVelocity = 120.0f;
constexpr float kDefaultMaxAcceleration = 60.0f;
constexpr float kDefaultMaxAngularAcceleration = 0.012f;
constexpr float kDefaultMaxAngularVelocity[3] = {3.0f, 6.0f, 6.0f};
constexpr float kDefaultBankMaxSpeed = 200.0f;
constexpr float kDefaultBankAcceleration = 60.0f;
constexpr float kDefaultTurnLimit = 6.0f;
constexpr float kDefaultTurnAcceleration = 0.012f;

constexpr const char* kBankNames[kShipWeaponBanks] = {"Phasers", "Photons", "Heavy", "Heavy2", "Heavy2"};
constexpr const char* kBankKinds[kShipWeaponBanks] = {"phaser", "photon", "photon", "photon", "photon"};

void init_bank(Ship* ship, WeaponBank& bank, int b)
{
    std::snprintf(bank.name, sizeof bank.name, "%s", kBankNames[b]);
    std::snprintf(bank.kindName, sizeof bank.kindName, "%s", kBankKinds[b]);
    bank.ship = ship;
    bank.fire = weaponFireBeam;
    bank.arc = 0.5235988f;
    bank.arcCos = 0.866f;
    bank.strength = 25.0f;
    bank.range = 3000.0f;
    bank.initialSpeed = 0.0f;
    bank.maxSpeed = kDefaultBankMaxSpeed;
    bank.acceleration = kDefaultBankAcceleration;
    bank.turnLimit = kDefaultTurnLimit;
    bank.turnAcceleration = kDefaultTurnAcceleration;
    bank.colour[0] = 1.0f;
    bank.colour[1] = 0.01f;
    bank.colour[2] = 0.0f;
    bank.fireSound = -1;
    bank.shotsLeft = 100;
    bank.shotsMax = 100;
    bank.pulseDuration = shipBankPulseDuration(&bank);
}

void free_strings(char** list, int32_t count)
{
    for (int32_t i = 0; i < count && list != nullptr; ++i) {
        std::free(list[i]);
    }
    std::free(list);
}

void free_junk(Ship* ship)
{
    if (ship->junk != nullptr) {
        for (int c = 0; c < kJunkClasses; ++c) {
            for (int32_t i = 0; ship->junk[c] != nullptr && ship->junkCounts != nullptr && i < ship->junkCounts[c];
                 ++i) {
                objFreeTree(ship->junk[c][i]);
            }
            std::free(ship->junk[c]);
        }
    }
    std::free(ship->junk);
    std::free(ship->junkCounts);
    ship->junk = nullptr;
    ship->junkCounts = nullptr;
}

}  // namespace

int32_t shipBankPulseDuration(const WeaponBank* bank)
{
    const double d = bank->range;
    const double u = bank->initialSpeed;
    const double w = bank->maxSpeed;
    const double a = bank->acceleration;
    double t;
    if (d < 0.0 || a == 0.0) {
        t = d / u;
    } else {
        const double h = (w - u) / a;
        const double l = h * (u + a * h / 2.0);
        t = d > l ? h + (d - l) / w : (std::sqrt(u * u + 2.0 * d * a) - u) / a;
    }
    const double ms = t * 1000.0;
    // A bank that never moves (no acceleration, no initial speed) never arrives: the largest
    // duration stands for that, as does any time beyond the 32-bit range.
    if (!(ms < 2147483647.0)) {
        return INT32_MAX;
    }
    if (ms <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(ms);
}

Ship* shipNew()
{
    g_bodiesStale = true;
    auto* ship = static_cast<Ship*>(std::calloc(1, sizeof(Ship)));
    ship->screenSet = &ship->ownScreens;
    ship->ownScreens.selection = -1;
    ship->ownScreens.window = -1;
    ship->ownScreens.rect[2] = static_cast<int16_t>(screen_get_width());
    ship->ownScreens.rect[3] = static_cast<int16_t>(screen_get_height());
    ship->armourFactor = 1.0f;
    ship->dcCapacityMax = 1.0f;
    ship->dcFactor1 = 1.0f;
    ship->dcCapacity = 1.0f;
    ship->dcFactor2 = 1.0f;
    ship->flags = kShipVisible;
    // A new ship's first step starts now, not at the start of the game clock.
    ship->lastUpdate = timeGetGameSeconds();
    spaceGetCurrentLocation(ship->quadrant, ship->sector, ship->system);
    for (int i = 0; i < 3; ++i) {
        ship->maxAngularVelocity[i] = kDefaultMaxAngularVelocity[i];
        ship->maxAngularAcceleration[i] = kDefaultMaxAngularAcceleration;
        ship->maxAcceleration[i] = kDefaultMaxAcceleration;
    }
    ship->maxVelocity = kDefaultMaxVelocity;
    ship->scale = 1.0f;
    ship->animState = -1;
    ship->animRateFactor = -1.0f;
    ship->personality[0] = 0.9f;
    ship->personality[1] = 0.25f;
    ship->personality[2] = 0.1f;
    ship->minRecloakTime = 10.0f;
    ship->maxAICloakedTime = 30.0f;
    ship->cloakTime = 4.0f;
    ship->decloakTime = 2.0f;
    ship->tractorSoundSet = 83;
    ship->marineGroupSize = 10;
    ship->maxEnemies = 10;
    ship->boardingDefenceBonus = 1.2f;
    ship->mass = 1000.0f;
    ship->diameter = 1000.0f;
    ship->aiming[2] = 1.0f;
    ship->hitPoints = 560.0f;
    ship->scanRange = 2;
    ship->stationValues[0] = 5;
    ship->stationValues[1] = 2;
    ship->maxGunneryAngle = 0.7853982f;
    ship->minGunneryAngle = -0.7853982f;
    ship->hullHitsCrewFactor = 1.0f;
    ship->collisionDamageScale = 1.0f;
    ship->hullClass = 1.0f;
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        init_bank(ship, ship->banks[b], b);
    }
    ship->prev = g_tail;
    if (g_tail != nullptr) {
        g_tail->next = ship;
    } else {
        g_head = ship;
    }
    g_tail = ship;
    interpretAddHandle(ship, kHandleTagShip);
    return ship;
}

Ship* shipNext(Ship* ship)
{
    return ship == nullptr ? g_head : ship->next;
}

Ship* shipPrev(Ship* ship)
{
    return ship == nullptr ? g_tail : ship->prev;
}

Ship* shipNextLocal(Ship* ship)
{
    for (ship = shipNext(ship); ship != nullptr; ship = ship->next) {
        if (netIsRemoteShip(ship) == 0) {
            return ship;
        }
    }
    return nullptr;
}

Ship* shipNextLocalWithNetId(Ship* ship)
{
    for (ship = shipNextLocal(ship); ship != nullptr; ship = shipNextLocal(ship)) {
        if (ship->netId != 0) {
            return ship;
        }
    }
    return nullptr;
}

void shipUnlink(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    g_bodiesStale = true;
    forgetNetIndex(ship);
    const bool linked = ship->prev != nullptr || g_head == ship;
    if (!linked) {
        return;
    }
    if (ship->prev != nullptr) {
        ship->prev->next = ship->next;
    } else {
        g_head = ship->next;
    }
    if (ship->next != nullptr) {
        ship->next->prev = ship->prev;
    } else {
        g_tail = ship->prev;
    }
    ship->prev = nullptr;
    ship->next = nullptr;
}

void shipMoveToFront(Ship* ship)
{
    g_bodiesStale = true;
    if (ship == nullptr || ship == g_head) {
        return;
    }
    shipUnlink(ship);
    ship->next = g_head;
    if (g_head != nullptr) {
        g_head->prev = ship;
    } else {
        g_tail = ship;
    }
    g_head = ship;
}

uint32_t shipNewNetId()
{
    ++g_netCounter;
    return (g_netCounter & 0xFFFFu) + g_netPrefix;
}

void shipSetNetIdPrefix(uint32_t prefix)
{
    g_netPrefix = prefix;
}

Ship* shipFindByNetId(uint32_t id)
{
    const auto it = g_netIndex.find(id);
    if (it != g_netIndex.end()) {
        if (it->second->netId == id) {
            return it->second;
        }
        g_netIndex.erase(it);
    }
    for (Ship* ship = g_head; ship != nullptr; ship = ship->next) {
        if (ship->netId == id) {
            g_netIndex[id] = ship;
            return ship;
        }
    }
    return nullptr;
}

void shipSetNetId(Ship* ship, uint32_t id)
{
    if (ship != nullptr) {
        ship->netId = id;
    }
}

int shipIsAlive(const Ship* ship)
{
    return ship != nullptr && (ship->flags & kShipDestroyed) == 0 ? 1 : 0;
}

void shipSetCameraShip(Ship* ship)
{
    g_camera = ship;
}

Ship* shipGetCameraShip()
{
    return g_camera;
}

void shipMarkDeleted(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    DeleteShipAI(ship);
    ship->flags |= kShipDeletePending;
}

void shipFree(Ship* ship)
{
    if (ship == nullptr || (ship->flags & kShipDestroyed) != 0) {
        return;
    }
    g_bodiesStale = true;
    // A pending warp-core breach would destroy a freed record.
    if (ship->breakdownEvent != nullptr) {
        eventQueueRemove(ship->breakdownEvent);
        ship->breakdownEvent = nullptr;
    }
    stationShipDeleted(ship);
    // The other machines stop sending the systems this ship followed.
    netSetWatch(ship, nullptr);
    objectiveListFree(ship);
    navObjectivesFree(ship);
    // Holds of and on the ship end while its systems still exist.
    tractorShipFreed(ship);
    shipCollisionForget(ship);
    const int32_t team = ship->team;
    char* const index = ship->index;

    sfxShipDeleted(ship);
    // The pending life-support check holds the ship.
    if (ship->lifeSupportEvent != nullptr) {
        eventQueueRemove(ship->lifeSupportEvent);
        ship->lifeSupportEvent = nullptr;
    }
    std::free(ship->warpCore);
    std::free(ship->cargo);
    std::free(ship->rocks);
    ship->rocks = nullptr;
    ship->rockCount = 0;
    ship->rockCapacity = 0;
    std::free(ship->warpDestination);
    ship->warpDestination = nullptr;
    shipFreeMessageRecords(ship);
    commListFree(ship);
    peopleFree(ship->crew2);
    ship->crew2 = nullptr;
    marinesFreeShip(ship);
    objFreeTree(ship->tractorObject);
    free_junk(ship);
    shipFreeSpecialObjects(ship);

    shipCallDeleteCallbacks(ship);
    // After every delete callback (a script's delete handler still sees the handle); the
    // handle must never resolve to the freed record.
    interpretRemoveHandle(ship, kHandleTagShip);
    spaceForgetBodyShip(ship);
    shipUnlink(ship);

    DeleteShipAI(ship);
    // Its own escorts too: their slots would name a zeroed record as leader.
    shipDetachAllEscorts(ship);
    if (g_camera == ship) {
        g_camera = nullptr;
    }
    if (shipGetObserver() == ship) {
        shipSetObserver(nullptr);
    }
    // No ship may keep the freed one as the last that damaged it or as its killer.
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        if (other->lastAttacker == ship) {
            other->lastAttacker = nullptr;
        }
        if (other->killCredit == ship) {
            other->killCredit = nullptr;
        }
        if (other->lifeSupportAttacker == ship) {
            other->lifeSupportAttacker = nullptr;
        }
    }
    // A towed ship whose tower is gone would never be updated again, and the other way round.
    if (ship->tractorTarget != nullptr && ship->tractorTarget->tractoredBy == ship) {
        ship->tractorTarget->tractoredBy = nullptr;
    }
    if (ship->tractoredBy != nullptr && ship->tractoredBy->tractorTarget == ship) {
        ship->tractoredBy->tractorTarget = nullptr;
    }
    for (WeaponBank& bank : ship->banks) {
        objFreeTree(bank.tractorObject);
    }
    weaponFreeMounts(ship);
    shipFreeSounds(ship);
    // The engine glow and vents ride on parts of the model sets freed below.
    pointmgrFreeShipEmitters(ship);
    if (ship->model != nullptr) {
        // The view's camera rides on the ship it looks out of; it outlives the ship.
        if (cameraIsAttachedTo(ship->model) != 0) {
            objDetach(cameraGetObject());
        }
        objDetach(ship->model);
        objFreeTree(ship->model);
    }
    shieldFree(ship->shieldRecord);
    ship->shieldRecord = nullptr;
    iconFree(static_cast<SpriteAnim*>(ship->icon));
    shipFreeRadar(ship);

    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        resourceFree(ship->resources[i]);
    }
    std::free(ship->resources);
    for (Generator* g : ship->generators) {
        std::free(g);
    }

    std::free(ship->shieldSections);
    std::free(ship->shieldSectionMap);
    for (ReportSet* set : ship->messages) {
        reportSetFree(set);
    }
    free_strings(ship->animStateNames, ship->animStateCount);
    free_strings(ship->animStateFiles, ship->animStateCount);
    std::free(ship->animNextState);
    std::free(ship->animPlayMode);
    for (int32_t i = 0; i < ship->modelLevelCount && ship->modelLevels != nullptr; ++i) {
        animFree(ship->modelLevels[i]);
    }
    std::free(ship->modelLevels);
    free_strings(ship->modelLevelNames, ship->modelLevelCount);
    std::free(ship->modelLevelDistances);
    std::free(ship->modelLevelFlags);
    shipFreeDamageAreas(ship);
    shipFreeScreens(ship);
    std::free(ship->interference);
    peopleFree(ship->crew);
    std::free(ship->probeName);
    FreeShipConditionPrograms(ship);
    std::free(ship->peripherals);
    std::free(ship->markers);
    std::free(ship->fighterPoints);
    std::free(ship->fighters);

    // Pointers held elsewhere keep reading a destroyed record with its index and team.
    std::memset(static_cast<void*>(ship), 0, sizeof(Ship));
    ship->index = index;
    ship->team = team;
    ship->flags = kShipDestroyed;
    ship->next = g_freed;
    g_freed = ship;
}

Ship* shipFreedList()
{
    return g_freed;
}

void shipFreeAll()
{
    while (g_head != nullptr) {
        shipFree(g_head);
    }
}

void shipReleaseFreed()
{
    while (g_freed != nullptr) {
        Ship* next = g_freed->next;
        std::free(g_freed->index);
        std::free(g_freed);
        g_freed = next;
    }
    shipPlayerReset();
    shipClearWarpArrivals();
    g_camera = nullptr;
    g_netCounter = 0;
}

void shipBodiesChanged()
{
    g_bodiesStale = true;
}

Ship* const* shipCelestialBodies(int* count)
{
    gatherBodiesAndListed();
    *count = static_cast<int>(g_bodies.size());
    return g_bodies.data();
}

Ship* const* shipListed(int* count)
{
    gatherBodiesAndListed();
    *count = static_cast<int>(g_listed.size());
    return g_listed.data();
}
