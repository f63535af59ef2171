// Checks of the front end's script functions on top of the shared argument routines: each takes
// one popped argument and ends the program with the function's own message (printed with "%s")
// when it has the wrong type; and the 640 x 480 script frame. A failed check does not return.
#pragma once

#include <cstdint>

#include "game/script/interpret_args.h"

int32_t libNeedInt(const ScriptArg& arg, const char* message);
// The function's only argument popped and checked as libNeedInt and libNeedString do.
int32_t libPopInt(ScriptProgram* program, const char* message);
const char* libPopString(ScriptProgram* program, const char* message);
float libNeedNumber(const ScriptArg& arg, const char* message);
const char* libNeedString(ScriptProgram* program, const ScriptArg& arg, const char* message);
// A file name: a string that stays inside the data tree, else the run error.
const char* libNeedFileName(ScriptProgram* program, const ScriptArg& arg, const char* message);
// A colour component: a float, or the int 0 (and, where allowed, 1), else the run error.
float libNeedColour(const ScriptArg& arg, const char* message, bool oneAllowed);
// A value the function does not check: an int as it is, a float truncated, anything else its bits.
int32_t libLooseInt(const ScriptArg& arg);

// Script coordinates of the 640 x 480 frame in the current screen mode (ceiling division in
// unsigned 32 bits).
int32_t libScriptX(uint32_t x);
int32_t libScriptY(uint32_t y);
// The program's window made current (nothing when its slot is empty).
void libSelectProgramWindow(ScriptProgram* program);
