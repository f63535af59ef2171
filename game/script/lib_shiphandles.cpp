// The scripts' functions for ship and object handles: making ships and objects, deleting and
// naming them, the player's ship, lookups by name and handle, positions, bearings, ranges and
// iteration by kind.
#include "game/script/lib_ships.h"

#include "engine/math.h"
#include "engine/object.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/shipops.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"

#include <cstring>

namespace {

// Shared by the four loading functions below. The format must hold exactly one integer conversion,
// because the argument's tag is the one value passed with it. An argument that gives no string is
// reported here, before a loader sees a null name.
const char* need_name(ScriptProgram* p, const ScriptArg& a, const char* format)
{
    const char* name = interpretArgString(p, a);
    if (name == nullptr) {
        interpretError(format, a.tag);
    }
    return name;
}

// Turns the loaders' failure value, handle 0, into a script error that names the ship; a nonzero
// handle passes through unchanged, so the call can sit directly inside the return to the script.
uint32_t loaded_ship(uint32_t handle, const char* name)
{
    if (handle == 0) {
        interpretError("Couldn't load ship %s\n", name);
    }
    return handle;
}

// The name is checked before the load, and the same pointer serves again for the error text if the
// load gives 0.
void op_loadship(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* name = need_name(p, a[0], "Invalid type given to loadship %d");
    interpretReturnInt(p, static_cast<int32_t>(loaded_ship(interpretLoadShip(name), name)));
}

// Same path as op_loadship with a starting position. All four arguments are converted before the
// ship is made, so a bad coordinate stops the call while there is still no ship to clean up.
void op_loadshipat(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const float z = interpretArgNumber(a[3], "moveobject");
    const float y = interpretArgNumber(a[2], "moveobject");
    const float x = interpretArgNumber(a[1], "moveobject");
    const char* name = need_name(p, a[0], "Invalid type given to loadship %d");
    interpretReturnInt(p, static_cast<int32_t>(loaded_ship(interpretLoadShipAt(name, x, y, z), name)));
}

// The second argument must carry an integer tag; its raw value then goes to the loader as it
// stands. It is checked ahead of the name, so when both are bad the error is about argument 2.
void op_loadshipstate(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    if (!scriptArgIsInt(a[1])) {
        interpretError("Invalid type arg 2 given to loadship %x", a[1].tag);
    }
    const char* name = need_name(p, a[0], "Invalid type given to loadship %d");
    const uint32_t handle = interpretLoadShipState(name, a[1].value);
    interpretReturnInt(p, static_cast<int32_t>(loaded_ship(handle, name)));
}

// World objects have their own error text, so the zero check is written out here instead of going
// through loaded_ship.
void op_loadobject(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* name = need_name(p, a[0], "Invalid type given to loadobject %d");
    const uint32_t handle = interpretLoadObject(name);
    if (handle == 0) {
        interpretError("Couldn't load object %s\n", name);
    }
    interpretReturnInt(p, static_cast<int32_t>(handle));
}

// A result of 0 from the deletion means failure and is raised as a script error, so a script
// cannot delete through a stale handle unnoticed if the lookup refuses it.
void op_deleteobject(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (deleteObjectInterpret(libNeedHandle(a[0], "Invalid type given to deleteobject")) == 0) {
        interpretError("Error deleting object");
    }
}

// Nothing is returned to the script. The name is read before the handle, which decides which
// message appears when both arguments are bad.
void op_shipname(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* name = libNeedString(p, a[1], "Invalid name given shipname");
    const uint32_t handle = libNeedHandle(a[0], "Invalid ship given to shipname");
    if (interpretSetName(handle, name) == 0) {
        interpretError("Error setting name on ship");
    }
}

void op_shipsetplayer(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (interpretSetPlayerShip(libNeedHandle(a[0], "Invalid arg 1 given to shipsetplayer")) == 0) {
        interpretError("Error setting player ship");
    }
}

void op_shipshowview(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The handle is taken whatever its tag; one that names no ship is the error.
    if (interpretShowBridge(a[0].value) == 0) {
        interpretError("Error showing view");
    }
}

// The lookup's answer is handed to the script as it is. Not finding the name raises no error here,
// unlike the loaders, so the script has to judge the handle itself.
void op_findobj(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* name = libNeedString(p, a[0], "Invalid arg 1 to findobj");
    interpretReturnInt(p, static_cast<int32_t>(interpretFindObjHandle(name)));
}

// A handle question of any value: an int is asked, anything else answers 0, but a value tagged
// exactly 0x1000 (after the string bit) is a script's mistake worth stopping for.
void valid_handle(ScriptProgram* p, int (*ask)(uint32_t), const char* message)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (!scriptArgIsInt(a[0])) {
        if ((a[0].tag & kTagKindMask) == 0x1000) {
            interpretError("%s", message);
        }
        interpretReturnInt(p, 0);
        return;
    }
    // Handle 0 is answered with 0 without calling the question function, so neither question has
    // to deal with it.
    interpretReturnInt(p, a[0].value != 0 ? ask(a[0].value) : 0);
}

void op_validShipHandle(ScriptProgram* p)
{
    valid_handle(p, interpretIsLiveShipHandle, "Invalid arg to validShipHandle.  Must be an integer.");
}

void op_validHandle(ScriptProgram* p)
{
    valid_handle(p, interpretIsValidHandle, "Invalid arg to validShipHandle.  Must be an integer.");
}

// The null last argument tells libShipArg to accept a missing ship. The script then gets a null
// string instead of an error, which is the difference from op_getShipName below.
void op_shipGetName(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = libShipArg(a[0], "Invalid arg to shipGetName.  Must be a string.", nullptr);
    interpretReturnString(p, ship != nullptr ? ship->name : nullptr);
}

// The strict form: a handle that names no ship is an error. The name is read without a null check,
// which relies on interpretError not coming back.
void op_getShipName(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = libShipArg(a[0], "getShipName: invalid arg 1", "getShipName: couldn't find ship");
    interpretReturnString(p, ship->name);
}

void op_objectGetName(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const WorldObject* object = interpretFindObj(libNeedHandle(a[0], "Invalid arg 1 given to objectGetName"));
    interpretReturnString(p, object != nullptr ? object->name : nullptr);
}

// One message serves both a non-integer argument and a handle without a model. The radius is cut
// to a whole number toward zero, so 12.9 reaches the script as 12.
void op_getObjRadius(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const char* message = "Invalid arg 1 given to getObjRadius";
    const Object3D* model = interpretGetObject3D(libNeedHandle(a[0], message));
    if (model == nullptr) {
        interpretError("%s", message);
    }
    interpretReturnInt(p, static_cast<int32_t>(model->radius));
}

void op_getPos(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // The cast to unsigned lets the single test against 2 refuse negative axes too: -1 becomes
    // 4294967295, which is above 2. The message casts it back, so the script's author sees -1.
    const uint32_t axis = static_cast<uint32_t>(libNeedInt(a[1], "invalid arg 1 go getPos"));
    const uint32_t handle = libNeedHandle(a[0], "invalid arg 2 go getPos");
    if (axis > 2) {
        interpretError("getPos: invalid axis %d", static_cast<int>(axis));
    }
    // All three coordinates are fetched and one is picked by axis: 0 gives x, 1 gives y, 2 gives
    // z. The axis check above is what keeps this index inside the array.
    float at[3];
    if (interpretGetPosition(handle, &at[0], &at[1], &at[2]) == 0) {
        interpretError("getPos: couldn't find object/ship");
    }
    interpretReturnFloat(p, at[axis]);
}

// Answers with a code for the side of ship 1 on which ship 2 lies. The offset between the two
// positions is turned into ship 1's own frame, then its parts are compared. Both ships need a
// model, since position and orientation are read from there.
void op_shipGetRelativePos(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const uint32_t h1 = libNeedHandle(a[0], "invalid arg 1 given to shipGetRelativePos");
    const uint32_t h2 = libNeedHandle(a[1], "invalid arg 2 given to shipGetRelativePos");
    const Ship* s1 = interpretGetShip(h1);
    if (s1 == nullptr || s1->model == nullptr) {
        interpretError("shipGetRelativePos: Couldn't find ship 1\n");
    }
    const Ship* s2 = interpretGetShip(h2);
    if (s2 == nullptr || s2->model == nullptr) {
        interpretError("shipGetRelativePos: Couldn't find ship 2\n");
    }
    // The offset runs from ship 1 to ship 2, in world axes. Swapping the ships would reverse it
    // and change the answer.
    const Vec3 world{s2->model->position.x - s1->model->position.x, s2->model->position.y - s1->model->position.y,
                     s2->model->position.z - s1->model->position.z};
    Vec3 v;
    matTransformTransposed(v, s1->model->orientation, world);
    // Signed comparisons: ahead, only the positive sides of x and y count; behind, the negative.
    int32_t code;
    // x is tested before y, so x wins when both exceed z. With v = (5, 9, 3) the code is 8; with
    // (1, 9, 3) it is 0x10; with (1, 2, 3) it is 1. Behind, (-5, 0, -3) gives 4 and (0, 0, -3)
    // gives 2.
    if (v.z >= 0.0f) {
        code = v.x > v.z ? 8 : (v.y > v.z ? 0x10 : 1);
    } else {
        code = v.x < v.z ? 4 : (v.y < v.z ? 0x20 : 2);
    }
    interpretReturnInt(p, code);
}

// The three values are passed raw after their tags are checked, and the tag is shown in
// hexadecimal when one is wrong.
void op_objectrange(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    if (!scriptArgIsInt(a[0])) {
        interpretError("Invalid object 1 given to objectrange %x", a[0].tag);
    }
    if (!scriptArgIsInt(a[1])) {
        interpretError("Invalid object 2 given to objectrange %x", a[1].tag);
    }
    if (!scriptArgIsInt(a[2])) {
        interpretError("Invalid range given to objectrange %x", a[2].tag);
    }
    const int result = interpretCompareRange(a[0].value, a[1].value, a[2].value);
    // -99 is the comparison's failure value and must not reach the script as an answer; other
    // results go back unchanged.
    if (result == -99) {
        interpretError("Error calculating range");
    }
    interpretReturnInt(p, result);
}

// Arguments are checked from last to first, so with several bad ones the highest position is
// reported. The result is cast to the signed integer that scripts work with.
void op_InRangeOf(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t range = libNeedInt(a[2], "Invalid arg 3 to InRangeOf.");
    const int32_t kinds = libNeedInt(a[1], "Invalid arg 2 to InRangeOf.");
    const uint32_t target = libNeedHandle(a[0], "Invalid arg 1 to InRangeOf.");
    interpretReturnInt(p, static_cast<int32_t>(inRangeOf(target, kinds, range)));
}

// The program itself is passed along with the procedure number, because the iteration has to run a
// procedure belonging to that script. A result of 0 is raised as an error.
void op_IterateOver(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t procedure = libNeedInt(a[1], "Invalid arg 2 to IterateOver.");
    const int32_t kinds = libNeedInt(a[0], "Invalid arg 1 to IterateOver.");
    if (iterateOver(kinds, p, procedure) == 0) {
        interpretError("Error parsing IterateOver.");
    }
}

// Number 0 asks for the sun and takes the first object of that type. Another number walks the
// planets until libBodyNumber matches: for 3, planets numbered 1 and 2 are passed over. If none
// matches, the script gets 0 and no error.
void op_getplanet(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int32_t number = libNeedInt(a[0], "Invalid arg 1 to getplanet");
    const int type = number != 0 ? kObjTypePlanet : kObjTypeSun;
    // A null start asks for the first object of the type, and passing the current one asks for the
    // next, so the list must not change during the walk.
    for (WorldObject* o = objmgrFindByType(nullptr, type); o != nullptr; o = objmgrFindByType(o, type)) {
        if (number == 0 || libBodyNumber(o) == number) {
            interpretReturnInt(p, static_cast<int32_t>(interpretGetObjectHandle(o)));
            return;
        }
    }
    interpretReturnInt(p, 0);
}

// The name is looked up from the ship's quadrant, sector and system. The lookup also fills in a
// code, which is received here but not passed to the script.
void op_getSystemName(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = libShipArg(a[0], "getSystemName: invalid arg 1", "getSystemName: couldn't find ship");
    int code = 0;
    interpretReturnString(p, spaceGetSystemName(ship->quadrant, ship->sector, ship->system, &code));
}

// Pairs opcodes with the handlers above. The handlers are private to this file, so a new one stays
// unreachable until it has a row here. The rows are not in opcode order, so a lookup must not
// assume sorting.
constexpr ShipLibEntry kHandleFunctions[] = {
    {0x80A6, op_loadship},       {0x81ED, op_loadshipat},       {0x8133, op_loadshipstate},
    {0x80A8, op_loadobject},     {0x80AA, op_deleteobject},     {0x80AC, op_shipname},
    {0x80AD, op_shipsetplayer},  {0x80BE, op_shipshowview},     {0x80CF, op_findobj},
    {0x80DB, op_validShipHandle},
    {0x8142, op_validHandle},    {0x80E0, op_shipGetName},      {0x81B9, op_getShipName},
    {0x8165, op_objectGetName},  {0x810D, op_getObjRadius},     {0x8135, op_getPos},
    {0x8136, op_shipGetRelativePos}, {0x80AB, op_objectrange}, {0x80D9, op_InRangeOf},
    {0x80DA, op_IterateOver},    {0x812C, op_getplanet},        {0x813A, op_getSystemName},
};

}  // namespace

int32_t libBodyNumber(const WorldObject* object)
{
    // The third 32-bit field of the object's definition record.
    const void* definition = objmgrGetDefinition(object);
    if (definition == nullptr) {
        return 0;
    }
    int32_t number = 0;
    // Copied byte by byte, so the record needs no particular type or alignment. Offset 8 skips two
    // 32-bit fields. An object without a definition has already answered 0, which op_getplanet
    // never searches for among planets.
    std::memcpy(&number, static_cast<const char*>(definition) + 8, sizeof number);
    return number;
}

// Scripts hold handles as signed integers. The cast keeps the bits, so a handle with the top bit
// set, such as 0x80000001, survives although the script sees it as a negative number.
uint32_t libNeedHandle(const ScriptArg& arg, const char* message)
{
    return static_cast<uint32_t>(libNeedInt(arg, message));
}

// A null noShip makes a missing ship acceptable, and the caller must then check for null. With a
// message given, callers use the result unchecked.
Ship* libShipArg(const ScriptArg& arg, const char* argMessage, const char* noShip)
{
    Ship* ship = interpretGetShip(static_cast<uint32_t>(libNeedInt(arg, argMessage)));
    if (ship == nullptr && noShip != nullptr) {
        interpretError("%s", noShip);
    }
    return ship;
}

// Builds its message from the argument's position and the function's name, so callers need no text
// of their own for each argument.
int32_t libIntAt(const ScriptArg& arg, int position, const char* function)
{
    if (!scriptArgIsInt(arg)) {
        interpretError("Invalid int argument %d to %s.", position, function);
    }
    return scriptArgInt(arg);
}

// Only the tag is enforced here. A well-formed handle that names no ship comes back as null
// without an error, so callers must test the result.
Ship* libShipAt(const ScriptArg& arg, int position, const char* function)
{
    if (!scriptArgIsInt(arg)) {
        interpretError("Invalid ship argument %d to %s.", position, function);
    }
    return interpretGetShip(arg.value);
}

// The string counterpart of libIntAt: an argument that yields no text is reported by position and
// function name.
const char* libStringAt(ScriptProgram* program, const ScriptArg& arg, int position, const char* function)
{
    const char* text = interpretArgString(program, arg);
    if (text == nullptr) {
        interpretError("Invalid string argument %d to %s.", position, function);
    }
    return text;
}

ScriptOpHandler shipHandlesHandler(uint16_t code)
{
    return libFindHandler(kHandleFunctions, code);
}

// Asks the families in the order listed and takes the first handler found, so an opcode present in
// two families would go to the earlier one. Null means that none of them knows the code.
ScriptOpHandler shipLibraryHandler(uint16_t code)
{
    ScriptOpHandler (*const families[])(uint16_t) = {shipHandlesHandler, shipMovesHandler, shipSystemsHandler,
                                                     shipStateHandler, aiCommandHandler};
    for (auto family : families) {
        if (ScriptOpHandler h = family(code)) {
            return h;
        }
    }
    return nullptr;
}
