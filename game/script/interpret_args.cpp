/*
 * Moves values between a running script and the native functions it calls. Arguments come off the
 * program's data stack into tagged ScriptArg records, are converted on demand to float, double or
 * text, and a result goes back as a value with its tag. The busy and stop helpers only set, clear
 * or read bits in the program's flags and leave the stack alone.
 */
#include "game/script/interpret_args.h"

#include <cstring>

void interpretPopArgs(ScriptProgram* program, ScriptArg* args, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        interpretPopValue(program, &args[i].tag, &args[i].value);
    }
}

float interpretArgNumber(const ScriptArg& arg, const char* function)
{
    if (scriptArgIsInt(arg)) {
        return static_cast<float>(scriptArgInt(arg));
    }
    if (!scriptArgIsFloat(arg)) {
        interpretError("Invalid type given to %s", function);
        return 0.0f;
    }
    float f;
    // The popped value holds the float's bit pattern, so the bytes are copied; a numeric cast
    // would turn 1.0f into 1065353216.0f.
    std::memcpy(&f, &arg.value, sizeof f);
    return f;
}

double interpretArgDouble(const ScriptArg& arg, const char* function)
{
    // Converted straight from the integer, because going through float would round large values:
    // 16777217 stays exact here but would come back as 16777216.
    if (scriptArgIsInt(arg)) {
        return static_cast<double>(scriptArgInt(arg));
    }
    return static_cast<double>(interpretArgNumber(arg, function));
}

const char* interpretArgString(ScriptProgram* program, const ScriptArg& arg)
{
    if (!scriptArgIsString(arg)) {
        return nullptr;
    }
    return interpretGetString(program, arg.tag, arg.value);
}

const char* interpretArgOptionalString(ScriptProgram* program, const ScriptArg& arg)
{
    return interpretArgString(program, arg);
}

void interpretReturnInt(ScriptProgram* program, int32_t value)
{
    interpretPushInt(program, value);
}

void interpretReturnFloat(ScriptProgram* program, float value)
{
    interpretPushFloat(program, value);
}

void interpretReturnString(ScriptProgram* program, const char* text)
{
    if (text == nullptr) {
        interpretPushInt(program, 0);
        return;
    }
    interpretPushValue(program, interpretAddString(program, text), kTagDynString);
}

void interpretSetBusy(ScriptProgram* program, bool busy)
{
    if (program == nullptr) {
        return;
    }
    if (busy) {
        program->flags |= kProgWaitCallee;
    } else {
        program->flags &= static_cast<uint16_t>(~kProgWaitCallee);
    }
}

bool interpretIsBusy(const ScriptProgram* program)
{
    return program != nullptr && (program->flags & kProgWaitCallee) != 0;
}

void interpretStopRun(ScriptProgram* program)
{
    if (program != nullptr) {
        program->flags |= kProgRunStop;
    }
}
