// The scripts' mission-flow functions: the main menu entry, entering and leaving space, pausing
// and quitting, the mission score and stardate, a ship's objectives, the debriefing lists and a
// few queries.
#include "game/script/lib_mission.h"

#include "game/qvnet/session.h"
#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/base/clock.h"
#include "game/base/debrief.h"
#include "game/base/frame.h"
#include "game/base/misc.h"
#include "game/base/driver.h"
#include "game/station/objectives.h"
#include "game/ui/mainmenu.h"
#include "game/ui/options.h"

#include <cstdio>
#include <strings.h>

namespace {

// Serves the mission-flow opcodes: a handler pops what arguments it takes, checks their types and
// then calls the menu, objective, session or clock code, or works on the score kept here.
// missionHandler finds the handler for an opcode in kMissionFunctions. Handlers that answer a
// query push their result with interpretReturnInt or interpretReturnString. The score is the one
// piece of state held here; scripts reach it through three of the handlers, other code through
// missionScore, missionAddScore and missionResetScore.
int32_t g_score = 0;

// ---- Score and stardate ----

void op_incrementScore(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // Added to the running total, so a negative int lowers the score.
    g_score += libNeedInt(a[0], "Error in incrementScore: non-integer score.");
}

void op_getscore(ScriptProgram* p)
{
    interpretReturnInt(p, g_score);
}

void op_setscore(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    g_score = libNeedInt(a[0], "Error in setscore: non-integer score.");
}

void op_getCurrentStarDate(ScriptProgram* p)
{
    // The tick is unsigned and script ints are signed, so a tick of 4294967295 reaches the script
    // as -1.
    interpretReturnInt(p, static_cast<int32_t>(timeGetTick20()));
}

void op_getStarDate(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // Writes the clock that op_getCurrentStarDate reads, and pushes nothing. The cast undoes the
    // one made there: a -1 read from the clock goes back as 4294967295.
    timeSetTick20(static_cast<uint32_t>(libNeedInt(a[0], "Error in getStarDate: non-integer date.")));
}

// ---- Objectives ----

Ship* need_ship(const ScriptArg& a, const char* argMessage, const char* shipMessage)
{
    // Scripts name a ship by an int handle. A value of another type is reported with argMessage,
    // an int that finds no ship with shipMessage.
    Ship* ship = interpretLookupShip(static_cast<uint32_t>(libNeedInt(a, argMessage)));
    if (ship == nullptr) {
        interpretError("%s", shipMessage);
    }
    return ship;
}

void op_shipaddobjective(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    // Checked last first: with arguments 2 and 4 both wrong, the complaint is about argument 4.
    const int visible = libNeedInt(a[3], "Invalid arg 4 to shipaddobjective");
    const char* text = libNeedString(p, a[2], "Invalid arg 3 to shipaddobjective");
    const char* name = libNeedString(p, a[1], "Invalid arg 2 to shipaddobjective");
    Ship* ship = need_ship(a[0], "Invalid arg 1 to shipaddobjective", "Invalid ship passed to shipaddobjective");
    objectiveAdd(ship, name, text, visible);
}

void op_shipdeleteobjective(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* name = libNeedString(p, a[1], "Invalid arg 2 to shipdeleteobjective");
    Ship* ship =
        need_ship(a[0], "Invalid arg 1 to shipdeleteobjective", "Invalid ship passed to shipdeleteobjective");
    objectiveDelete(ship, name);
}

// The three setters share their shape; the messages are each function's own.
struct SetterMessages {
    // The fields stand in the order in which objective_setter uses them, and the callers fill them
    // by position, so moving one here would mix up the messages without a compile error.
    const char* arg3;
    const char* arg2;
    const char* arg1;
    const char* ship;
};

// Pops ship, name and value and hands them to Set, which is fixed at compile time for each opcode.
// The int that Set returns is not looked at.
template <int (*Set)(Ship*, const char*, int)>
void objective_setter(ScriptProgram* p, const SetterMessages& m)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int value = libNeedInt(a[2], m.arg3);
    const char* name = libNeedString(p, a[1], m.arg2);
    Ship* ship = need_ship(a[0], m.arg1, m.ship);
    Set(ship, name, value);
}

void op_setobjectivestate(ScriptProgram* p)
{
    objective_setter<objectiveSetState>(
        p, {"Invalid arg 3 to setobjectivestate", "Invalid arg 2 to setobjectivestate",
            "Invalid arg 1 to setobjectivestate", "Invalid ship passed to shipsetobjectivestate"});
}

void op_setobjectivelevel(ScriptProgram* p)
{
    objective_setter<objectiveSetLevel>(
        p, {"Invalid arg 3 to setobjectivelevel", "Invalid arg 2 to setobjectivelevel",
            "Invalid arg 1 to setobjectivelevel", "Invalid ship passed to shipsetobjectivestate"});
}

void op_setobjectivevisible(ScriptProgram* p)
{
    objective_setter<objectiveSetVisible>(
        p, {"Invalid arg 3 to setobjectivevisible", "Invalid arg 2 to setobjectivevisible",
            "Invalid arg 1 to setobjectivevisisble", "Invalid ship passed to shipsetobjectivevisible"});
}

void op_shipdeleteobjectives(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    Ship* ship =
        need_ship(a[0], "invalid arg 1 to shipdeleteobjectives", "Invalid ship passed to shipdeleteobjectives");
    objectiveListFree(ship);
}

// ---- Front end and session ----

void run_menu(ScriptProgram* p, const ScriptArg* procs, const ScriptArg& page, int start)
{
    // The menu's loop keeps the scheduler running; the busy flag keeps it out of this program
    // until the menu has queued its hand-over call.
    interpretSetBusy(p, true);
    mainMenuRun(p, scriptArgInt(procs[0]), scriptArgInt(procs[1]), scriptArgInt(procs[2]), scriptArgInt(procs[3]),
                scriptArgInt(procs[4]), scriptArgInt(page), start);
    // A menu that did not run (a space session without a player ship) queued nothing.
    interpretSetBusy(p, false);
}

// Checks five procedure arguments from the fifth down to the first. The index runs from 4 to 0
// while the message counts from 1, so procs[4] is "arg 5"; the caller must have popped at least
// five values.
void check_procs(const ScriptArg* procs, const char* function)
{
    char message[64];
    for (int i = 4; i >= 0; --i) {
        std::snprintf(message, sizeof message, "Invalid arg %d given to %s", i + 1, function);
        libNeedInt(procs[i], message);
    }
}

void op_mainmenu(ScriptProgram* p)
{
    ScriptArg a[6];
    interpretPopArgs(p, a, 6);
    check_procs(a, "mainmenu");
    // This opcode has no seventh argument, so -1 stands where op_mainmenubutton passes the
    // script's own start value.
    run_menu(p, a, a[5], -1);
}

void op_mainmenubutton(ScriptProgram* p)
{
    ScriptArg a[7];
    interpretPopArgs(p, a, 7);
    // The seventh value is checked before the procedures, which keeps the checks running from the
    // last argument to the first.
    const int start = libNeedInt(a[6], "Invalid arg 6 given to mainmenubutton");
    check_procs(a, "mainmenubutton");
    run_menu(p, a, a[5], start);
}

void op_enterspace(ScriptProgram*)
{
    mainEnterSpace();
}

void op_leavespace(ScriptProgram* p)
{
    // The space session is left first and the program's run is stopped after it; op_enterspace has
    // no such stop.
    mainLeaveSpace();
    interpretStopRun(p);
}

void op_pausegame(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    mainPauseGame(libNeedInt(a[0], "invalid arg 1 to pausegame"));
}

void op_quitgame(ScriptProgram*)
{
    mainQuit();
}

void op_showcredits(ScriptProgram* p)
{
    // Held busy as in run_menu while the credits run. The flag must be taken back afterwards, or
    // the program would stay busy.
    interpretSetBusy(p, true);
    miscShowCredits();
    interpretSetBusy(p, false);
}

void op_setspacemissionnum(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The script gets back whatever miscSetCurrentMission answers, so this setter leaves a value
    // on the stack.
    interpretReturnInt(p, miscSetCurrentMission(libNeedInt(a[0], "Invalid arg1 passed to setspacemissionnum")));
}

void op_setmissionavalible(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int available = libNeedInt(a[1], "Invalid arg2 passed to setmissionavalible.");
    // The type is tested before interpretArgString is asked for the text, and nothing is changed
    // when it is wrong.
    if (!scriptArgIsString(a[0])) {
        interpretError("Invalid arg1 passed to setmissionavalible.");
        return;
    }
    menuSetMissionAvailable(interpretArgString(p, a[0]), available);
}

void op_getdifficulty(ScriptProgram* p)
{
    int level = 0;
    // The flags are asked in rising order and the first one set decides: with 0x200 and 0x800 both
    // set the level is 1. With none of them set it stays 0.
    if (optionsFlagIsSet(0x200) != 0) {
        level = 1;
    } else if (optionsFlagIsSet(0x400) != 0) {
        level = 2;
    } else if (optionsFlagIsSet(0x800) != 0) {
        level = 3;
    }
    interpretReturnInt(p, level);
}

void op_queryengine(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // The index is checked before the keyword is looked at, so it must be an int even for a
    // keyword that makes no use of it.
    const int index = libNeedInt(a[1], "Invalid arg2 passed to queryengine");
    if (!scriptArgIsString(a[0])) {
        interpretError("Invalid arg1 passed to queryengine");
        return;
    }
    const char* keyword = interpretArgString(p, a[0]);
    if (keyword == nullptr) {
        interpretReturnInt(p, 0);
        return;
    }
    if (strcasecmp(keyword, "createHandles") != 0) {
        // The caller always takes one value: another keyword answers 0.
        interpretReturnInt(p, 0);
        return;
    }
    // Index 0 asks for team array 1 and index 1 for team array 2; any other index, such as 2 or
    // -1, answers -1 without a call.
    interpretReturnInt(p, index == 0 || index == 1 ? menuBuilderTeamArray(index + 1) : -1);
}

void op_getversion(ScriptProgram* p)
{
    interpretReturnString(p, "1.00");
}

// Takes nothing from the stack and gives nothing back. The entry in the table still needs it, so
// that the opcode is found.
void op_optionsinterface(ScriptProgram*) {}

void op_clearDebriefBlocks(ScriptProgram*)
{
    mainClearDebriefBlocks();
}

void op_clearStatStrings(ScriptProgram*)
{
    statResetTexts();
}

void op_clearObjectiveBlocks(ScriptProgram*)
{
    mainClearObjectiveBlocks();
}

struct Entry {
    uint16_t code;
    ScriptOpHandler handler;
};

// The whole table is searched, so the order of the entries is free. A new handler can be reached
// only after it has an entry here, and of two entries with one code only the first would be used.
constexpr Entry kMissionFunctions[] = {
    {0x80C1, op_incrementScore},      {0x80C2, op_getscore},          {0x80C3, op_setscore},
    {0x80C4, op_getCurrentStarDate},  {0x80C5, op_getStarDate},       {0x80E9, op_quitgame},
    {0x810C, op_optionsinterface},    {0x8111, op_enterspace},        {0x8112, op_leavespace},
    {0x8120, op_shipaddobjective},    {0x8121, op_shipdeleteobjective}, {0x8122, op_setobjectivestate},
    {0x8123, op_setobjectivevisible}, {0x8124, op_shipdeleteobjectives}, {0x812A, op_getversion},
    {0x8131, op_mainmenu},            {0x8132, op_pausegame},         {0x816C, op_setspacemissionnum},
    {0x817B, op_queryengine},         {0x817C, op_setmissionavalible}, {0x8187, op_mainmenubutton},
    {0x8188, op_getdifficulty},       {0x818B, op_showcredits},       {0x81AE, op_setobjectivelevel},
    {0x8227, op_clearDebriefBlocks},  {0x8229, op_clearStatStrings},  {0x822B, op_clearObjectiveBlocks},
};

}  // namespace

// Compares the code with each entry in turn; null tells the caller to look elsewhere.
ScriptOpHandler missionHandler(uint16_t code)
{
    for (const Entry& e : kMissionFunctions) {
        if (e.code == code) {
            return e.handler;
        }
    }
    return nullptr;
}

int32_t missionScore()
{
    return g_score;
}

// Changes the same total as op_incrementScore, so a script sees the amount at its next
// op_getscore. A negative amount lowers the score.
void missionAddScore(int32_t amount)
{
    g_score += amount;
}

// The score outlives the programs that change it, so it goes back to 0 only here or through
// op_setscore.
void missionResetScore()
{
    g_score = 0;
}
