// Conversation dialogs of the scripts, as far as the shell reaches them: the pause flag that
// holds their timing while the game is paused, closing the current one, the module's shut-down
// and the switch of the conversation message queue. Conversations are not built yet, so no
// dialog is ever open.
#pragma once

void dialogSetPaused(int paused);
int dialogIsPaused();
void dialogCloseCurrent();
void dialogShutdown();
void dialogSetActive(int on);
int dialogIsActive();
// Writes a spoken line's subtitle to the message history.
void subtitleShow(const char* text);
// A message box of the game (title, text, picture name); no dialog frames exist yet, so the
// message goes to the debug output.
void dialogMultimediaMessage(const char* title, const char* text, const char* picture);
