/*
 * Turns script arguments into checked C++ values for the library handlers. The libNeed functions
 * test an argument's type and pass the caller's message to interpretError on a mismatch; the
 * libPop functions take one argument off the program first and then apply the same tests. Two
 * further helpers scale 640 by 480 script coordinates to the screen.
 */
#include "game/script/lib_args.h"

#include "game/ui/window.h"

#include <cstring>

int32_t libNeedInt(const ScriptArg& arg, const char* message)
{
    if (!scriptArgIsInt(arg)) {
        // The message goes through %s so that a percent sign in it is not read as a format.
        interpretError("%s", message);
    }
    return scriptArgInt(arg);
}

int32_t libPopInt(ScriptProgram* program, const char* message)
{
    ScriptArg a[1];
    interpretPopArgs(program, a, 1);
    return libNeedInt(a[0], message);
}

const char* libPopString(ScriptProgram* program, const char* message)
{
    ScriptArg a[1];
    interpretPopArgs(program, a, 1);
    return libNeedString(program, a[0], message);
}

float libNeedNumber(const ScriptArg& arg, const char* message)
{
    if (scriptArgIsInt(arg)) {
        return static_cast<float>(scriptArgInt(arg));
    }
    if (!scriptArgIsFloat(arg)) {
        interpretError("%s", message);
    }
    float f = 0.0f;
    // The value field holds the float's bits, so they are copied; a cast would convert them as an
    // integer.
    std::memcpy(&f, &arg.value, sizeof f);
    return f;
}

const char* libNeedString(ScriptProgram* program, const ScriptArg& arg, const char* message)
{
    const char* text = interpretArgString(program, arg);
    if (text == nullptr) {
        interpretError("%s", message);
    }
    return text;
}

const char* libNeedFileName(ScriptProgram* program, const ScriptArg& arg, const char* message)
{
    const char* text = libNeedString(program, arg, message);
    if (text != nullptr && !interpretScriptFileNameAllowed(text)) {
        interpretError("%s", message);
    }
    return text;
}

int32_t libLooseInt(const ScriptArg& arg)
{
    // Floats are cut towards zero, 2.9 to 2 and -2.9 to -2; any other type is read as an integer
    // without a check.
    if (scriptArgIsFloat(arg)) {
        float f = 0.0f;
        std::memcpy(&f, &arg.value, sizeof f);
        return static_cast<int32_t>(f);
    }
    return scriptArgInt(arg);
}

int32_t libScriptX(uint32_t x)
{
    // Adding 639 rounds up: at a width of 800, x 1 is 1.25 pixels and gives 1439 / 640 = 2, while
    // 0 stays 0.
    return static_cast<int32_t>((x * static_cast<uint32_t>(windowScreenWidth()) + 639u) / 640u);
}

int32_t libScriptY(uint32_t y)
{
    return static_cast<int32_t>((y * static_cast<uint32_t>(windowScreenHeight()) + 479u) / 480u);
}

void libSelectProgramWindow(ScriptProgram* program)
{
    windowSelectIndex(program->current_window);
}

float libNeedColour(const ScriptArg& arg, const char* message, bool oneAllowed)
{
    if (scriptArgIsFloat(arg)) {
        return libNeedNumber(arg, message);
    }
    // Integers are limited to 0, and to 1 where oneAllowed is set; floats pass without a range
    // check.
    if (scriptArgIsInt(arg) && (scriptArgInt(arg) == 0 || (oneAllowed && scriptArgInt(arg) == 1))) {
        return static_cast<float>(scriptArgInt(arg));
    }
    interpretError("%s", message);
    return 0.0f;
}
