// The scripts' functions for a ship's state: destroying it, the flags by which the game treats it,
// its alert level, its scan procedure, its AI plan and orientation, its tractor beam, and how the
// player's ship died.
#include "game/script/lib_ships.h"

#include "game/ai/core/aicommand.h"
#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/shipops.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_update.h"

namespace {

// Each mask is a single bit, 0x200000 being bit 21 and 0x10000000 bit 28, so the two setters below
// never name the same flag.
constexpr uint32_t kShipFriendly = 0x200000;
constexpr uint32_t kShipUnscannable = 0x10000000;

// Gives shipSetFlags the (Ship*, int) shape that flag_ship calls through, so a plain flag takes
// the same route as shipSetIdentified and shipSetHidden, which are passed directly.
void set_friendly(Ship* ship, int on)
{
    shipSetFlags(ship, on, kShipFriendly, 0);
}

void set_unscannable(Ship* ship, int on)
{
    shipSetFlags(ship, on, kShipUnscannable, 0);
}

// The ship of a handle argument that must name one; noShipFormat takes the handle as "%d".
Ship* need_ship(const ScriptArg& a, const char* argMessage, const char* noShipFormat)
{
    // The handle is kept beside the ship because the error prints it. It prints as a signed
    // number, so 0x80000005 shows as -2147483643.
    const uint32_t handle = libNeedHandle(a, argMessage);
    Ship* ship = interpretGetShip(handle);
    // Callers use the result without a null test, so they depend on interpretError ending the run
    // here.
    if (ship == nullptr) {
        interpretError(noShipFormat, static_cast<int>(handle));
    }
    return ship;
}

void op_blowShipUp(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    Ship* ship = need_ship(a[0], "Invalid arg 1 to blowShitUp, oops, thats blowShipUp",
                           "Invalid ship handle passed to blowShipUp. (%d)");
    // Zero means the ship could not be blown up and is a run error. The script gets no result
    // value from this call.
    if (interpretBlowShipUp(ship) == 0) {
        interpretError("blowShipUp:  age of ship invalid.");
    }
}

// Sets or clears a flag of a ship through its setter; noShip null lets a missing ship pass quietly.
void flag_ship(ScriptProgram* p, void (*set)(Ship*, int), const char* onMessage, const char* shipMessage,
               const char* noShip)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // The switch is checked before the ship, so a call with both arguments wrong reports this one.
    // Setters get exactly 0 or 1: a script's 5 or -1 arrives as 1.
    const int32_t on = libNeedInt(a[1], onMessage);
    if (Ship* ship = libShipArg(a[0], shipMessage, noShip)) {
        set(ship, on != 0 ? 1 : 0);
    }
}

void op_shipSetIdentified(ScriptProgram* p)
{
    flag_ship(p, shipSetIdentified, "Invalid arg 2 given to shipSetIdentified", "Invalid arg 1 given to shipSetIdentified",
              "shipSetIdentified: Couldn't find ship\n");
}

void op_shipsetfriendly(ScriptProgram* p)
{
    flag_ship(p, set_friendly, "Invalid arg 2 given to shipsetfriendly", "Invalid arg 1 given to shipsetfirendly",
              "Invalid Ship passed to shipsetfriendly");
}

// Passes no missing-ship message, so hiding a ship that is gone does nothing, where the
// identified, friendly and unscannable functions raise a run error.
void op_shipsethidden(ScriptProgram* p)
{
    // The drawing pass leaves hidden ships out.
    flag_ship(p, shipSetHidden, "invalid arg 2 to shipsethidden", "invalid arg 1 to shipsethidden", nullptr);
}

void op_shipsetunscannable(ScriptProgram* p)
{
    flag_ship(p, set_unscannable, "shipsetunscannable: invalid arg 2", "shipsetunscannable: invalid arg 1",
              "shipsetunscannable: couldn't get ship");
}

void op_shipSetAlertStatus(ScriptProgram* p)
{
    // Checks its arguments and the ship, and sets nothing: the alert level follows the systems.
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // Both results are dropped. The calls matter for their run errors, which still catch a bad
    // argument or a handle without a ship.
    libNeedInt(a[1], "Invalid arg 2 given to shipSetAlertStatus");
    libShipArg(a[0], "Invalid arg 1 given to shipSetAlertStatus", "shipSetAlertStatus: Couldn't find ship\n");
}

void op_shipGetAlertStatus(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship =
        libShipArg(a[0], "Invalid arg 1 given to shipGetAlertStatus", "shipGetAlertStatus: couldn't find ship\n");
    // Green (0) reads 3, yellow 2, red 1, anything else 0.
    const int32_t level = shipGetAlertLevel(ship);
    // The range test guards the subtraction: a level of 5 gives 0 instead of 3 - 5 = -2.
    interpretReturnInt(p, level >= 0 && level <= 2 ? 3 - level : 0);
}

void op_shipsetscan(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t procedure = libNeedInt(a[1], "invalid arg 2 to shipsetscan");
    if (Ship* ship = libShipArg(a[0], "invalid arg 1 to shipsetscan", nullptr)) {
        // The program goes along with the procedure number, since the number alone does not say
        // which script it came from.
        shipSetScanProcedure(ship, p, procedure);
    }
}

void op_shipGetAIPlanName(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    Ship* ship = libShipArg(a[0], "Invalid arg to shipGetAIPlanName.  Must be an integer.", nullptr);
    // A missing ship is no error here: the call still hands back a result, with null in place of
    // the name.
    interpretReturnString(p, ship != nullptr ? aiGetCurrentPlanName(ship) : nullptr);
}

void op_shipGetOrientationText(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    Ship* ship = libShipArg(a[0], "Invalid arg to shipGetAIPlanName.  Must be an integer.", nullptr);
    // Starts as an empty string, so the buffer holds valid text even before aiOrientationText
    // fills it.
    char text[256] = "";
    if (ship != nullptr) {
        aiOrientationText(ship, text);
    }
    interpretReturnString(p, ship != nullptr ? text : nullptr);
}

void op_manualtractoron(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const uint32_t target = libNeedHandle(a[1], "Invalid arg 2 type given to manual tractor on");
    // Checked here only for its type, so that a first argument that is no int is reported before
    // either handle is looked up. need_ship reads it again below, and its empty message is never
    // needed because this check has passed.
    libNeedHandle(a[0], "Invalid arg 1 type given to manual tractor on");
    // Only a handle with the top bit set is looked up as a ship. Something like 0x12 becomes null
    // without a lookup and gets the same error as a ship handle that names nothing.
    Ship* other = (target & 0x80000000u) != 0 ? interpretGetShip(target) : nullptr;
    if (other == nullptr) {
        interpretError("Invalid targ handle (%d) passed to manual tractor on. must be a ship!", static_cast<int>(target));
    }
    Ship* ship = need_ship(a[0], "", "Invalid ship handle (%d) passed to manual tractor on");
    interpretTractorShip(ship, other);
}

void op_manualtractoroff(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    Ship* ship = need_ship(a[0], "Invalid arg type given to manual tractor off",
                           "Invalid ship handle (%d) passed to manual tractor off");
    interpretTractorRelease(ship, 0);
}

// The handle of the other end of a beam, 0 for none.
void tractor_link(ScriptProgram* p, bool holding)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship =
        need_ship(a[0], holding ? "Invalid arg type given to isTractoring (!int)" : "Invalid arg type given to isTractored (!int)",
                  holding ? "Invalid ship handle (%d) passed to istractoring" : "Invalid ship handle (%d) passed to istractored");
    // One body serves both directions: the ship this one holds, or the ship that holds this one.
    const Ship* other = holding ? ship->tractorTarget : ship->tractoredBy;
    // No beam is an ordinary answer and must leave before the lookup, because a 0 from
    // interpretFindShipHandle below means a linked ship without a handle, which is an error.
    if (other == nullptr) {
        interpretReturnInt(p, 0);
        return;
    }
    const uint32_t result = interpretFindShipHandle(other);
    if (result == 0) {
        interpretError(holding ? "target resolves to invalid handle for ship (%s) in isTractoring"
                               : "target resolves to invalid handle for ship (%s) in isTractored",
                       ship->name);
    }
    // The handle's bits are kept in a signed int, so one with the top bit set reads as negative in
    // the script. A test for a beam has to compare with 0, not ask for more than 0.
    interpretReturnInt(p, static_cast<int32_t>(result));
}

void op_isTractoring(ScriptProgram* p)
{
    tractor_link(p, true);
}

void op_isTractored(ScriptProgram* p)
{
    tractor_link(p, false);
}

// Takes no arguments, so nothing is popped before the result is returned.
void op_getPlayerDeathCause(ScriptProgram* p)
{
    interpretReturnInt(p, shipGetPlayerDeathCause());
}

// libFindHandler walks this table from the start and takes the first match, so the rows need no
// order, but a repeated opcode would hide the later row. A new function is out of reach until it
// has a row here.
constexpr ShipLibEntry kStateFunctions[] = {
    {0x80E3, op_blowShipUp},          {0x811C, op_shipSetIdentified},   {0x811E, op_shipsetfriendly},
    {0x8125, op_shipsethidden},       {0x813E, op_shipsetunscannable},  {0x811B, op_shipSetAlertStatus},
    {0x811A, op_shipGetAlertStatus},  {0x8126, op_shipsetscan},         {0x81BA, op_shipGetAIPlanName},
    {0x8247, op_shipGetOrientationText}, {0x80EB, op_manualtractoron}, {0x80EC, op_manualtractoroff},
    {0x80ED, op_isTractoring},        {0x80EE, op_isTractored},         {0x817E, op_getPlayerDeathCause},
};

}  // namespace

// Answers null for an opcode outside the table, which tells the caller that another family has to
// be asked.
ScriptOpHandler shipStateHandler(uint16_t code)
{
    return libFindHandler(kStateFunctions, code);
}
