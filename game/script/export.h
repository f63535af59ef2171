// The export table: variables and procedures that script programs share by name. Two fixed
// open-addressed tables of 1013 slots; variables outlive their programs, procedures are dropped
// by a cleanup hook when their program is released. Used by the core opcodes, the calls from the
// game into scripts and the saved-exports functions.
#pragma once

#include <cstdint>

struct DbFile;
struct ScriptProgram;

constexpr int kExportSlots = 1013;
constexpr int kExportNameMax = 31;

// 0 on success, 1 on failure, as the opcodes that report the failures expect.
int exportDeclareVariable(ScriptProgram* program, const char* name);
int exportSetFromScript(ScriptProgram* program, const char* name, uint16_t tag, uint32_t value);
// For native callers: a string tag takes a copy of text, any other tag stores value.
int exportSetValue(const char* name, uint16_t tag, uint32_t value, const char* text);
int exportSetString(const char* name, const char* text);
int exportGetForScript(ScriptProgram* program, const char* name, uint16_t* tag, uint32_t* value);
// 1 when found: a string comes back as the table's own text in *text, a number in *value.
int exportFindVariable(const char* name, uint16_t* tag, uint32_t* value, const char** text);

int exportExportProcedure(ScriptProgram* program, const char* name, uint32_t body, int32_t arg_count);
// The exporting program, or null; body and argument count through the pointers.
ScriptProgram* exportFindProcedure(const char* name, uint32_t* body, int32_t* arg_count);

char** exportListVariables(int* count);
void exportFreeList(char** list, int count);
void exportClearVariables();
void exportReleaseVariables();

// The saved-game file of the exported variables, opened and closed by the caller. Loading merges
// into the table and asks the managed-window input once per record so the platform stays alive.
// 0 on success; 1 when the write fails, or when the file is short or damaged (the records before
// the damage are merged, the rest skipped).
int exportSaveVariables(DbFile* file);
// Writes the exported variables as saved game "saveg%02d.sav" of the slot: 0, or 1 when it could not
// be written whole (the slot's earlier game then stays as it was and nothing else is left).
int exportSaveSlot(int slot);
int exportLoadVariables(DbFile* file);
// Reads a saved-game file through as loading would, merging nothing: 0 when it is whole (every
// record readable and named, nothing after the last), 1 otherwise.
int exportCheckVariables(DbFile* file);

void exportCleanupHook(ScriptProgram* program);
// Empties both tables (tests and a fresh start).
void exportReset();

uint32_t exportHashName(const char* name);
