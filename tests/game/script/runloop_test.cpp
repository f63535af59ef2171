#include "script_fixture.h"

#include "game/script/opcodes.h"

#include <string>
#include <utility>
#include <vector>

using namespace script_test;

namespace {

class RunLoopTest : public ScriptTest {};

// Counts the noops executed by a program of 100 noops.
std::string noops(int n)
{
    std::string s = ".proc main 0\n";
    for (int i = 0; i < n; ++i) {
        s += "    noop\n";
    }
    return s + "    halt\n";
}

// The entry code at 0 is a push and a jump: two loop passes before main's first opcode.
uint32_t executed_noops(const ScriptProgram* p)
{
    const uint32_t body = interpretProcBody(p, 1);
    return p->pc <= body ? 0 : (p->pc - body) / 2;
}

TEST_F(RunLoopTest, BudgetLimitsPassesPerRun)
{
    ScriptProgram* p = load(noops(100));
    interpret(p, 10);
    EXPECT_EQ(executed_noops(p), 8u);
    interpret(p, 10);
    EXPECT_EQ(executed_noops(p), 18u);
    interpret(p, 0);
    EXPECT_EQ(executed_noops(p), 18u);
}

TEST_F(RunLoopTest, WaitPollingSpendsTheBudget)
{
    ScriptProgram* p = load(R"(
.proc main 0
    push 50
    wait
    push 7
    halt
)");
    interpret(p, 4);  // entry push, jmp, push 50, wait
    ASSERT_EQ(p->flags & kProgWaitRoutine, kProgWaitRoutine);
    const uint32_t pc = p->pc;
    interpret(p, 10);
    EXPECT_EQ(p->pc, pc);
    fake_ticks() += 50;  // at the end time: still waiting
    interpret(p, 10);
    EXPECT_EQ(p->pc, pc);
    fake_ticks() += 1;
    interpret(p, 10);
    EXPECT_EQ(p->flags & kProgHalted, kProgHalted);
    EXPECT_EQ(p->wait_routine, nullptr);
    EXPECT_EQ(peek(p).i(), 7);
}

TEST_F(RunLoopTest, CriticalProgramRunsWithoutCountingThenHasThreePasses)
{
    ScriptProgram* p = load(R"(
.proc main 0
    critical_start
    noop
    noop
    noop
    noop
    noop
    critical_done
    noop
    noop
    noop
    noop
    halt
)");
    const uint32_t body = interpretProcBody(p, 1);
    // Entering the section on the last counted pass: the section runs, nothing after it.
    interpret(p, 3);
    EXPECT_EQ(p->pc, body + 2 + 5 * 2 + 2);
    EXPECT_EQ(p->flags & kProgCritical, 0);
    // Critical at the start of a run with budget 0: raised to 3, spent only after the section.
    p->pc = body + 2;
    p->flags |= kProgCritical;
    interpret(p, 0);
    EXPECT_EQ(p->pc, body + 2 + 5 * 2 + 2 + 3 * 2);
    EXPECT_EQ(p->flags & kProgCritical, 0);
}

struct BadWord {
    const char* source;
    const char* report;
};

TEST_F(RunLoopTest, BadAndUndefinedOpcodesEndTheProgram)
{
    const BadWord cases[] = {
        {".proc main 0\n .word 0x4142\n", "Error during execution: Bad opcode 4142 B 16706."},
        {".proc main 0\n .word 0x8300\n", "Error during execution: Undefined opcode 8300."},
        {".proc main 0\n .word 0x80A3\n", "Error during execution: Undefined opcode 80a3."},
    };
    for (const BadWord& c : cases) {
        captured().clear();
        ScriptProgram* p = load(c.source);
        interpret(p, -1);
        EXPECT_EQ(p->flags & (kProgExit | kProgError), kProgExit | kProgError) << c.source;
        EXPECT_TRUE(said(c.report)) << captured();
        EXPECT_TRUE(said("longjmp must have occurred!"));
    }
}

TEST_F(RunLoopTest, ProgramCounterOutsideTheImageIsARunError)
{
    ScriptProgram* p = load(".proc main 0\n push 99999\n jmp\n");
    interpret(p, -1);
    EXPECT_EQ(p->flags & kProgError, kProgError);
    EXPECT_TRUE(said("Program counter 99999 outside the program."));
    // A push whose constant runs off the end of the image.
    ScriptProgram* q = load(".proc main 0\n push @last\n jmp\n last:\n .word 0xC001\n");
    q->image_size -= 2;  // the closing exit stays outside
    interpret(q, -1);
    EXPECT_EQ(q->flags & kProgError, kProgError);
    EXPECT_TRUE(said("push_immediate: constant outside the program"));
}

TEST_F(RunLoopTest, ErrorNamesTheProcedureHoldingThePc)
{
    ScriptProgram* p = load(R"(
.proc first 0
    push @second_body
    jmp
.proc second 0
second_body:
    push 1
    push 0
    MOD
    noop
.proc third 0
    halt
)");
    interpret(p, -1);
    EXPECT_TRUE(said("Error during execution: Division (MOD) by zero\n"));
    EXPECT_TRUE(said("Current script: test.int, procedure second"));
}

TEST_F(RunLoopTest, ErrorInNestedRunRestoresTheOuterProgram)
{
    static ScriptProgram* inner;
    static ScriptProgram* current_after;
    inner = load(".proc main 0\n push 1\n push 0\n DIV\n");
    ScriptProgram* outer = load(".proc main 0\n .word 0x8200\n push 5\n halt\n");
    interpretAddOpcode(0x8200, [](ScriptProgram*) {
        interpret(inner, -1);
        current_after = interpretCurrentProgram();
    });
    interpret(outer, -1);
    EXPECT_EQ(current_after, outer);
    EXPECT_EQ(inner->flags & (kProgExit | kProgError), kProgExit | kProgError);
    EXPECT_EQ(outer->flags & kProgError, 0);
    EXPECT_EQ(outer->flags & kProgHalted, kProgHalted);
    EXPECT_EQ(peek(outer).i(), 5);
    EXPECT_EQ(interpretCurrentProgram(), nullptr);
}

TEST_F(RunLoopTest, NothingRunsWhileSwitchedOffWaitingOrCleanedUp)
{
    ScriptProgram* p = load(noops(10));
    interpretSetRunSwitch(false);
    interpret(p, 10);
    EXPECT_EQ(p->pc, 0u);
    interpretSetRunSwitch(true);
    for (uint16_t flag : {kProgWaitCallee, kProgWaitSpawn}) {
        p->flags = flag;
        interpret(p, 10);
        EXPECT_EQ(p->pc, 0u);
    }
    p->flags = 0;
    p->cleaned_up = 1;
    interpret(p, 10);
    EXPECT_EQ(p->pc, 0u);
}

TEST_F(RunLoopTest, RunStopEndsTheRunAndIsCleared)
{
    ScriptProgram* p = load(R"(
.proc main 0
    push @back
    data_to_return
    return_stop
back:
    push 3
    halt
)");
    interpret(p, -1);
    EXPECT_EQ(p->flags & kProgRunStop, 0);
    EXPECT_EQ(p->flags & kProgHalted, 0);
    interpret(p, -1);
    EXPECT_EQ(p->flags & kProgHalted, kProgHalted);
    EXPECT_EQ(peek(p).i(), 3);
}

TEST_F(RunLoopTest, PrintfGoesThroughTheOutputHook)
{
    EXPECT_EQ(interpretPrintf("%s=%d", "x", 12), 4);
    EXPECT_TRUE(said("x=12"));
    interpretSetOutputHook(nullptr);
    EXPECT_EQ(interpretPrintf("%d", 1), 0);
}

TEST_F(RunLoopTest, LibraryOpcodeReplacesEarlierRegistration)
{
    interpretAddOpcode(0x8100, [](ScriptProgram* p) { interpretPushInt(p, 1); });
    interpretAddOpcode(0x8100, [](ScriptProgram* p) { interpretPushInt(p, 2); });
    ScriptProgram* p = load(".proc main 0\n op 0x8100\n halt\n");
    interpret(p, -1);
    EXPECT_EQ(peek(p).i(), 2);
}

}  // namespace

namespace {

class DecodedTest : public ScriptTest {};

// Statements that run as one decoded step still count one pass per opcode, and a budget that
// ends inside one leaves the pc between its opcodes.
TEST_F(DecodedTest, BudgetEndingInsideACombinedStatement)
{
    ScriptProgram* p = load(R"(
.proc main 0
    push 5
    push 1
    push_base
    push 0
    fetch
    push 2
    op_add
    push 0
    store
    halt
)");
    interpret(p, 5);  // entry push and jmp, push 5, push 1, push_base
    const uint32_t statement = p->pc;
    interpret(p, 3);  // push 0, fetch, push 2
    EXPECT_EQ(p->pc, statement + 6 + 2 + 6);
    EXPECT_EQ(p->data_top, 18u);
    EXPECT_EQ(peek(p).i(), 2);
    interpret(p, 3);  // op_add, push 0, store
    EXPECT_EQ(p->data_top, 6u);
    EXPECT_EQ(peek(p).i(), 7);
    interpret(p, 10);
    EXPECT_EQ(p->flags & kProgHalted, kProgHalted);
}

// A slot index out of range inside a combined statement is reported where the plain opcodes
// would report it.
TEST_F(DecodedTest, GuardFailureFallsBackToThePlainOpcode)
{
    ScriptProgram* p = load(R"(
.proc main 0
    push 1
    push 1
    push_base
    push 4
    fetch
    push 2
    op_add
    push 0
    store
)");
    interpret(p, -1);
    EXPECT_EQ(p->flags & kProgError, kProgError);
    EXPECT_TRUE(said("Error during execution: fetch: slot 4 outside the stack"));
    EXPECT_EQ(p->pc, interpretProcBody(p, 1) + 6 + 6 + 2 + 6 + 2);
    // A replaced handler takes its opcode off the fast path.
    interpretAddOpcode(0x8039, [](ScriptProgram* q) {
        uint16_t tag;
        uint32_t value;
        interpretPopValue(q, &tag, &value);
        interpretPopValue(q, &tag, &value);
        interpretPushInt(q, 99);
    });
    ScriptProgram* r = load(".proc main 0\n push 1\n push 2\n op_add\n halt\n");
    interpret(r, -1);
    EXPECT_EQ(peek(r).i(), 99);
}

// Every core opcode through the opcode table: the same handler behind another entry, which
// takes it off the decoded fast path.
ScriptOpHandler g_plain[kScriptCoreOpCount];

template <size_t I>
void through_table(ScriptProgram* p)
{
    g_plain[I](p);
}

template <size_t I>
void route_through_table()
{
    const uint16_t code = kScriptCoreOps[I].code;
    ScriptOpHandler handler = interpretCoreHandler(code);
    if (handler == nullptr) {
        handler = interpretOperatorHandler(code);
    }
    if (handler != nullptr) {
        g_plain[I] = handler;
        interpretAddOpcode(code, &through_table<I>);
    }
}

template <size_t... I>
void force_plain_path(std::index_sequence<I...>)
{
    (route_through_table<I>(), ...);
}

// What a run leaves: the program's state, both stacks as bytes and what it said.
struct RunState {
    uint16_t flags;
    uint32_t pc;
    int32_t frame_base;
    std::vector<uint8_t> data;
    std::vector<uint8_t> returns;
    std::string said;

    bool operator==(const RunState&) const = default;
};

// Runs a program in slices of the budget until it stops (at most the slices given).
RunState run_in_slices(ScriptProgram* p, int32_t budget, int slices = 400)
{
    for (int i = 0; i < slices && (p->flags & kProgStopMask) == 0; ++i) {
        interpret(p, budget);
    }
    RunState r{p->flags,
               p->pc,
               p->frame_base,
               {p->data_stack, p->data_stack + p->data_top},
               {p->return_stack, p->return_stack + p->return_top},
               captured()};
    captured().clear();
    return r;
}

// The decoded fast path ends every program, at every budget, exactly where the plain opcodes
// end it: loops, calls and returns, frames, and the faults its guards leave to the plain path.
TEST_F(DecodedTest, FastAndPlainPathsEndInTheSameState)
{
    const char* kPrograms[] = {
        // A counted loop with a call of a procedure of two arguments each iteration.
        R"(
.proc main 0
    push 0
    push 5
    push 0
    push 3
    push_base
loop:
    push @done
    push 0
    fetch
    push 1
    fetch
    op_less_than
    jump_if_zero
    push 0
    fetch
    push 2
    fetch
    push 2
    callproc addto
    push 2
    store
    push 0
    fetch
    push 1
    op_add
    push 0
    store
    push @loop
    jmp
done:
    push 2
    fetch
    halt
.proc addto 2
    push_base
    push 0
    fetch
    push 1
    fetch
    op_add
    leave
)",
        // Comparisons of every kind feeding jumps, globals and a value moved through the
        // return stack.
        R"(
.proc main 0
    push 7
    push 9
    set_global_base
    push 3
    push 0
    push 2
    push_base
    push @a
    push 0
    fetch
    push 1
    fetch
    op_greater_equal
    jump_if_zero
    push 111
a:
    push @b
    push 0
    fetch
    push 1
    fetch
    op_not_equal
    jump_if_zero
    push 222
    data_to_return
    return_to_data
b:
    push 0
    fetch_global
    push 1
    fetch_global
    op_less_equal
    push 1
    store_global
    pop_to_base
    halt
)",
        // Recursion until the return stack overflows.
        R"(
.proc main 0
    push 0
    callproc deep
    halt
.proc deep 0
    push_base
    push 0
    callproc deep
    leave
)",
        // A bad argument count, a base of the wrong type, a return outside the code.
        "push 9\n push_base\n halt",
        "push 1.5\n data_to_return\n pop_base\n halt",
        "push 70000\n data_to_return\n return\n halt",
        // A critical procedure's call, a sum that leaves the range, a slot outside the frame.
        ".proc main 0\n push 0\n callproc crit\n halt\n.proc crit 0 critical\n push_base\n push 4\n leave",
        "push 2147483647\n push 1\n op_add\n halt",
        "push 1\n push 1\n push_base\n push 3\n fetch\n halt",
        // An epilogue whose saved base is no integer, and one with nothing to return to.
        "push 0\n push_base\n push 1.5\n data_to_return\n push 4\n leave",
        "push 0\n push_base\n push 4\n leave",
        // A sum of two slots that leaves the range, and one of a float.
        "push 2147483647\n push 1\n push 2\n push_base\n push 0\n fetch\n push 1\n fetch\n op_add\n halt",
        "push 2.5\n push 1\n push 2\n push_base\n push 0\n fetch\n push 1\n fetch\n op_add\n halt",
        // Recursion that fills the data stack, so that a call's own pushes meet its end.
        ".proc main 0\n push 0\n callproc deep\n halt\n.proc deep 0\n push_base\n push 1\n push 2\n push 3\n push 0\n"
        " callproc deep\n leave",
        ".proc main 0\n push 0\n callproc deep\n halt\n.proc deep 0\n push_base\n push 1\n push 2\n push 3\n push 4\n"
        " push 0\n callproc deep\n leave",
    };
    for (const char* source : kPrograms) {
        const std::string body = source;
        const std::string text = body.find(".proc") != std::string::npos ? body : ".proc main 0\n " + body + "\n";
        for (const int32_t budget : {1, 2, 3, 7, -1}) {
            interpretShutdown();
            interpretInit();
            const RunState fast = run_in_slices(load(text), budget);
            force_plain_path(std::make_index_sequence<kScriptCoreOpCount>{});
            const RunState plain = run_in_slices(load(text), budget);
            EXPECT_EQ(fast, plain) << text << "\nbudget " << budget << "\nfast said: " << fast.said
                                   << "\nplain said: " << plain.said;
        }
    }
}


// A program that yields (here to a wait, as the front end does before its menu) spends the rest
// of its budget polling, and after the wait the budget pays for exactly as many opcodes on the
// fast path as on the plain one: every slice ends at the same pc, so the opcode after the pushes
// (halt, standing for the menu) runs in the same slice on both paths.
TEST_F(DecodedTest, YieldingProgramStopsWhereThePlainPathStops)
{
    const char* const kSource = R"(
.proc main 0
    push 7
    push 1
    wait
    push 1
    push 2
    push 3
    push 4
    push 5
    push 6
    halt
)";
    // Each slice: the budget and the milliseconds the clock moves before it.
    struct Slice {
        int32_t budget;
        uint32_t advance;
    };
    const Slice kSlices[] = {{24, 0}, {10, 0}, {10, 1}, {5, 1}, {1, 0}, {1, 0}};
    std::vector<RunState> fast;
    std::vector<RunState> plain;
    for (const bool plain_path : {false, true}) {
        interpretShutdown();
        interpretInit();
        interpretSetTimeSource(fake_time, 1000);
        fake_ticks() = 100000;
        if (plain_path) {
            force_plain_path(std::make_index_sequence<kScriptCoreOpCount>{});
        }
        ScriptProgram* p = load(kSource);
        for (const Slice& slice : kSlices) {
            fake_ticks() += slice.advance;
            (plain_path ? plain : fast).push_back(run_in_slices(p, slice.budget, 1));
        }
    }
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i], plain[i]) << "slice " << i << ": fast pc " << fast[i].pc << ", plain pc " << plain[i].pc;
    }
    // The first slices end in the wait, the program's first pushes not yet run; the wait ends two
    // milliseconds on and the slice of 5 runs the first five pushes; halt comes in a slice of its own.
    EXPECT_EQ(fast[0].data.size(), 6u);
    EXPECT_EQ(fast[1].data.size(), 6u);
    EXPECT_EQ(fast[2].data.size(), 6u);
    EXPECT_EQ(fast[3].data.size(), 36u);
    EXPECT_EQ(fast[4].data.size(), 42u);
    EXPECT_EQ(fast[4].flags & kProgHalted, 0);
    EXPECT_EQ(fast[5].flags & kProgHalted, kProgHalted);
}

}  // namespace
