// The scheduler's per-frame pass and the calls from the game into script procedures: now, to
// completion, with a result, queued for the scheduler, or as an interrupt.
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/interpret_ui.h"
#include "zwk/debug.h"

#include <cstdlib>
#include <cstring>

namespace {

int32_t g_budget = 10;

enum class CallMode { Result, Args, Queue, Interrupt, InterruptNow };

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

uint32_t call(ScriptProgram* program, int32_t proc, CallMode mode, ScriptCallResult* result, const ScriptCallArg* args,
              int count)
{
    if (program == nullptr || proc < 0 || static_cast<uint32_t>(proc) >= program->proc_count) {
        debug_print("interpretCall: no procedure %d\n", proc);
        return 0;
    }
    const bool interrupt = mode == CallMode::Interrupt || mode == CallMode::InterruptNow;
    if (interrupt) {
        args = nullptr;
        count = 0;
    }
    const uint32_t index = static_cast<uint32_t>(proc);
    const uint32_t flags = interpretProcFlags(program, index);
    const char* name = interpretProcName(program, index);
    const Markers markers = markers_of(mode);
    ScriptProgram* target = program;
    if (!(flags & kProcImported)) {
        if (!interrupt && static_cast<uint32_t>(count) != interpretProcArgCount(program, index)) {
            report("Wrong number of args to procedure %s\n", name);
            return 0;
        }
        pushLongReturnStack(program, program->pc);
        pushShortReturnStack(program, kTagInt);
        pushLongReturnStack(program, markers.own);
        pushShortReturnStack(program, kTagInt);
        interpretPushInt(program, program->flags);
        interpretPushInt(program, static_cast<int32_t>(interpretWaitRoutineHandle(program->wait_routine)));
        interpretPushInt(program, program->current_window);
        program->flags = 0;
        program->pc = interpretProcBody(program, index);
    } else {
        uint32_t body = 0;
        int32_t expected = 0;
        target = exportFindProcedure(name, &body, &expected);
        if (target == nullptr) {
            report("External procedure %s not found\n", name);
            return 0;
        }
        if (interrupt && expected != 0) {
            interpretPrintf("External procedure cannot take arguments in interrupt context");
            debug_write("External procedure cannot take arguments in interrupt context");
            return 0;
        }
        if (!interrupt && count != expected) {
            report("Wrong number of arguments given to %s\n", name);
            return 0;
        }
        interpretPushCallFrame(program, target, body, markers.exported);
    }
    interpretPushArgs(target, count, args);
    interpretPushInt(target, count);
    switch (mode) {
    case CallMode::Result:
    case CallMode::Args:
    case CallMode::InterruptNow:
        run_to_completion(target);
        break;
    case CallMode::Queue:
        interpret(target, 0);
        break;
    case CallMode::Interrupt:
        if (flags & kProcCritical) {
            target->flags |= kProgCritical;
            interpret(target, 0);
        }
        break;
    }
    if (mode != CallMode::Result) {
        return 0;
    }
    uint16_t tag;
    uint32_t value;
    interpretPopValue(target, &tag, &value);
    fill_result(target, result, tag, value);
    return value;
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

uint32_t interpretCallWithResult(ScriptProgram* program, int32_t proc, ScriptCallResult* result,
                                 const ScriptCallArg* args, int count)
{
    return call(program, proc, CallMode::Result, result, args, count);
}

void interpretCallWithArgs(ScriptProgram* program, int32_t proc, const ScriptCallArg* args, int count)
{
    call(program, proc, CallMode::Args, nullptr, args, count);
}

void interpretQueueCall(ScriptProgram* program, int32_t proc, const ScriptCallArg* args, int count)
{
    call(program, proc, CallMode::Queue, nullptr, args, count);
}

void interpretInterruptCall(ScriptProgram* program, int32_t proc)
{
    call(program, proc, CallMode::Interrupt, nullptr, nullptr, 0);
}

void interpretInterruptCallNow(ScriptProgram* program, int32_t proc)
{
    call(program, proc, CallMode::InterruptNow, nullptr, nullptr, 0);
}

void interpretPushCallFrame(ScriptProgram* caller, ScriptProgram* callee, uint32_t address, uint32_t marker)
{
    const uint32_t values[] = {callee->pc, caller->flags, interpretWaitRoutineHandle(caller->wait_routine),
                               interpretProgramHandle(caller), marker};
    for (uint32_t value : values) {
        pushLongReturnStack(callee, value);
        pushShortReturnStack(callee, kTagInt);
    }
    interpretPushInt(callee, callee->flags);
    interpretPushInt(callee, static_cast<int32_t>(interpretWaitRoutineHandle(callee->wait_routine)));
    interpretPushInt(callee, callee->current_window);
    callee->flags = 0;
    callee->current_window = caller->current_window;
    caller->flags |= kProgWaitCallee;
    callee->pc = address;
}

void interpretPushArgs(ScriptProgram* program, int count, const ScriptCallArg* args)
{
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

void interpretRunAll()
{
    if (!interpretRunSwitch()) {
        return;
    }
    for (ScriptProgram* program = interpretFirstProgram(); program != nullptr;) {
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
                        interpretSetProcFlags(program, i, 0);
                        interpretInterruptCall(program, static_cast<int32_t>(i));
                    }
                }
                std::memcpy(program->error_context, saved_context, sizeof saved_context);
            } else if ((flags & kProcTimed) && now > interpretProcDueTime(program, i)) {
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
