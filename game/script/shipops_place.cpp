// Handle operations that place ships and world objects: at a point, at a galaxy location, at an
// offset from or between others, in front of a named part of another, and a ship's warp arrival.
#include "game/script/shipops.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/qvnet/session.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "game/ship/ship_services.h"
#include "game/space/system_bodies.h"
#include "zwk/debug.h"

#include <cstring>
#include <strings.h>

namespace {

// A ship put somewhere new: its motion history starts again there, so the next frame does not
// read the jump as speed.
void place_ship(Ship* ship, float x, float y, float z)
{
    shipSetPosition(ship, x, y, z);
}

WorldObject* object_of(uint32_t handle)
{
    return (handle & 0x80000000u) == 0 ? interpretFindObj(handle) : nullptr;
}

// The point the fraction f of the way from b to c (beyond c for f above 1); false when either
// handle is 0 or names nothing with a model.
bool between(uint32_t b, uint32_t c, float f, Vec3* out)
{
    const Object3D* first = b != 0 ? interpretGetObject3D(b) : nullptr;
    const Object3D* second = c != 0 ? interpretGetObject3D(c) : nullptr;
    if (first == nullptr || second == nullptr) {
        return false;
    }
    *out = Vec3{first->position.x + f * (second->position.x - first->position.x),
                first->position.y + f * (second->position.y - first->position.y),
                first->position.z + f * (second->position.z - first->position.z)};
    return true;
}

// A point of a part, carried up the part's chain of objects into the model's frame (each object:
// less its pivot, turned, plus its position), the root's own turn included.
Vec3 to_model_frame(Vec3 p, const Object3D* part, const Object3D* root)
{
    for (const Object3D* node = part; node != nullptr && node != root; node = node->parent) {
        const Vec3 local{p.x - node->pivot.x, p.y - node->pivot.y, p.z - node->pivot.z};
        matTransform(p, node->orientation, local);
        p.x += node->position.x;
        p.y += node->position.y;
        p.z += node->position.z;
    }
    Vec3 turned;
    matTransform(turned, root->orientation, p);
    return turned;
}

// The point `distance` out from the reference's position along the direction of its part.
Vec3 along(const Object3D* root, Vec3 direction, float distance)
{
    vec3fNormalize(&direction.x);
    return Vec3{root->position.x + direction.x * distance, root->position.y + direction.y * distance,
                root->position.z + direction.z * distance};
}

Vec3 moveShipInFrontOf(Ship* b, const char* part, float distance)
{
    Resource* resource = shipFindResource(b, part);
    if (resource == nullptr) {
        interpretError("moveShipInFrontOf: Couldn't find target %s", part);
        return Vec3{0.0f, 0.0f, 0.0f};
    }
    Vec3 direction{0.0f, 0.0f, 0.0f};
    bool found = false;
    for (int i = 0; i < resource->modelPartCount && resource->modelPartCentres != nullptr; ++i) {
        const ResourceModelPart& link = resource->modelParts[i];
        if (link.object != nullptr && link.polygonCount > 0) {
            const float* c = resource->modelPartCentres[i];
            direction = to_model_frame(Vec3{c[0], c[1], c[2]}, link.object, b->model);
            found = true;
            break;
        }
    }
    if (!found) {
        debug_print("moveShipInFrontOf: couldn't find a target on subtarget %s\n", part);
    }
    return along(b->model, direction, distance);
}

Vec3 moveObjectInFrontOf(WorldObject* b, Object3D* model, const char* part, float distance)
{
    for (int i = 0; i < b->namedValueCount; ++i) {
        const NamedValue& v = b->namedValues[i];
        if (strcasecmp(v.name, part) == 0 && v.value1 >= 0 && v.value1 < model->polygonCount) {
            return along(model, to_model_frame(model->polygons[v.value1].centre, model, model), distance);
        }
    }
    debug_print("Couldn't find subtarget %s\n", part);
    Vec3 forward;
    matTransform(forward, model->orientation, Vec3{0.0f, 0.0f, 1.0f});
    return along(model, forward, distance);
}

}  // namespace

int interpretMoveObject(uint32_t handle, float x, float y, float z)
{
    if (Ship* ship = interpretLookupShip(handle)) {
        // In a network game the owner's motion messages place a ship; a script's jump would only
        // be undone by the next one.
        if (netIsMultiplayer() == 0) {
            place_ship(ship, x, y, z);
        }
        return 1;
    }
    if (WorldObject* object = object_of(handle)) {
        if (Object3D* model = objmgrGetObject3D(object)) {
            objSetPosition(model, x, y, z);
        }
        return 1;
    }
    return 0;
}

int interpretMoveTo(uint32_t handle, const int quadrant[3], const int sector[3], const int system[3], int planet)
{
    Ship* ship = interpretLookupShip(handle);
    WorldObject* object = ship == nullptr ? object_of(handle) : nullptr;
    if (ship == nullptr && object == nullptr) {
        return 0;
    }
    if (ship != nullptr) {
        // The ship module tells the other machines.
        shipSetGalaxyPosition(ship, quadrant, sector, system);
    } else {
        objmgrSetLocation(object, sector, system);
    }
    if (planet != -1) {
        float at[3] = {0.0f, 0.0f, 0.0f};
        spaceGetPlanetPosition(quadrant, sector, system, planet, at);
        if (ship != nullptr) {
            place_ship(ship, at[0], at[1], at[2]);
        } else if (Object3D* model = objmgrGetObject3D(object)) {
            objSetPosition(model, at[0], at[1], at[2]);
        }
    }
    return 1;
}

int interpretMoveToOffset(uint32_t a, uint32_t b, float dx, float dy, float dz)
{
    const Object3D* reference = b != 0 ? interpretGetObject3D(b) : nullptr;
    if (reference == nullptr) {
        return 0;
    }
    const float x = reference->position.x + dx;
    const float y = reference->position.y + dy;
    const float z = reference->position.z + dz;
    if (interpretIsLiveShipHandle(a) != 0) {
        place_ship(interpretLookupShip(a), x, y, z);
    } else if (Object3D* model = interpretGetObject3D(a)) {
        objSetPosition(model, x, y, z);
    }
    return 1;
}

int interpretMoveBetween(uint32_t a, uint32_t b, uint32_t c, float f)
{
    Object3D* target = a != 0 ? interpretGetObject3D(a) : nullptr;
    Vec3 p;
    if (target == nullptr || !between(b, c, f, &p)) {
        return 0;
    }
    target->position = p;
    return 1;
}

int interpretSetWarpOffset(uint32_t handle, float x, float y, float z)
{
    Ship* ship = interpretGetShip(handle);
    if (ship == nullptr) {
        debug_print("couldn't find ship %d\n", static_cast<int>(handle));
        return 0;
    }
    ship->warpPosition[0] = x;
    ship->warpPosition[1] = y;
    ship->warpPosition[2] = z;
    return 1;
}

int interpretSetWarpBetween(uint32_t a, uint32_t b, uint32_t c, float f)
{
    Vec3 p;
    if (a == 0 || interpretGetShip(a) == nullptr || !between(b, c, f, &p)) {
        return 0;
    }
    return interpretSetWarpOffset(a, p.x, p.y, p.z);
}

void interpretMoveInFrontOf(uint32_t a, uint32_t b, const char* part, float distance)
{
    Vec3 point{0.0f, 0.0f, 0.0f};
    if ((b & kHandleObjectBits) != 0) {
        if (Ship* ship = interpretLookupShip(b)) {
            if (ship->model == nullptr) {
                return;
            }
            point = moveShipInFrontOf(ship, part, distance);
        } else if (WorldObject* object = object_of(b)) {
            Object3D* model = objmgrGetObject3D(object);
            if (model == nullptr) {
                return;
            }
            point = moveObjectInFrontOf(object, model, part, distance);
        } else {
            return;
        }
    }
    if (Ship* ship = interpretLookupShip(a)) {
        place_ship(ship, point.x, point.y, point.z);
    } else if (WorldObject* object = object_of(a)) {
        if (Object3D* model = objmgrGetObject3D(object)) {
            objSetPosition(model, point.x, point.y, point.z);
        }
    }
}
