// What the key-function files share: small helpers over the player ship, the frame and dialogs.
#pragma once

#include "game/shell/keyfunc.h"

struct Ship;

// The player ship, or null without one.
Ship* keyfuncPlayer();
double keyfuncFrameSeconds();
// Asks for a text of at most 47 characters in a box whose title names a ship; 1 when answered.
int keyfuncAsk(char* buffer, const char* format, const char* shipName);
// The developer items' state (pause toggle, debug switch) back to the start.
void keyfuncResetDeveloper();
