#include "game/ship/ship.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/ship_damage_file.h"
#include "zwk/debug.h"
#include "zwk/text.h"

namespace {

// No ship definitions are loaded yet: ships enter the list only through shipLink, and there is
// no player ship.
Ship* g_first = nullptr;
Ship* g_player = nullptr;
int g_look_mode = 0;
int g_collisions = 1;
int g_invulnerable = 0;

int32_t number_resources(Resource** list, int32_t count, Ship* ship, Resource* parent, int32_t next)
{
    for (int32_t i = 0; i < count; ++i) {
        Resource* r = list[i];
        if (r == nullptr) {
            continue;
        }
        r->ship = ship;
        r->parent = parent;
        r->index = next++;
        next = number_resources(r->subresources, r->numResources, ship, r, next);
    }
    return next;
}

Resource* find_by_index(Resource** list, int32_t count, int32_t index)
{
    for (int32_t i = 0; i < count; ++i) {
        Resource* r = list[i];
        if (r == nullptr) {
            continue;
        }
        if (r->index == index) {
            return r;
        }
        if (Resource* found = find_by_index(r->subresources, r->numResources, index)) {
            return found;
        }
    }
    return nullptr;
}

Resource* find_by_name(Resource** list, int32_t count, const char* name)
{
    for (int32_t i = 0; i < count; ++i) {
        Resource* r = list[i];
        if (r == nullptr) {
            continue;
        }
        if (textSameNoCase(r->name, name)) {
            return r;
        }
        if (Resource* found = find_by_name(r->subresources, r->numResources, name)) {
            return found;
        }
    }
    return nullptr;
}

constexpr uint64_t kBankManualFire = 0x2000;

}  // namespace

Ship* shipGetPlayer()
{
    return g_player;
}

void shipSetPlayer(Ship* ship)
{
    g_player = ship;
}

Ship* shipGetObserver()
{
    return nullptr;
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

Resource* shipFindResource(Ship* ship, const char* name)
{
    if (ship == nullptr || name == nullptr) {
        return nullptr;
    }
    return find_by_name(ship->resources, ship->resourceCount, name);
}

void shipAccelerate(Ship*, float, float, float)
{
}

void shipSetAngularVelocity(Ship* ship, int axis, float value)
{
    if (ship == nullptr || axis < 0 || axis > 2) {
        return;
    }
    ship->angularVelocity[axis] = value;
    for (int i = 0; i < 3; ++i) {
        const float limit = shipMaxAngularVelocityIgnoringEmergencyTurns(ship, i);
        ship->angularVelocity[i] = std::clamp(ship->angularVelocity[i], -limit, limit);
    }
}

float shipMaxAngularVelocityIgnoringEmergencyTurns(Ship* ship, int axis)
{
    return ship != nullptr && axis >= 0 && axis <= 2 ? ship->maxAngularVelocity[axis] : 0.0f;
}

void shipSetHitTimer(Ship* ship)
{
    if (ship != nullptr) {
        ship->hitTimer = 4.0f;
    }
}

void shipFireWeapons(Ship*, uint32_t)
{
}

void shipSetBankManualFire(Ship* ship, int bank, int on)
{
    if (ship == nullptr || bank < 0 || bank >= kShipWeaponBanks || ship->weaponBanks[bank] == nullptr) {
        return;
    }
    Resource* r = ship->weaponBanks[bank];
    r->flags = on != 0 ? (r->flags | kBankManualFire) : (r->flags & ~kBankManualFire);
}

void tractorEngage(Ship*, int)
{
}

void shipTargetNearestEnemy(Ship*)
{
}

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

void shipDestroy(Ship*)
{
}

void shipSetAnimState(Ship*, const char*)
{
}

void shipSetTeam(Ship* ship, int team)
{
    if (ship != nullptr) {
        ship->team = team;
    }
}

void shipCollisionsOn()
{
    g_collisions = 1;
}

void shipCollisionsOff()
{
    g_collisions = 0;
}

int shipCollisionsEnabled()
{
    return g_collisions;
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
}

uint32_t shipNewNetId()
{
    return 0;
}

void shipSetNetId(Ship*, uint32_t)
{
}

uint32_t shipGetDisplayFlags()
{
    return 0;
}

int shipHasModel(Object3D*)
{
    return 0;
}

const char* shipGetScreenName(Ship*)
{
    return "";
}

InterfaceRegion* shipFindInterfaceRegion(Ship*, uint32_t)
{
    return nullptr;
}

void interfaceRegionReset(InterfaceRegion*)
{
}

void interfaceSetStateByName(const char*, int)
{
}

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

Ship* shipNext(Ship* ship)
{
    return ship == nullptr ? g_first : ship->next;
}

void shipUpdateAll()
{
}

Object3D* sceneGetLastObject()
{
    return nullptr;
}

void shipDecloak(Ship* ship, int value)
{
    if (ship != nullptr) {
        resourceDeactivate(ship->cloak, value);
    }
}

Ship* shipNextLocal(Ship* ship)
{
    // Without a network every ship of the list is this machine's.
    return shipNext(ship);
}

void shipLink(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    shipUnlink(ship);
    ship->next = nullptr;
    Ship** slot = &g_first;
    while (*slot != nullptr) {
        slot = &(*slot)->next;
    }
    *slot = ship;
}

void shipUnlink(Ship* ship)
{
    for (Ship** slot = &g_first; *slot != nullptr; slot = &(*slot)->next) {
        if (*slot == ship) {
            *slot = ship->next;
            ship->next = nullptr;
            return;
        }
    }
}

void shipNumberResources(Ship* ship)
{
    if (ship != nullptr) {
        number_resources(ship->resources, ship->resourceCount, ship, nullptr, 0);
    }
}

Resource* shipResourceByIndex(Ship* ship, int32_t index)
{
    return ship != nullptr ? find_by_index(ship->resources, ship->resourceCount, index) : nullptr;
}

void shipFreeDamageAreas(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    for (int32_t i = 0; i < ship->damageAreaCount && ship->damageAreas != nullptr; ++i) {
        std::free(ship->damageAreas[i].resources);
    }
    std::free(ship->damageAreas);
    ship->damageAreas = nullptr;
    ship->damageAreaCount = 0;
}

Ship* shipPickPolygonAtScreen(Viewport* viewport, int x, int y, Object3D** outNode, int* outPolygon)
{
    if (outNode != nullptr) {
        *outNode = nullptr;
    }
    if (outPolygon != nullptr) {
        *outPolygon = -1;
    }
    if (viewport == nullptr || viewport->buffer == nullptr || viewport->camera == nullptr) {
        return nullptr;
    }
    x -= viewport->x;
    y -= viewport->y;
    if (x < 0 || y < 0 || x >= viewport->width || y >= viewport->height) {
        return nullptr;
    }
    const int32_t fixed[2] = {x * 65536, y * 65536};
    Vec3 direction;
    polyScreenToWorldDirection(fixed, direction);
    const Vec3 origin = *polyGetCameraPosition();
    Ship* best = nullptr;
    float nearest = kNoHit;
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (ship->model == nullptr) {
            continue;
        }
        Object3D* node = nullptr;
        int polygon = -1;
        const float distance = objRayIntersect(origin, direction, ship->model, &polygon, &node, 0);
        if (node != nullptr && distance < nearest) {
            nearest = distance;
            best = ship;
            if (outNode != nullptr) {
                *outNode = node;
            }
            if (outPolygon != nullptr) {
                *outPolygon = polygon;
            }
        }
    }
    return best;
}

int shipSaveDamageAreas(Ship* ship, const DamageArea* const* areas, int count)
{
    if (ship == nullptr || ship->folder[0] == '\0') {
        debug_print("shipSaveDamageAreas: no ship folder\n");
        return -1;
    }
    std::vector<std::vector<const char*>> names(static_cast<size_t>(count > 0 ? count : 0));
    std::vector<DamageFileArea> fileAreas(names.size());
    for (size_t a = 0; a < names.size(); ++a) {
        const DamageArea* area = areas[a];
        const int n = area != nullptr ? area->count : 0;
        for (int i = 0; i < n; ++i) {
            names[a].push_back(area->resources[i] != nullptr ? area->resources[i]->name : nullptr);
        }
        fileAreas[a] = DamageFileArea{names[a].data(), static_cast<int>(names[a].size())};
    }
    Object3D* const* parts = nullptr;
    int partCount = 0;
    if (ship->modelLevelCount > 0 && ship->modelLevels != nullptr && ship->modelLevels[0] != nullptr) {
        parts = ship->modelLevels[0]->objects;
        partCount = ship->modelLevels[0]->objectCount;
    }
    const std::string file = shipDamageFileName(ship->folder);
    if (shipWriteDamageFile(file.c_str(), fileAreas.data(), count, parts, partCount) != 0) {
        return -1;
    }
    debug_print("Ship %s damage file saved\n", ship->name);
    return 0;
}
