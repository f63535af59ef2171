// The mission-script interpreter: loaded ".int" programs with their two stacks and string heap,
// the stack machine that runs them in slices through the opcode table, run errors that end only
// the failing program, the cleanup-hook registry, and the program list with the script clock and
// path hook. Script function libraries register opcodes here and use the stack primitives.
#pragma once

#include <csetjmp>
#include <cstdint>

constexpr uint16_t kTagInt = 0xC001;
constexpr uint16_t kTagFloat = 0xA001;
constexpr uint16_t kTagString = 0x9001;
constexpr uint16_t kTagDynString = 0x9801;
constexpr uint16_t kTagDynamicBit = 0x0800;
constexpr uint16_t kTagKindMask = 0xF7FF;

constexpr uint16_t kProgExit = 0x0001;
constexpr uint16_t kProgStarted = 0x0002;
constexpr uint16_t kProgError = 0x0004;
constexpr uint16_t kProgHalted = 0x0008;
constexpr uint16_t kProgWaitRoutine = 0x0010;
constexpr uint16_t kProgWaitCallee = 0x0020;
constexpr uint16_t kProgRunStop = 0x0040;
constexpr uint16_t kProgCritical = 0x0080;
constexpr uint16_t kProgWaitSpawn = 0x0100;
constexpr uint16_t kProgStopMask = 0x016D;

constexpr uint32_t kProcTimed = 0x01;
constexpr uint32_t kProcConditional = 0x02;
constexpr uint32_t kProcImported = 0x04;
constexpr uint32_t kProcCritical = 0x10;

constexpr uint32_t kScriptStackSize = 8192;
constexpr int kScriptOpcodeSlots = 593;
constexpr uint32_t kScriptHeaderSize = 46;  // entry code, return stubs and the procedure count
constexpr uint32_t kScriptProcEntrySize = 24;

// Offsets of the return stubs every compiled file carries.
constexpr uint32_t kStubQueuedOwn = 20;
constexpr uint32_t kStubCallOwn = 24;
constexpr uint32_t kStubQueuedExport = 28;
constexpr uint32_t kStubCallExport = 32;
constexpr uint32_t kStubImportValue = 36;
constexpr uint32_t kStubValueOwn = 38;
constexpr uint32_t kStubValueExport = 40;

struct ScriptProgram;
using ScriptWaitRoutine = int (*)(ScriptProgram* program);
using ScriptOpHandler = void (*)(ScriptProgram* program);
using ScriptCleanupHook = void (*)(ScriptProgram* program);
using ScriptOutputHook = int (*)(const char* text);
using ScriptTimeSource = uint32_t (*)();
using ScriptPathHook = const char* (*)(const char* name);

struct ScriptProgram {
    char* name;
    uint8_t* image;
    ScriptProgram* parent;
    ScriptProgram* child;
    uint32_t pc;
    int32_t frame_base;
    int32_t global_base;
    uint8_t* data_stack;
    uint8_t* return_stack;
    uint32_t data_top;
    uint32_t return_top;
    uint8_t* static_strings;   // the string block, at its size field
    uint8_t* dynamic_strings;  // used-size, entries, end mark; null until the first string
    uint8_t* identifiers;      // the identifier block, at its size field
    uint8_t* procedures;       // image + 42: the count, then the table
    jmp_buf error_context;
    uint32_t wait_until;
    uint32_t wait_start;
    uint32_t start_time;
    ScriptWaitRoutine wait_routine;
    uint16_t flags;
    uint16_t opcode;
    int32_t current_window;
    int32_t cleaned_up;

    // Bookkeeping of this implementation: the bounds every access is checked against, the
    // handle by which stacks refer to the program, and the program-list links.
    uint32_t image_size;
    uint32_t proc_count;
    uint32_t identifier_size;
    uint32_t string_size;
    uint32_t heap_capacity;
    uint32_t code_start;  // first byte after the string block
    void* decoded;        // the run loop's decoded code, made on first run
    uint32_t decoded_generation;
    uint32_t handle;
    uint32_t run_errors;  // run errors so far; a call to completion tells its own failure by it
    bool listed;
    ScriptProgram* list_next;
    ScriptProgram* list_prev;
};

// Stack primitives. A failure is a run error of the current program; with no program running it
// is reported and the push is dropped or the pop yields 0.
void pushShortStack(ScriptProgram* program, uint32_t value);
void pushLongStack(ScriptProgram* program, uint32_t value);
// A float argument: its bits, then the float tag.
void scriptPushFloat(ScriptProgram* program, float value);
uint16_t popShortStack(ScriptProgram* program);
uint32_t popLongStack(ScriptProgram* program);
void pushShortReturnStack(ScriptProgram* program, uint32_t value);
void pushLongReturnStack(ScriptProgram* program, uint32_t value);
uint16_t popShortReturnStack(ScriptProgram* program);
uint32_t popLongReturnStack(ScriptProgram* program);

// A whole value: the 32-bit part, then the tag on top.
void interpretPushValue(ScriptProgram* program, uint32_t value, uint16_t tag);
void interpretPopValue(ScriptProgram* program, uint16_t* tag, uint32_t* value);
void interpretPushInt(ScriptProgram* program, int32_t value);
void interpretPushFloat(ScriptProgram* program, float value);

// Text of a string value, or null when the tag is no string or the offset names no text.
const char* interpretGetString(ScriptProgram* program, uint16_t tag, uint32_t offset);
// Offset of the text in the program's dynamic heap, added unless already there; 0 for a null
// program. A text too long for the heap's 16-bit length is a run error.
uint32_t interpretAddString(ScriptProgram* program, const char* text);
// A name of the identifier block, or null for a null program or an offset outside the block.
const char* interpretGetName(ScriptProgram* program, uint32_t offset);

// Procedure table entries of the loaded image (index must be below proc_count).
uint32_t interpretProcFlags(const ScriptProgram* program, uint32_t index);
void interpretSetProcFlags(ScriptProgram* program, uint32_t index, uint32_t flags);
uint32_t interpretProcDueTime(const ScriptProgram* program, uint32_t index);
void interpretSetProcDueTime(ScriptProgram* program, uint32_t index, uint32_t due);
uint32_t interpretProcCondition(const ScriptProgram* program, uint32_t index);
void interpretSetProcCondition(ScriptProgram* program, uint32_t index, uint32_t address);
uint32_t interpretProcBody(const ScriptProgram* program, uint32_t index);
uint32_t interpretProcArgCount(const ScriptProgram* program, uint32_t index);
const char* interpretProcName(ScriptProgram* program, uint32_t index);
// Whole-text comparison of names, ASCII letters without regard to case.
bool interpretSameNameIgnoringCase(const char* a, const char* b);

// Loading and freeing. The buffer form checks the whole layout and refuses a malformed image.
ScriptProgram* interpretLoadProgram(const char* path);
ScriptProgram* interpretLoadProgramFromBuffer(const char* name, const uint8_t* data, uint32_t size);
void interpretFreeProgram(ScriptProgram* program);

void interpretAddCleanupHook(ScriptCleanupHook hook);
void interpretRemoveCleanupHook(ScriptCleanupHook hook);
void interpretRunCleanupHooks(ScriptProgram* program);
void interpretClearCleanupHooks();

// The run loop and run errors.
void interpret(ScriptProgram* program, int32_t budget);
void interpretError(const char* format, ...) __attribute__((format(printf, 1, 2)));
int interpretPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void interpretSetOutputHook(ScriptOutputHook hook);
ScriptOutputHook interpretGetOutputHook();
void interpretAddOpcode(uint16_t opcode, ScriptOpHandler handler);
void interpretInit();
// Back to the state before interpretInit: empty opcode table, hooks and registry cleared. For
// tests and a fresh start; frees nothing that is still listed.
void interpretShutdown();
ScriptProgram* interpretCurrentProgram();
// Whether interpret would run the program now as far as the interpreter's state goes: the run
// switch is on, no wait routine is being polled and the program is not cleaned up.
bool interpretCanRunNow(const ScriptProgram* program);
bool interpretRunSwitch();
void interpretSetRunSwitch(bool running);

// Program handles: the 32-bit cells by which stacks refer to programs and wait routines.
uint32_t interpretProgramHandle(const ScriptProgram* program);
ScriptProgram* interpretProgramFromHandle(uint32_t handle);
uint32_t interpretWaitRoutineHandle(ScriptWaitRoutine routine);
bool interpretWaitRoutineFromHandle(uint32_t handle, ScriptWaitRoutine* routine);

// Program list, script clock and path hook.
void interpretAddProgram(ScriptProgram* program);
ScriptProgram* interpretStartProgram(const char* name);
bool interpretProgramIsListed(const ScriptProgram* program);
ScriptProgram* interpretFirstProgram();
void interpretFreeAll();
// At shut-down after interpretFreeAll: releases the exported variables, then resets the
// interface library, which also empties the cleanup-hook registry.
void interpretReset();
// Writes the top count values of the program's data stack to a text file, top first, one a line
// ("%d", "%f", the text of a string, "Unknown"); stops at the bottom of the stack. A file that
// cannot be opened writes nothing.
void interpretDumpStack(const char* file_name, ScriptProgram* program, int count);
void interpretSetTimeSource(ScriptTimeSource source, uint32_t ticks_per_second);
uint32_t interpretClockMs();
bool interpretClockPaused();
void interpretPauseClock();
void interpretResumeClock();
void interpretSetPathHook(ScriptPathHook hook);
const char* interpretResolvePath(const char* name);
// Whether a file name a script gives stays inside the data tree: an absolute name, a drive
// letter or a ".." component (either slash) is refused. Checked before the path hook.
bool interpretScriptFileNameAllowed(const char* name);

// Handlers of the core opcodes and of the operators by code word (null outside their ranges);
// interpretInit registers every entry of the opcode catalogue through them.
ScriptOpHandler interpretCoreHandler(uint16_t code);
ScriptOpHandler interpretOperatorHandler(uint16_t code);

// Scheduler: one pass per frame runs every listed program for its budget, frees programs that
// are cleaned up, then fires due timed procedures and true conditional ones. A condition's code
// leaves its value on the data stack and stops the run (halt).
void interpretRunAll();
void interpretSetBudget(int32_t budget);
int32_t interpretGetBudget();
void interpretPause(int running);
void interpretRemoveFirstProgram();
char** interpretListPrograms(int* count);
void interpretFreeProgramList(char** list, int count);

// Calls from the game into script procedures (by procedure index, see interpretFindProc).
struct ScriptCallArg {
    int kind;  // 1 string, 2 float, 3 int; other kinds are left out
    const char* text;
    float f;
    int32_t i;
};

struct ScriptCallResult {
    int kind;  // 1 string (text valid while the program lives), 2 float, 3 int
    const char* text;
    float f;
    int32_t i;
};

// Calls to completion (WithResult, WithArgs, InterruptCallNow) return whether the procedure ran to
// its end. One that cannot run now (run switch off, a wait routine being polled, a cleaned-up
// program) is refused before any frame is built; one that ends in a run error has the callee's
// stacks put back as they were. Either way the result record is left untouched and
// interpretCallWithResult returns 0. A queued or non-critical interrupt call into a program that
// is busy (0x20: one of its functions waits in a modal loop) is held and made when the flag
// clears, at the start of a scheduler pass, so it never lands in the middle of that function.
int32_t interpretFindProc(ScriptProgram* program, const char* name);
uint32_t interpretCallWithResult(ScriptProgram* program, int32_t proc, ScriptCallResult* result,
                                 const ScriptCallArg* args, int count);
bool interpretCallWithArgs(ScriptProgram* program, int32_t proc, const ScriptCallArg* args, int count);
void interpretQueueCall(ScriptProgram* program, int32_t proc, const ScriptCallArg* args, int count);
void interpretInterruptCall(ScriptProgram* program, int32_t proc);
bool interpretInterruptCallNow(ScriptProgram* program, int32_t proc);
// Calls held for busy programs.
int interpretHeldCallCount();
// The scripts' per-key procedures: on (1, the start) or off (0) while a script key menu of the
// key module takes the keys. Kept here so the key module needs only the interpreter's core.
void interpretSetKeysEnabled(int on);
int interpretKeysEnabled();
void interpretPushCallFrame(ScriptProgram* caller, ScriptProgram* callee, uint32_t address, uint32_t marker);
void interpretPushArgs(ScriptProgram* program, int count, const ScriptCallArg* args);
