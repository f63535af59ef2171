// The scripts' functions for a ship's systems by name, its named rates and armour, its weapons'
// names, a torpedo count kept for scripts and the torpedoes' colour; and the reserved names of
// the range that only say they are not defined.
#include "game/script/lib_ships.h"

#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/shipops.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_death.h"

namespace {

// The ship (resolved quietly: null when the handle names none) and the resource name, checked
// last argument first.
struct ShipAndName {
    // May be null, so code that takes the pair has to test the ship before reading through it, as
    // find does.
    Ship* ship;
    const char* name;
};

ShipAndName ship_and_name(ScriptProgram* p, const ScriptArg* a, const char* nameMessage, const char* shipMessage)
{
    const char* name = libNeedString(p, a[1], nameMessage);
    Ship* ship = libShipArg(a[0], shipMessage, nullptr);
    return ShipAndName{ship, name};
}

// Folds a missing ship, a missing name and an unknown resource into one null. Callers turn that
// into a quiet default: shipgetresflags answers 0 and shipRepairResource does nothing. Functions
// that must report the failure use need_resource instead.
Resource* find(const ShipAndName& s)
{
    return s.ship != nullptr && s.name != nullptr ? shipFindResource(s.ship, s.name) : nullptr;
}

void op_shipcheckresource(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const ShipAndName s =
        ship_and_name(p, a, "Invalid arg 2 given to shipcheckresource", "Invalid arg 1 given to shipcheckresource");
    // The ship goes on without a null test, so the answer for a missing one is left to
    // interpretShipHasResource.
    interpretReturnInt(p, interpretShipHasResource(s.ship, s.name));
}

// getshipstat and getshippower share their codes: -3 no ship tag, -1 beyond the table, -2 not a
// ship, -4 no such resource.
void ship_code_value(ScriptProgram* p, bool power)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* name = libNeedString(p, a[1], power ? "Invalid arg 2 to getshippower" : "Invalid arg 2 to getshipstat");
    // Handles travel through scripts as signed ints. The cast brings back the same 32 bits, so
    // -2147483643 becomes 0x80000005 again.
    const uint32_t handle =
        static_cast<uint32_t>(libNeedInt(a[0], power ? "Invalid arg 1 to getshippower" : "Invalid arg 1 to getshipstat"));
    // Values and failure codes share one number, so an ordinary result must stay clear of -1 to -4
    // to be taken as a value.
    const int16_t value = power ? interpretShipPower(handle, name) : interpretShipStat(handle, name);
    const char* routine = power ? "getShipPower" : "getShipStat";
    switch (value) {
    case -3:
        interpretError("%s:  invalid tag (!ship).", routine);
        break;
    case -1:
        interpretError("%s:  too few objs.", routine);
        break;
    case -2:
        // The two functions part here. For getshippower a handle that is not a ship is a run
        // error; for getshipstat it is an ordinary answer, and the script reads -1, not the
        // internal -2.
        if (power) {
            interpretError("%s:  invalid ship.", routine);
        }
        interpretReturnInt(p, -1);
        return;
    case -4:
        interpretError("%s:  invalid resource.", routine);
        break;
    default:
        break;
    }
    // An ordinary value such as 75 matches no case and reaches the script unchanged.
    interpretReturnInt(p, value);
}

void op_getshipstat(ScriptProgram* p)
{
    ship_code_value(p, false);
}

void op_getshippower(ScriptProgram* p)
{
    ship_code_value(p, true);
}

void op_getshipspeed(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The failure codes are -1000, -2000 and -3000, unlike the small ones of ship_code_value, so a
    // speed of -3 passes through as a speed.
    const int16_t value = interpretShipSpeed(static_cast<uint32_t>(libNeedInt(a[0], "Invalid arg 1 to getshipspeed")));
    switch (value) {
    case -1000:
        interpretError("getShipSpeed:  too few objs.");
        break;
    case -2000:
        interpretError("getShipSpeed:  invalid ship.");
        break;
    case -3000:
        interpretError("getShipSpeed:  invalid tag (!ship).");
        break;
    default:
        break;
    }
    interpretReturnInt(p, value);
}

void op_getShipResEff(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const ShipAndName s =
        ship_and_name(p, a, "Invalid arg 2 given to getShipResEff", "Invalid arg 1 given to getShipResEff");
    // A handle that names no ship is not reported here, and the null ship is passed on. The
    // similar shipgetresefeff stops with an error instead.
    interpretReturnInt(p, interpretGetShipResEff(s.ship, s.name));
}

void op_shipgetresefeff(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // Only the type is tested at this point. The text is fetched after the handle has been
    // checked, so a wrong type in either argument is reported before a string that cannot be read.
    if (!scriptArgIsString(a[1])) {
        interpretError("shipgetresefeff: invalid arg 1");
    }
    const uint32_t handle = static_cast<uint32_t>(libNeedInt(a[0], "shipgetresefeff: invalid arg 2"));
    const char* name = interpretArgString(p, a[1]);
    if (name == nullptr) {
        interpretError("shipgetresefeff: couldn't get string.");
    }
    // Looked up directly, since the handle is already known to be an int. The null test below must
    // stay ahead of interpretGetResEfEff, which is given the ship as found.
    Ship* ship = interpretGetShip(handle);
    if (ship == nullptr) {
        interpretError("shipgetresefeff: couldn't find ship.");
    }
    interpretReturnInt(p, interpretGetResEfEff(ship, name));
}

// The resource a function works on: the ship and the resource must both be there.
Resource* need_resource(ScriptProgram* p, const ScriptArg* a, const char* nameMessage, const char* shipMessage,
                        const char* noShip, const char* noResourceFormat)
{
    // The name is checked before the ship, so when both arguments are bad the script sees the
    // message about the name.
    const char* name = libNeedString(p, a[1], nameMessage);
    // Callers have to give a noShip message. With null, a missing ship would come back quietly and
    // go straight into the resource lookup below.
    Ship* ship = libShipArg(a[0], shipMessage, noShip);
    Resource* resource = shipFindResource(ship, name);
    // Callers read the resource's fields at once without a test, so a failed lookup has to end in
    // the run error here.
    if (resource == nullptr) {
        interpretError(noResourceFormat, name);
    }
    return resource;
}

void op_getResState(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const Resource* r = need_resource(p, a, "Invalid arg 2 type given to damage ship", "Invalid arg 1 type given to damage ship",
                                      "getResState: Couldn't find ship\n", "Invalid resource %s passed to GetResState.");
    // Reduces the flag to 0 or 1, so scripts do not depend on which bit kResOn is.
    interpretReturnInt(p, (r->flags & kResOn) != 0 ? 1 : 0);
}

void op_shipgetresflags(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const ShipAndName s = ship_and_name(p, a, "Invalid arg2 passed to shipgetresflags", "Invalid arg1 passed to shipgetresflags");
    const Resource* r = find(s);
    // A 0 can mean a resource with no flags set, a ship without that resource or no ship at all;
    // the script cannot tell these apart.
    interpretReturnInt(p, r != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(r->flags)) : 0);
}

void switch_resource(ScriptProgram* p, bool on)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // The name is checked before the ship. Both messages follow the direction, so the script sees
    // the name of the function it called.
    const char* name = libNeedString(p, a[1], on ? "Invalid arg 2 to turnon" : "Invalid arg 2 to turnoff");
    Ship* ship = libShipArg(a[0], on ? "Invalid arg 1 to turnon" : "Invalid arg 1 to turnoff",
                            on ? "Invalid ship handle passed to turnon." : "Invalid ship handle passed to turnoff.");
    // A ship without the named resource is passed over quietly, while a handle that names no ship
    // has already raised an error. Switching goes through the resource's callbacks rather than by
    // writing kResOn here.
    if (Resource* r = shipFindResource(ship, name)) {
        if (on) {
            resourceActivateCb(r, 0, 0);
        } else {
            resourceDeactivateCb(r, 0, 0);
        }
    }
}

void op_turnon(ScriptProgram* p)
{
    switch_resource(p, true);
}

void op_turnoff(ScriptProgram* p)
{
    switch_resource(p, false);
}

void op_modifyResource(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t on = libNeedInt(a[2], "Invalid arg 3 to modifyResource");
    const char* name = libNeedString(p, a[1], "Invalid arg 2 to modifyResource");
    const uint32_t handle = static_cast<uint32_t>(libNeedInt(a[0], "Invalid arg 1 to modifyResource"));
    // The handle goes on unresolved and the third argument as given, not cut to 0 or 1. Finding
    // the ship and the resource, and what happens when either is missing, is up to
    // interpretModifyResource.
    interpretModifyResource(handle, name, on);
}

void op_shipDisableResource(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    Resource* r = need_resource(p, a, "shipDisableResource: Invalid arg 2", "shipDisableResource: Invalid arg 1",
                                "shipDisableResource: couldn't find ship", "shipDisableResource: Couldn't find resource %s");
    // An active system goes off first and remembers that it was on.
    if ((r->flags & kResOn) != 0) {
        // The flags are changed only after this call, so the restore mark and the cleared
        // operational bit stand whatever the callback writes to them.
        resourceDeactivateCb(r, 0, 0);
        // Set only when the system was on. A repeated disable that finds it off skips this block
        // and leaves an earlier mark as it was.
        r->flags |= kResRestoreOperational;
    }
    // Done for a system that was already off as well, so disabling takes effect whatever its
    // state.
    r->flags &= ~kResOperational;
}

void op_shipEnableResource(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    Resource* r = need_resource(p, a, "shipEnableResource: Invalid arg 2", "shipEnableResource: Invalid arg 1",
                                "shipEnableResource: couldn't find ship", "shipEnableResource: Couldn't find resource %s");
    // Both bits must be clear: a destroyed system stays out of use, and one that is already
    // operational needs no change. This sets the operational bit alone; it does not switch the
    // system on or touch kResRestoreOperational.
    if ((r->flags & (kResOperational | kResDestroyed)) == 0) {
        r->flags |= kResOperational;
    }
}

void op_damageShipSys(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const uint32_t amount = static_cast<uint32_t>(libNeedInt(a[2], "Invalid arg 3 type given to damage ship"));
    Resource* r = need_resource(p, a, "Invalid arg 2 type given to damage ship", "Invalid arg 1 type given to damage ship",
                                "damageShipSys: Couldn't find ship\n", "Invalid resource %s passed to damageShipSys");
    // A resource without a damage callback takes no damage, and the script gets no error.
    if (r->damageCallback != nullptr) {
        // The amount is a percentage, scaled by the resource's own modifier: 50 with a modifier of
        // 1 passes 0.5, and with a modifier of 2 it passes 0.25.
        r->damageCallback(r, 2, static_cast<float>(amount) / (r->damageModifier * 100.0f));
    }
}

void op_damageSubSys(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const uint32_t amount = static_cast<uint32_t>(libNeedInt(a[2], "Invalid arg 3 type given to sub ship"));
    Resource* r = need_resource(p, a, "Invalid arg 2 type given to sub ship", "Invalid arg 1 type given to sub ship",
                                "damageSubSys: Couldn't find ship\n", "Invalid resource %s passed to damageShipSys");
    // The damage is meant for the parts of a resource, so one that has none is a run error rather
    // than a call without effect.
    if (r->numResources <= 0) {
        interpretError("No SubResources on %s resource.", r->name);
    }
    // A resource that belongs to no ship counts as armour 1, which leaves the division to its
    // damage modifier alone.
    const float armour = r->ship != nullptr ? r->ship->armourFactor : 1.0f;
    // There is no division by 100 here, unlike damageShipSys: an amount of 50 with armour 2 and
    // modifier 1 passes 25.
    interpretDamageSubSys(r, static_cast<float>(amount) / (armour * r->damageModifier));
}

void op_shipRepairResource(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const uint32_t percent = static_cast<uint32_t>(libNeedInt(a[2], "Invalid arg3 passed to shipRepairResource."));
    const ShipAndName s = ship_and_name(p, a, "Invalid arg2 passed to shipRepairResource.",
                                        "Invalid arg1 passed to shipRepairResource.");
    // A missing ship or resource is passed over quietly, though wrong argument types have already
    // raised an error above.
    if (Resource* r = find(s)) {
        interpretRepairResource(r, percent);
    }
}

void op_getShipRate(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* name = libNeedString(p, a[1], "Invalid arg2 to getShipRate.");
    Ship* ship = libShipArg(a[0], "Invalid arg1 to getShipRate.", "Error: invalid ship in interpretGetShipRate.");
    float value = 0.0f;
    // The answer is an error text, or null on success with the rate written to value. The error
    // has to be dealt with before value is returned, or a failure could read as a rate of 0.
    if (const char* error = interpretGetShipRate(ship, name, &value)) {
        // The text is passed as an argument, not as the format, so a percent sign in it is printed
        // as it stands.
        interpretError("%s", error);
    }
    interpretReturnFloat(p, value);
}

void op_setShipRate(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    // Arguments are checked from last to first, so the value's error comes before those for the
    // name and the ship.
    const float value = interpretArgNumber(a[2], "setShipRate");
    const char* name = libNeedString(p, a[1], "Invalid arg2 to setShipRate.");
    Ship* ship = libShipArg(a[0], "Invalid arg1 to setShipRate.", "Error: invalid ship in interpretSetShipRate.");
    // Follows the same convention as interpretGetShipRate: null is success, anything else is the
    // text of the run error.
    if (const char* error = interpretSetShipRate(ship, name, value)) {
        interpretError("%s", error);
    }
}

void op_shipgetarmorrating(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = libShipArg(a[0], "Invalid arg 1 given to shipgetarmorrating", nullptr);
    // A missing ship reads as 0.0, the same as a ship whose rating is 0.
    interpretReturnFloat(p, ship != nullptr ? ship->armourFactor : 0.0f);
}

void op_shipsetarmorrating(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    Ship* ship = libShipArg(a[0], "Invalid arg 1 given to shipsetarmorrating", nullptr);
    // Read before the ship is tested, so a wrong type is still reported when the handle names no
    // ship.
    const float value = interpretArgNumber(a[1], "shipsetarmorrating");
    if (ship != nullptr) {
        // Stored as given. op_damageSubSys divides by this rating, so raising it from 1 to 2
        // halves the damage passed on there.
        ship->armourFactor = value;
    }
}

void weapon_name(ScriptProgram* p, int bank, const char* argMessage, const char* noShip)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // noShip must be a message, never null, because the ship is read below without a test. Bank 0
    // is the primary weapon and bank 1 the secondary.
    const Ship* ship = libShipArg(a[0], argMessage, noShip);
    interpretReturnString(p, ship->banks[bank].name);
}

void op_getPrimaryName(ScriptProgram* p)
{
    weapon_name(p, 0, "Invalid arg 1 given to getPrimaryName", "shipGetPrimaryName: Couldn't find ship\n");
}

void op_getSecondaryName(ScriptProgram* p)
{
    weapon_name(p, 1, "Invalid arg 1 given to getSecondaryName", "shipGetSecondaryName: Couldn't find ship\n");
}

void op_shipsetnumphotons(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t count = libNeedInt(a[1], "shipsetnumphotons: invalid arg 2");
    if (Ship* ship = libShipArg(a[0], "shipsetnumphotons: invalid arg 1", nullptr)) {
        // Only the low 16 bits are kept, read as signed: 70000 is stored as 4464 and 40000 as
        // -25536.
        ship->scriptPhotonCount = static_cast<int16_t>(static_cast<uint16_t>(count));
    }
}

// One of the two photon counters, 0 when the ship is missing.
void photon_count(ScriptProgram* p, int32_t Ship::*counter)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = libShipArg(a[0], "shipgetnumphotons: invalid arg 1", nullptr);
    // The caller picks the field with a pointer to member, so one body serves both counters, and
    // both must be int32_t fields for the pointer to fit.
    interpretReturnInt(p, ship != nullptr ? ship->*counter : 0);
}

void op_shipgetnumphotons(ScriptProgram* p)
{
    // Reads back what shipsetnumphotons stored, after its cut to 16 bits.
    photon_count(p, &Ship::scriptPhotonCount);
}

void op_shipgetnumphotons2(ScriptProgram* p)
{
    // A separate field that shipsetnumphotons does not write, so setting the script's count leaves
    // this answer alone.
    photon_count(p, &Ship::photonCount2);
}

void op_shipphotoncolor(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const uint32_t handle = static_cast<uint32_t>(libNeedInt(a[0], "invalid arg 1 given to shipphotoncolor"));
    const char* colour = libNeedString(p, a[1], "invalid arg 2 given to shipphotoncolor");
    // The handle goes on unresolved, and a zero covers each way the call can fail, so the script
    // sees one message whatever the cause.
    if (interpretSetPhotonColor(handle, colour) == 0) {
        interpretError("Error setting photon color");
    }
}

// Reserved names: each pops nothing and stops the program with its own name.
template <const char* kMessage>
void op_reserved(ScriptProgram*)
{
    // The arguments can stay on the stack because the program stops here and nothing reads them
    // afterwards.
    interpretError("%s", kMessage);
}

// These are named arrays because a string literal cannot be a template argument. Each array makes
// its own op_reserved function, which fits the plain handler pointer of the table while still
// knowing its message.
constexpr char kMainPower[] = "op_shipmainpower not defined";
constexpr char kResource[] = "op_shipresource not defined";
constexpr char kResourceState[] = "op_shipresourcestate not defined";
constexpr char kPrimaryPower[] = "op_shipprimarypower not defined";
constexpr char kSecondaryPower[] = "op_shipsecondarypower not defined";
constexpr char kSystem[] = "op_shipsystem not defined";
constexpr char kSystemResource[] = "op_shipsystemresource not defined";
constexpr char kDamageLocation[] = "op_shipdamagelocation not defined";
constexpr char kDamageResource[] = "op_shipdamageresource not defined";

// The nine reserved opcodes, 0x80AE to 0x80B6, have rows too, so a script that uses one stops with
// that name instead of the lookup finding no handler. Rows may stand in any order, but each opcode
// should appear once, as the first match wins.
constexpr ShipLibEntry kSystemFunctions[] = {
    {0x8157, op_shipcheckresource},   {0x80C6, op_getshipstat},          {0x80C7, op_getshippower},
    {0x80C8, op_getshipspeed},        {0x8118, op_getShipResEff},        {0x813D, op_shipgetresefeff},
    {0x80EA, op_getResState},         {0x817F, op_shipgetresflags},      {0x80D1, op_turnon},
    {0x80D2, op_turnoff},             {0x8116, op_modifyResource},       {0x8137, op_shipDisableResource},
    {0x8138, op_shipEnableResource},  {0x80E7, op_damageShipSys},        {0x80E8, op_damageSubSys},
    {0x8180, op_shipRepairResource},  {0x80E1, op_getShipRate},          {0x80E2, op_setShipRate},
    {0x8161, op_shipgetarmorrating},  {0x8162, op_shipsetarmorrating},   {0x8109, op_getPrimaryName},
    {0x810A, op_getSecondaryName},    {0x8155, op_shipsetnumphotons},    {0x8156, op_shipgetnumphotons},
    {0x8160, op_shipgetnumphotons2},  {0x80BF, op_shipphotoncolor},
    {0x80AE, op_reserved<kMainPower>}, {0x80AF, op_reserved<kResource>}, {0x80B0, op_reserved<kResourceState>},
    {0x80B1, op_reserved<kPrimaryPower>}, {0x80B2, op_reserved<kSecondaryPower>}, {0x80B3, op_reserved<kSystem>},
    {0x80B4, op_reserved<kSystemResource>}, {0x80B5, op_reserved<kDamageLocation>},
    {0x80B6, op_reserved<kDamageResource>},
};

}  // namespace

// Null means the opcode is not in this table, so the caller can go on to another family.
ScriptOpHandler shipSystemsHandler(uint16_t code)
{
    return libFindHandler(kSystemFunctions, code);
}
