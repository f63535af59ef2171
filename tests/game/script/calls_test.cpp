/*
 * Tests calls from the game into script procedures: direct calls that return at once, queued calls
 * that wait for a busy program, and the stack dump and reset around them. Small assembled programs
 * run to their halt first, then a call enters one of their procedures by table index, where the
 * first procedure is 1. The checks compare stack tops, flags and program counter with their state
 * before the call, since a call must leave the interrupted program as it was. A value takes 6
 * bytes on the data stack, so a data_top of 6 means one value.
 */
#include "game/script/interpret_args.h"
#include "script_fixture.h"
#include "tests/support/scratch.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace script_test;

namespace {

class CallsTest : public ScriptTest {};

// The entry code leaves a 5 on the data stack, which lets the tests notice a call that pops or
// overwrites the program's own value. Procedure 1 returns 42; procedure 2 subtracts an int from a
// string and so ends in a run error.
const char* kServer = R"(
.entry
    push 5
    halt
.proc answer 0
    push_base
    push 42
    leave
.proc broken 0
    push_base
    push "x"
    push 1
    op_sub
    leave
)";

struct Snapshot {
    uint32_t data_top, return_top, pc;
    uint16_t flags;
};

Snapshot snap(const ScriptProgram* p)
{
    return {p->data_top, p->return_top, p->pc, p->flags};
}

ScriptProgram* g_polled;
uint32_t g_poll_value;
bool g_poll_ran;

// Runs as the wait routine of one program and calls into another, g_polled. The outcome goes to
// globals because the routine's signature has no room for it; a nonzero result kind means the call
// delivered a value.
int calling_wait_routine(ScriptProgram*)
{
    ScriptCallResult result{};
    g_poll_value = interpretCallWithResult(g_polled, 1, &result, nullptr, 0);
    g_poll_ran = result.kind != 0;
    return 0;
}

TEST_F(CallsTest, CallThatCannotRunNowIsRefusedWithoutTouchingTheStacks)
{
    ScriptProgram* p = start(kServer, "server.int");
    interpret(p, -1);
    const Snapshot before = snap(p);
    ScriptCallResult result{};

    // With the run switch off all three ways of calling in must refuse. It is switched on again
    // before the checks, as the later calls in this test depend on it.
    interpretSetRunSwitch(false);
    EXPECT_EQ(interpretCallWithResult(p, 1, &result, nullptr, 0), 0u);
    EXPECT_FALSE(interpretCallWithArgs(p, 1, nullptr, 0));
    EXPECT_FALSE(interpretInterruptCallNow(p, 1));
    interpretSetRunSwitch(true);
    EXPECT_EQ(result.kind, 0);
    EXPECT_EQ(snap(p).data_top, before.data_top);
    EXPECT_EQ(snap(p).return_top, before.return_top);
    EXPECT_EQ(peek(p).i(), 5);  // the program's own value, never popped as a result

    // During a wait-routine poll (another program's wait routine calls into this one).
    ScriptProgram* waiter = load(".proc main 0\n halt\n", "waiter.int");
    g_polled = p;
    // Preset to true so that the false expected below can only come from the wait routine having
    // been polled.
    g_poll_ran = true;
    waiter->wait_routine = calling_wait_routine;
    waiter->flags = kProgWaitRoutine;
    interpret(waiter, 5);
    EXPECT_FALSE(g_poll_ran);
    EXPECT_EQ(g_poll_value, 0u);
    EXPECT_EQ(snap(p).data_top, before.data_top);

    // Once it can run, the same call works.
    EXPECT_EQ(interpretCallWithResult(p, 1, &result, nullptr, 0), 42u);
    // The int 42 is reported as kind 3; the zero kind seen above therefore means that no result
    // was written.
    EXPECT_EQ(result.kind, 3);
    EXPECT_EQ(snap(p).data_top, before.data_top);

    // A cleaned-up program serves no calls.
    p->cleaned_up = 1;
    result = {};
    EXPECT_EQ(interpretCallWithResult(p, 1, &result, nullptr, 0), 0u);
    EXPECT_EQ(result.kind, 0);
    EXPECT_EQ(snap(p).return_top, before.return_top);
    p->cleaned_up = 0;
}

TEST_F(CallsTest, CallEndingInARunErrorReportsFailureAndRestoresTheStacks)
{
    ScriptProgram* p = start(kServer, "server.int");
    interpret(p, -1);
    const Snapshot before = snap(p);
    ScriptCallResult result{};
    result.kind = 0;
    EXPECT_EQ(interpretCallWithResult(p, 2, &result, nullptr, 0), 0u);
    EXPECT_EQ(result.kind, 0);  // untouched
    EXPECT_EQ(p->flags & kProgError, kProgError);
    EXPECT_EQ(p->data_top, before.data_top);
    EXPECT_EQ(p->return_top, before.return_top);
    EXPECT_EQ(peek(p).i(), 5);
    // The program still carries its error flag here, and a second failing call must again leave
    // the stack top where it was.
    EXPECT_FALSE(interpretCallWithArgs(p, 2, nullptr, 0));
    EXPECT_EQ(p->data_top, before.data_top);
}

TEST_F(CallsTest, ErrorInAnExportedProcedureReleasesTheWaitingCaller)
{
    ScriptProgram* server = start(R"(
.entry
    push 1
    push %bad
    export_proc
    halt
.proc bad 0
    push_base
    push "x"
    push 2
    op_mul
    leave
)",
                                  "server.int");
    interpret(server, -1);
    ScriptProgram* client = start(".proc main 0\n halt\n.import bad 0\n", "client.int");
    interpret(client, -1);
    const Snapshot client_before = snap(client);
    const Snapshot server_before = snap(server);
    // Procedure 2 of the client is the import, so this call has to be resolved through the
    // server's export.
    EXPECT_FALSE(interpretCallWithArgs(client, 2, nullptr, 0));
    EXPECT_EQ(client->flags, client_before.flags);  // no longer waiting for the server
    EXPECT_EQ(server->data_top, server_before.data_top);
    EXPECT_EQ(server->return_top, server_before.return_top);
}

ScriptProgram* g_modal_program;

// A function waiting for the player while the game queues calls into its program.
void op_wait_for_player(ScriptProgram* p)
{
    // While the busy mark is set, both the queued and the interrupting call are held instead of
    // entering the program. Clearing it before the result is returned lets later scheduler passes
    // deliver them.
    interpretSetBusy(p, true);
    interpretQueueCall(g_modal_program, 1, nullptr, 0);
    interpretInterruptCall(g_modal_program, 1);
    EXPECT_EQ(interpretHeldCallCount(), 2);
    interpretRunAll();  // the modal loop keeps the scheduler going
    EXPECT_EQ(interpretHeldCallCount(), 2);
    interpretSetBusy(p, false);
    interpretReturnInt(p, 100);
}

TEST_F(CallsTest, QueuedCallsIntoABusyProgramWaitUntilItsFunctionReturns)
{
    // The script reaches this function through createlib, the mnemonic that assembles to 0x80A1.
    interpretAddOpcode(0x80A1, op_wait_for_player);
    g_modal_program = start(R"(
.entry
    push 0
    push $count
    store_external
    createlib
    halt
.proc bump 0
    push_base
    push $count
    fetch_external
    push 1
    op_add
    push $count
    store_external
    push 0
    leave
)",
                            "modal.int");
    // The variable must exist before the first pass, because the entry code stores 0 into it
    // without declaring it.
    ASSERT_EQ(exportDeclareVariable(g_modal_program, "count"), 0);
    // Runs the entry code into op_wait_for_player, which calls the scheduler again from inside
    // this pass.
    interpretRunAll();
    // The function's result sits where it belongs, untouched by any frame.
    ASSERT_EQ(g_modal_program->data_top, 6u);
    EXPECT_EQ(peek(g_modal_program).i(), 100);
    EXPECT_EQ(g_modal_program->flags & kProgHalted, kProgHalted);
    // Several passes give both held calls time to run. Each bump adds 1, so a count of 2 shows
    // that neither was lost nor run twice, and the 100 stays alone on the stack because bump's own
    // result is discarded.
    for (int pass = 0; pass < 6; ++pass) {
        interpretRunAll();
    }
    EXPECT_EQ(interpretHeldCallCount(), 0);
    uint16_t tag;
    uint32_t value;
    exportFindVariable("count", &tag, &value, nullptr);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(g_modal_program->data_top, 6u);
    EXPECT_EQ(peek(g_modal_program).i(), 100);
}

TEST_F(CallsTest, HeldCallsOfAFreedProgramAreDropped)
{
    ScriptProgram* p = start(kServer, "server.int");
    interpret(p, -1);
    interpretSetBusy(p, true);
    interpretQueueCall(p, 1, nullptr, 0);
    EXPECT_EQ(interpretHeldCallCount(), 1);
    // The program goes away while its call is still held. From here on p must not be used, and the
    // next scheduler pass must not enter it.
    interpretRemoveFirstProgram();
    interpretRunAll();
    EXPECT_EQ(interpretHeldCallCount(), 0);
}

TEST_F(CallsTest, DumpStackWritesTopFirstAndStopsAtTheBottom)
{
    ScriptProgram* p = load(R"(
.proc main 0
    push 7
    push 2.5
    push "text"
    pushraw 0x8401 9
    halt
)");
    interpret(p, -1);
    const std::filesystem::path dir = testtmp::freshDir("script");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory belongs to the whole process and is put back at the end. The checks in
    // between are EXPECTs, which carry on after a failure; an ASSERT would return early and leave
    // later tests in the scratch folder.
    std::filesystem::current_path(dir);
    auto read = [](const char* file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    interpretDumpStack("stack.txt", p, 10);  // more than the four values there are
    EXPECT_EQ(read("stack.txt"), "Unknown\ntext\n2.500000\n7\n");
    // Dumping pops nothing: four values of 6 bytes are still there.
    EXPECT_EQ(p->data_top, 24u);
    // The shorter text read back shows that a second dump replaces the file instead of appending
    // to it.
    interpretDumpStack("stack.txt", p, 1);
    EXPECT_EQ(read("stack.txt"), "Unknown\n");
    interpretDumpStack("no-such-folder/stack.txt", p, 2);  // nothing written, no failure
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
    std::filesystem::current_path(previous);
}

TEST_F(CallsTest, ResetReleasesExportsAndEmptiesTheCleanupHooks)
{
    // Static so that the hook, a lambda without captures, can reach it; set to zero separately
    // because a static keeps its value if the test is repeated in one process.
    static int cleaned;
    cleaned = 0;
    ScriptProgram* p = start(kServer, "server.int");
    ASSERT_EQ(exportDeclareVariable(p, "kept"), 0);
    interpretFreeAll();
    interpretAddCleanupHook([](ScriptProgram*) { ++cleaned; });
    interpretReset();
    uint16_t tag;
    uint32_t value;
    EXPECT_NE(exportFindVariable("kept", &tag, &value, nullptr), 0);
    // Loaded after the reset, so freeing it would raise the counter if the hook were still
    // registered.
    ScriptProgram* q = load(".proc main 0\n halt\n");
    forget(q);
    interpretFreeProgram(q);
    EXPECT_EQ(cleaned, 0);
}

}  // namespace
