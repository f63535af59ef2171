// The scripts' warp and star-system functions: sending ships to warp, their destinations and
// arrival positions, the three warp procedures, system names by location, the mission's own
// list of system names, and the colour of the space view.
#include "game/script/lib_game.h"

#include "game/ai/core/rorders_warp.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/lib_ships.h"
#include "game/script/shipops.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/sky.h"
#include "game/space/warp.h"
#include "zwk/color.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Includes the closing zero, so a stored name has at most 31 characters.
constexpr size_t kSystemNameSize = 32;
using SystemName = std::array<char, kSystemNameSize>;

// The mission's list of system names; used by nothing else in the game.
std::vector<SystemName> g_systems;

// ship, system name[, planet], text: set the destination and engage warp.
void send_to_warp(ScriptProgram* p, bool withText)
{
    // Sized for the longer form; with three arguments a[3] is left unfilled, which is why each
    // test of it comes after withText.
    ScriptArg a[4];
    interpretPopArgs(p, a, withText ? 4 : 3);
    if (!scriptArgIsInt(a[0])) {
        interpretError("Invalid arg 1 to warp");
    }
    const char* name = interpretArgString(p, a[1]);
    if (name == nullptr) {
        interpretError("Invalid arg 2 to warp");
    }
    // The text must be a string that can be read, but it is used for nothing beyond this check.
    if (withText && interpretArgString(p, a[3]) == nullptr) {
        interpretError("Invalid arg 3 to warp");
    }
    if (!withText && !scriptArgIsInt(a[2])) {
        interpretError("Invalid arg 3 to warp");
    }
    // The planet of `warp` is taken whatever its tag.
    const int planet = static_cast<int>(a[2].value);
    int quadrant[3];
    int sector[3];
    int system[3];
    // The name is resolved before the ship handle, so a call with both wrong reports the system
    // name. The three arrays hold values only after a nonzero result, and the error must not
    // return for the lines below to be valid.
    if (spaceGetPositionByName(name, quadrant, sector, system) == 0) {
        interpretError("Invalid system name passed to warp.");
    }
    Ship* ship = interpretGetShip(a[0].value);
    if (ship == nullptr) {
        interpretError("Invalid ship handle passed to warp.");
    }
    // The destination has to be stored first: the call after it takes just the ship and works from
    // what is stored there.
    warpSetDestination(ship, quadrant, sector, system, planet);
    WarpToStoredDestination(ship);
}

void op_warp(ScriptProgram* p)
{
    send_to_warp(p, true);
}

void op_warpto(ScriptProgram* p)
{
    send_to_warp(p, false);
}

void op_setWarpName(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t planet = libNeedInt(a[2], "Invalid arg 3 given to setWarpName");
    const char* name = libNeedString(p, a[1], "Invalid arg 2 given to setWarpName");
    // Unlike warp and warpto, a handle without a ship is no error here; the null is caught by the
    // test below.
    Ship* ship = libShipArg(a[0], "Invalid arg 1 given to setWarpName", nullptr);
    // A ship on its way, or one held by a warp hook, keeps its destination.
    if (ship == nullptr || (ship->flags & kShipWarpDrive) != 0 || (ship->flags2 & 0x180u) != 0) {
        return;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    // A name that is not found is a way to cancel: the ship loses its destination instead of
    // keeping the old one.
    if (spaceGetPositionByName(name, quadrant, sector, system) != 0) {
        warpSetDestination(ship, quadrant, sector, system, planet);
    } else {
        warpClearDestination(ship);
    }
}

// Nine location ints from args[0..8]: quadrant, sector, system.
void location_args(const ScriptArg* args, int quadrant[3], int sector[3], int system[3])
{
    int values[9];
    // Runs downward so that the last bad argument is met first, as in the functions that check
    // their arguments one by one.
    for (int i = 8; i >= 0; --i) {
        values[i] = libNeedInt(args[i], "Invalid arg given to getWarpQSSName");
    }
    // Splits the nine values into runs of three: 0 to 2 are the quadrant, 3 to 5 the sector and 6
    // to 8 the system.
    for (int i = 0; i < 3; ++i) {
        quadrant[i] = values[i];
        sector[i] = values[3 + i];
        system[i] = values[6 + i];
    }
}

void op_setwarpqss(ScriptProgram* p)
{
    // The ship is a[0], the location a[1] to a[9] and the planet a[10], hence the a + 1 passed to
    // location_args.
    ScriptArg a[11];
    interpretPopArgs(p, a, 11);
    const int32_t planet = libNeedInt(a[10], "Invalid planet given to getWarpQSSName");
    int quadrant[3];
    int sector[3];
    int system[3];
    location_args(a + 1, quadrant, sector, system);
    // The ship's tag is not checked.
    warpSetDestination(interpretGetShip(a[0].value), quadrant, sector, system, planet);
}

// The three triples of the record a destination reference names; false when it names none.
bool referenced_location(uint32_t reference, int quadrant[3], int sector[3], int system[3])
{
    // The record is laid out as nine ints in the order location_args uses. On false the three
    // arrays are left as they were, so a caller must test the result before reading them.
    const int* record = warpDestinationByReference(reference);
    if (record == nullptr) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        quadrant[i] = record[i];
        sector[i] = record[3 + i];
        system[i] = record[6 + i];
    }
    return true;
}

void op_setwarptarget(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t planet = libNeedInt(a[2], "Invalid arg 3 given to setwarptarget");
    const uint32_t reference = static_cast<uint32_t>(libNeedInt(a[1], "Invalid arg 2 given to setwarptarget"));
    Ship* ship = interpretGetShip(libNeedHandle(a[0], "Invalid arg 1 given to setwarptarget"));
    // The triples are copied first: the referenced record may be the ship's own, which setting
    // a destination frees.
    int quadrant[3];
    int sector[3];
    int system[3];
    // An unknown ship or a reference without a record leaves the ship's destination alone, with no
    // error.
    if (ship != nullptr && referenced_location(reference, quadrant, sector, system)) {
        warpSetDestination(ship, quadrant, sector, system, planet);
    }
}

void op_getWarpTargetName(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const uint32_t reference = static_cast<uint32_t>(libNeedInt(a[0], "Invalid arg 1 to getWarpTargetName"));
    int quadrant[3];
    int sector[3];
    int system[3];
    // No record, or no system at its place: the int 0.
    interpretReturnString(p, referenced_location(reference, quadrant, sector, system)
                                 ? spaceGetSystemNameAt(quadrant, sector, system)
                                 : nullptr);
}

void op_getWarpQSSName(ScriptProgram* p)
{
    ScriptArg a[9];
    interpretPopArgs(p, a, 9);
    int quadrant[3];
    int sector[3];
    int system[3];
    location_args(a, quadrant, sector, system);
    // Looks the system up from the script's numbers alone; no ship or stored destination is
    // involved.
    interpretReturnString(p, spaceGetSystemNameAt(quadrant, sector, system));
}

void op_shipgetwarpname(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = libShipArg(a[0], "Invalid arg 1 given to shipgetwarpname", nullptr);
    interpretReturnString(p, ship != nullptr ? interpretWarpName(ship) : nullptr);
}

void op_getWarpTargetPlanet(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship =
        libShipArg(a[0], "Invalid arg 1 given to getWarpTargetPlanet", "Invalid Ship passed to getwarptargetplanet");
    // No null test is needed, since a missing ship has already ended in the run error whose
    // message is given above.
    interpretReturnInt(p, interpretWarpTargetPlanet(ship));
}

void warp_call(ScriptProgram* p, int which, const char* message)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The three warp procedures differ only in which. The program is handed over with the script's
    // int, so the setting is tied to the program that made it.
    warpSetCallback(which, p, libNeedInt(a[0], message));
}

void op_prewarp(ScriptProgram* p)
{
    warp_call(p, kWarpCallPreWarp, "Invalid arg 1 to prewarp");
}

void op_setwarpsuccess(ScriptProgram* p)
{
    warp_call(p, kWarpCallSuccess, "Invalid arg 1 to setwarpsuccess");
}

void op_setwarpcomplete(ScriptProgram* p)
{
    warp_call(p, kWarpCallComplete, "Invalid arg 1 to setwarpcomplete");
}

void op_setwarpposition(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const float z = interpretArgNumber(a[3], "moveobject");
    const float y = interpretArgNumber(a[2], "moveobject");
    const float x = interpretArgNumber(a[1], "moveobject");
    const uint32_t handle = libNeedHandle(a[0], "Invalid object type given to moveobject");
    // A result of 0 means that the handle led to no ship, which is a run error here.
    if (interpretSetWarpOffset(handle, x, y, z) == 0) {
        interpretError("setwarpposition: Couldn't find ship\n");
    }
}

// The reference is checked and not otherwise used: the offset is the position itself.
int warp_offset(uint32_t target, uint32_t, float dx, float dy, float dz)
{
    // Has the parameter list libPlaceAtOffset calls for, which is why the reference is still
    // accepted.
    return interpretSetWarpOffset(target, dx, dy, dz);
}

void op_setWarpPositionOffset(ScriptProgram* p)
{
    libPlaceAtOffset(p, "setWarpPositionOffset", warp_offset);
}

void op_setwarppositionbetween(ScriptProgram* p)
{
    libPlaceBetween(p, interpretSetWarpBetween);
}

void op_shipGetWarpPos(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t axis = libNeedInt(a[1], "invalid arg 1 go shipGetWarpPos");
    const uint32_t handle = libNeedHandle(a[0], "invalid arg 2 go shipGetWarpPos");
    // The cast lets one comparison refuse both ends: -1 becomes 4294967295 and fails like 3 does.
    // It must come before warpPosition is indexed.
    if (static_cast<uint32_t>(axis) > 2u) {
        interpretError("shipGetWarpPos: invalid axis %d", static_cast<int>(axis));
    }
    const Ship* ship = interpretGetShip(handle);
    if (ship == nullptr) {
        interpretError("shipGetWarpPos: Couldn't find ship\n");
    }
    interpretReturnFloat(p, ship->warpPosition[axis]);
}

// The text of a name argument of the system list: a string, else the run error; null when the
// string names no text.
const char* list_name(ScriptProgram* p, const char* message)
{
    // Pops the one argument itself, so the list functions below must not pop again. An argument
    // that is not a string is a run error, but a string without text comes back as null for the
    // caller to handle.
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    if (!scriptArgIsString(a[0])) {
        interpretError("%s", message);
    }
    return interpretArgString(p, a[0]);
}

std::vector<SystemName>::iterator find_system(const char* name)
{
    // Finds the first entry that matches exactly, upper and lower case being different. The name
    // must not be null; the callers test for that first.
    return std::find_if(g_systems.begin(), g_systems.end(),
                        [name](const SystemName& entry) { return std::strcmp(entry.data(), name) == 0; });
}

void op_warpaddsys(ScriptProgram* p)
{
    const char* name = list_name(p, "Invalid arg1 passed to warpaddsys");
    if (name == nullptr) {
        return;
    }
    // Zeroed first and filled to at most 31 characters, so the last byte stays 0 and the text is
    // terminated even when strncpy cuts it: a name of 40 characters is kept as its first 31.
    SystemName entry{};
    std::strncpy(entry.data(), name, kSystemNameSize - 1);
    // Nothing checks for a name already listed, so adding one twice gives two entries.
    g_systems.push_back(entry);
}

void op_warpQuerySys(ScriptProgram* p)
{
    const char* name = list_name(p, "Invalid arg1 passed to warpQuerySys");
    // The null test must stay on the left, because find_system would pass a null name to strcmp.
    interpretReturnInt(p, name != nullptr && find_system(name) != g_systems.end() ? 1 : 0);
}

void op_warpdelsys(ScriptProgram* p)
{
    const char* name = list_name(p, "Invalid arg1 passed to warpdelsys");
    if (name == nullptr) {
        return;
    }
    const auto it = find_system(name);
    if (it == g_systems.end()) {
        return;
    }
    // Removes one entry, the first match; a name added twice is still listed once afterwards.
    // Later entries move down, so their indices change.
    g_systems.erase(it);
    if (g_systems.empty()) {
        // The vector keeps its memory when the last entry is erased, so the shared clear is used
        // to release it.
        warpSystemListClear();
    }
}

void op_warpclearsys(ScriptProgram*)
{
    warpSystemListClear();
}

// A colour component scaled to 0..31; values outside 0..1 are held to the ends of the range.
int colour_level(float component)
{
    // The product is cut toward zero and then clamped: 0.5 gives 15 (from 15.5), 1.0 gives 31, 2.0
    // is held at 31 and -0.5 at 0. Full strength therefore needs a component of at least 1.
    return std::clamp(static_cast<int>(component * 31.0f), 0, 31);
}

void op_spacesetcolor(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int r = colour_level(interpretArgNumber(a[0], "spacesetcolor"));
    const int g = colour_level(interpretArgNumber(a[1], "spacesetcolor"));
    const int b = colour_level(interpretArgNumber(a[2], "spacesetcolor"));
    int index = 0;
    // Black skips the table and uses index 0 directly. Otherwise the levels are packed five bits
    // each with red on top: 31, 0, 15 gives 31744 + 15 = 31759, and the largest key is 32767.
    if (r != 0 || g != 0 || b != 0) {
        index = color_rgb555_table()[(r << 10) | (g << 5) | b];
    }
    spaceSetAtmosphereView(index);
}

void op_getsystembodynumber(ScriptProgram* p)
{
    // Takes no arguments, so nothing is popped. The search gives one sun, and a system without any
    // answers 0.
    const WorldObject* sun = objmgrFindByType(nullptr, kObjTypeSun);
    interpretReturnInt(p, sun != nullptr ? libBodyNumber(sun) : 0);
}

// Pairs function codes with their handlers, in no order of code. A handler that is not listed here
// cannot be reached by a script.
constexpr ShipLibEntry kWarpFunctions[] = {
    {0x80D0, op_warp},
    {0x8149, op_warpto},
    {0x8106, op_setWarpName},
    {0x8108, op_setwarpqss},
    {0x8105, op_setwarptarget},
    {0x8104, op_getWarpTargetName},
    {0x8107, op_getWarpQSSName},
    {0x8129, op_shipgetwarpname},
    {0x811F, op_getWarpTargetPlanet},
    {0x813F, op_prewarp},
    {0x812D, op_setwarpsuccess},
    {0x8139, op_setwarpcomplete},
    {0x8130, op_setwarpposition},
    {0x812E, op_setWarpPositionOffset},
    {0x812F, op_setwarppositionbetween},
    {0x8134, op_shipGetWarpPos},
    {0x816E, op_warpaddsys},
    {0x816F, op_warpQuerySys},
    {0x8170, op_warpdelsys},
    {0x8171, op_warpclearsys},
    {0x8168, op_spacesetcolor},
    {0x812B, op_getsystembodynumber},
};

}  // namespace

ScriptOpHandler warpFunctionsHandler(uint16_t code)
{
    return libFindHandler(kWarpFunctions, code);
}

int warpSystemListCount()
{
    // Also the upper bound for warpSystemListEntry, whose valid indices run from 0 to this count
    // minus 1.
    return static_cast<int>(g_systems.size());
}

const char* warpSystemListEntry(int index)
{
    if (index < 0 || index >= warpSystemListCount()) {
        return nullptr;
    }
    // The pointer leads into the list itself, which still owns the text. Adding, deleting or
    // clearing names can leave it dangling, so copy the text if it must last longer.
    return g_systems[static_cast<size_t>(index)].data();
}

void warpSystemListClear()
{
    // Swapping with an empty temporary frees the storage as well as the entries, which a plain
    // clear() need not do. Pointers got from warpSystemListEntry end here.
    std::vector<SystemName>().swap(g_systems);
}
