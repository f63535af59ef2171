// Named events: scripts and native modules bind a handler to a name, anyone signals the name, and
// the script system's per-frame pass delivers the pending signals, one per event per pass.
#pragma once

#include <cstdint>

struct ScriptProgram;
struct ScriptCallArg;
struct ScriptCallResult;

using NamedEventFn = void (*)(const char* name);

constexpr int kNamedEventSlots = 40;
constexpr int kNamedEventNameChars = 32;

struct NamedEvent {
    int32_t used;
    char name[kNamedEventNameChars];
    ScriptProgram* program;
    int32_t procedure;
    int32_t persistent;
    int32_t pending;
    int32_t busy;
    NamedEventFn native;
};

// How named events reach the script interpreter: it registers these when it starts, before it
// starts the named events.
struct NevsInterpreter {
    uint32_t (*call_with_result)(ScriptProgram* program, int32_t procedure, ScriptCallResult* result,
                                 const ScriptCallArg* args, int count);
    void (*interrupt_call)(ScriptProgram* program, int32_t procedure);
    void (*add_cleanup_hook)(void (*hook)(ScriptProgram* program));
    void (*remove_cleanup_hook)(void (*hook)(ScriptProgram* program));
};
void nevsSetInterpreter(const NevsInterpreter& interpreter);

void nevs_initonce();
int nevs_addevent(const char* name, ScriptProgram* program, int32_t procedure, int persistent);
int nevs_addCevent(const char* name, NamedEventFn native, int persistent);
int nevs_clearevent(const char* name);
int nevs_signal(const char* name);
int nevs_invoke(const char* name, ScriptCallResult* result, const ScriptCallArg* args, int count);
int nevs_update();
void nevs_forgetProgram(ScriptProgram* program);
void nevs_free();
