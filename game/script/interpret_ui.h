// The scripts' interface library beyond the screen functions: its registration (which chains on
// to the game library and starts the conversation engine), the conversation-control functions,
// script key bindings with their input filter, named events, `selectfilelist` and `tokenize`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/script/interpret.h"

// Registers the interface library in its order: key filter, the opcodes 0x804C-0x80A0, the named
// events, the game library, the conversation engine. Called once by the interpreter's start-up.
void interpretInitUI();
// The handler of a conversation, key, named-event, sound or string function; null otherwise.
ScriptOpHandler interfaceHandler(uint16_t code);
// The window layer's input filter: 1 when a script key binding took the code.
int interpretKeyFilter(int code);
// The message time-out in seconds of `sayMessage` (0 none).
int interpretGetMessageTimeout();
// Keeps a program waiting (its run ends for the frame) while any dialog level is open.
int interpretDialogWait(ScriptProgram* program);
// The conversation score hook: the chosen option's score goes to the mission score.
void dialogScoreToMission(int score);
// The token of `tokenize` into out (size bytes): 1 when there is one, 0 for the script's int 0.
// A null key takes the text up to the first separator.
int interpretTokenize(const char* text, const char* key, char separator, char* out, size_t size);
// Delivers pending named events; the scheduler calls it at the end of every pass.
void interpretRunNamedEvents();
// Back to the state before any script ran: conversations shut down, the game library's state
// reset, script sounds freed, named events freed and the program cleanup hooks emptied.
void interpretResetUI();
