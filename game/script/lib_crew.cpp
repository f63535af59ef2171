// The scripts' functions for the people aboard a ship: crew and marine counts and experience,
// the complement limits, enemy boarding parties and their sabotage targets, communication
// precision between two ships, and the legendary officers (the low eight bits of the ship's
// attribute word).
#include "game/script/lib_game.h"

#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/lib_ships.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/team.h"

namespace {

// Runs the script functions that read and change a ship's people, its boarding parties aboard
// other ships and its officer bits. crewFunctionsHandler turns a function code into one of the op_
// handlers; a handler pops its arguments in one go, with a[0] the script's first, and checks them
// from the last back to the first, so the last bad argument is the one reported. Ships are looked
// up anew on each call and nothing is kept here between calls. Some handlers end the program on a
// missing ship, while others skip the work or answer 0.
void op_shipCountPeople(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t category = libNeedInt(a[2], "shipCountPeople:  invalid arg 3");
    const int32_t group = libNeedInt(a[1], "shipCountPeople:  invalid arg 2");
    Ship* ship = libShipArg(a[0], "shipCountPeople: invalid arg 1", nullptr);
    // No bad-ship message was given to libShipArg above, so a missing ship is dealt with here and
    // counts as 0 people.
    interpretReturnInt(p, ship != nullptr ? shipGetPeople(ship, group, category) : 0);
}

// ship, group, category, n: sets one category of a people group (0 healthy, 1 wounded, 2 critical,
// 3 dead) of the crew (0) or the marines (1), so a saved flight's wounded and dead come back.
void op_shipSetPeople(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const int32_t n = libIntAt(a[3], 4, "shipSetPeople");
    const int32_t category = libIntAt(a[2], 3, "shipSetPeople");
    const int32_t group = libIntAt(a[1], 2, "shipSetPeople");
    Ship* ship = libShipAt(a[0], 1, "shipSetPeople");
    // Group and category are checked here because they come straight from the script; values out
    // of range and a missing ship are passed over without an error.
    if (ship != nullptr && (group == 0 || group == 1) && category >= kPeopleHealthy && category <= kPeopleDead) {
        // The count goes before the group and category here, unlike in the script's call: (ship,
        // 1, 2, 5) becomes n 5, group 1, category 2, which is five critical marines.
        shipSetPeople(ship, n, group, category);
    }
}

void op_addRandomLegendaryOfficer(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The ship is passed on without a null test, so this relies on libShipArg ending the program
    // when it is given a bad-ship message.
    shipAddRandomLegendaryOfficer(
        libShipArg(a[0], "addRandomLegendaryOfficer:  invalid arg 1", "addRandomLegendaryOfficer:  bad ship."));
}

// Groups the experience functions know: 0 crew, 1 marines.
bool experience_group(int32_t group)
{
    return group == 0 || group == 1;
}

void op_getExperience(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t group = libNeedInt(a[1], "getExperience: invalid arg 2");
    Ship* ship = libShipArg(a[0], "getExperience: invalid arg 1", "getExperience:  bad ship.");
    // An unknown group answers 0.0 instead of an error, which a script can't tell from a real
    // experience of 0. The ship has been checked by then, so a bad ship still ends the program.
    interpretReturnFloat(p, experience_group(group) ? shipGetExperience(ship, group) : 0.0f);
}

void op_setExperience(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const float value = interpretArgNumber(a[2], "setExperience");
    const int32_t group = libNeedInt(a[1], "setExperience: invalid arg 2");
    Ship* ship = libShipArg(a[0], "setExperience: invalid arg 1", "setExperience:  bad ship.");
    // An unknown group changes nothing and reports nothing, matching the 0.0 that getExperience
    // answers for it.
    if (experience_group(group)) {
        shipSetExperience(ship, group, value);
    }
}

void op_restoreCrew(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // shipRestorePeople takes the group first and the ship second; 0 is the crew, 1 in
    // restoreMarines the marines.
    shipRestorePeople(0, libShipArg(a[0], "restoreCrew: invalid arg 1", "restoreCrew:  bad ship."));
}

void op_restoreMarines(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    shipRestorePeople(1, libShipArg(a[0], "restoreMarines: invalid arg 1", "restoreMarines:  bad ship."));
}

void op_getCommPrecision(ScriptProgram* p)
{
    // The messages count from the last argument.
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // Both handles are type-checked before either ship is looked up, so a wrong type is reported
    // ahead of a missing ship.
    const uint32_t second = libNeedHandle(a[1], "getCommPrecision: invalid arg 1");
    const uint32_t first = libNeedHandle(a[0], "getCommPrecision: invalid arg 2");
    const Ship* b = interpretGetShip(second);
    if (b == nullptr) {
        interpretError("getCommPrecision:  bad ship 1");
    }
    const Ship* ship = interpretGetShip(first);
    if (ship == nullptr) {
        interpretError("getCommPrecision:  bad ship 2");
    }
    // The ships go on in the script's order, the first argument first, although they were looked
    // up the other way round.
    interpretReturnFloat(p, shipGetCommPrecision(ship, b));
}

// ship, n: a complement limit; refused quietly when it does not fit the life-form room.
void complement(ScriptProgram* p, int (*set)(Ship*, int), const char* name)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t n = libIntAt(a[1], 2, name);
    // The setter's answer is dropped and a missing ship is skipped, so the script gets no sign of
    // a refusal. It can ask shipGetMaxLifeForms for the room beforehand.
    if (Ship* ship = libShipAt(a[0], 1, name)) {
        set(ship, n);
    }
}

void op_shipSetMaxMarines(ScriptProgram* p)
{
    complement(p, shipSetMaxMarines, "shipSetMaxMarines");
}

void op_shipSetMaxCrew(ScriptProgram* p)
{
    complement(p, shipSetMaxCrew, "shipSetMaxCrew");
}

void op_shipGetMaxLifeForms(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    const Ship* ship = libShipAt(a[0], 1, "shipGetMaxLifeForms");
    interpretReturnInt(p, ship != nullptr ? shipGetMaxLifeForms(ship) : 0);
}

void op_shipConvertCrew(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t n = libIntAt(a[1], 2, "shipConvertCrew");
    Ship* ship = libShipAt(a[0], 1, "shipConvertCrew");
    // A count of 0 has nothing to move and is skipped; any other count goes on with its sign.
    if (ship != nullptr && n != 0) {
        shipTransferCrewMarines(ship, n);
    }
}

// The party the sending ship has aboard the boarded one, or null (either ship missing).
BoardingParty* party_between(Ship* sender, Ship* boarded)
{
    // The condition covers both null tests, so the search runs only with two ships. Order matters:
    // the sender comes first here, as it does in the scripts' arguments.
    return sender != nullptr && boarded != nullptr ? shipFindBoardingParty(sender, boarded) : nullptr;
}

void op_setBoardingPartyTarget(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const char* name = libStringAt(p, a[2], 3, "setBoardingPartyTarget");
    Ship* boarded = libShipAt(a[1], 2, "setBoardingPartyTarget");
    Ship* sender = libShipAt(a[0], 1, "setBoardingPartyTarget");
    // With no party aboard there is nothing to aim, and the call ends without an error.
    if (BoardingParty* party = party_between(sender, boarded)) {
        // SetSabotageTargets takes a list of names and its length, so the single name is wrapped
        // in a list of one.
        const char* const names[1] = {name};
        SetSabotageTargets(party, names, 1);
    }
}

void op_getBoardingPartyTarget(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    Ship* boarded = libShipAt(a[1], 2, "getBoardingPartyTarget");
    Ship* sender = libShipAt(a[0], 1, "getBoardingPartyTarget");
    const BoardingParty* party = party_between(sender, boarded);
    // No party or no target: the int 0, not an empty string.
    if (party == nullptr || party->targetCount <= 0 || party->targets == nullptr || party->targets[0] == nullptr) {
        interpretReturnInt(p, 0);
        return;
    }
    // Only the first target is answered, even when the party's list holds more.
    interpretReturnString(p, party->targets[0]);
}

void op_countEnemyMarines(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    Ship* boarded = libShipAt(a[1], 2, "countEnemyMarines");
    Ship* sender = libShipAt(a[0], 1, "countEnemyMarines");
    const BoardingParty* party = party_between(sender, boarded);
    // Counts the healthy members of the party that the first ship has aboard the second; wounded,
    // critical and dead are left out. No party also gives 0.
    interpretReturnInt(p, party != nullptr ? PeopleGetQuantity(party->group, kPeopleHealthy) : 0);
}

void legendary(ScriptProgram* p, bool add, const char* name)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // The argument is a mask, not an officer's number: 3 means bits 0 and 1, so one call can
    // change several officers.
    const uint32_t bits = static_cast<uint32_t>(libIntAt(a[1], 2, name));
    if (Ship* ship = libShipAt(a[0], 1, name)) {
        // Other bits of the word keep their state. With legendary at 5, adding 2 gives 7 and
        // removing 4 gives 1; adding a bit already set or removing a clear one changes nothing.
        ship->legendary = add ? (ship->legendary | bits) : (ship->legendary & ~bits);
    }
}

void op_interpretAddLegendaryOfficer(ScriptProgram* p)
{
    legendary(p, true, "interpretAddLegendaryOfficer");
}

void op_interpretRemoveLegendaryOfficer(ScriptProgram* p)
{
    legendary(p, false, "interpretRemoveLegendaryOfficer");
}

// A function can be reached by scripts only through its entry here. The codes are not in ascending
// order (0x81F8 stands before 0x81F6), so a lookup that relied on sorting would miss some.
constexpr ShipLibEntry kCrewFunctions[] = {
    {0x8194, op_shipCountPeople},
    {0x81B0, op_addRandomLegendaryOfficer},
    {0x81B1, op_getExperience},
    {0x81B2, op_setExperience},
    {0x81B4, op_restoreCrew},
    {0x81B5, op_restoreMarines},
    {0x81B6, op_getCommPrecision},
    {0x81C2, op_shipSetMaxMarines},
    {0x81C3, op_shipSetMaxCrew},
    {0x81C4, op_shipGetMaxLifeForms},
    {0x81F8, op_shipConvertCrew},
    {0x81F6, op_setBoardingPartyTarget},
    {0x81F7, op_getBoardingPartyTarget},
    {0x81F9, op_countEnemyMarines},
    {0x822D, op_interpretAddLegendaryOfficer},
    {0x822E, op_interpretRemoveLegendaryOfficer},
    {0x824F, op_shipSetPeople},
};

}  // namespace

ScriptOpHandler crewFunctionsHandler(uint16_t code)
{
    return libFindHandler(kCrewFunctions, code);
}
