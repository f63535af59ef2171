// The scheduler's per-frame pass and the calls from the game into script procedures: now, to
// completion, with a result, queued for the scheduler, or as an interrupt.
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/interpret_ui.h"
#include "game/base/tracked.h"
#include "zwk/bytes.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Passed to interpret() for each program on an interpretRunAll pass. interpretSetBudget keeps it
// at 1 or more, apart from the two special values used in this code: -1 to run to completion and 0
// for queued and critical calls.
int32_t g_budget = 10;

// Result, Args and InterruptNow run the procedure to completion before call() returns, and are
// refused when the target cannot run now. Queue and Interrupt only set it going, and are held
// while a program involved is busy, unless an interrupt's procedure is critical. Only Result pops
// a value, and the two interrupt modes pass no arguments.
enum class CallMode { Result, Args, Queue, Interrupt, InterruptNow };

// The marker that goes into the frame on the return stack. call() uses own when the procedure's
// body lies in the calling program itself and exported when the lookup led to another program.
struct Markers {
    uint32_t own;
    uint32_t exported;
};

Markers markers_of(CallMode mode)
{
    switch (mode) {
    case CallMode::Result:
        return {kStubValueOwn, kStubValueExport};
    case CallMode::Args:
    case CallMode::InterruptNow:
        return {kStubCallOwn, kStubCallExport};
    default:
        return {kStubQueuedOwn, kStubQueuedExport};
    }
}

// The format must hold exactly one %s, since name is the only argument; the same message goes to
// the script output and to the debug log.
void report(const char* format, const char* name)
{
    interpretPrintf(format, name);
    debug_print(format, name);
}

// Runs to completion, keeping the error context of a run this call may be nested in.
void run_to_completion(ScriptProgram* program)
{
    jmp_buf saved;
    std::memcpy(saved, program->error_context, sizeof saved);
    interpret(program, -1);
    std::memcpy(program->error_context, saved, sizeof saved);
}

// The kinds written here, 1 for text, 2 for float and 3 for int, are the same ones
// interpretPushArgs reads. The masked test catches static and dynamic strings alike. A value with
// some other tag leaves the result as the caller set it up.
void fill_result(ScriptProgram* program, ScriptCallResult* result, uint16_t tag, uint32_t value)
{
    if (result == nullptr) {
        return;
    }
    if ((tag & kTagKindMask) == kTagString) {
        result->kind = 1;
        result->text = interpretGetString(program, tag, value);
    } else if (tag == kTagFloat) {
        result->kind = 2;
        std::memcpy(&result->f, &value, 4);
    } else if (tag == kTagInt) {
        result->kind = 3;
        result->i = static_cast<int32_t>(value);
    }
}

// A queued or interrupt call held for a busy program: the program by handle (it may be freed
// meanwhile) and copies of the arguments.
struct HeldCall {
    uint32_t program;
    int32_t proc;
    CallMode mode;
    std::vector<ScriptCallArg> args;
    // Runs parallel to args, with an empty entry for an argument that is not text, so texts[i]
    // belongs to args[i]. The strings are owned here because the caller's own text may be gone by
    // the time the call is made.
    std::vector<std::string> texts;
};

std::vector<HeldCall> g_held;

bool is_busy(const ScriptProgram* program)
{
    return program != nullptr && (program->flags & kProgWaitCallee) != 0;
}

void hold(ScriptProgram* program, int32_t proc, CallMode mode, const ScriptCallArg* args, int count)
{
    HeldCall held{interpretProgramHandle(program), proc, mode, {}, {}};
    held.texts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count && args != nullptr; ++i) {
        held.args.push_back(args[i]);
        held.texts.emplace_back(args[i].kind == 1 && args[i].text != nullptr ? args[i].text : "");
    }
    g_held.push_back(std::move(held));
}

struct Saved {
    uint32_t data_top;
    uint32_t return_top;
    uint32_t run_errors;
    ScriptProgram* caller;  // an exporting call: the program that waits for it
    uint16_t caller_flags;
    ScriptWaitRoutine caller_wait;
};

// Whether a call to completion ended in a run error; if so the callee's stacks go back to where
// they were before the frame, and an exporting call's caller stops waiting for it.
bool failed(ScriptProgram* target, const Saved& saved)
{
    // A run error shows as a changed error counter, so the count must be saved before the frame is
    // built.
    if (target->run_errors == saved.run_errors) {
        return false;
    }
    target->data_top = saved.data_top;
    target->return_top = saved.return_top;
    // Building the frame marked the caller as waiting for the callee. Without putting its flags
    // back it would stay busy after the failed call, and the scheduler would not run it.
    if (saved.caller != nullptr) {
        saved.caller->flags = saved.caller_flags;
        saved.caller->wait_routine = saved.caller_wait;
    }
    return true;
}

// Returns whether the procedure ran (to completion, or was set going for the later modes).
bool call(ScriptProgram* program, int32_t proc, CallMode mode, ScriptCallResult* result, const ScriptCallArg* args,
          int count, uint32_t* value_out)
{
    // The sign is tested before the unsigned comparison, so the -1 that interpretFindProc gives
    // for an unknown name is refused here and callers may pass it on unchecked.
    if (program == nullptr || proc < 0 || static_cast<uint32_t>(proc) >= program->proc_count) {
        debug_print("interpretCall: no procedure %d\n", proc);
        return false;
    }
    const bool interrupt = mode == CallMode::Interrupt || mode == CallMode::InterruptNow;
    const bool now = mode == CallMode::Result || mode == CallMode::Args || mode == CallMode::InterruptNow;
    if (interrupt) {
        args = nullptr;
        count = 0;
    }
    const uint32_t index = static_cast<uint32_t>(proc);
    const uint32_t flags = interpretProcFlags(program, index);
    const char* name = interpretProcName(program, index);
    const Markers markers = markers_of(mode);
    ScriptProgram* target = program;
    uint32_t body = interpretProcBody(program, index);
    if (!(flags & kProcImported)) {
        if (!interrupt && static_cast<uint32_t>(count) != interpretProcArgCount(program, index)) {
            report("Wrong number of args to procedure %s\n", name);
            return false;
        }
    } else {
        int32_t expected = 0;
        // For an imported procedure the lookup supplies the exporting program, the body address
        // inside it and the expected argument count. The local entry's body address is
        // overwritten, as it would mean nothing in the other program.
        target = exportFindProcedure(name, &body, &expected);
        if (target == nullptr) {
            report("External procedure %s not found\n", name);
            return false;
        }
        if (interrupt && expected != 0) {
            interpretPrintf("External procedure cannot take arguments in interrupt context");
            debug_write("External procedure cannot take arguments in interrupt context");
            return false;
        }
        if (!interrupt && count != expected) {
            report("Wrong number of arguments given to %s\n", name);
            return false;
        }
    }
    if (now && !interpretCanRunNow(target)) {
        // Building the frame would leave it on the stacks for a later run and the caller would
        // take the count it pushed for a result.
        debug_print("interpretCall: %s cannot run now\n", name);
        return false;
    }
    // The critical flag is read from the calling program's own procedure entry, also for an
    // imported procedure. It matters to Interrupt alone; a queued call to a critical procedure
    // still waits its turn.
    const bool runs_critical = mode == CallMode::Interrupt && (flags & kProcCritical) != 0;
    // Either side being busy is enough to postpone the call. It is stored under the calling
    // program, not the target, so an import is looked up again at delivery. The return value true
    // then means accepted, not yet run.
    if (!now && !runs_critical && (is_busy(program) || is_busy(target))) {
        hold(program, proc, mode, args, count);
        return true;
    }
    // Taken before anything is pushed, so failed() can cut both stacks back to this level. The
    // caller stays null when the program calls into itself, since then no second program is
    // waiting.
    const Saved saved{target->data_top, target->return_top, target->run_errors,
                      target != program ? program : nullptr, program->flags, program->wait_routine};
    // The program's state is parked under the call: the old pc and the marker on the return stack,
    // then flags, wait routine and window on the data stack. Arguments and their count follow, so
    // a procedure with two arguments starts with 3 + 2 + 1 = 6 new data values. The order must
    // stay fixed, because whatever unwinds the frame takes the values off in reverse.
    if (target == program) {
        pushLongReturnStack(program, program->pc);
        pushShortReturnStack(program, kTagInt);
        pushLongReturnStack(program, markers.own);
        pushShortReturnStack(program, kTagInt);
        interpretPushInt(program, program->flags);
        interpretPushInt(program, static_cast<int32_t>(interpretWaitRoutineHandle(program->wait_routine)));
        interpretPushInt(program, program->current_window);
        // Cleared only after the old flags were pushed; a busy bit left standing would carry over
        // into the procedure.
        program->flags = 0;
        program->pc = body;
    } else {
        interpretPushCallFrame(program, target, body, markers.exported);
    }
    interpretPushArgs(target, count, args);
    // The count goes on top of the arguments and is pushed even when it is 0.
    interpretPushInt(target, count);
    switch (mode) {
    case CallMode::Result:
    case CallMode::Args:
    case CallMode::InterruptNow:
        run_to_completion(target);
        if (failed(target, saved)) {
            debug_print("interpretCall: %s ended in a run error\n", name);
            return false;
        }
        break;
    case CallMode::Queue:
        interpret(target, 0);
        break;
    case CallMode::Interrupt:
        if (runs_critical) {
            target->flags |= kProgCritical;
            interpret(target, 0);
        }
        break;
    }
    if (mode != CallMode::Result) {
        return true;
    }
    uint16_t tag;
    uint32_t value;
    // Reached only after a run without errors, when the returned value is on top of the target's
    // stack. For an import that is the exporting program's stack, not the caller's.
    interpretPopValue(target, &tag, &value);
    fill_result(target, result, tag, value);
    *value_out = value;
    return true;
}

// Makes the held calls whose programs are no longer busy; the others stay held.
void deliver_held_calls()
{
    if (g_held.empty()) {
        return;
    }
    // The list is emptied before any call is made, because call() puts a call back into g_held
    // when its program is still busy. Walking g_held itself would have that push_back invalidate
    // the loop.
    std::vector<HeldCall> due;
    due.swap(g_held);
    for (HeldCall& held : due) {
        ScriptProgram* program = interpretProgramFromHandle(held.program);
        if (program == nullptr || program->cleaned_up) {
            continue;  // freed while its call was held
        }
        for (size_t i = 0; i < held.args.size(); ++i) {
            // The pointer is taken only now, since the strings have been moved between containers
            // after hold() copied them and a short string's characters can move along with it.
            held.args[i].text = held.texts[i].c_str();
        }
        uint32_t ignored = 0;
        call(program, held.proc, held.mode, nullptr, held.args.data(), static_cast<int>(held.args.size()), &ignored);
    }
}

bool listed_and_live(const ScriptProgram* program)
{
    return program->listed && !program->cleaned_up;
}

void free_listed(ScriptProgram* program)
{
    // interpretFreeProgram unlinks a listed program before freeing it.
    interpretFreeProgram(program);
}

}  // namespace

int32_t interpretFindProc(ScriptProgram* program, const char* name)
{
    // A count with its top bit set could not be returned as a non-negative int32_t index, so it is
    // treated like a program without procedures. Among names that differ only in case, the lowest
    // index wins.
    if (program == nullptr || name == nullptr || program->proc_count == 0 || (program->proc_count & 0x80000000u)) {
        return -1;
    }
    for (uint32_t i = 0; i < program->proc_count; ++i) {
        if (interpretSameNameIgnoringCase(interpretProcName(program, i), name)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Returns the raw 32 bits of the result: a procedure that returns the float 1.0 gives 0x3F800000.
// A failed call gives 0 and leaves result unwritten, so set its kind beforehand to tell failure
// from a returned int 0.
uint32_t interpretCallWithResult(ScriptProgram* program, int32_t proc, ScriptCallResult* result,
                                 const ScriptCallArg* args, int count)
{
    uint32_t value = 0;
    call(program, proc, CallMode::Result, result, args, count, &value);
    return value;
}

bool interpretCallWithArgs(ScriptProgram* program, int32_t proc, const ScriptCallArg* args, int count)
{
    uint32_t ignored = 0;
    return call(program, proc, CallMode::Args, nullptr, args, count, &ignored);
}

void interpretQueueCall(ScriptProgram* program, int32_t proc, const ScriptCallArg* args, int count)
{
    uint32_t ignored = 0;
    call(program, proc, CallMode::Queue, nullptr, args, count, &ignored);
}

void interpretInterruptCall(ScriptProgram* program, int32_t proc)
{
    uint32_t ignored = 0;
    call(program, proc, CallMode::Interrupt, nullptr, nullptr, 0, &ignored);
}

// Unlike interpretInterruptCall this never holds the call: false means the procedure did not
// complete, and nothing is left to be delivered later.
bool interpretInterruptCallNow(ScriptProgram* program, int32_t proc)
{
    uint32_t ignored = 0;
    return call(program, proc, CallMode::InterruptNow, nullptr, nullptr, 0, &ignored);
}

int interpretHeldCallCount()
{
    return static_cast<int>(g_held.size());
}

void interpretPushCallFrame(ScriptProgram* caller, ScriptProgram* callee, uint32_t address, uint32_t marker)
{
    // The array is filled before the caller is marked as waiting below, so the saved caller flags
    // are the ones to go back to. The marker is last and therefore on top of the return stack.
    const uint32_t values[] = {callee->pc, caller->flags, interpretWaitRoutineHandle(caller->wait_routine),
                               interpretProgramHandle(caller), marker};
    for (uint32_t value : values) {
        pushLongReturnStack(callee, value);
        pushShortReturnStack(callee, kTagInt);
    }
    interpretPushInt(callee, callee->flags);
    interpretPushInt(callee, static_cast<int32_t>(interpretWaitRoutineHandle(callee->wait_routine)));
    interpretPushInt(callee, callee->current_window);
    // The callee starts with clean flags and draws into the caller's window; its own flags, wait
    // routine and window were pushed just above and must be read before these lines change them.
    callee->flags = 0;
    callee->current_window = caller->current_window;
    caller->flags |= kProgWaitCallee;
    callee->pc = address;
}

void interpretPushArgs(ScriptProgram* program, int count, const ScriptCallArg* args)
{
    // The first argument ends up deepest, the order interpretPopArgs relies on when it fills its
    // array from the end. A null text is passed as an empty string, so the slot is still filled.
    for (int i = 0; i < count && args != nullptr; ++i) {
        const ScriptCallArg& a = args[i];
        if (a.kind == 1) {
            interpretPushValue(program, interpretAddString(program, a.text != nullptr ? a.text : ""), kTagDynString);
        } else if (a.kind == 2) {
            interpretPushFloat(program, a.f);
        } else if (a.kind == 3) {
            interpretPushInt(program, a.i);
        }
    }
}

// One pass delivers held calls, gives each program its budget, then starts conditional and timed
// procedures that are due, and finally runs the named events. With the run switch off nothing
// happens; with only the clock paused the programs still run, but the conditions, timers and named
// events are skipped.
void interpretRunAll()
{
    if (!interpretRunSwitch()) {
        return;
    }
    deliver_held_calls();
    for (ScriptProgram* program = interpretFirstProgram(); program != nullptr;) {
        // Read before the program runs, because it may be freed a few lines further down and its
        // link with it.
        ScriptProgram* const next = program->list_next;
        interpret(program, g_budget);
        if (program->listed && program->cleaned_up) {
            free_listed(program);
        }
        program = next;
    }
    if (interpretClockPaused()) {
        return;
    }
    // Sampled once, so timers in different programs are measured against the same moment within a
    // pass.
    const uint32_t now = interpretClockMs();
    for (ScriptProgram* program = interpretFirstProgram(); program != nullptr; program = program->list_next) {
        if (!listed_and_live(program)) {
            continue;
        }
        for (uint32_t i = 0; i < program->proc_count; ++i) {
            const uint32_t flags = interpretProcFlags(program, i);
            if (flags & kProcConditional) {
                const uint16_t saved_flags = program->flags;
                const uint32_t saved_pc = program->pc;
                jmp_buf saved_context;
                std::memcpy(saved_context, program->error_context, sizeof saved_context);
                // The condition is script code of its own that leaves one value on the stack. It
                // runs on the program's own stacks from a clean state, and popping that value
                // afterwards brings the data stack back to its earlier level.
                program->flags = 0;
                program->pc = interpretProcCondition(program, i);
                interpret(program, -1);
                if (!(program->flags & kProgError)) {
                    uint16_t tag;
                    uint32_t value;
                    interpretPopValue(program, &tag, &value);
                    program->flags = saved_flags;
                    program->pc = saved_pc;
                    if (value != 0) {
                        // Cleared before the call so the procedure is started once; otherwise a
                        // condition that stays true would start it again on the next pass.
                        interpretSetProcFlags(program, i, 0);
                        interpretInterruptCall(program, static_cast<int32_t>(i));
                    }
                }
                std::memcpy(program->error_context, saved_context, sizeof saved_context);
            } else if ((flags & kProcTimed) && now > interpretProcDueTime(program, i)) {
                // The comparison is strict: a procedure due at 5000 ms starts on the first pass
                // that sees 5001 or later. As above, clearing the flags makes it fire once.
                interpretSetProcFlags(program, i, 0);
                interpretInterruptCall(program, static_cast<int32_t>(i));
            }
        }
    }
    interpretRunNamedEvents();
}

void interpretSetBudget(int32_t budget)
{
    g_budget = budget < 1 ? 1 : budget;
}

int32_t interpretGetBudget()
{
    return g_budget;
}

// The argument is the state to switch to: 0 stops the scheduler and the script clock, and any
// other value starts both. Stopping the clock too keeps timed procedures from coming due during
// the pause.
void interpretPause(int running)
{
    interpretSetRunSwitch(running != 0);
    if (running == 0) {
        interpretPauseClock();
    } else {
        interpretResumeClock();
    }
}

void interpretRemoveFirstProgram()
{
    ScriptProgram* first = interpretFirstProgram();
    if (first != nullptr) {
        free_listed(first);
    }
}

char** interpretListPrograms(int* count)
{
    int n = 0;
    for (ScriptProgram* p = interpretFirstProgram(); p != nullptr; p = p->list_next) {
        ++n;
    }
    *count = n;
    // One entry more than needed, zeroed, leaves a null pointer behind the last name, so an empty
    // list is a valid array too. The array and each name are separate allocations, to be released
    // through interpretFreeProgramList.
    char** list = static_cast<char**>(std::calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
    int i = 0;
    for (ScriptProgram* p = interpretFirstProgram(); p != nullptr; p = p->list_next) {
        const size_t length = std::strlen(p->name);
        list[i] = static_cast<char*>(std::malloc(length + 1));
        std::memcpy(list[i], p->name, length + 1);
        ++i;
    }
    return list;
}

void interpretFreeProgramList(char** list, int count)
{
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::free(list[i]);
    }
    std::free(list);
}

void interpretReset()
{
    // Dropped along with the rest, so no call accepted before the reset is delivered after it.
    g_held.clear();
    exportReleaseVariables();
    interpretResetUI();
}

void interpretDumpStack(const char* file_name, ScriptProgram* program, int count)
{
    if (file_name == nullptr || program == nullptr) {
        return;
    }
    std::FILE* file = trackedFopen(file_name, "w", "Intrpret", __LINE__);
    if (file == nullptr) {
        return;
    }
    // Each value is its 32-bit part with the tag above it: six bytes, read down from the top.
    uint32_t top = program->data_top;
    // Stops after count values or when less than one whole value remains. With data_top at 18 and
    // count 2 it reads the values at offsets 12 and 6 and leaves the one at 0; the stack itself is
    // not changed.
    for (int i = 0; i < count && top >= 6; ++i, top -= 6) {
        const uint8_t* at = program->data_stack + top - 6;
        const uint32_t value = bytes_be32(at);
        const uint16_t tag = bytes_be16(at + 4);
        if (tag == kTagInt) {
            std::fprintf(file, "%d\n", static_cast<int32_t>(value));
        } else if (tag == kTagFloat) {
            float f;
            std::memcpy(&f, &value, sizeof f);
            std::fprintf(file, "%f\n", static_cast<double>(f));
        } else if ((tag & kTagKindMask) == kTagString) {
            const char* text = interpretGetString(program, tag, value);
            std::fprintf(file, "%s\n", text != nullptr ? text : "");
        } else {
            std::fputs("Unknown\n", file);
        }
    }
    trackedFclose(file);
}
