// The scripts' functions that register procedures the game calls back (ship and AI events,
// system use, activation and failure, entering and leaving star systems, verbal orders, leaving
// the mission), fill a ship's hail list and set the messages its systems, its death and its
// disablement are announced with.
#include "game/script/lib_game.h"

#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/lib_ships.h"
#include "game/script/shipops.h"
#include "game/base/driver.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/station/verbal.h"

namespace {

// The pair a function stores: the caller and the procedure.
using PairSetter = void (*)(uint32_t handle, ScriptProgram* program, int32_t procedure);

// ship (handle, or 0 for the default handler), procedure.
void ship_event(ScriptProgram* p, ShipScriptEvent event, PairSetter set, const char* name)
{
    // a[0] holds the script's first argument and a[1] its second, which is how the messages number
    // them.
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // Checks run from the last argument to the first, so a call with two bad arguments reports arg
    // 2. The values are used further down without another test, so this relies on interpretError
    // not returning.
    if (!scriptArgIsInt(a[1])) {
        interpretError("Invalid arg 2 to %s", name);
    }
    if (!scriptArgIsInt(a[0])) {
        interpretError("Invalid arg 1 to %s", name);
    }
    const uint32_t handle = a[0].value;
    if (handle == 0) {
        // Handle 0 never reaches the setter. The default is filed by event instead of by ship,
        // which is why callers pass both an event and a setter.
        interpretSetDefaultShipHandler(event, p, scriptArgInt(a[1]));
        return;
    }
    set(handle, p, scriptArgInt(a[1]));
}

void op_shipdeathhandler(ScriptProgram* p)
{
    // The event constant serves handle 0 and the setter serves other handles, so both must mean
    // the same event. If they differed, a script's default and its per-ship handlers would answer
    // different events. The same holds for the four functions that follow.
    ship_event(p, kShipEventDeath, interpretSetDeathHandler, "shipdeathhandler");
}

void op_shipdamagehandler(ScriptProgram* p)
{
    ship_event(p, kShipEventDamage, interpretSetDamageHandler, "shipdamagehandler");
}

void op_shipdisablehandler(ScriptProgram* p)
{
    ship_event(p, kShipEventDisable, interpretSetDisableHandler, "shipdisablehandler");
}

void op_shipdeletehandler(ScriptProgram* p)
{
    ship_event(p, kShipEventDelete, interpretSetDeleteHandler, "shipdeletehandler");
}

void op_boardedhandler(ScriptProgram* p)
{
    ship_event(p, kShipEventBoarded, interpretSetBoardedHandler, "boardedhandler");
}

void op_addEventHandlerToShip(ScriptProgram* p)
{
    // Here the script names the event with a string instead of each event having its own function.
    // Handle 0 gets no branch of its own and goes on to interpretAddEventHandlerToShip like other
    // handles.
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t procedure = libNeedInt(a[2], "Invalid arg 3 to addEventHandlerToShip");
    const char* event = libNeedString(p, a[1], "Invalid arg 2 to addEventHandlerToShip");
    const uint32_t handle = libNeedHandle(a[0], "Invalid arg 1 to addEventHandlerToShip");
    // A null result means success; otherwise it is the error text. Printing it through "%s" keeps
    // a percent sign in that text from being read as a format.
    if (const char* failure = interpretAddEventHandlerToShip(handle, event, p, procedure)) {
        interpretError("%s", failure);
    }
}

using ResourcePairSetter = const char* (*)(uint32_t, const char*, ScriptProgram*, int32_t);

// ship, system name, procedure: the first system of that name gets the pair; an unknown name
// stores nothing and reports nothing.
void resource_pair(ScriptProgram* p, ResourcePairSetter set, const char* name)
{
    // Shared by the use and activate handlers, which differ only in the setter and in the name
    // shown in errors.
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    if (!scriptArgIsInt(a[2])) {
        interpretError("Invalid arg 3 to %s", name);
    }
    const char* resource = interpretArgString(p, a[1]);
    if (resource == nullptr) {
        interpretError("Invalid arg 2 to %s", name);
    }
    if (!scriptArgIsInt(a[0])) {
        interpretError("Invalid arg 1 to %s", name);
    }
    // A ship that lacks the system stores nothing and reports nothing; bad handles are errors.
    Ship* ship = interpretLookupShip(a[0].value);
    // Only a ship that was found and lacks the system leaves quietly here. When the lookup gives
    // null, the call goes on to the setter, whose failure text then becomes the script error.
    if (ship != nullptr && shipFindSystem(ship, resource) == nullptr) {
        return;
    }
    // The setter takes the handle and not the ship found above, so it does its own lookup; the
    // pointer served only for the test of the system's name.
    if (const char* failure = set(a[0].value, resource, p, scriptArgInt(a[2]))) {
        interpretError("%s", failure);
    }
}

void op_setusehandler(ScriptProgram* p)
{
    resource_pair(p, setUseHandlerInterpret, "setusehandler");
}

void op_setactivatehandler(ScriptProgram* p)
{
    resource_pair(p, setActivateHandlerInterpret, "setactivatehandler");
}

// Unlike setusehandler, this takes no system name: one procedure is stored for the ship as a
// whole.
void op_shipresourcefail(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t procedure = libNeedInt(a[1], "Invalid arg 2 given to shipresourcefail");
    const uint32_t handle = libNeedHandle(a[0], "Invalid arg 1 given to shipresourcefail");
    shipSetResourceEventProcedure(interpretGetShip(handle), p, procedure);
}

void op_shipalerthandler(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int32_t procedure = libNeedInt(a[0], "Invalid arg 1 given to shipalerthandler");
    // Procedure 0 is sent with a null program, the same empty pair that op_clearverbalhandler
    // sends, so a script clears the alert handler by passing 0.
    interpretSetAlertHandler(procedure != 0 ? p : nullptr, procedure);
}

// system name, procedure; both functions report with the enter function's name.
void system_call(ScriptProgram* p, bool enter)
{
    // The flag picks only the setter at the end; entering and leaving take the same arguments and
    // go through the same checks.
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t procedure = libNeedInt(a[1], "Invalid arg 2 to reg.solarsystem");
    const char* system = libNeedString(p, a[0], "Invalid arg 1 to reg.solarsystem");
    if (enter) {
        spaceSetEnterCallback(system, p, procedure);
    } else {
        spaceSetLeaveCallback(system, p, procedure);
    }
}

void op_reg_solarsystem(ScriptProgram* p)
{
    system_call(p, true);
}

void op_reg_solarsystemexit(ScriptProgram* p)
{
    system_call(p, false);
}

void op_setdefaultentercall(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The argument is checked while the call's parameters are being worked out, so a bad one is
    // reported before spaceSetDefaultEnterCall is entered.
    spaceSetDefaultEnterCall(p, libNeedInt(a[0], "Invalid arg 1 to setdefaultentercall"));
}

void op_setdefaultexitcall(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    spaceSetDefaultExitCall(p, libNeedInt(a[0], "Invalid arg 1 to setdefaultexitcall"));
}

void op_setverbalhandler(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    verbalSetScriptHook(p, libNeedInt(a[0], "Invalid arg to setverbalhandler"));
}

// Takes nothing from the script and sends a null program with procedure 0. Two function codes in
// the table lead here, so a change affects both.
void op_clearverbalhandler(ScriptProgram*)
{
    verbalSetScriptHook(nullptr, 0);
}

void op_SetExitMissionCallback(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int32_t procedure = libNeedInt(a[0], "Invalid arg 1 given to SetExitMissionCallback");
    // The value is checked as a signed integer and handed over unsigned with its bits unchanged:
    // -1 would arrive as 0xFFFFFFFF.
    keySetExitProgram(p, static_cast<uint32_t>(procedure));
}

// ---- Hails ----

// The ship's hail list gains (or loses) the target: a ship as kind 1, a world object as kind 2.
void hail(ScriptProgram* p, bool add)
{
    const char* name = add ? "addhail" : "removehail";
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    if (!scriptArgIsInt(a[1])) {
        interpretError("Invalid arg 2 to %s", name);
    }
    if (!scriptArgIsInt(a[0])) {
        interpretError("Invalid arg 1 to %s", name);
    }
    // The first argument is the ship whose list changes, and it has to be a ship; world objects
    // are accepted only as the target.
    Ship* ship = interpretGetShip(a[0].value);
    if (ship == nullptr) {
        interpretError("Can't find ship pointer in %s.", name);
    }
    // The target is tried as a ship first and as a world object only if that fails, so a handle
    // that names a ship gets kind 1. Adding and removing share this lookup, so removehail arrives
    // at the kind addhail stored as long as the handle still resolves the same way.
    void* target = interpretGetShip(a[1].value);
    int kind = 1;
    if (target == nullptr) {
        target = interpretFindObj(a[1].value);
        kind = 2;
    }
    if (target == nullptr) {
        interpretError("Couldn't make out what targ was in %s.", name);
    }
    if (add) {
        addCommEntry(ship, target, kind);
    } else {
        commListRemove(ship, target, kind);
    }
}

void op_addhail(ScriptProgram* p)
{
    hail(p, true);
}

void op_removehail(ScriptProgram* p)
{
    hail(p, false);
}

// No arguments are popped, because both ends of the hail are fixed: the player's ship and the ship
// named "External Camera". A script has to call this while both exist, or it gets an error.
void op_addsolmarchhail(ScriptProgram*)
{
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        interpretError("Can't find player ship pointer in addsolmarchhail.");
    }
    Ship* camera = interpretFindShipPointerByName("External Camera");
    if (camera == nullptr) {
        interpretError("Couldn't make out what targ was in addsolmarchhail.");
    }
    // The camera is itself a Ship, hence kind 1, as in hail().
    addCommEntry(player, camera, 1);
}

// ---- Messages of a ship's systems ----

// Pops count string arguments at the given positions (1-based), last first, each checked with
// "Invalid arg %d given to <name>".
const char* message_text(ScriptProgram* p, const ScriptArg& a, int position, const char* name)
{
    // Nothing is popped here. The caller has already taken the arguments and passes one of them
    // with its 1-based position, so a[5] goes with position 6. Null from interpretArgString is
    // treated as a wrong type.
    const char* text = interpretArgString(p, a);
    if (text == nullptr) {
        interpretError("Invalid arg %d given to %s", position, name);
    }
    return text;
}

// The integer counterpart of message_text, with the same message and the same rule: the position
// is the array index plus one.
int32_t message_int(const ScriptArg& a, int position, const char* name)
{
    if (!scriptArgIsInt(a)) {
        interpretError("Invalid arg %d given to %s", position, name);
    }
    return scriptArgInt(a);
}

void op_shipsetdefaultmessage(ScriptProgram* p)
{
    const char* name = "shipsetdefaultmessage";
    ScriptArg a[6];
    interpretPopArgs(p, a, 6);
    // Arguments are read from sixth to first, so the last bad one is the one reported. The three
    // texts still reach shipAddDefaultMessage in script order, as a[3], a[4] and a[5].
    const char* third = message_text(p, a[5], 6, name);
    const char* second = message_text(p, a[4], 5, name);
    const char* first = message_text(p, a[3], 4, name);
    const int32_t row = message_int(a[2], 3, name);
    const char* resource = message_text(p, a[1], 2, name);
    const int32_t handle = message_int(a[0], 1, name);
    // Ship 0, and a handle naming no ship, address the tables shared by enemy ships.
    shipAddDefaultMessage(interpretGetShip(static_cast<uint32_t>(handle)), resource, row, first, second, third);
}

void op_shipSetDbaseIndexMsg(ScriptProgram* p)
{
    const char* name = "shipSetDbaseIndexMsg";
    ScriptArg a[7];
    interpretPopArgs(p, a, 7);
    const char* third = message_text(p, a[6], 7, name);
    // The index stands between the second and third texts in the script's call, so the third text
    // is argument 7 here and not 6. The final call keeps that order: second, index, third.
    const int32_t index = message_int(a[5], 6, name);
    const char* second = message_text(p, a[4], 5, name);
    const char* first = message_text(p, a[3], 4, name);
    const int32_t row = message_int(a[2], 3, name);
    const char* resource = message_text(p, a[1], 2, name);
    const int32_t handle = message_int(a[0], 1, name);
    shipSetDbaseIndexMsg(interpretGetShip(static_cast<uint32_t>(handle)), resource, row, first, second, index, third);
}

void op_shipflushdefaultmessage(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const uint32_t handle = libNeedHandle(a[0], "Invalid arg 1 given to shipflushdefaultmessage");
    // Handle 0, which op_shipsetdefaultmessage uses for the shared tables, ends here without an
    // error, so this function never flushes those tables. Another handle that finds no ship is an
    // error.
    if (handle == 0) {
        return;
    }
    Ship* ship = interpretGetShip(handle);
    if (ship == nullptr) {
        interpretError("shipSetDefaultMessage: Couldn't find ship pointer");
    }
    shipFlushReportSets(ship);
}

// ship, actor, message, file: the record that announces the ship's death (or disablement).
void message_record(ScriptProgram* p, bool death)
{
    // The flag chooses the name in the messages and the setter at the end; the four arguments are
    // read alike for both records.
    const char* name = death ? "shipsetdeathmsg" : "shipsetdisabledmsg";
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const char* file = interpretArgString(p, a[3]);
    if (file == nullptr) {
        interpretError("Error: invalid file    (arg 4) passed to %s", name);
    }
    const char* message = interpretArgString(p, a[2]);
    if (message == nullptr) {
        interpretError("Error: invalid message (arg 3) passed to %s", name);
    }
    const char* actor = interpretArgString(p, a[1]);
    if (actor == nullptr) {
        interpretError("Error: invalid actor   (arg 2) passed to %s", name);
    }
    if (!scriptArgIsInt(a[0])) {
        interpretError("Error: invalid ship    (arg 1) passed to %s", name);
    }
    // The record belongs to one ship and has no shared table behind it, so a handle that finds no
    // ship is an error here, unlike in op_shipsetdefaultmessage.
    Ship* ship = interpretGetShip(a[0].value);
    if (ship == nullptr) {
        interpretError("Error: ship not valid (%s)", name);
    }
    if (death) {
        interpretSetDeathMsg(ship, actor, message, file);
    } else {
        interpretSetDisabledMsg(ship, actor, message, file);
    }
}

void op_shipsetdeathmsg(ScriptProgram* p)
{
    message_record(p, true);
}

void op_shipsetdisabledmsg(ScriptProgram* p)
{
    message_record(p, false);
}

void op_setplayershipmessages(ScriptProgram* p)
{
    // Not type-checked: anything but a string is no text.
    ScriptArg a[6];
    // The six arguments are popped before the player is looked up, so the script's stack is left
    // the same whether or not there is a player ship. Without one, nothing is stored and nothing
    // is reported.
    interpretPopArgs(p, a, 6);
    const char* t[6];
    for (int i = 0; i < 6; ++i) {
        t[i] = interpretArgOptionalString(p, a[i]);
    }
    if (Ship* player = shipGetPlayer()) {
        shipSetMessagePair(player, t[0], t[1], t[2], t[3], t[4], t[5]);
    }
}

// The handlers are private to this file, so a row here is what makes one reachable from a script.
// Rows are grouped by subject and not sorted by code, so a lookup must not assume ascending order.
// Codes 0x820B and 0x820C share one handler.
constexpr ShipLibEntry kEventFunctions[] = {
    {0x80CD, op_shipdeathhandler},      {0x80CE, op_shipdamagehandler},     {0x80FB, op_shipdisablehandler},
    {0x813C, op_shipdeletehandler},     {0x81FA, op_boardedhandler},        {0x8236, op_addEventHandlerToShip},
    {0x80C9, op_setusehandler},         {0x80CA, op_setactivatehandler},    {0x8117, op_shipresourcefail},
    {0x811D, op_shipalerthandler},      {0x80CB, op_reg_solarsystem},       {0x80CC, op_reg_solarsystemexit},
    {0x8140, op_setdefaultentercall},   {0x8141, op_setdefaultexitcall},    {0x81FE, op_setverbalhandler},
    {0x820B, op_clearverbalhandler},    {0x820C, op_clearverbalhandler},    {0x810B, op_SetExitMissionCallback},
    {0x80D7, op_addhail},               {0x80D8, op_removehail},            {0x80EF, op_addsolmarchhail},
    {0x80F6, op_shipsetdefaultmessage}, {0x816D, op_shipSetDbaseIndexMsg},  {0x80F7, op_shipflushdefaultmessage},
    {0x8144, op_shipsetdeathmsg},       {0x8145, op_shipsetdisabledmsg},    {0x8184, op_setplayershipmessages},
};

}  // namespace

ScriptOpHandler eventFunctionsHandler(uint16_t code)
{
    return libFindHandler(kEventFunctions, code);
}
