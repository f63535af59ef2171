// The AI agent of a ship as the key functions reach it: orders by word (rcommands.h) and typed
// console lines (the warp to the stored destination is a warp order, rorders_warp.h).
#pragma once

#include "game/ai/core/rcommands.h"

// A typed AI console line for the player ship (the debug menu's "AI Cmd").
void shipAICommandText(const char* text);
