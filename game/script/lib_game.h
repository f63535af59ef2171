// The scripts' game-side families beyond the ship functions, one file each: event handlers,
// hails and ship messages (lib_events.cpp), warp and star systems (lib_warp.cpp), crew, marines
// and officers (lib_crew.cpp), ship state, index, teams and combat (lib_shipteam.cpp), dialogs,
// letterbox and the captain's log (lib_dialogs.cpp), fades, the status bar and bridge views
// (lib_effects.cpp), the data services: libraries, arrays, files, exports, random numbers and
// input (lib_data.cpp), mission flow, debriefing and text utilities (lib_flow.cpp), music, script
// key menus and the inert codes (lib_music.cpp). gameFamilyHandler asks them all for the
// library's registration.
#pragma once

#include <cstdint>

#include "game/script/interpret.h"

ScriptOpHandler gameFamilyHandler(uint16_t code);

ScriptOpHandler eventFunctionsHandler(uint16_t code);
ScriptOpHandler warpFunctionsHandler(uint16_t code);
ScriptOpHandler crewFunctionsHandler(uint16_t code);
ScriptOpHandler teamFunctionsHandler(uint16_t code);
ScriptOpHandler dialogFunctionsHandler(uint16_t code);
ScriptOpHandler effectFunctionsHandler(uint16_t code);
ScriptOpHandler dataFunctionsHandler(uint16_t code);
ScriptOpHandler flowFunctionsHandler(uint16_t code);
ScriptOpHandler musicFunctionsHandler(uint16_t code);
// The song a music transition of this kind (0 none, 1 explore, 2 lose, 3 tie, 4 win) selects
// from the current song (-1 when none); -1 for any other kind, which selects nothing.
int musicTransitionSong(int current, uint32_t kind);

// Frees every library and script array the scripts made, with the arrays' table.
void dataFunctionsReset();
// Sets an exported variable from a line of the export list ("name:TYPE:value", a STR value in
// quotes); a line missing a part or of another type sets nothing.
void exportSetFromListText(const char* text);

// The mission's own list of system names (warpaddsys and its kin): entries and their count.
int warpSystemListCount();
const char* warpSystemListEntry(int index);
void warpSystemListClear();
