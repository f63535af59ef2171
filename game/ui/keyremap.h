// The key-remap screen of the main menu (rows 15 and 16): the key-map's remap list drawn on its
// own managed window "key remap", where the player picks a line and presses the key to bind to
// it; leaving writes "custom.kmf". The selection and the waiting state are this module's.
#pragma once

int keyRemapEnter();
// Returns the code it was given.
int keyRemapFrame(int code);
int keyRemapLeave();
// Draws the list, framing entry framed (-1 none).
void keyRemapDraw(int framed);
// The selected list entry (-1 when the list holds no remappable entry) and whether a key is
// awaited; for tests.
int keyRemapSelection();
int keyRemapWaiting();
