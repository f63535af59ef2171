// The scripts' functions that place ships and world objects, steer ships, give them AI orders by
// word and read and set their targets; and named target points on world objects.
#include "game/script/lib_ships.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/core/shipai.h"
#include "game/qvnet/session.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/shipops.h"
#include "game/space/warp.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/space/location.h"

#include <cmath>

namespace {

// The coordinates are converted before the handle is checked, and the move happens last, so a bad
// argument leaves the object where it was.
void op_moveobject(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const float z = interpretArgNumber(a[3], "moveobject");
    const float y = interpretArgNumber(a[2], "moveobject");
    const float x = interpretArgNumber(a[1], "moveobject");
    const uint32_t handle = libNeedHandle(a[0], "Invalid object type given to moveobject");
    if (interpretMoveObject(handle, x, y, z) == 0) {
        interpretError("Error moving object");
    }
}

// Gives libPlaceAtOffset a function of the shape it calls: first the thing to move, then the one
// it is placed against, then the offset. The 0 for failure is passed back for the caller to
// report.
int move_to_offset(uint32_t target, uint32_t reference, float dx, float dy, float dz)
{
    return interpretMoveToOffset(target, reference, dx, dy, dz);
}

void op_moveToOffset(ScriptProgram* p)
{
    libPlaceAtOffset(p, "moveToOffset", move_to_offset);
}

// The argument handling lives in libPlaceBetween, which takes the placing function as a parameter;
// this handler merely chooses which one.
void op_moveBetween(ScriptProgram* p)
{
    libPlaceBetween(p, interpretMoveBetween);
}

// The third argument is a string naming a part, and it goes to the placing function together with
// the distance. The script receives no value.
void op_moveInFrontOf(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const char* part = libNeedString(p, a[2], "Invalid arg 3 given to moveInFrontOf\n");
    const uint32_t reference = libNeedHandle(a[1], "Invalid arg 2 given to moveInFrontOf\n");
    const uint32_t target = libNeedHandle(a[0], "Invalid arg 1 given to moveInFrontOf\n");
    const float distance = interpretArgNumber(a[3], "moveInFrontOf");
    interpretMoveInFrontOf(target, reference, part, distance);
}

// Turns a system name into the three triples that interpretMoveTo takes, then moves the target
// there with the planet number. An unknown name is an error raised before the move, so the
// unfilled arrays are not used.
void op_moveto(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t planet = libNeedInt(a[2], "Invalid arg 3 given to moveto");
    const char* system = libNeedString(p, a[1], "Invalid arg 2 given to moveto");
    const uint32_t target = libNeedHandle(a[0], "Invalid arg 1 given to moveto");
    int q[3];
    int s[3];
    int y[3];
    if (spaceGetPositionByName(system, q, s, y) == 0) {
        interpretError("Unknown system %s", system);
    }
    interpretMoveTo(target, q, s, y, planet);
}

// Takes the destination as numbers instead of a name: a[0] is what moves, a[1] to a[9] are the
// nine coordinates, and a[10] is the planet.
void op_movetoqss(ScriptProgram* p)
{
    ScriptArg a[11];
    interpretPopArgs(p, a, 11);
    const int32_t planet = libNeedInt(a[10], "Invalid planet given to getWarpQSSName");
    int where[9];
    // Reads from the last coordinate back to the first, in keeping with the last-to-first checks
    // elsewhere. The script's order is kept in the array: a[1] lands in where[0], a[4] in where[3]
    // and a[7] in where[6], the starts of the three triples passed below.
    for (int i = 8; i >= 0; --i) {
        where[i] = libNeedInt(a[1 + i], "Invalid arg given to getWarpQSSName");
    }
    interpretMoveTo(static_cast<uint32_t>(libLooseInt(a[0])), &where[0], &where[3], &where[6], planet);
}

void op_movetotarget(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t planet = libNeedInt(a[2], "Invalid arg 3 given to setwarptarget");
    const uint32_t reference = static_cast<uint32_t>(libNeedInt(a[1], "Invalid arg 2 given to setwarptarget"));
    const uint32_t target = static_cast<uint32_t>(libNeedInt(a[0], "Invalid arg 1 given to setwarptarget"));
    // The reference is the handle of the ship holding the destination record (what the Warp
    // system's use procedure is given); without a record nothing moves.
    const int* record = warpDestinationByReference(reference);
    if (record == nullptr) {
        return;
    }
    // The record is copied first, so interpretMoveTo works on a local array and not on the ship's
    // stored destination. The layout is the same nine numbers in three triples as in op_movetoqss.
    int where[9];
    for (int i = 0; i < 9; ++i) {
        where[i] = record[i];
    }
    interpretMoveTo(target, &where[0], &where[3], &where[6], planet);
}

// Adds the demand for a model to libShipArg, since turning a ship works on its model. noShip must
// not be null: libShipArg would then let a missing ship through, and the model test would read
// through a null pointer.
Ship* steered_ship(const ScriptArg& a, const char* argMessage, const char* noShip)
{
    Ship* ship = libShipArg(a, argMessage, noShip);
    if (ship->model == nullptr) {
        interpretError("%s", noShip);
    }
    return ship;
}

// Turns the ship to the three given angles, then accelerates it along the third component. The
// ship is looked up after all the numbers are converted, so a bad number leaves its facing
// untouched.
void op_shipsetrelv(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    libNeedHandle(a[0], "Invalid arg 1 to shipsetv");
    const float az = interpretArgNumber(a[3], "shipsetrelv");
    const float ay = interpretArgNumber(a[2], "shipsetrelv");
    const float ax = interpretArgNumber(a[1], "shipsetrelv");
    const float acceleration = interpretArgNumber(a[4], "shipsetrelv");
    Ship* ship = steered_ship(a[0], "Invalid arg 1 to shipsetv", "Bad parameter to interpretGetShip.");
    // The turn must come before the motion is sent further down, or the other machines would get
    // the old facing.
    objSetOrientation(ship->model, ax, ay, az);
    shipAccelerate(ship, 0.0f, 0.0f, acceleration);
    // In a network game the other machines get the new facing at once, right behind the ship's
    // making when the script turns a ship it just made: their copies start out facing that way.
    if (netIsMultiplayer() != 0 && shipIsLocal(ship) != 0) {
        SendShipMotionNow(ship);
    }
}

// Takes a velocity in three parts and gives it to the ship as a flying order, in contrast to the
// direct turn and acceleration of op_shipsetrelv. No model is demanded here.
void op_shipsetabsv(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    libNeedHandle(a[0], "Invalid arg 1 to shipsetabsv");
    float v[3];
    v[2] = interpretArgNumber(a[3], "shipsetabsv");
    v[1] = interpretArgNumber(a[2], "shipsetabsv");
    v[0] = interpretArgNumber(a[1], "shipsetabsv");
    Ship* ship = libShipArg(a[0], "Invalid arg 1 to shipsetabsv", "Bad parameter to shipsetabsv.");
    // Normalizing scales v to length 1 in place and yields the former length: (3, 0, 4) becomes
    // (0.6, 0, 0.8) with speed 5. It stands as its own statement because the order in which call
    // arguments are evaluated is not fixed, and the order needs the scaled v.
    const float speed = vec3fNormalize(v);
    OrderFlyWithVelocity(ship, v[0], v[1], v[2], speed);
}

// Points the ship at a target, then accelerates it. The target may be a ship or a world object,
// because interpretGetObject3D is asked for the model in both cases.
void op_shipsetaim(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    libNeedHandle(a[0], "Invalid arg 1 to shipsetaim");
    const uint32_t target = libNeedHandle(a[1], "Invalid arg 2 to shipsetaim");
    Ship* ship = steered_ship(a[0], "Invalid arg 1 to shipsetaim", "Bad parameter to shipsetaim.");
    const Object3D* aim = interpretGetObject3D(target);
    if (aim == nullptr) {
        interpretError("shipsetaim: target seems neither ship nor object.");
    }
    objPointAtObject(ship->model, aim, 2, 1, 0, -1);
    shipAccelerate(ship, 0.0f, 0.0f, interpretArgNumber(a[2], "shipsetaim"));
}

// Sends a ship into a world object, timed to arrive after the given time. A missing ship, model or
// goal ends the call quietly, with no script error.
void op_shipsetcourse(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const uint32_t handle = libNeedHandle(a[0], "Invalid arg 1 to shipsetcourse");
    const uint32_t objectHandle = libNeedHandle(a[1], "Invalid arg 2 to shipsetcourse");
    Ship* ship = interpretGetShip(handle);
    // The top bit marks ship handles, so a ship given as the goal is not looked up and counts as
    // no goal.
    WorldObject* object = (objectHandle & 0x80000000u) == 0 ? interpretFindObj(objectHandle) : nullptr;
    Object3D* goal = object != nullptr ? objmgrGetObject3D(object) : nullptr;
    if (ship == nullptr || ship->model == nullptr || goal == nullptr) {
        return;
    }
    objPointAtObject(ship->model, goal, 2, 1, 0, -1);
    const float time = interpretArgNumber(a[2], "shipsetcourse");
    // A time of zero or less would ask for an unbounded speed; the ship keeps the one it has.
    if (time > 0.0f) {
        // The goal's radius is taken off so that the time runs to its surface and not its centre.
        // At distance 1000, with radius 200 and time 4, the speed becomes (1000 - 200) / 4 = 200.
        ship->maxVelocity = (interpretObjectDistance(handle, objectHandle) - goal->radius) / time;
    }
    // Given even when the time was zero or less; in that case the ship flies the order at the
    // maximum it already had.
    ShipAIOrder(ship, "crashintoobject", 0, object);
}

// The three speed parts must be integers here, unlike the velocity functions above, which go
// through interpretArgNumber.
void op_setshipspeed(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const int32_t z = libNeedInt(a[3], "Invalid arg 4 to setshipspeed");
    const int32_t y = libNeedInt(a[2], "Invalid arg 3 to setshipspeed");
    const int32_t x = libNeedInt(a[1], "Invalid arg 2 to setshipspeed");
    setShipSpeedInterpret(libNeedHandle(a[0], "Invalid arg 1 to setshipspeed"), x, y, z);
}

// Passes an order word, a target and an optional string on to shipAction. The arguments are
// checked first, so mistakes in them are still reported for a ship that will get no order.
void op_shipaction(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const uint32_t target = libNeedHandle(a[2], "Invalid arg 3 to shipaction");
    const char* order = libNeedString(p, a[1], "Invalid arg 2 to shipaction");
    const uint32_t handle = libNeedHandle(a[0], "Invalid arg 1 to shipaction");
    const Ship* ship = interpretLookupShip(handle);
    // A missing ship, or one with the warp drive flag set, is passed over without an error, so a
    // script cannot tell from this call whether the order was given.
    if (ship == nullptr || (ship->flags & kShipWarpDrive) != 0) {
        return;
    }
    // A target of neither kind gives no order, and the script is not told.
    shipAction(handle, order, static_cast<uint16_t>(a[2].tag & kTagKindMask), target,
               interpretArgOptionalString(p, a[3]));
}

// Stores a named point on a world object: the place where a line coming in from the given
// direction meets the model. It is kept as a polygon number and a distance.
void op_objsettarget(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    Vec3 d;
    d.z = interpretArgNumber(a[4], "objsettarget");
    d.y = interpretArgNumber(a[3], "objsettarget");
    d.x = interpretArgNumber(a[2], "objsettarget");
    const char* name = libNeedString(p, a[1], "Invalid arg 2 given to objsettarget");
    const uint32_t handle = libNeedHandle(a[0], "Invalid arg 1 given to objsettarget");
    // Works through the address of x because the function takes a float array; y and z follow x in
    // Vec3. Unit length is needed for the reach below to be measured in model radii.
    vec3fNormalize(&d.x);
    WorldObject* object = (handle & 0x80000000u) == 0 ? interpretFindObj(handle) : nullptr;
    if (object == nullptr) {
        interpretError("Couldn't find object\n");
    }
    Object3D* model = objmgrGetObject3D(object);
    if (model == nullptr) {
        return;
    }
    // From well outside the model back toward its centre: the first polygon met is the point.
    const float reach = 3.0f * model->radius;
    // The direction is added in world axes, without the object's orientation. With radius 10 and
    // direction (1, 0, 0) the start lies 30 units along x from the centre, and the ray runs back
    // along negative x.
    const Vec3 start{model->position.x + d.x * reach, model->position.y + d.y * reach,
                     model->position.z + d.z * reach};
    const Vec3 back{-d.x, -d.y, -d.z};
    int polygon = -1;
    Object3D* hit = nullptr;
    const float distance = objRayIntersect(start, back, model, &polygon, &hit, 0);
    // A negative distance means no hit, and a hit on another model does not count. In those cases
    // nothing is stored and the script is not told. A distance of 21.7 is stored as 21.
    if (distance >= 0.0f && hit == model && polygon >= 0) {
        objmgrAddNamedValue(object, name, polygon, static_cast<int32_t>(distance));
    }
}

// Ship and world object handles share one argument and are told apart by the top bit: 0x80000005
// is looked up as a ship, 5 as an object. A handle found in neither way falls through to the error
// at the end.
void op_shipsettarget(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const uint32_t target = libNeedHandle(a[1], "Error: invalid object  (arg 2) passed to shipsettarget");
    const uint32_t handle = libNeedHandle(a[0], "Error: invalid ship    (arg 1) passed to shipsettarget");
    Ship* ship = interpretGetShip(handle);
    if (ship == nullptr) {
        interpretError("Error: invalid ship %d passed to shipSetTarget.", static_cast<int>(handle));
    }
    if ((target & 0x80000000u) != 0) {
        if (Ship* other = interpretGetShip(target)) {
            // The last argument is the kind of target, 1 for a ship and 2 for a world object.
            // op_shipgettarget depends on it to choose the right handle lookup.
            shipSetTarget(ship, other, 1);
            return;
        }
    } else if (WorldObject* object = interpretFindObj(target)) {
        shipSetTarget(ship, object, 2);
        return;
    }
    interpretError("Error: invalid target %d passed to shipSetTarget.", static_cast<int>(target));
}

// The reverse of op_shipsettarget: it turns the stored target back into a handle according to its
// kind.
void op_shipgettarget(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const uint32_t handle = libNeedHandle(a[0], "Error: invalid arg (non-int) passed to shipgettarget");
    const Ship* ship = interpretGetShip(handle);
    if (ship == nullptr) {
        interpretError("Error: invalid ship %d passed to shipGetTarget.", static_cast<int>(handle));
    }
    if (ship->target == nullptr) {
        interpretReturnInt(p, 0);
        return;
    }
    const uint32_t result =
        ship->targetKind == 1 ? interpretFindShipHandle(ship->target) : interpretGetObjectHandle(ship->target);
    // 0 already means that the ship has no target, so a target without a handle is raised as an
    // error and not returned as 0.
    if (result == 0) {
        interpretError("Erroneous target type on ship %s!!", ship->name);
    }
    interpretReturnInt(p, static_cast<int32_t>(result));
}

// A handle that names no ship gives a null string and no error, because libShipArg gets no message
// for that case.
void op_shipgetsubtargetstr(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    Ship* ship = libShipArg(a[0], "Error: invalid arg1 passed to shipgetsubtargetstr.", nullptr);
    interpretReturnString(p, ship != nullptr ? interpretShipGetSubTarget(ship) : nullptr);
}

// The opcode table that shipMovesHandler searches. A handler in this file needs a row here to be
// reachable, and its opcode should not appear in another family, where the earlier family would
// win.
constexpr ShipLibEntry kMoveFunctions[] = {
    {0x80A9, op_moveobject},   {0x80E5, op_moveToOffset},   {0x80E6, op_moveBetween},
    {0x8164, op_moveInFrontOf}, {0x810E, op_moveto},         {0x810F, op_movetoqss},
    {0x8110, op_movetotarget}, {0x80D3, op_shipsetrelv},    {0x80D4, op_shipsetabsv},
    {0x80D5, op_shipsetaim},   {0x80D6, op_shipsetcourse},  {0x8100, op_setshipspeed},
    {0x80A7, op_shipaction},   {0x8143, op_objsettarget},   {0x814E, op_shipsettarget},
    {0x8150, op_shipgettarget}, {0x8146, op_shipgetsubtargetstr},
};

}  // namespace

// Shared body for functions that place one thing at an offset from another. The caller supplies
// the function name used in the errors and the placing function. a[0] is moved and a[1] is the
// reference; a result of 0 from the placer becomes a script error.
void libPlaceAtOffset(ScriptProgram* p, const char* function, LibOffsetPlacer place)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const float dz = interpretArgNumber(a[4], function);
    const float dy = interpretArgNumber(a[3], function);
    const float dx = interpretArgNumber(a[2], function);
    if (!scriptArgIsInt(a[1])) {
        interpretError("Invalid object type given to %s", function);
    }
    if (!scriptArgIsInt(a[0])) {
        interpretError("Invalid ship/object type given to %s", function);
    }
    if (place(a[0].value, a[1].value, dx, dy, dz) == 0) {
        interpretError("Error moving object in %s", function);
    }
}

// Shared body for placing something between two others. a[0] is moved, a[1] and a[2] are the two
// ends, and a[3] is the fraction. The order of the ends matters to the placer, so first and second
// must not be swapped.
void libPlaceBetween(ScriptProgram* p, LibBetweenPlacer place)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const float fraction = interpretArgNumber(a[3], "moveBetween");
    const uint32_t first = libNeedHandle(a[1], "Invalid obj1 type given to moveBetween");
    const uint32_t second = libNeedHandle(a[2], "Invalid obj1 type given to moveBetween");
    const uint32_t target = libNeedHandle(a[0], "Invalid ship/object type given to moveBetween");
    if (place(target, first, second, fraction) == 0) {
        interpretError("Error moving object in moveBetween");
    }
}

// One of the families that shipLibraryHandler asks in turn; null for a foreign opcode lets that
// search go on.
ScriptOpHandler shipMovesHandler(uint16_t code)
{
    return libFindHandler(kMoveFunctions, code);
}
