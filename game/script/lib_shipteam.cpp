// The scripts' functions for a ship's state (throttling, destroying and repairing its systems,
// its animation, flags, cargo and HUD colours, the hulk state), finding ships by their index
// text, teams and their relations, distance and orientation, and the damage statistics.
#include "game/script/lib_game.h"

#include "engine/object.h"
#include "game/ai/core/rorders_api.h"
#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/lib_ships.h"
#include "game/script/shipops.h"
#include "game/ship/breakdwn.h"
#include "game/ship/damage_stats.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/ship.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"
#include "game/station/verbal.h"

#include <algorithm>
#include <cmath>

namespace {

// The bit that op_shipCollide switches, by way of set_collide. The other switches below go through
// setters of their own and need no mask here.
constexpr uint32_t kShipCollide = 0x40000000u;

// ---- Systems and actions ----

void op_throttleResource(ScriptProgram* p)
{
    // The script's arguments land in a[] in the order it wrote them, so a[0] is its argument 1 and
    // a[4] its argument 5.
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    // Arguments are checked from the last to the first, so when several are wrong the last of them
    // is the one reported. Changing the order of these lines changes which message a script gets.
    const int32_t hold = libNeedInt(a[4], "throttleResource:  invalid arg 5");
    const int32_t scaled = libNeedInt(a[3], "throttleResource:  invalid arg 4");
    float value = interpretArgNumber(a[2], "throttleResource");
    const char* name = libNeedString(p, a[1], "throttleResource:  invalid arg 2");
    Ship* ship = libShipArg(a[0], "throttleResource: invalid arg 1", nullptr);
    Resource* resource = shipFindSystem(ship, name);
    // A name that matches no system is passed over in silence here, while shipDestroyResource
    // makes it a run error.
    if (resource == nullptr) {
        return;
    }
    // With scaled set, value counts in units of the low power level: 0.5 with a plow of 0.4 asks
    // for an output of 0.2. With scaled at 0 the same call asks for 0.5.
    if (scaled != 0) {
        // The low power level: where the system's output curve starts.
        value *= resource->functions[kResFunctionOutput].plow;
    }
    // Both setters get the same value, already scaled; hold decides only which of them takes it.
    if (hold != 0) {
        resourceSetDesiredOutputHeld(resource, value);
    } else {
        resourceSetDesiredOutput(resource, value);
    }
}

// 1 when the resource is the group system of the bank or lies beneath it.
bool under(const Resource* resource, const Resource* group)
{
    // Climbs the parent links starting with the resource itself, so a system counts as being under
    // itself. The loop ends at null before comparing, so a null group gives false.
    for (const Resource* r = resource; r != nullptr; r = r->parent) {
        if (r == group) {
            return true;
        }
    }
    return false;
}

// Aims the ship in a[0] at the ship in a[2], then uses the system named in a[1] on it. What
// happens depends on which system the name finds: marines board, the tractor beam takes hold, and
// anything else fires a weapon mount.
void op_DoThingToOtherShip(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const uint32_t other = libNeedHandle(a[2], "DoThingToOtherShip:  invalid arg 1");
    const char* name = libNeedString(p, a[1], "DoThingToOtherShip:  invalid arg 2");
    Ship* ship = libShipArg(a[0], "DoThingToOtherShip: invalid arg 3", nullptr);
    Ship* target = interpretGetShip(other);
    if (ship == nullptr || target == nullptr) {
        return;
    }
    // The target is set before the system is looked up, because the boarding and firing calls
    // below are given no target of their own. It therefore stays set even when the name finds no
    // system and nothing else happens.
    shipSetTarget(ship, target, 1);
    Resource* resource = shipFindSystem(ship, name);
    if (resource == nullptr) {
        return;
    }
    // The found system is compared by pointer with the ship's own security and tractor systems, so
    // the spelling of the name does not matter past the lookup.
    if (resource == ship->security) {
        // As many marines as may go.
        marinesStartBoarding(resource, -1);
    } else if (resource == ship->tractorBeam) {
        // This is the one action that is handed the target directly.
        interpretTractorShip(ship, target);
    } else if (ship->weaponBanks[0] != nullptr && under(resource, ship->weaponBanks[0])) {
        // Bank 0 is tested for null first, since a ship may have none; a system at or below it in
        // the parent chain fires from here.
        shipFireBankMount(ship, 0);
    } else {
        // Everything left over ends here, not just the systems of the second bank: a name that
        // finds some other kind of system also leads to this call.
        shipFireBank1Mount(ship, 0);
    }
}

void op_SelectAnimation(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* state = libNeedString(p, a[1], "SelectAnimation:  invalid arg 1");
    // No message is given for a missing ship, so null has to be tested for here, and the script
    // then runs on with nothing changed.
    if (Ship* ship = libShipArg(a[0], "SelectAnimation:  invalid arg 2", nullptr)) {
        shipSetAnimState(ship, state);
    }
}

void op_shipDestroyResource(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t explode = libNeedInt(a[2], "shipDestroyResource:  invalid arg 3");
    const char* name = libNeedString(p, a[1], "shipDestroyResource:  invalid arg 2");
    // A message is given for a bad ship too, so here a handle without a ship is a run error and
    // needs no test of its own.
    Ship* ship = libShipArg(a[0], "shipDestroyResource:  invalid arg 1", "shipDestroyResource:  bad ship.");
    Resource* resource = shipFindSystem(ship, name);
    // No return follows the error, so this relies on interpretError not coming back; otherwise
    // resourceDestroy would be called with null.
    if (resource == nullptr) {
        interpretError("shipDestroyResource:  bad resource.");
    }
    resourceDestroy(resource, explode);
}

// The efficiency grows by amount x the repair factor, held at its maximum.
void repair_by(Resource* resource, float amount)
{
    // With an efficiency of 0.7, a damageModifier of 0.4 and a maximum of 1.0, an amount of 0.5
    // gives 0.9, while an amount of 1 would give 1.1 and is held at 1.0. There is no lower bound,
    // so callers must keep negative amounts out.
    resource->efficiency =
        std::min(resource->maxEfficiency, resource->efficiency + amount * resource->damageModifier);
}

// Repairs the named system and then its direct subsystems, each by the same amount but with its
// own factor and maximum. Deeper levels are not visited.
void op_repairSingleResource(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const float amount = interpretArgNumber(a[2], "repairSingleResource");
    const char* name = libStringAt(p, a[1], 2, "repairSingleResource");
    Ship* ship = libShipAt(a[0], 1, "repairSingleResource");
    Resource* resource = shipFindSystem(ship, name);
    // A negative amount would lower the efficiency in repair_by, so it is turned away together
    // with an unknown system.
    if (resource == nullptr || amount < 0.0f) {
        return;
    }
    repair_by(resource, amount);
    for (int i = 0; i < resource->numResources; ++i) {
        Resource* sub = resource->subresources[i];
        // A subsystem at 0 stays at 0, so this does not bring back a part that is fully out. The
        // named system itself has no such test and is raised even from 0.
        if (sub != nullptr && sub->efficiency > 0.0f) {
            repair_by(sub, amount);
        }
    }
}

void op_shipWarpCoreBreach(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int keepWarp = libIntAt(a[2], 3, "shipWarpCoreBreach");
    const float seconds = interpretArgNumber(a[1], "shipWarpCoreBreach");
    if (Ship* ship = libShipAt(a[0], 1, "shipWarpCoreBreach")) {
        // keepWarp is passed on as the script gave it, without being folded to 0 or 1 as
        // ship_switch does.
        shipBreakDown(ship, keepWarp, seconds);
    }
}

void op_shipHulkifyShip(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const float chance = interpretArgNumber(a[1], "shipHulkifyShip");
    if (Ship* ship = libShipAt(a[0], 1, "shipHulkifyShip")) {
        shipHulkify(ship, chance);
    }
}

// ---- Flags and attributes ----

// ship, on: sets or clears a flag through its setter.
void ship_switch(ScriptProgram* p, void (*set)(Ship*, int), const char* name)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t on = libIntAt(a[1], 2, name);
    // Any nonzero value reaches the setter as 1, so a script's 5 or -1 both switch the flag on. A
    // handle without a ship changes nothing.
    if (Ship* ship = libShipAt(a[0], 1, name)) {
        set(ship, on != 0 ? 1 : 0);
    }
}

// Gives shipSetFlags the (ship, on) shape that ship_switch expects of a setter.
void set_collide(Ship* ship, int on)
{
    shipSetFlags(ship, on, kShipCollide, 0);
}

void op_shipSetInvulnerable(ScriptProgram* p)
{
    ship_switch(p, shipSetNoResourceDamage, "shipSetInvulnerable");
}

void op_shipCollide(ScriptProgram* p)
{
    ship_switch(p, set_collide, "shipCollide");
}

void op_shipMakeSilent(ScriptProgram* p)
{
    ship_switch(p, shipSetSilent, "shipMakeSilent");
}

void op_setHudNameColor(ScriptProgram* p)
{
    ship_switch(p, shipSetHudNameColour, "setHudNameColor");
}

void op_setHudNameColor2(ScriptProgram* p)
{
    ship_switch(p, shipSetHudNameColour2, "setHudNameColor2");
}

// The ship of a one-argument getter; null when the handle names none.
Ship* only_ship(ScriptProgram* p, const char* name)
{
    // Shared by the functions whose single argument is a ship. It takes that argument off the
    // stack, so a caller must not pop again, and must deal with a null result itself.
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    return libShipAt(a[0], 1, name);
}

void op_makeUncapturable(ScriptProgram* p)
{
    Ship* ship = only_ship(p, "makeUncapturable");
    // The script gets the result of shipMakeUncapturable; 0 also stands for a handle that names no
    // ship.
    interpretReturnInt(p, ship != nullptr ? shipMakeUncapturable(ship) : 0);
}

void op_isCelestial(ScriptProgram* p)
{
    const Ship* ship = only_ship(p, "isCelestial");
    interpretReturnInt(p, ship != nullptr ? shipIsCelestial(ship) : 0);
}

void op_shipSetCargo(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* cargo = libStringAt(p, a[1], 2, "shipSetCargo");
    if (Ship* ship = libShipAt(a[0], 1, "shipSetCargo")) {
        shipSetCargo(ship, cargo);
    }
}

void op_shipGetCargo(ScriptProgram* p)
{
    const Ship* ship = only_ship(p, "shipGetCargo");
    // A missing ship and a ship without a cargo text can both arrive as a null string, which the
    // script receives as the int 0. getShipClass answers a missing ship the same way.
    interpretReturnString(p, ship != nullptr ? shipGetCargo(ship) : nullptr);
}

void op_getShipClass(ScriptProgram* p)
{
    const Ship* ship = only_ship(p, "getShipClass");
    interpretReturnString(p, ship != nullptr ? shipGetClass(ship) : nullptr);
}

// ---- Index and search ----

void op_shipSetIndex(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* index = libNeedString(p, a[1], "shipSetIndex:  invalid arg 2");
    shipSetIndex(libShipArg(a[0], "shipSetIndex:  invalid arg 1", "shipSetIndex:  bad ship."), index);
}

void op_shipFindByIndex(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = shipFindByIndex(libNeedString(p, a[0], "shipFindByIndex:  invalid arg 1"));
    // The unsigned handle is returned as a signed int with its bits kept, and 0 means no ship was
    // found. The other searches in this group answer in the same way.
    interpretReturnInt(p, ship != nullptr ? static_cast<int32_t>(interpretGetShipHandle(ship)) : 0);
}

void op_shipGetIndex(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = libShipArg(a[0], "shipGetIndex:  invalid arg 1", "shipGetIndex:  bad ship.");
    interpretReturnString(p, shipGetIndex(ship));
}

void op_shipGetStatus(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    interpretReturnInt(p, shipGetIndexStatus(libNeedString(p, a[0], "shipGetStatus:  invalid arg 1")));
}

// Begins a search by index pattern. A script goes on by giving the handle it got, with the
// pattern, to shipFindNext until that returns 0.
void op_shipFindFirst(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = shipFindFirst(libNeedString(p, a[0], "shipFindFirst:  invalid arg 1"));
    interpretReturnInt(p, ship != nullptr ? static_cast<int32_t>(interpretGetShipHandle(ship)) : 0);
}

void op_shipFindNext(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* pattern = libNeedString(p, a[1], "shipFindNext:  invalid arg 2");
    // The previous ship marks the place to go on from, so its handle must still name a ship: a
    // stale one is a run error, not the end of the search.
    Ship* previous = libShipArg(a[0], "shipFindNext:  invalid arg 1", "shipFindNext:  bad ship.");
    const Ship* ship = shipFindNext(previous, pattern);
    interpretReturnInt(p, ship != nullptr ? static_cast<int32_t>(interpretGetShipHandle(ship)) : 0);
}

void op_getTeamByIndex(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // Team 0 when no ship has the index.
    interpretReturnInt(p, shipTeamByIndex(libStringAt(p, a[0], 1, "getTeamByIndex")));
}

// ---- Teams and relations ----

bool team_in_range(int32_t team)
{
    // Valid teams run from 0 to kTeams - 1. Functions that take a team number from a script check
    // it here before passing it on.
    return team >= 0 && team < kTeams;
}

void op_setTeamRelationship(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t value = libIntAt(a[2], 3, "setTeamRelationship");
    const int32_t b = libIntAt(a[1], 2, "setTeamRelationship");
    const int32_t team = libIntAt(a[0], 1, "setTeamRelationship");
    // A team outside the table names no cell.
    if (team_in_range(team) && team_in_range(b)) {
        // A bad team number is ignored without an error, and the relation is stored for the pair
        // in the order the script gave it.
        teamSetRelationship(team, b, value);
    }
}

void op_getTeamRelationship(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t b = libIntAt(a[1], 2, "getTeamRelationship");
    const int32_t team = libIntAt(a[0], 1, "getTeamRelationship");
    // A number outside the range reads as neutral, so the script still gets a usable relation and
    // the table is not indexed out of bounds.
    interpretReturnInt(p, team_in_range(team) && team_in_range(b) ? teamGetRelationship(team, b) : kTeamNeutral);
}

void op_setNeutralTeam(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const int32_t team = libIntAt(a[0], 1, "setNeutralTeam");
    if (team_in_range(team)) {
        teamSetNeutral(team);
    }
}

void op_shipGetJamTeam(ScriptProgram* p)
{
    const Ship* ship = only_ship(p, "shipGetJamTeam");
    // The value is what shipGetTeam reports, the counterpart of shipSetTeam in shipSetJamTeam. A
    // missing ship gives 0, which is also a valid team number.
    interpretReturnInt(p, ship != nullptr ? shipGetTeam(ship) : 0);
}

void op_shipSetJamTeam(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t team = libIntAt(a[1], 2, "shipSetJamTeam");
    Ship* ship = libShipAt(a[0], 1, "shipSetJamTeam");
    if (ship != nullptr && team_in_range(team)) {
        shipSetTeam(ship, team);
    }
}

void op_shipIsFriendly(ScriptProgram* p)
{
    const Ship* ship = only_ship(p, "shipIsFriendly");
    // The result of only_ship is passed on without a test, so shipIsFriendly decides the answer
    // for null. getKillCredit leaves null to shipGetKillCredit in the same way.
    interpretReturnInt(p, shipIsFriendly(ship));
}

void op_shipIsEnemyOfMine(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    Ship* b = libShipAt(a[1], 2, "shipIsEnemyOfMine");
    Ship* ship = libShipAt(a[0], 1, "shipIsEnemyOfMine");
    // The question is put from the side of the first ship. Two known ships are needed for a 1; the
    // result is folded to 1 or 0.
    interpretReturnInt(p, ship != nullptr && b != nullptr && ShipIsEnemyOf(ship, b) != 0 ? 1 : 0);
}

void op_getNearestEnemy(ScriptProgram* p)
{
    Ship* ship = only_ship(p, "getNearestEnemy");
    const Ship* enemy = ship != nullptr ? FindNearestEnemy(ship) : nullptr;
    interpretReturnInt(p, enemy != nullptr ? static_cast<int32_t>(interpretGetShipHandle(enemy)) : 0);
}

void op_getKillCredit(ScriptProgram* p)
{
    const Ship* ship = only_ship(p, "getKillCredit");
    const Ship* killer = shipGetKillCredit(ship);
    interpretReturnInt(p, killer != nullptr ? static_cast<int32_t>(interpretGetShipHandle(killer)) : 0);
}

// ---- Geometry and statistics ----

void op_getShipDistance(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const Ship* b = libShipAt(a[1], 2, "getShipDistance");
    const Ship* ship = libShipAt(a[0], 1, "getShipDistance");
    // A missing ship or a ship without a model answers with a huge distance, so a script's test
    // for being nearer than some limit fails instead of passing on a 0.
    if (ship == nullptr || b == nullptr || ship->model == nullptr || b->model == nullptr) {
        interpretReturnFloat(p, 1e30f);
        return;
    }
    const Vec3& u = ship->model->position;
    const Vec3& v = b->model->position;
    // Straight-line distance between the model positions: differences of 3, 4 and 12 give 13. The
    // squares are summed in double and the result is narrowed at the end.
    const double dx = u.x - v.x;
    const double dy = u.y - v.y;
    const double dz = u.z - v.z;
    interpretReturnFloat(p, static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

void op_getShipAxis(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t mode = libIntAt(a[2], 3, "getShipAxis");
    const int32_t axis = libIntAt(a[1], 2, "getShipAxis");
    const Ship* ship = libShipAt(a[0], 1, "getShipAxis");
    // An axis outside 0..2 reads 0.
    interpretReturnFloat(p, static_cast<float>(shipGetAxisAngle(ship, axis, mode)));
}

void op_getShipQSS(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    // The axis is the script's third argument here and the kind its second, whereas getShipAxis
    // takes the axis second.
    const int32_t axis = libIntAt(a[2], 3, "getShipQSS");
    const int32_t kind = libIntAt(a[1], 2, "getShipQSS");
    const Ship* ship = libShipAt(a[0], 1, "getShipQSS");
    interpretReturnInt(p, shipGetLocationComponent(ship, kind, axis));
}

void op_tallyDamage(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    // Taken as unsigned so that a mask with its top bit set, which the script holds as a negative
    // int, compares as a large number below.
    const uint32_t mask = static_cast<uint32_t>(libIntAt(a[2], 3, "tallyDamage"));
    const char* second = libStringAt(p, a[1], 2, "tallyDamage");
    const char* first = libStringAt(p, a[0], 1, "tallyDamage");
    // Passes only masks with at least one of the two top bits set: 0x3FFFFFFF returns 0 at once,
    // while 0x40000000 and -1 (0xFFFFFFFF) go on.
    if (mask < 0x40000000u) {
        interpretReturnFloat(p, 0.0f);
        return;
    }
    // The two texts are ship indices, looked up afresh at each call. Their order is kept, and an
    // index that finds no ship is passed on as whatever shipFindByIndex returned.
    interpretReturnFloat(p, static_cast<float>(statsTotal(shipFindByIndex(first), shipFindByIndex(second), mask)));
}

void op_setFleetCommander(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const char* label = libStringAt(p, a[2], 3, "setFleetCommander");
    const Ship* commander = libShipAt(a[1], 2, "setFleetCommander");
    const Ship* ship = libShipAt(a[0], 1, "setFleetCommander");
    // The first ship only has to exist; the name handed on is the commander's. If either ship is
    // missing, both the name and the label are set to null, so a bad handle replaces the earlier
    // setting.
    if (ship != nullptr && commander != nullptr) {
        verbalSetFleetCommander(commander->name, label);
    } else {
        verbalSetFleetCommander(nullptr, nullptr);
    }
}

// Pairs each function code with its handler. The rows are not in order of code, so a lookup must
// not assume sorting. A new function needs a row here to be found, and its code must match the one
// scripts are built with.
constexpr ShipLibEntry kTeamFunctions[] = {
    {0x8195, op_throttleResource},   {0x8196, op_DoThingToOtherShip}, {0x81A7, op_SelectAnimation},
    {0x81AF, op_shipDestroyResource}, {0x821D, op_repairSingleResource}, {0x81F5, op_shipWarpCoreBreach},
    {0x81FD, op_shipHulkifyShip},    {0x81C1, op_shipSetInvulnerable}, {0x8231, op_shipCollide},
    {0x823F, op_shipMakeSilent},     {0x823E, op_makeUncapturable},   {0x8243, op_isCelestial},
    {0x8211, op_setHudNameColor},    {0x821C, op_setHudNameColor2},   {0x8241, op_shipSetCargo},
    {0x8242, op_shipGetCargo},       {0x8239, op_getShipClass},       {0x81BB, op_shipSetIndex},
    {0x81BC, op_shipFindByIndex},    {0x81BD, op_shipGetIndex},       {0x81BE, op_shipGetStatus},
    {0x81BF, op_shipFindFirst},      {0x81C0, op_shipFindNext},       {0x823C, op_getTeamByIndex},
    {0x8224, op_setTeamRelationship}, {0x8225, op_getTeamRelationship}, {0x824C, op_setNeutralTeam},
    {0x8213, op_shipGetJamTeam},     {0x8214, op_shipSetJamTeam},     {0x81F4, op_shipIsFriendly},
    {0x81C5, op_shipIsEnemyOfMine},  {0x81C6, op_getNearestEnemy},    {0x824D, op_getKillCredit},
    {0x81C7, op_getShipDistance},    {0x823D, op_getShipAxis},        {0x81FB, op_getShipQSS},
    {0x81B3, op_tallyDamage},        {0x81FC, op_setFleetCommander},
};

}  // namespace

// The one entry point of these functions for the rest of the program; the handlers themselves stay
// private to the namespace above.
ScriptOpHandler teamFunctionsHandler(uint16_t code)
{
    return libFindHandler(kTeamFunctions, code);
}
