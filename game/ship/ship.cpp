#include "game/ship/ship.h"

#include <cstdlib>
#include <vector>

#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/ship_damage_file.h"
#include "zwk/debug.h"

namespace {

// No ship definitions are loaded yet: ships enter the list only through shipLink, and there is
// no player ship.
Ship* g_first = nullptr;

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

}  // namespace

Ship* shipGetPlayer()
{
    return nullptr;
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
