// Conversation dialogs of the scripts, as far as the shell reaches them: the pause flag that
// holds their timing while the game is paused.
#pragma once

void dialogSetPaused(int paused);
int dialogIsPaused();
