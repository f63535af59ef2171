// The scripts' mission-flow functions: a ship's navigation objectives, the mission deadline and
// its handler, the letterbox fades and abort handler, a system's default warp arrival, the
// debriefing and statistics texts, the quick battle's choices, text utilities, the one-line
// prompt, leaving a station screen, clearing the HUD's messages, the helm's map, the song, the
// game speed and ending the program.
#include "game/script/lib_game.h"

#include "game/script/handles.h"
#include "game/script/interpret_args.h"
#include "game/script/lib_args.h"
#include "game/script/lib_ships.h"
#include "game/base/clock.h"
#include "game/base/debrief.h"
#include "game/base/driver.h"
#include "game/base/frame.h"
#include "game/base/tracked.h"
#include "game/sound/music.h"
#include "game/space/bodies.h"
#include "game/station/hud.h"
#include "game/station/letterbox.h"
#include "game/station/nav.h"
#include "game/station/station.h"
#include "game/ui/options.h"
#include "game/ui/quickbattle.h"
#include "zwk/db.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Size of the buffer that textFileLine hands to db_fgets. With the terminator counted, a line
// returned to a script has at most 255 characters.
constexpr int kLineBuffer = 256;

// --- Objectives ------------------------------------------------------------------------------

struct ObjectiveArgs {
    // The result of interpretLookupShip, passed on without a test, so it may be null when the
    // handle finds no ship.
    Ship* ship;
    const char* name;
    // Null when the caller asked for no system name, as set_objective_state does.
    const char* system;
};

// Ship, objective name and system name with the function's own messages "<name>:  invalid arg n".
ObjectiveArgs objective_args(ScriptProgram* p, const ScriptArg* a, const char* function, bool withSystem)
{
    // One buffer is refilled before each check. The longest function name used here,
    // AddInSystemPtObjective, makes a message of 38 characters, which fits; snprintf would cut a
    // longer one short.
    char message[64];
    std::snprintf(message, sizeof message, "%s:  invalid arg 1", function);
    // These checks run from first to last, so a call with several bad arguments reports the
    // earliest. Callers with further arguments check those after this function returns.
    const int32_t handle = libNeedInt(a[0], message);
    std::snprintf(message, sizeof message, "%s:  invalid arg 2", function);
    const char* name = libNeedString(p, a[1], message);
    const char* system = nullptr;
    // a[2] is touched only when the caller asks for a system. set_objective_state pops just two
    // arguments, so reading it there would run past its array.
    if (withSystem) {
        std::snprintf(message, sizeof message, "%s:  invalid arg 3", function);
        system = libNeedString(p, a[2], message);
    }
    return {interpretLookupShip(static_cast<uint32_t>(handle)), name, system};
}

void op_AddSystemObjective(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const ObjectiveArgs o = objective_args(p, a, "AddSystemObjective", true);
    // The system is passed twice, as the place and as the target, because the objective is the
    // system itself. The zeros fill the coordinates, which only the point objective supplies.
    navObjectiveAdd(o.ship, o.name, o.system, o.system, kNavSystem, 0.0f, 0.0f, 0.0f);
}

void op_AddInSystemObjective(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const ObjectiveArgs o = objective_args(p, a, "AddInSystemObjective", true);
    const char* target = libNeedString(p, a[3], "AddInSystemObjective:  invalid arg 4");
    // Here the target is a separate argument within the system, and the kind changes to kNavBody
    // to match.
    navObjectiveAdd(o.ship, o.name, o.system, target, kNavBody, 0.0f, 0.0f, 0.0f);
}

void op_AddInSystemPtObjective(ScriptProgram* p)
{
    ScriptArg a[7];
    interpretPopArgs(p, a, 7);
    const ObjectiveArgs o = objective_args(p, a, "AddInSystemPtObjective", true);
    const char* target = libNeedString(p, a[3], "AddInSystemPtObjective:  invalid arg 4");
    const float x = interpretArgNumber(a[4], "AddInSystemPtObjective");
    const float y = interpretArgNumber(a[5], "AddInSystemPtObjective");
    const float z = interpretArgNumber(a[6], "AddInSystemPtObjective");
    // The one adder that passes a position: arguments 5 to 7 become x, y and z, next to the
    // target's name.
    navObjectiveAdd(o.ship, o.name, o.system, target, kNavPoint, x, y, z);
}

void set_objective_state(ScriptProgram* p, int state)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // Both switches report with the adding function's name.
    const ObjectiveArgs o = objective_args(p, a, "AddSystemObjective", false);
    // The objective is picked out by ship and name alone, with no system given. The call only sets
    // its visible state, 1 for on and 0 for off.
    navObjectiveSetVisible(o.ship, o.name, state);
}

void op_SetSystemObjectiveOn(ScriptProgram* p)
{
    set_objective_state(p, 1);
}

void op_SetSystemObjectiveOff(ScriptProgram* p)
{
    set_objective_state(p, 0);
}

// --- Mission clock, handlers, warp arrival, letterbox ----------------------------------------

void op_SetMissionDeadline(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The deadline is on the same clock as timeGetGameSeconds, since op_getTimePastDeadline
    // subtracts one from the other.
    timeSetMissionDeadline(interpretArgNumber(a[0], "SetMissionDeadline"));
}

void op_getTimePastDeadline(ScriptProgram* p)
{
    // Positive after the deadline and negative before it: with a deadline of 100, game second 130
    // returns 30 and game second 90 returns -10. Any fraction is dropped by the cast.
    interpretReturnInt(p, static_cast<int32_t>(timeGetGameSeconds() - timeGetMissionDeadline()));
}

void op_setmissiondeadlinehandler(ScriptProgram* p)
{
    timeSetDeadlineHandler(p, libPopInt(p, "Invalid arg to setmissiondeadlinehandler"));
}

// Sends a null program with procedure 0 and takes nothing from the script. Codes 0x8232 and 0x8233
// both lead here.
void op_clearmissiondeadlinehandler(ScriptProgram*)
{
    timeSetDeadlineHandler(nullptr, 0);
}

void op_setlbxabortcallback(ScriptProgram* p)
{
    letterboxSetAbortCallback(p, libPopInt(p, "Invalid arg to setlbxabortcallback"));
}

void op_SetDefaultWarpLocation(ScriptProgram* p)
{
    ScriptArg a[5];
    interpretPopArgs(p, a, 5);
    const char* system = libNeedString(p, a[0], "SetDefaultWarpLocation:  invalid arg 1");
    const char* planet = libNeedString(p, a[1], "SetDefaultWarpLocation:  invalid arg 2");
    const float x = interpretArgNumber(a[2], "SetDefaultWarpLocation");
    const float y = interpretArgNumber(a[3], "SetDefaultWarpLocation");
    const float z = interpretArgNumber(a[4], "SetDefaultWarpLocation");
    spaceSetDefaultWarpLocation(system, planet, x, y, z);
}

void fade_letterbox(ScriptProgram* p, const char* function, bool in)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const float duration = interpretArgNumber(a[0], function);
    const float first = interpretArgNumber(a[1], function);
    const float second = interpretArgNumber(a[2], function);
    // Only the level is limited, so 1.5 becomes 1 and -0.2 becomes 0. The duration and the two
    // middle values are passed on as the script gave them.
    const float level = std::clamp(interpretArgNumber(a[3], function), 0.0f, 1.0f);
    if (in) {
        letterboxFadeIn(duration, first, second, level);
    } else {
        letterboxFadeOut(duration, first, second, level);
    }
}

void op_fadeLBXIn(ScriptProgram* p)
{
    fade_letterbox(p, "fadeLBXIn", true);
}

void op_fadeLBXOut(ScriptProgram* p)
{
    fade_letterbox(p, "fadeLBXOut", false);
}

// --- Debriefing and statistics ---------------------------------------------------------------

void op_setDebriefTitle(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    mainSetDebriefTitle(libStringAt(p, a[0], 1, "setDebriefTitle"));
}

void op_addDebriefBlock(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // The script gives the text first and the voice second; they are checked in reverse, so a bad
    // voice is reported before a bad text.
    const char* voice = libStringAt(p, a[1], 2, "addDebriefBlock");
    const char* text = libStringAt(p, a[0], 1, "addDebriefBlock");
    mainAddDebriefBlock(text, voice);
}

void op_setStatString(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const char* text = libStringAt(p, a[1], 2, "setStatString");
    statSetText(libIntAt(a[0], 1, "setStatString"), text);
}

void op_addObjectiveBlock(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t value = libIntAt(a[1], 2, "addObjectiveBlock");
    mainAddObjectiveBlock(libStringAt(p, a[0], 1, "addObjectiveBlock"), value);
}

// --- Quick battle ----------------------------------------------------------------------------

void op_qbGetShip(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    // The side is the script's second argument and the position its first, and quickBattleShip
    // takes them in that same order, position first.
    const int32_t side = libIntAt(a[1], 2, "qbGetShip");
    const int32_t position = libIntAt(a[0], 1, "qbGetShip");
    interpretReturnString(p, quickBattleShip(position, side));
}

void op_qbGetSystemCoords(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    interpretReturnFloat(p, quickBattleSystemValue(libIntAt(a[0], 1, "qbGetSystemCoords")));
}

void op_qbGetSystem(ScriptProgram* p)
{
    interpretReturnString(p, quickBattleSystemName());
}

// --- Text utilities --------------------------------------------------------------------------

void op_getStringLength(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // An argument that is not a string gives 0 instead of an error. An empty string gives 0 as
    // well, so a script cannot tell the two apart by the result.
    const char* text = scriptArgIsString(a[0]) ? interpretArgString(p, a[0]) : nullptr;
    interpretReturnInt(p, text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0);
}

// Both ends are zero-based and inclusive: "bridge" with 1 and 3 gives "rid". Positions outside the
// text are pulled in where possible, so -2 and 10 give the whole word.
std::string textSubString(const char* text, int32_t first, int32_t last)
{
    // Signed 64-bit, so that length - 1 is -1 for an empty text instead of wrapping to a huge
    // number, and the sums below cannot overflow whatever the script passes.
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    // A negative start counts from the text's first character, never before it.
    const int64_t from = std::max<int64_t>(first, 0);
    // A negative last position stays negative here, which makes the range empty in the next test.
    const int64_t to = std::min<int64_t>(last, length - 1);
    if (from >= length || to < from) {
        return std::string();
    }
    // The 1 is added because the last position is included: from 1 to 3 is three characters.
    return std::string(text + from, static_cast<size_t>(to - from + 1));
}

// Words are counted from 0, so "red alert now" with 1 gives "alert". A negative n, or one past the
// last word, gives an empty string.
std::string textWord(const char* text, int32_t n)
{
    constexpr const char* kBlanks = " \t\r\n";
    const char* at = text;
    // The condition tests n and not i: it keeps a negative n out of the loop, while the exits
    // inside end it for the rest.
    for (int32_t i = 0; n >= 0; ++i) {
        // Skipping the whole run of blanks makes several spaces count as one separator and ignores
        // those at the start. If the text ends here, there are no more words.
        at += std::strspn(at, kBlanks);
        if (*at == '\0') {
            break;
        }
        const size_t length = std::strcspn(at, kBlanks);
        if (i == n) {
            return std::string(at, length);
        }
        at += length;
    }
    return std::string();
}

// Lines are counted from 1, unlike the words in textWord. The result is "EOF" for n below 1 or
// past the end, and an empty string when the file cannot be opened, so a blank line looks the same
// as a failed open.
std::string textFileLine(const char* name, int32_t n)
{
    char line[kLineBuffer] = "";
    if (n < 1) {
        return "EOF";
    }
    // A null name, or one that interpretScriptFileNameAllowed refuses, is never opened. Both then
    // take the same path as a failed open, so the name check must stay ahead of trackedDbOpen.
    DbFile* file = name != nullptr && interpretScriptFileNameAllowed(name) ? trackedDbOpen(name, "rt", __FILE__, __LINE__)
                                                                            : nullptr;
    if (file == nullptr) {
        debugPrintf("Unable to open file %s\n", name != nullptr ? name : "");
        return std::string();
    }
    // Each read overwrites the buffer, so after n reads it holds line n. The early return has to
    // close the file itself, because the close below is not reached.
    for (int32_t i = 0; i < n; ++i) {
        if (db_fgets(line, sizeof line, file) == nullptr) {
            trackedDbClose(file);
            return "EOF";
        }
    }
    trackedDbClose(file);
    // strcspn gives the index of the newline, or of the terminator if there is none, so the write
    // stays inside the string. The next line does the same for a carriage return: "abc\r\n"
    // becomes "abc\r" and then "abc".
    line[std::strcspn(line, "\n")] = '\0';
    line[std::strcspn(line, "\r")] = '\0';
    return line;
}

void op_getSubString(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t last = libNeedInt(a[2], "Invalid arg to getSubString.");
    const int32_t first = libNeedInt(a[1], "Invalid arg to getSubString.");
    const char* text = libNeedString(p, a[0], "Invalid arg to getSubString.");
    // The temporary string lives only until this statement ends, so interpretReturnString has to
    // take what it needs from the pointer before it returns. The other text functions below depend
    // on the same rule.
    interpretReturnString(p, textSubString(text, first, last).c_str());
}

void op_getWord(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t n = libNeedInt(a[1], "Invalid arg to getSubString.");
    const char* text = libNeedString(p, a[0], "Invalid arg to getSubString.");
    interpretReturnString(p, textWord(text, n).c_str());
}

void op_getLineFromFile(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int32_t n = libIntAt(a[1], 2, "getLineFromFile");
    const char* name = libStringAt(p, a[0], 1, "getLineFromFile");
    interpretReturnString(p, textFileLine(name, n).c_str());
}

void op_getStringFromUser(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int32_t procedure = libNeedInt(a[2], "Invalid arg 3 to getStringFromUser");
    const int32_t length = libNeedInt(a[1], "Invalid arg 2 to getStringFromUser");
    const char* prompt = libNeedString(p, a[0], "Invalid arg 1 to getStringFromUser");
    // The procedure is set before the prompt is requested, so it is in place when the prompt
    // starts. Nothing is returned to the script here; the call does not hand back the typed text.
    promptSetProcedure(p, procedure);
    promptRequestString(prompt, length);
}

// --- Game control ----------------------------------------------------------------------------

void op_requestLeaveStation(ScriptProgram* p)
{
    // Leaving is only requested here; the second call then stops this program's run.
    stationRequestLeave();
    interpretStopRun(p);
}

void op_hudClearQueuedMessages(ScriptProgram*)
{
    hudMessagesFree();
}

void op_hudClearMessages(ScriptProgram*)
{
    hudMessagesClear();
}

void op_setHelmScreenMap(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    helmSetMapName(libStringAt(p, a[0], 1, "setHelmScreenMap"));
}

void op_musicSetSong(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The result of musicSetSongIndex goes back to the script, whereas op_musicFade returns
    // nothing.
    interpretReturnInt(p, musicSetSongIndex(libIntAt(a[0], 1, "musicSetSong")));
}

void op_musicFade(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    musicFadeOut(libIntAt(a[0], 1, "musicFade"));
}

void op_setGameSpeed(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    mainSetGameSpeed(interpretArgNumber(a[0], "setGameSpeed"));
}

void op_getGameSpeed(ScriptProgram* p)
{
    interpretReturnFloat(p, static_cast<float>(mainGetGameSpeed()));
}

// std::exit still runs atexit functions and destroys static objects, but not the local objects of
// the functions that led here. The process ends with status 1.
void op_quitProgram(ScriptProgram*)
{
    // At once, without the shut-down sequence.
    std::exit(1);
}

// As with the other function tables, a handler needs a row here to be reachable. The two rows for
// op_clearmissiondeadlinehandler are intended aliases in the lookup, so both codes have to be
// kept.
constexpr ShipLibEntry kFlowFunctions[] = {
    {0x81A8, op_AddSystemObjective},        {0x81A9, op_AddInSystemObjective},
    {0x81AA, op_AddInSystemPtObjective},    {0x81AB, op_SetSystemObjectiveOn},
    {0x81AC, op_SetSystemObjectiveOff},     {0x81AD, op_SetMissionDeadline},
    {0x81B8, op_getTimePastDeadline},       {0x8234, op_setmissiondeadlinehandler},
    {0x8232, op_clearmissiondeadlinehandler}, {0x8233, op_clearmissiondeadlinehandler},
    {0x8235, op_setlbxabortcallback},       {0x81B7, op_SetDefaultWarpLocation},
    {0x821A, op_fadeLBXIn},                 {0x821B, op_fadeLBXOut},
    {0x8226, op_setDebriefTitle},           {0x8228, op_addDebriefBlock},
    {0x822A, op_setStatString},             {0x822C, op_addObjectiveBlock},
    {0x821E, op_qbGetShip},                 {0x8220, op_qbGetSystemCoords},
    {0x821F, op_qbGetSystem},               {0x818D, op_getStringLength},
    {0x820D, op_getSubString},              {0x820E, op_getWord},
    {0x8210, op_getLineFromFile},           {0x820F, op_getStringFromUser},
    {0x818E, op_requestLeaveStation},       {0x81F1, op_hudClearQueuedMessages},
    {0x81F2, op_hudClearMessages},          {0x8248, op_setHelmScreenMap},
    {0x815C, op_musicSetSong},              {0x824B, op_musicFade},
    {0x823B, op_setGameSpeed},              {0x823A, op_getGameSpeed},
    {0x824E, op_quitProgram},
};

}  // namespace

// Looks only in this file's table; adding a script function to this group takes a handler and a
// row, with no change here.
ScriptOpHandler flowFunctionsHandler(uint16_t code)
{
    return libFindHandler(kFlowFunctions, code);
}
