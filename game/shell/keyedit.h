// The key-binding editor: the binding sets (".kbf") listed in two columns on the window
// "key remap", an entry rebound by pressing Enter and then the new key, the shipped bindings back
// with the defaults button; leaving writes "custom.kbf". No front-end screen opens it.
#pragma once

// Opens the editor, runs its input loop until Escape or its leave button, writes "custom.kbf".
void keyEditorRun();
// The parts of the run, for tests: open (loads "custom.kbf", else "default.kbf", else the built-in
// defaults), one input code (1 when the editor is to close), close (writes "custom.kbf").
void keyEditorOpen();
int optionsKeymapUpdate(int code);
void keyEditorClose();
// The listed bindings and the selected one.
int keyEditorCount();
int keyEditorSelection();
const char* keyEditorFunctionName(int entry);
const char* keyEditorKeyName(int entry);

// Waits for a key the list kind (1 binding set, 2 direct, 3 shift map) can take, the selected
// entry pulsing every 40 ms; reserved keys are ignored. 1 with the game key code and its scan
// code, 0 when Escape gave up, -1 for an invalid kind.
int getUserKeyChoice(int kind, int* code, int* scan);
