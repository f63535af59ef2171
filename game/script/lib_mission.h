// The scripts' mission-flow functions (main menu, space session, score, stardate, objectives,
// debriefing lists, queries), found by the library registration through missionHandler, and the
// mission score that the conversation engine adds to.
#pragma once

#include <cstdint>

#include "game/script/interpret.h"

// The handler of a mission-flow function's opcode, null for any other code.
ScriptOpHandler missionHandler(uint16_t code);
int32_t missionScore();
void missionAddScore(int32_t amount);
// 0 again; the game library's registration does it.
void missionResetScore();
