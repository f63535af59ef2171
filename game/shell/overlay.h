// The overlay texts and the text prompt as the frame shows them: the queues live in
// game/base/tracked.h; drawing them and handing the answer to a script need the fonts, the window
// system and the interpreter.
#pragma once

#include <cstdint>

struct ScriptProgram;

// Draws every queued text with the game font's blended output and empties the queue.
void textOverlayDraw();
// Asks the pending question, if any, and hands a confirmed answer to the script.
void promptRun();
// The script procedure that receives the text prompt's answer (set by the script that asked).
void promptSetScriptProcedure(ScriptProgram* program, int32_t procedure);
// Hands the answer to that procedure as one text argument; nothing when none is set or its
// program is gone.
void promptNotifyScript(const char* answer);
