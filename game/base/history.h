// Message history: the texts that conversations and scripts showed the player, newest first,
// and the few lines currently visible, each expiring a lifetime after it was shown through a
// timed event. Owned by the conversation engine; the configuration sets the lifetime.
#pragma once

void historyInit(int visibleCapacity, int maxLength, int lifetimeSeconds);
void historyAdd(const char* text);
void historyShow();
void historyShowLines(int n);
// New arrays of new copies, oldest first; the caller frees each text and the array with
// std::free. Null with a count of 0 when there is nothing to return.
char** historyGetAll(int* count);
char** historyGetVisible(int* count);
int historyIsEmpty();
double historyGetLifetime();
void historyConfigure(int visibleCapacity, int maxLength, float lifetimeSeconds);
void historyClear();
void historyShutdown();

// The number of visible lines, for the screens that draw them.
int historyVisibleCount();
