// Argument checks shared by the front end's script functions: typed pops that end the program
// with the function's own message when a value has the wrong type, and the 640 x 480 script
// frame. A failed check does not return (the run error leaves the handler).
#pragma once

#include <cstdint>

struct ScriptProgram;

struct LibValue {
    uint16_t tag;  // bit 0x800 cleared: kTagInt, kTagFloat or kTagString
    uint32_t raw;
};

LibValue libPop(ScriptProgram* program);
bool libIsInt(const LibValue& v);
bool libIsFloat(const LibValue& v);
bool libIsString(const LibValue& v);
int32_t libInt(const LibValue& v);
float libFloat(const LibValue& v);  // an int converted
// The text of a string value; null for any other value.
const char* libText(ScriptProgram* program, const LibValue& v);

// Each pops one value; a wrong type is a run error with the message (printed with "%s").
int32_t libPopInt(ScriptProgram* program, const char* message);
float libPopNumber(ScriptProgram* program, const char* message);
const char* libPopString(ScriptProgram* program, const char* message);
// A file name: a string that stays inside the data tree, else the run error.
const char* libPopFileName(ScriptProgram* program, const char* message);

// Script coordinates of the 640 x 480 frame in the current screen mode (ceiling division).
int32_t libScriptX(uint32_t x);
int32_t libScriptY(uint32_t y);
// The program's window made current (nothing when its slot is empty).
void libSelectProgramWindow(ScriptProgram* program);
