// Handle operations that make, name, remove and find ships and world objects, and the geometry
// queries over them (positions, distances, ranges, iteration by kind).
#include "game/script/shipops.h"

#include "engine/object.h"
#include "game/qvnet/session.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/random.h"
#include "game/ship/ship.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_module.h"
#include "zwk/debug.h"

#include <cmath>
#include <strings.h>

namespace {

// A network game places a new ship by machine and by its network id, so that two machines'
// ships never start on top of each other.
constexpr float kNetworkSpacing = 5000.0f;

// Matches the camera ship by its name in any case, so renaming that ship also ends its special
// treatment in interpretBlowShipUp and iterateOver.
bool isCamera(const Ship* ship)
{
    return strcasecmp(ship->name, "external camera") == 0;
}

// Shared path of interpretLoadShip and interpretLoadShipAt. The display name is first turned into
// a catalogue file; a null or unknown name ends here with 0 before a network id is drawn or
// anything is loaded. With placed false, x, y and z hold only outside a network game.
uint32_t load_ship(const char* name, bool placed, float x, float y, float z)
{
    const char* file = name != nullptr ? shipCatalogFileForName(name) : nullptr;
    if (file == nullptr) {
        return 0;
    }
    uint32_t netId = 0;
    const bool network = netIsMultiplayer() != 0;
    if (network) {
        netId = shipNewNetId();
        if (!placed) {
            // Player 2 with a netId of 0x30005 gets x = 2 * 5000 = 10000 and y = 5 * 5000 = 25000,
            // since only the low 16 bits of the id count.
            x = static_cast<float>(netGetPlayerId()) * kNetworkSpacing;
            y = static_cast<float>(netId & 0xFFFFu) * kNetworkSpacing;
            z = 0.0f;
        }
    }
    Ship* ship = loadShipSystems(file, x, y, z);
    if (ship == nullptr) {
        return 0;
    }
    // The announcement goes last: by then the ship carries its network id, and its motion and
    // child ships have been set up.
    if (network) {
        shipSetNetId(ship, netId);
        netInitShipMotion(ship);
        netInitChildShips(ship);
        netSendShipCreated(ship);
    }
    return interpretGetShipHandle(ship);
}

// Both pointers must be non-null; callers test them first.
float distance_between(const Object3D* a, const Object3D* b)
{
    const float dx = a->position.x - b->position.x;
    const float dy = a->position.y - b->position.y;
    const float dz = a->position.z - b->position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Whether a model counts as within r of the centre: never the centre itself, always a thing
// without a model (its distance reads as -99).
bool within(const Object3D* centre, const Object3D* model, float r)
{
    if (model == centre) {
        return false;
    }
    // The null test must stay in front, as distance_between reads the model's position. A distance
    // equal to r still counts as within.
    return model == nullptr || distance_between(centre, model) <= r;
}

}  // namespace

uint32_t interpretLoadShip(const char* name)
{
    return load_ship(name, false, 0.0f, 0.0f, 0.0f);
}

uint32_t interpretLoadShipAt(const char* name, float x, float y, float z)
{
    return load_ship(name, true, x, y, z);
}

// Does not go through load_ship: even in a network game no network id is drawn and no other
// position is chosen.
uint32_t interpretLoadShipState(const char* name, uint32_t state)
{
    const char* file = name != nullptr ? shipCatalogFileForName(name) : nullptr;
    if (file == nullptr) {
        return 0;
    }
    Ship* ship = loadShipState(file, state, 0.0f, 0.0f, 0.0f);
    return ship != nullptr ? interpretGetShipHandle(ship) : 0;
}

uint32_t interpretLoadObject(const char* name)
{
    const char* folder = name != nullptr ? objmgrFindDefinition(name) : nullptr;
    if (folder == nullptr) {
        return 0;
    }
    WorldObject* object = objmgrNewObject(folder, 0.0f, 0.0f, 0.0f);
    return object != nullptr ? interpretGetObjectHandle(object) : 0;
}

int deleteObjectInterpret(uint32_t handle)
{
    // A handle without any object bits, 0 among them, is turned away before either lookup.
    if ((handle & kHandleObjectBits) == 0) {
        debug_print("deleteObjectInterpret: unknown tag %d %x\n", 0, handle);
        return 0;
    }
    if (Ship* ship = interpretLookupShip(handle)) {
        shipMarkDeleted(ship);
        return 1;
    }
    // The top bit marks a ship handle. Testing it keeps a ship handle that no longer resolves from
    // being looked up among the world objects.
    if (WorldObject* object = (handle & 0x80000000u) == 0 ? interpretFindObj(handle) : nullptr) {
        objmgrFreeObject(object);
        return 1;
    }
    debug_print("deleteObjectInterpret: tag %x not a ship or object\n", handle);
    return 0;
}

int interpretSetName(uint32_t handle, const char* name)
{
    if (name == nullptr) {
        return 0;
    }
    if (Ship* ship = interpretLookupShip(handle)) {
        // The ship module repaints the hull's name decals.
        shipSetName(ship, name);
        if (netIsMultiplayer() != 0) {
            // Sends the name as the ship now holds it, not the argument, so shipSetName has to run
            // first.
            netSendShipName(ship, ship->name);
        }
        return 1;
    }
    if (WorldObject* object = (handle & 0x80000000u) == 0 ? interpretFindObj(handle) : nullptr) {
        objmgrSetName(object, name);
        return 1;
    }
    return 0;
}

// The ship must not be null. A pending deletion is tested before the camera and dying cases, so it
// answers 0 even for those.
int interpretBlowShipUp(Ship* ship)
{
    if ((ship->flags & kShipDeletePending) != 0) {
        return 0;
    }
    if (isCamera(ship) || (ship->flags & kShipDying) != 0) {
        return 1;
    }
    // Stays 0 outside a network game and for a ship that another machine owns; only the owner
    // draws and sends a seed.
    ship->explosionSeed = 0;
    if (netIsMultiplayer() != 0 && netIsRemoteShip(ship) == 0) {
        // The other machines replay the same debris from the seed.
        ship->explosionSeed = randomGetSeed();
        // Read and sent before shipExplode, so the seed is the generator's state from before the
        // explosion.
        netSendShipSeed(ship, 0);
    }
    shipExplode(ship);
    return 1;
}

Ship* interpretFindShipPointerByName(const char* name)
{
    // A null name ends the loop at once and falls through to the message and the null result.
    for (Ship* ship = shipNext(nullptr); ship != nullptr && name != nullptr; ship = shipNext(ship)) {
        if (strcasecmp(ship->name, name) == 0) {
            return ship;
        }
    }
    debug_print("Error in interpretFindShipPointerByName (whew!): no ship by the name of %s.\n",
                name != nullptr ? name : "");
    return nullptr;
}

Object3D* interpretGetObject3D(uint32_t handle)
{
    // The top bit alone decides which lookup is used. A ship may exist without a model, so null
    // does not prove that the handle is bad.
    if ((handle & 0x80000000u) != 0) {
        Ship* ship = interpretGetShip(handle);
        return ship != nullptr ? ship->model : nullptr;
    }
    WorldObject* object = interpretFindObj(handle);
    return object != nullptr ? objmgrGetObject3D(object) : nullptr;
}

// On failure x, y and z are left untouched, so the caller must check the result before reading
// them.
int interpretGetPosition(uint32_t handle, float* x, float* y, float* z)
{
    const Object3D* model = interpretGetObject3D(handle);
    if (model == nullptr) {
        return 0;
    }
    *x = model->position.x;
    *y = model->position.y;
    *z = model->position.z;
    return 1;
}

float interpretObjectDistance(uint32_t a, uint32_t b)
{
    const Object3D* first = interpretGetObject3D(a);
    const Object3D* second = interpretGetObject3D(b);
    if (first == nullptr || second == nullptr) {
        // A real distance is never negative, so -99 cannot be mistaken for one.
        return -99.0f;
    }
    return distance_between(first, second);
}

int interpretCompareRange(uint32_t a, uint32_t b, uint32_t range)
{
    const Object3D* first = interpretGetObject3D(a);
    const Object3D* second = interpretGetObject3D(b);
    if (first == nullptr || second == nullptr) {
        // Callers must test for -99 itself: a plain check for a negative result would take a bad
        // handle for "in range".
        return -99;
    }
    const float r = static_cast<float>(range);
    const float d[3] = {std::fabs(first->position.x - second->position.x),
                        std::fabs(first->position.y - second->position.y),
                        std::fabs(first->position.z - second->position.z)};
    // The box test settles most cases without a square root's worth of work.
    if (d[0] > r || d[1] > r || d[2] > r) {
        return 1;
    }
    if (d[0] < r && d[1] < r && d[2] < r) {
        return -1;
    }
    // Reached when no gap exceeds the range and at least one equals it. With range 100, gaps of
    // 100, 0 and 0 give 0, while 100, 10 and 0 give 1.
    const float s = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float r2 = r * r;
    return s > r2 ? 1 : (s == r2 ? 0 : -1);
}

// The masks overlap, so one bit can select several types: flags 2 selects types 1, 2 and 3, flags
// 0x10 types 2 and 3, flags 4 type 3 alone and flags 8 type 4 alone. Types not listed are never
// selected.
int shipOpsKindSelects(int flags, int objectType)
{
    if (flags == 1) {
        return 0;
    }
    switch (objectType) {
    case 1:
        return (flags & 2) != 0;
    case 4:
        return (flags & 8) != 0;
    case 3:
        return (flags & 0x16) != 0;
    case 2:
        return (flags & 0x32) != 0;
    default:
        return 0;
    }
}

// Answers with the first match in list order, not the nearest, and a ship in range wins over a
// closer object. The camera ship is not left out here, unlike in iterateOver.
uint32_t inRangeOf(uint32_t a, int flags, int32_t range)
{
    const Object3D* centre = interpretGetObject3D(a);
    if (centre == nullptr) {
        return 0;
    }
    const float r = static_cast<float>(range);
    // The distance comes first: handles are found by a walk of the table, so only the few things
    // within range pay for it.
    if ((flags & 1) != 0) {
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
            if (within(centre, ship->model, r)) {
                const uint32_t handle = interpretFindShipHandle(ship);
                // A ship without a handle is reported and passed over, and the search goes on;
                // iterateOver gives up in the same case.
                if (handle == 0) {
                    debug_print("inRangeOf:  no corresponding script handle to ship %s.\n", ship->name);
                } else if (handle != a) {
                    return handle;
                }
            }
        }
    }
    if (flags != 1) {
        for (WorldObject* object = objmgrNext(nullptr); object != nullptr; object = objmgrNext(object)) {
            if (shipOpsKindSelects(flags, objmgrGetType(object)) && within(centre, objmgrGetObject3D(object), r)) {
                const uint32_t handle = interpretGetObjectHandle(object);
                if (handle == 0) {
                    debug_print("inRangeOf:  no corresponding script handle to obj %s.\n", object->name);
                } else if (handle != a) {
                    return handle;
                }
            }
        }
    }
    // Printed on every ordinary miss; it does not signal an error.
    debug_print("inRangeOf: no match, but everything's cool.\n");
    return 0;
}

int iterateOver(int flags, ScriptProgram* program, int32_t procedure)
{
    if ((flags & 1) != 0) {
        Ship* next = nullptr;
        for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = next) {
            // Taken first: the procedure may load ships of its own.
            next = shipNext(ship);
            if (isCamera(ship)) {
                continue;
            }
            const uint32_t handle = interpretFindShipHandle(ship);
            if (handle == 0) {
                debug_print("iterateOver:  no corresponding script handle to ship %s.\n", ship->name);
                // Stops midway: the ships before this one have already had their call, and no
                // world object is reached.
                return 0;
            }
            // The cast keeps the bits, so a handle with the top bit set travels as a negative
            // number: 0x80000005 becomes -2147483643.
            const ScriptCallArg arg{3, nullptr, 0.0f, static_cast<int32_t>(handle)};
            interpretCallWithArgs(program, procedure, &arg, 1);
        }
    }
    if (flags == 1) {
        return 1;
    }
    for (WorldObject* object = objmgrNext(nullptr); object != nullptr; object = objmgrNext(object)) {
        if (!shipOpsKindSelects(flags, objmgrGetType(object))) {
            continue;
        }
        const uint32_t handle = interpretGetObjectHandle(object);
        if (handle == 0) {
            // Calls queued for earlier objects are not withdrawn here, so a result of 0 can still
            // be followed by some of them.
            return 0;
        }
        const ScriptCallArg arg{3, nullptr, 0.0f, static_cast<int32_t>(handle)};
        // The call is only queued, so the procedure does not run in the middle of this walk, and
        // the next object can be fetched after the body, unlike in the ship loop.
        interpretQueueCall(program, procedure, &arg, 1);
    }
    return 1;
}
