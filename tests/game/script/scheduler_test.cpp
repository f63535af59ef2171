/*
 * Checks how the scheduler shares time among script programs and how procedures are entered from
 * outside a program's own flow: by timer, by condition, by the game and from another program.
 * Small assembled programs are started, interpretRunAll makes one pass per call, and the tests
 * read pc, flags and stack tops between passes. The figures rest on a budget of ten opcodes per
 * program and pass. Procedures are addressed by index, the first .proc after the entry code being
 * 1.
 */
#include "script_fixture.h"

using namespace script_test;

namespace {

class SchedulerTest : public ScriptTest {};

// The push before the loop creates global 0 on the stack. A round is eight opcodes, six to add and
// store and two to jump back; with no halt, the budget is what ends the program's turn.
std::string counter_program()
{
    // Counts passes in global 0 forever.
    return R"(
.proc main 0
    set_global_base
    push 0
loop:
    push 0
    fetch_global
    push 1
    op_add
    push 0
    store_global
    push @loop
    jmp
)";
}

TEST_F(SchedulerTest, EachPassRunsEveryProgramForItsBudget)
{
    ScriptProgram* a = start(counter_program(), "a.int");
    ScriptProgram* b = start(counter_program(), "b.int");
    interpretRunAll();
    // 2 entry opcodes, set_global_base, push 0, then the first six of the loop: one store.
    EXPECT_EQ(a->data_top, 6u);
    // The 6 above is a single stack entry, a two-byte tag and a four-byte value: the global
    // itself, which is therefore on top.
    EXPECT_EQ(peek(a).i(), 1);
    // These ten opcodes are two for the jump, six for the round, then push 0 and fetch_global. The
    // top entry is now a fetched copy of the global, so peek still reads its value.
    interpretRunAll();
    EXPECT_EQ(peek(a).i(), 2);  // the jump back, then one more round
    EXPECT_EQ(peek(b).i(), peek(a).i());
    // A budget of 0 is raised to 1. The 10 put back next is what the figures above were reckoned
    // with.
    interpretSetBudget(0);
    EXPECT_EQ(interpretGetBudget(), 1);
    interpretSetBudget(10);
    int count = 0;
    char** names = interpretListPrograms(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0], "b.int");  // newest first
    EXPECT_STREQ(names[1], "a.int");
    interpretFreeProgramList(names, count);
    interpretRemoveFirstProgram();
    EXPECT_EQ(interpretFirstProgram(), a);
}

TEST_F(SchedulerTest, CleanedUpProgramsAreFreedAfterTheirTurn)
{
    // Static, so that the lambda reaches it without a capture. It is cleared separately because a
    // static keeps its value when the test is repeated in one process.
    static int cleaned;
    cleaned = 0;
    interpretAddCleanupHook([](ScriptProgram*) { ++cleaned; });
    ScriptProgram* keep = start(".proc main 0\n halt\n", "keep.int");
    // The list is newest first, so the program being freed is its head; keep.int must end up as
    // the only entry.
    start(".proc main 0\n exit_program\n", "gone.int");
    interpretRunAll();
    EXPECT_EQ(cleaned, 1);
    EXPECT_EQ(interpretFirstProgram(), keep);
    EXPECT_EQ(keep->list_next, nullptr);
}

TEST_F(SchedulerTest, TimedProcedureFiresOnThePassAfterItsDueTime)
{
    // call_at takes its delay in seconds: 2 comes due 2000 ticks later. The entry code halts at
    // once, and the timer stays armed in the procedure's flags.
    ScriptProgram* p = start(R"(
.entry
    push 2
    push %later
    call_at
    halt
.proc later 0
    push_base
    push 77
    leave
)");
    interpretRunAll();
    ASSERT_EQ(interpretProcFlags(p, 1), kProcTimed);
    fake_ticks() += 2000;  // clock equal to the due time: not yet
    interpretRunAll();
    EXPECT_EQ(interpretProcFlags(p, 1), kProcTimed);
    fake_ticks() += 1;
    interpretRunAll();  // fires: the procedure is queued as an interrupt
    EXPECT_EQ(interpretProcFlags(p, 1), 0u);
    // Firing also cleared kProgHalted, so that the next pass runs the procedure.
    EXPECT_EQ(p->flags, 0);
    interpretRunAll();  // runs inside the budget and returns through the stub at 20
    EXPECT_EQ(p->flags & kProgHalted, kProgHalted);
    // The 77 that the procedure returned is dropped, leaving both stacks empty as before the
    // interrupt.
    EXPECT_EQ(p->data_top, 0u);
    EXPECT_EQ(p->return_top, 0u);
}

TEST_F(SchedulerTest, ConditionalProcedureFiresWhenItsConditionHolds)
{
    // cond is a piece of code, not a procedure: it leaves the value of flag on the stack and
    // halts. call_condition takes its address and the procedure to run once that value is not
    // zero.
    ScriptProgram* p = start(R"(
.entry
    push $flag
    export_var
    push @cond
    push %react
    call_condition
    halt
cond:
    push $flag
    fetch_external
    halt
.proc react 0
    push_base
    push 1
    push $flag
    store_external
    push 5
    leave
)");
    interpretRunAll();
    ASSERT_EQ(interpretProcFlags(p, 1), kProcConditional);
    interpretRunAll();
    EXPECT_EQ(interpretProcFlags(p, 1), kProcConditional);
    EXPECT_EQ(p->data_top, 0u);  // the condition's value was taken
    EXPECT_EQ(p->flags, kProgStarted | kProgHalted);
    // A value other than 1 holds as true as well. react stores 1 over the 3, so the last check
    // proves that it ran.
    ASSERT_EQ(exportSetValue("flag", kTagInt, 3, nullptr), 0);
    interpretRunAll();
    EXPECT_EQ(interpretProcFlags(p, 1), 0u);
    interpretRunAll();  // ten opcodes of the procedure
    interpretRunAll();  // its return through the stub at 20
    EXPECT_EQ(p->flags & kProgHalted, kProgHalted);
    uint16_t tag;
    uint32_t value;
    exportFindVariable("flag", &tag, &value, nullptr);
    EXPECT_EQ(value, 1u);
}

TEST_F(SchedulerTest, NestedPauseResumesRunsAtOnceAndTheClockAtTheLast)
{
    ScriptProgram* p = start(counter_program());
    interpretRunAll();
    // 0 pauses and 1 resumes. The clock needs as many resumes as there were pauses, while programs
    // run again after the first.
    interpretPause(0);
    interpretPause(0);
    const uint32_t before = p->pc;
    interpretRunAll();
    EXPECT_EQ(p->pc, before);
    interpretPause(1);
    EXPECT_TRUE(interpretClockPaused());
    interpretRunAll();
    // Ten opcodes in a loop of eight end two places further on, so pc cannot come out equal by
    // chance.
    EXPECT_NE(p->pc, before);
    interpretPause(1);
    EXPECT_FALSE(interpretClockPaused());
}

TEST_F(SchedulerTest, CallsFromTheGame)
{
    // label, count and urgent are procedures 1, 2 and 3. The wait keeps the program in
    // kProgWaitRoutine, a state that each call has to put back. count has 14 opcodes before its
    // leave, more than one pass allows.
    ScriptProgram* p = start(R"(
.entry
    push 60000
    wait
    halt
.proc label 2
    push_base
    push 0
    fetch
    push ": "
    op_add
    push 1
    fetch
    op_add
    leave
.proc count 0
    push_base
    push 0
    push 1
    op_add
    push 1
    op_add
    push 1
    op_add
    push 1
    op_add
    push 1
    op_add
    push 1
    op_add
    leave
.proc urgent 0 critical
    push_base
    push 1
    push $done
    store_external
    push 0
    leave
)");
    interpret(p, 10);
    ASSERT_EQ(p->flags & kProgWaitRoutine, kProgWaitRoutine);
    const uint16_t flags = p->flags;
    const uint32_t pc = p->pc;
    EXPECT_EQ(interpretFindProc(p, "LABEL"), 1);
    EXPECT_EQ(interpretFindProc(p, "none"), -1);

    // The first member says which of the others holds the value: 1 the text, 2 the float, 3 the
    // integer. label joins its two arguments around ": ", and the float turns into text with five
    // decimals.
    ScriptCallArg args[2] = {{1, "Score", 0, 0}, {2, nullptr, 1.5f, 0}};
    ScriptCallResult result{};
    interpretCallWithResult(p, 1, &result, args, 2);
    EXPECT_EQ(result.kind, 1);
    EXPECT_STREQ(result.text, "Score: 1.50000");
    EXPECT_EQ(p->flags, flags);  // still waiting
    EXPECT_EQ(p->pc, pc);
    EXPECT_EQ(p->data_top, 0u);

    interpretCallWithResult(p, 1, &result, args, 1);
    EXPECT_TRUE(said("Wrong number of args to procedure label\n"));
    EXPECT_EQ(p->data_top, 0u);
    EXPECT_EQ(p->return_top, 0u);

    // Queued: runs in the scheduler's passes, at most ten opcodes each.
    interpretQueueCall(p, 2, nullptr, 0);
    // Queueing lifts the wait at once; pc and flags come back when the procedure returns, which
    // takes more than one pass.
    EXPECT_EQ(p->flags, 0);
    interpretRunAll();
    EXPECT_NE(p->pc, pc);
    interpretRunAll();
    interpretRunAll();
    EXPECT_EQ(p->pc, pc);
    EXPECT_EQ(p->flags, flags);
    EXPECT_EQ(p->data_top, 0u);

    // A critical procedure interrupts at once, whatever the budget.
    ASSERT_EQ(exportDeclareVariable(p, "done"), 0);
    interpretInterruptCall(p, 3);
    uint16_t tag;
    uint32_t value;
    // No pass was run since the call, so the procedure must have finished inside
    // interpretInterruptCall.
    exportFindVariable("done", &tag, &value, nullptr);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(p->pc, pc);
    EXPECT_EQ(p->flags & kProgWaitRoutine, kProgWaitRoutine);
}

TEST_F(SchedulerTest, CallIntoAnExportedProcedure)
{
    ScriptProgram* server = start(R"(
.entry
    push 1
    push %twice
    export_proc
    halt
.proc twice 1
    push_base
    push 0
    fetch
    push 2
    op_mul
    leave
)",
                                  "server.int");
    // The server has to run before a client calls, since its export_proc is what publishes twice.
    interpret(server, -1);
    ScriptProgram* client = start(".proc main 0\n halt\n.import twice 1\n", "client.int");
    interpret(client, -1);
    ScriptCallArg arg{3, nullptr, 0, 21};
    ScriptCallResult result{};
    // Index 2 is the import, after main. The 21 is doubled in the server and 42 comes back; the
    // client is not left waiting, and the server ends halted with an empty stack.
    EXPECT_EQ(interpretCallWithResult(client, 2, &result, &arg, 1), 42u);
    EXPECT_EQ(result.kind, 3);
    EXPECT_EQ(client->flags & kProgWaitCallee, 0);
    EXPECT_EQ(server->flags & kProgHalted, kProgHalted);
    EXPECT_EQ(server->data_top, 0u);
    interpretCallWithResult(client, 2, &result, &arg, 2);
    EXPECT_TRUE(said("Wrong number of arguments given to twice\n"));
    interpretInterruptCall(client, 2);
    EXPECT_TRUE(said("External procedure cannot take arguments in interrupt context"));
    interpretRemoveFirstProgram();  // client
    interpretRemoveFirstProgram();  // server: its export goes
    ScriptProgram* late = start(".proc main 0\n halt\n.import twice 1\n", "late.int");
    // late.int started without complaint although the export was gone: the import is looked up by
    // name when it is called.
    interpretCallWithResult(late, 2, &result, &arg, 1);
    EXPECT_TRUE(said("External procedure twice not found\n"));
}

}  // namespace
