// The AI agent of a ship as the key functions reach it: orders by word, typed commands and warp to
// the stored destination.
#pragma once

#include "game/ai/core/rcommands.h"

struct Ship;

// A typed AI console line for the player ship (the debug menu's "AI Cmd").
void shipAICommandText(const char* text);
// Engages warp to the ship's stored warp destination.
void WarpToStoredDestination(Ship* ship);
