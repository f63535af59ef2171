#include "game/script/lib_args.h"

#include "game/script/interpret.h"
#include "game/ui/window.h"

#include <cstring>

LibValue libPop(ScriptProgram* program)
{
    uint16_t tag = 0;
    uint32_t raw = 0;
    interpretPopValue(program, &tag, &raw);
    return LibValue{static_cast<uint16_t>(tag & kTagKindMask), raw};
}

bool libIsInt(const LibValue& v)
{
    return v.tag == kTagInt;
}

bool libIsFloat(const LibValue& v)
{
    return v.tag == kTagFloat;
}

bool libIsString(const LibValue& v)
{
    return v.tag == kTagString;
}

int32_t libInt(const LibValue& v)
{
    return static_cast<int32_t>(v.raw);
}

float libFloat(const LibValue& v)
{
    if (v.tag == kTagInt) {
        return static_cast<float>(static_cast<int32_t>(v.raw));
    }
    float f = 0.0f;
    std::memcpy(&f, &v.raw, sizeof f);
    return f;
}

const char* libText(ScriptProgram* program, const LibValue& v)
{
    return v.tag == kTagString ? interpretGetString(program, v.tag, v.raw) : nullptr;
}

int32_t libPopInt(ScriptProgram* program, const char* message)
{
    const LibValue v = libPop(program);
    if (!libIsInt(v)) {
        interpretError("%s", message);
    }
    return libInt(v);
}

float libPopNumber(ScriptProgram* program, const char* message)
{
    const LibValue v = libPop(program);
    if (!libIsInt(v) && !libIsFloat(v)) {
        interpretError("%s", message);
    }
    return libFloat(v);
}

const char* libPopString(ScriptProgram* program, const char* message)
{
    const LibValue v = libPop(program);
    const char* text = libText(program, v);
    if (text == nullptr) {
        interpretError("%s", message);
    }
    return text;
}

const char* libPopFileName(ScriptProgram* program, const char* message)
{
    const char* text = libPopString(program, message);
    if (!interpretScriptFileNameAllowed(text)) {
        interpretError("%s", message);
    }
    return text;
}

int32_t libScriptX(uint32_t x)
{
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
