// The conventions every script function library shares: taking arguments off the calling
// program's data stack, checking and converting them, returning a result, and the busy and
// stop flags. A family module writes its handlers against these and answers for its opcodes
// through one lookup (see interpret_library.h); nothing else is needed to register them.
//
//     void op_settextcolor(ScriptProgram* p)
//     {
//         ScriptArg a[3];
//         interpretPopArgs(p, a, 3);            // every argument first, last one popped first
//         float r = interpretArgNumber(a[0], "settextcolor");   // a bad one ends the run here
//         ...
//     }
#pragma once

#include <cstdint>

#include "game/script/interpret.h"

// One stack value as popped: its tag and its 32-bit value.
struct ScriptArg {
    uint16_t tag;
    uint32_t value;
};

// Pops count values, the last argument first, into args[0..count-1] in script order (args[0] is
// the first argument). A stack underflow is the pop's own run error.
void interpretPopArgs(ScriptProgram* program, ScriptArg* args, int count);

// Classes of a value after masking the dynamic-string bit (tag AND 0xF7FF).
inline bool scriptArgIsInt(const ScriptArg& arg)
{
    return (arg.tag & kTagKindMask) == kTagInt;
}
inline bool scriptArgIsFloat(const ScriptArg& arg)
{
    return (arg.tag & kTagKindMask) == kTagFloat;
}
inline bool scriptArgIsString(const ScriptArg& arg)
{
    return (arg.tag & kTagKindMask) == kTagString;
}
inline bool scriptArgIsNumber(const ScriptArg& arg)
{
    return scriptArgIsInt(arg) || scriptArgIsFloat(arg);
}
inline int32_t scriptArgInt(const ScriptArg& arg)
{
    return static_cast<int32_t>(arg.value);
}

// A number argument as a float: an int becomes the float of its signed value, a float is taken
// as it is; anything else is the run error "Invalid type given to <function>".
float interpretArgNumber(const ScriptArg& arg, const char* function);
// The same in double precision, for the few functions that work in doubles.
double interpretArgDouble(const ScriptArg& arg, const char* function);
// Text of a string argument (static or dynamic), or null when it is no string or names no text.
const char* interpretArgString(ScriptProgram* program, const ScriptArg& arg);
// An optional string: its text, or null ("no text") for a value of any other class; never an error.
const char* interpretArgOptionalString(ScriptProgram* program, const ScriptArg& arg);

// Results: the value, then its tag. A string is copied into the caller's dynamic heap (an equal
// string already there is reused); a null text pushes the int 0, which scripts test against.
void interpretReturnInt(ScriptProgram* program, int32_t value);
void interpretReturnFloat(ScriptProgram* program, float value);
void interpretReturnString(ScriptProgram* program, const char* text);

// Busy (flag 0x20): set before a function waits for the player or plays something to its end,
// cleared after, and cleared before reporting an error on that path. The scheduler does not run
// a busy program, so a modal loop that keeps the scheduler going never re-enters it.
void interpretSetBusy(ScriptProgram* program, bool busy);
bool interpretIsBusy(const ScriptProgram* program);
// Stop this run (flag 0x40): the run loop leaves the program at its next opcode for the rest
// of the pass.
void interpretStopRun(ScriptProgram* program);
