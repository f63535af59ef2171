// The scripts' game-side families beyond the ship functions, one file each: event handlers,
// hails and ship messages (lib_events.cpp), warp and star systems (lib_warp.cpp), crew, marines
// and officers (lib_crew.cpp), ship state, index, teams and combat (lib_shipteam.cpp), dialogs,
// letterbox and the captain's log (lib_dialogs.cpp), fades, the status bar and bridge views
// (lib_effects.cpp). gameFamilyHandler asks them all for the library's registration.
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

// The mission's own list of system names (warpaddsys and its kin): entries and their count.
int warpSystemListCount();
const char* warpSystemListEntry(int index);
void warpSystemListClear();
