/*
 * Runs short assembled scripts through the interpreter and checks the stacks, flags, procedure
 * table and messages they leave behind. The CoreOpsTest cases load a program and run it in one
 * step, while the StartTest cases write assembled images to a scratch folder that is opened as the
 * game database, so that scripts can start one another by name. Data stack values take 6 bytes, 4
 * for the bits and 2 for the tag, and the table has a bookend entry at either end, which makes the
 * first procedure number 1. Time comes from a fake tick counter that the tests move forward by
 * hand.
 */
#include "script_fixture.h"

#include "zwk/db.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace script_test;

namespace {

class CoreOpsTest : public ScriptTest {
protected:
    // Runs until the program stops by itself and returns it even after an error, so callers check
    // the flags before they trust the stack.
    ScriptProgram* run(const std::string& source, const char* name = "test.int")
    {
        ScriptProgram* p = load(source, name);
        interpret(p, -1);
        return p;
    }

    // An execution error has to set the exit flag together with the error flag; both are compared
    // at once, so one alone fails. The message is searched for in the captured output, which
    // gathers the text of earlier runs too.
    void expect_error(ScriptProgram* p, const std::string& message)
    {
        EXPECT_EQ(p->flags & (kProgExit | kProgError), kProgExit | kProgError) << message;
        EXPECT_TRUE(said("Error during execution: " + message)) << captured();
    }
};

// Writes in the image's byte order, highest byte first: 10 becomes 00 00 00 0A.
void put32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

TEST_F(CoreOpsTest, CallWithFrameArgumentsLocalsAndResult)
{
    // The 2 before callproc is the argument count, which push_base uses to place the frame. Slots
    // 0 and 1 are then 3 and 4, and the pushed 10 becomes slot 2. The result is (3 + 4) * 10 = 70.
    ScriptProgram* p = run(R"(
.entry
    push 3
    push 4
    push 2
    callproc addmul
    halt
.proc addmul 2
    push_base
    push 10          ; local slot 2
    push 0
    fetch
    push 1
    fetch
    op_add
    push 2
    fetch
    op_mul
    push 2
    store            ; local = (a + b) * 10
    push 2
    fetch
    leave
)");
    ASSERT_EQ(p->flags & kProgError, 0) << captured();
    // The arguments, the local and the count are gone and only the result is left. A frame base of
    // -1 means that no frame is active.
    EXPECT_EQ(p->data_top, 6u);
    EXPECT_EQ(peek(p).i(), 70);
    EXPECT_EQ(p->frame_base, -1);
    EXPECT_EQ(p->return_top, 0u);
}

TEST_F(CoreOpsTest, RecursionThroughFrames)
{
    // fact(n) = n <= 1 ? 1 : n * fact(n - 1)
    ScriptProgram* p = run(R"(
.entry
    push 10
    push 1
    callproc fact
    halt
.proc fact 1
    push_base
    push @base
    push 0
    fetch
    push 1
    op_greater_than
    jump_if_zero_keep
    pop
    push 0
    fetch
    push 0
    fetch
    push 1
    op_sub
    push 1
    callproc fact
    op_mul
    leave
base:
    push 1
    leave
)");
    ASSERT_EQ(p->flags & kProgError, 0) << captured();
    // 10! = 3628800. Each level leaves its n on the stack beneath the inner call's argument until
    // op_mul uses it. When n is above 1 the jump is not taken and its address stays behind, hence
    // the pop that follows it in the script.
    EXPECT_EQ(peek(p).i(), 3628800);
    EXPECT_EQ(p->data_top, 6u);
}

TEST_F(CoreOpsTest, JumpIfZeroKeepConsumesTheAddressOnlyWhenTaken)
{
    ScriptProgram* taken = run(".proc main 0\n push @to\n push 0\n jump_if_zero_keep\n push 1\n to:\n halt\n");
    EXPECT_EQ(taken->data_top, 0u);
    // Here the condition is 5, so the address remains as the one value on the stack. It points
    // behind two pushes of 6 bytes, the jump and a halt of 2 bytes each, which is 16 bytes into
    // the body.
    ScriptProgram* kept = run(".proc main 0\n push @to\n push 5\n jump_if_zero_keep\n halt\n to:\n halt\n");
    EXPECT_EQ(kept->data_top, 6u);
    EXPECT_EQ(peek(kept).bits, interpretProcBody(kept, 1) + 6 + 6 + 2 + 2);
    ScriptProgram* plain = run(".proc main 0\n push @to\n push 0\n jump_if_zero\n push 1\n to:\n halt\n");
    EXPECT_EQ(plain->data_top, 0u);
}

TEST_F(CoreOpsTest, TagChecksOfFetchAndJmp)
{
    // The frame has one argument, so slot 0 exists and the index value 0 would be fine; it is the
    // tag alone that makes fetch fail.
    ScriptProgram* fetch = run(".proc main 0\n push 1\n push 1\n push_base\n pushraw 0xC801 0\n fetch\n");
    expect_error(fetch, "Invalid type given to fetch, c801");
}

TEST_F(CoreOpsTest, FlaggedIntAddressIsAcceptedByJmp)
{
    // 0xC801 carries the dynamic bit on an int: jmp masks it, fetch does not.
    std::vector<uint8_t> image = assemble(".proc main 0\n push @to\n jmp\n push 1\n to:\n halt\n");
    ScriptProgram* p = interpretLoadProgramFromBuffer("j", image.data(), static_cast<uint32_t>(image.size()));
    const uint32_t body = interpretProcBody(p, 1);
    // Code words are stored high byte first, so this byte carries the tag bits and the 01 after it
    // stays. The patch has to come before the run.
    p->image[body] = 0xC8;  // the push's code word becomes 0xC801
    interpret(p, -1);
    EXPECT_EQ(p->flags & kProgError, 0);
    // The jump passes over push 1 and consumes its address, which leaves the stack empty.
    EXPECT_EQ(p->data_top, 0u);
    EXPECT_EQ(p->flags & kProgHalted, kProgHalted);
    interpretFreeProgram(p);
}

TEST_F(CoreOpsTest, SlotIndexesAreCheckedAgainstTheStack)
{
    // Each row provokes one error. In the first the frame holds a single argument, so slot 0 is
    // valid and slot 1 is just past the top. In the pop_to_base row the frame starts at 6, above
    // one value; the extra pop lowers the top to 0, below the frame's base.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"push 1\n push 1\n push_base\n push 1\n fetch", "fetch: slot 1 outside the stack"},
        {"push 0\n fetch", "fetch: slot 0 outside the stack"},  // no frame yet
        {"push 1\n push 1\n push_base\n push -1\n fetch", "fetch: slot -1 outside the stack"},
        {"push 5\n push 0\n store", "store: slot 0 outside the stack"},
        {"push 0\n fetch_global", "fetch_global: slot 0 outside the stack"},
        {"set_global_base\n push 1\n push 0\n store_global\n push 9\n push 0\n store_global", "store_global: slot 0"},
        {"push 5\n push_base", "push_base: 5 arguments are more than the stack holds"},
        {"push 1\n push 0\n push_base\n pop\n pop_to_base", "pop_to_base: frame base 6 does not match the stack"},
        {"push 2\n dump", "\nStack underflow short."},
        {"push 1.0\n dump", "Invalid type given to dump, a001"},
        {"push 1.0\n data_to_return\n pop_base", "Invalid type given to pop_base: a001"},
    };
    for (const auto& c : cases) {
        // Without this a message from an earlier row could satisfy a later one.
        captured().clear();
        ScriptProgram* p = run(std::string(".proc main 0\n") + c.code + "\n halt\n");
        expect_error(p, c.message);
    }
}

TEST_F(CoreOpsTest, GlobalsLiveAboveTheGlobalBase)
{
    ScriptProgram* p = run(R"(
.proc main 0
    push 1
    set_global_base
    push 0           ; global 0
    push 0           ; global 1
    push 42
    push 1
    store_global
    push "text"
    push 0
    store_global
    push 1
    fetch_global
    push 0
    fetch_global
    halt
)");
    ASSERT_EQ(p->flags & kProgError, 0) << captured();
    // The 1 pushed before set_global_base stays below the globals, so global 0 sits at offset 6
    // and global 1 at 12.
    EXPECT_EQ(p->global_base, 6);
    EXPECT_EQ(peek(p, 1).i(), 42);
    // A string literal keeps its plain string tag on the way through a global; it is not turned
    // into a dynamic string.
    EXPECT_EQ(peek(p, 0).tag, kTagString);
    EXPECT_STREQ(interpretGetString(p, peek(p).tag, peek(p).bits), "text");
}

TEST_F(CoreOpsTest, StackShufflingOpcodes)
{
    ScriptProgram* p = run(R"(
.proc main 0
    push 1
    push 2
    swap             ; 2 1
    dup              ; 2 1 1
    push 7
    data_to_return
    push 8
    data_to_return
    swap_return
    return_to_data   ; 7
    pop_return       ; drops 8
    push 9
    push 10
    push 2
    dump             ; drops 9 and 10
    halt
)");
    ASSERT_EQ(p->flags & kProgError, 0) << captured();
    // The return stack receives 7 and then 8. After swap_return the 7 is on top and moves back to
    // the data stack, and pop_return drops the 8. The data stack ends as 2 1 1 7, four values or
    // 24 bytes.
    EXPECT_EQ(p->data_top, 24u);
    EXPECT_EQ(peek(p, 3).i(), 2);
    EXPECT_EQ(peek(p, 2).i(), 1);
    EXPECT_EQ(peek(p, 1).i(), 1);
    EXPECT_EQ(peek(p, 0).i(), 7);
    EXPECT_EQ(p->return_top, 0u);
}

TEST_F(CoreOpsTest, ProcedureTableOpcodes)
{
    ScriptProgram* p = run(R"(
.proc main 0
    push "TWO"
    lookup_string_proc
    push 1
    fetch_proc_address
    push %two
    push 3
    check_arg_count
    halt
.proc two 3
    halt
)");
    ASSERT_EQ(p->flags & kProgError, 0) << captured();
    // "TWO" finds the procedure two, so the lookup ignores case. The successful check_arg_count
    // takes both of its operands and pushes nothing, which leaves the index and the address.
    EXPECT_EQ(peek(p, 1).i(), 2);
    EXPECT_EQ(peek(p, 0).bits, interpretProcBody(p, 1));

    ScriptProgram* wrong = run(".proc main 0\n push %main\n push 1\n check_arg_count\n");
    expect_error(wrong, "Wrong number of args to procedure main\n");
    ScriptProgram* missing = run(".proc main 0\n push \"nothing\"\n lookup_string_proc\n");
    expect_error(missing, "Couldn't find string procedure nothing\n");
    ScriptProgram* untyped = run(".proc main 0\n push 3\n lookup_string_proc\n");
    expect_error(untyped, "Wrong type given to lookup_string_proc\n");
    // One procedure and two bookends make three entries, 0 to 2, so 3 is the first index outside
    // the table.
    ScriptProgram* outside = run(".proc main 0\n push 3\n fetch_proc_address\n");
    expect_error(outside, "fetch_proc_address: procedure outside the table");
}

TEST_F(CoreOpsTest, LookupSkipsTheFirstAndLastEntries)
{
    // The push of $edge is there to get the name into the identifier block; its value is popped at
    // once.
    const std::string source = ".proc main 0\n push $edge\n pop\n push \"edge\"\n lookup_string_proc\n halt\n";
    // Entries 0 and 2 are the bookends around main. The table starts at byte 46 with 24 bytes per
    // entry and the name offset first, so the two patched places are 46 and 94.
    for (uint32_t entry : {0u, 2u}) {
        captured().clear();
        std::vector<uint8_t> image = assemble(source);
        // Name the bookend "edge": the identifier block is "\0main\0edge\0", "edge" at offset 10.
        put32(image.data() + 46 + 24 * entry, 10);
        ScriptProgram* p = interpretLoadProgramFromBuffer("e", image.data(), static_cast<uint32_t>(image.size()));
        // Makes sure the patch hit the name field; otherwise the failed lookup below would prove
        // nothing.
        ASSERT_STREQ(interpretProcName(p, entry), "edge");
        interpret(p, -1);
        EXPECT_TRUE(said("Couldn't find string procedure edge")) << entry;
        interpretFreeProgram(p);
    }
}

TEST_F(CoreOpsTest, CallAtCallConditionAndCancel)
{
    ScriptProgram* p = run(R"(
.proc main 0
    push 5
    push %later
    call_at
    push @cond
    push %when
    call_condition
    halt
cond:
    push 1
    return_stop
.proc later 0
    halt
.proc when 0
    halt
)");
    ASSERT_EQ(p->flags & kProgError, 0) << captured();
    EXPECT_EQ(interpretProcFlags(p, 2), kProcTimed);
    // The delay is given in seconds and kept in milliseconds on top of the fake clock's 100000.
    EXPECT_EQ(interpretProcDueTime(p, 2), 100000u + 5000);
    EXPECT_EQ(interpretProcFlags(p, 3), kProcConditional);
    // The condition is code inside main, behind its halt, so its address must be higher than the
    // start of main's body.
    EXPECT_GT(interpretProcCondition(p, 3), interpretProcBody(p, 1));

    interpretPauseClock();
    // A call armed while the clock is paused holds the bare delay of 2000, without the current
    // time added.
    ScriptProgram* paused = run(".proc main 0\n push 2\n push %main\n call_at\n halt\n");
    EXPECT_EQ(interpretProcDueTime(paused, 1), 2000u);
    interpretResumeClock();

    ScriptProgram* cancel = run(R"(
.proc main 0
    push 1
    push %a
    call_at
    push 1
    push %b
    call_at
    push %a
    cancel
    halt
.proc a 0 critical
.proc b 0
)");
    // Procedure a is declared critical, and cancel clears its whole flag word, not just the timer
    // bit. Procedure b keeps its timer.
    EXPECT_EQ(interpretProcFlags(cancel, 2), 0u);
    EXPECT_EQ(interpretProcDueTime(cancel, 2), 0u);
    EXPECT_EQ(interpretProcFlags(cancel, 3), kProcTimed);
    ScriptProgram* all = run(".proc main 0\n push 1\n push %main\n call_at\n cancelall\n halt\n");
    EXPECT_EQ(interpretProcFlags(all, 1), 0u);

    ScriptProgram* beyond = run(".proc main 0\n push 3\n cancel\n");  // N = 3
    expect_error(beyond, "Invalid procedure offset given to cancel");
    ScriptProgram* bad_time = run(".proc main 0\n push 1.0\n push 1\n call_at\n");
    expect_error(bad_time, "Invalid time given to call");
    ScriptProgram* bad_proc = run(".proc main 0\n push 1\n push 9\n call_at\n");
    expect_error(bad_proc, "Invalid procedure type given to call");
    // The address 999999 lies far beyond this tiny image, and the check has to happen when the
    // condition is armed, not when it is first evaluated.
    ScriptProgram* bad_addr = run(".proc main 0\n push 999999\n push 1\n call_condition\n");
    expect_error(bad_addr, "Invalid address given to conditional call");
}

TEST_F(CoreOpsTest, PausedSpanShiftsArmedDueTimesOnce)
{
    ScriptProgram* p = start(".proc main 0\n push 2\n push %main\n call_at\n halt\n");
    interpret(p, -1);
    EXPECT_EQ(interpretProcDueTime(p, 1), 102000u);
    // Pauses nest, so two of them need two resumes. The first resume changes nothing; the second
    // moves the due time by the whole span, 300 + 200 ticks, from 102000 to 102500.
    interpretPauseClock();
    interpretPauseClock();
    fake_ticks() += 300;
    interpretResumeClock();
    EXPECT_EQ(interpretProcDueTime(p, 1), 102000u);
    fake_ticks() += 200;
    interpretResumeClock();
    EXPECT_EQ(interpretProcDueTime(p, 1), 102500u);
    EXPECT_FALSE(interpretClockPaused());
}

TEST_F(CoreOpsTest, CriticalProcedureCallSetsTheCriticalFlag)
{
    ScriptProgram* p =
        run(".entry\n push 0\n callproc crit\n halt\n.proc crit 0 critical\n push_base\n push 1\n leave\n");
    // The flag comes from the called procedure and is still set after it has returned and the
    // program has halted.
    EXPECT_EQ(p->flags & kProgCritical, kProgCritical);
    ScriptProgram* bad = run(".proc main 0\n push 7\n call\n");
    expect_error(bad, "Invalid address given to call");
}

TEST_F(CoreOpsTest, ExitHaltAndCriticalOpcodes)
{
    ScriptProgram* exit = run(".proc main 0\n exit\n push 1\n");
    EXPECT_EQ(exit->flags & kProgExit, kProgExit);
    // The push after exit must not run.
    EXPECT_EQ(exit->data_top, 0u);
    ScriptProgram* crit = run(".proc main 0\n critical_start\n op 0x804B\n op 0x804A\n halt\n");
    // The two raw opcodes after critical_start leave the critical flag set.
    EXPECT_EQ(crit->flags & kProgCritical, kProgCritical);
}

// A call from the game into the program's own procedure, as the calls into scripts build it.
TEST_F(CoreOpsTest, OwnCallStubsRestoreTheCallerState)
{
    // The program is stopped in the middle of a long wait, so there is a real wait flag, wait
    // routine and program counter to save and restore.
    ScriptProgram* p = load(R"(
.proc main 0
    push 60000
    wait
    halt
.proc twice 1
    push_base
    push 0
    fetch
    push 2
    op_mul
    leave
)");
    interpret(p, 6);  // now waiting
    ASSERT_EQ(p->flags & kProgWaitRoutine, kProgWaitRoutine);
    const uint32_t pc = p->pc;
    const uint16_t flags = p->flags;
    // The marker serves as the procedure's return address and picks the stub that undoes the call.
    // One stub keeps the procedure's result on the data stack, the other drops it.
    for (uint32_t marker : {kStubValueOwn, kStubCallOwn}) {
        // The order matters, since the stub takes things back in reverse: the resume address goes
        // beneath the marker, each followed by its tag, and the data stack gets flags, wait
        // routine and window beneath the arguments.
        pushLongReturnStack(p, pc);
        pushShortReturnStack(p, kTagInt);
        pushLongReturnStack(p, marker);
        pushShortReturnStack(p, kTagInt);
        interpretPushInt(p, p->flags);
        interpretPushInt(p, static_cast<int32_t>(interpretWaitRoutineHandle(p->wait_routine)));
        interpretPushInt(p, 17);
        // The flags were saved above and are cleared now, because a program still marked as
        // waiting would go on waiting instead of running the procedure.
        p->flags = 0;
        p->pc = interpretProcBody(p, 2);
        // The argument 21 and then the count 1, the layout push_base expects; twice turns it into
        // 42.
        interpretPushInt(p, 21);
        interpretPushInt(p, 1);
        interpret(p, -1);
        EXPECT_EQ(p->pc, pc);
        EXPECT_EQ(p->flags, flags);
        EXPECT_EQ(p->current_window, 17);
        EXPECT_EQ(p->return_top, 0u);
        if (marker == kStubValueOwn) {
            EXPECT_EQ(p->data_top, 6u);
            EXPECT_EQ(peek(p).i(), 42);
            // Removes the kept result so that the second round starts from an empty stack as well.
            p->data_top = 0;
        } else {
            EXPECT_EQ(p->data_top, 0u);
        }
    }
}

TEST_F(CoreOpsTest, ExportedVariablesFromScripts)
{
    ScriptProgram* owner = run(R"(
.proc main 0
    push $Score
    export_var
    push "hello"
    push $score
    store_external
    push $SCORE
    fetch_external
    push 5
    push $score
    store_external
    push $score
    fetch_external
    halt
)");
    ASSERT_EQ(owner->flags & kProgError, 0) << captured();
    // The variable is exported as Score, stored as score and read as SCORE, so names ignore case.
    // The literal comes back as a dynamic string.
    EXPECT_EQ(peek(owner, 1).tag, kTagDynString);
    // The text is read after the variable was overwritten with 5, so a fetched string must stay
    // valid when the variable changes. The same variable can also change from string to int.
    EXPECT_STREQ(interpretGetString(owner, peek(owner, 1).tag, peek(owner, 1).bits), "hello");
    EXPECT_EQ(peek(owner, 0).i(), 5);
    // The clash is found although the owner spelled the name with a capital S.
    ScriptProgram* other = run(".proc main 0\n push $score\n export_var\n", "other.int");
    expect_error(other, "External variable score already exists");
    ScriptProgram* absent = run(".proc main 0\n push $nothing\n fetch_external\n");
    expect_error(absent, "External variable nothing does not exist\n");
    ScriptProgram* bad = run(".proc main 0\n push 1\n fetch_external\n");
    expect_error(bad, "fetch_external: bad name offset 1");
}

TEST_F(CoreOpsTest, ImportedProcedureCallAcrossPrograms)
{
    ScriptProgram* server = start(R"(
.entry
    push 2
    push %greet
    export_proc
    halt
.proc greet 2
    push_base
    push 0
    fetch
    push 1
    fetch
    op_add
    leave
)",
                                  "server.int");
    interpret(server, -1);
    ASSERT_EQ(server->flags & kProgError, 0) << captured();
    const uint32_t server_pc = server->pc;
    ScriptProgram* client = start(R"(
.entry
    push "Hi "
    push 7
    push 2
    callproc greet
    push 1
    op_add
    halt
.import greet 2
)",
                                  "client.int");
    client->current_window = 4;
    interpret(client, -1);
    ASSERT_EQ(client->flags & kProgError, 0) << captured();
    // The call does not run greet inside this step. It prepares the server and parks the client
    // until the procedure has returned.
    EXPECT_EQ(client->flags & kProgWaitCallee, kProgWaitCallee);
    // The halted flag was lifted so that the server can run again, and it works in the caller's
    // window 4 for the time of the call.
    EXPECT_EQ(server->flags, 0);
    EXPECT_EQ(server->current_window, 4);
    interpret(server, -1);  // runs greet to the stub at 36
    // After the call the server is back at its old program counter, halted and with empty stacks;
    // the result has moved to the client.
    EXPECT_EQ(server->pc, server_pc);
    EXPECT_EQ(server->flags & kProgHalted, kProgHalted);
    EXPECT_EQ(server->data_top, 0u);
    EXPECT_EQ(server->return_top, 0u);
    EXPECT_EQ(client->flags & kProgWaitCallee, 0);
    interpret(client, -1);
    ASSERT_EQ(client->flags & kProgError, 0) << captured();
    EXPECT_EQ(peek(client).tag, kTagDynString);
    // "Hi " + 7 gives "Hi 7", and adding 1 to a string appends its digits, so the text is "Hi 71"
    // and not "Hi 8". It is looked up through the client, which holds the string now.
    EXPECT_STREQ(interpretGetString(client, peek(client).tag, peek(client).bits), "Hi 71");

    // The server's export is still registered, so greet is found and the argument count is what
    // stops this call.
    ScriptProgram* wrong = start(".entry\n push 1\n push 1\n callproc greet\n halt\n.import greet 1\n");
    interpret(wrong, -1);
    EXPECT_TRUE(said("Wrong number of arguments to external procedure greet.Expecting 2, got 1."));
    ScriptProgram* none = start(".entry\n push 0\n callproc nowhere\n halt\n.import nowhere 0\n");
    interpret(none, -1);
    EXPECT_TRUE(said("External procedure nowhere not found"));
}

TEST_F(CoreOpsTest, ExportingAProcedureTwiceFromAnotherProgramFails)
{
    ScriptProgram* a = run(".entry\n push 0\n push %p\n export_proc\n halt\n.proc p 0\n");
    ASSERT_EQ(a->flags & kProgError, 0);
    ScriptProgram* b = run(".entry\n push 0\n push %p\n export_proc\n halt\n.proc p 0\n");
    expect_error(b, "Error exporting procedure p");
    // Programs that came from load are passed to forget before a test frees them by hand; those
    // made directly from a buffer are simply freed.
    forget(a);
    interpretFreeProgram(a);  // its cleanup drops the export
    ScriptProgram* c = run(".entry\n push 0\n push %p\n export_proc\n halt\n.proc p 0\n");
    EXPECT_EQ(c->flags & kProgError, 0);
}

// Scripts started by name are read from files in a scratch folder.
class StartTest : public CoreOpsTest {
protected:
    void SetUp() override
    {
        CoreOpsTest::SetUp();
        const char* tmp = std::getenv("VH_TEST_TMP");
        // The test's name is part of the path, so tests do not find each other's scripts.
        dir() = std::string(tmp != nullptr ? tmp : "/tmp") + "/script_start_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(dir());
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir() + "/").c_str(), 0), nullptr);
    }

    void TearDown() override
    {
        // The programs are taken down while the database is still open, the reverse of the order
        // in SetUp.
        CoreOpsTest::TearDown();
        db_shutdown();
    }

    static std::string& dir()
    {
        static std::string d;
        return d;
    }

    void write(const char* name, const std::string& source)
    {
        // The image is written in binary mode, since text mode may translate bytes that look like
        // line ends on some platforms.
        const std::vector<uint8_t> image = assemble(source);
        std::ofstream out(dir() + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
};

TEST_F(StartTest, CallstartWaitsForTheChildsExit)
{
    write("child.int", ".proc main 0\n push 100\n wait\n exit\n");
    ScriptProgram* parent = start(".proc main 0\n push \"child.int\"\n callstart\n push 1\n halt\n");
    // callstart loads the child and lets it run up to its wait, and the parent stops behind the
    // opcode with its push 1 still to come.
    interpret(parent, -1);
    ASSERT_NE(parent->child, nullptr);
    ScriptProgram* child = parent->child;
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(parent->flags & kProgWaitCallee, kProgWaitCallee);
    // A newly started program goes to the front of the program list;
    // ForkStartsAnIndependentProgram finds its program that way.
    EXPECT_EQ(interpretFirstProgram(), child);
    // Running a parent that waits for its callee has no effect, so the stack stays empty.
    interpret(parent, -1);
    EXPECT_EQ(parent->data_top, 0u);
    // One tick more than the child's wait of 100, so the wait is over and exit can release the
    // parent.
    fake_ticks() += 101;
    interpret(child, 10);
    EXPECT_EQ(child->flags & kProgExit, kProgExit);
    EXPECT_EQ(parent->flags & kProgWaitCallee, 0);
    EXPECT_EQ(parent->child, nullptr);
    interpret(parent, -1);
    EXPECT_EQ(peek(parent).i(), 1);

    ScriptProgram* twice = start(".proc main 0\n push \"child.int\"\n callstart\n");
    // The link is set by hand to reach the check for an existing child. It is taken out again
    // below, because this child never belonged to twice.
    twice->child = child;
    interpret(twice, -1);
    EXPECT_TRUE(said("Error, already have a child process\n"));
    twice->child = nullptr;
    ScriptProgram* missing = start(".proc main 0\n push \"absent.int\"\n callstart\n");
    interpret(missing, -1);
    EXPECT_EQ(missing->flags & kProgError, kProgError);
    EXPECT_TRUE(said("Couldn't open "));
    ScriptProgram* typed = start(".proc main 0\n push 5\n callstart\n");
    interpret(typed, -1);
    EXPECT_TRUE(said("Invalid type given to callstart"));
}

TEST_F(StartTest, SpawnWaitsUntilTheChildEndsItself)
{
    write("worker.int", ".proc main 0\n push 50\n wait\n exit_program\n");
    ScriptProgram* parent = start(".proc main 0\n push \"worker.int\"\n spawn\n push 2\n halt\n");
    interpret(parent, -1);
    ScriptProgram* child = parent->child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(parent->flags & kProgWaitSpawn, kProgWaitSpawn);
    fake_ticks() += 51;
    interpret(child, 10);
    // exit_program cleans the child up, but its memory can still be read here. Releasing the
    // parent also has to clear the spawn flag, or its push 2 would never run.
    EXPECT_TRUE(child->cleaned_up);
    EXPECT_EQ(parent->flags & kProgWaitSpawn, 0);
    interpret(parent, -1);
    EXPECT_EQ(peek(parent).i(), 2);
}

TEST_F(StartTest, DetachReleasesTheParent)
{
    write("free.int", ".proc main 0\n push 10\n wait\n detach\n push 1000\n wait\n halt\n");
    ScriptProgram* parent = start(".proc main 0\n push \"free.int\"\n spawn\n push 3\n halt\n");
    interpret(parent, -1);
    ScriptProgram* child = parent->child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(parent->flags & kProgWaitSpawn, kProgWaitSpawn);
    // Ends the child's first wait. It then detaches and enters its second wait, so the parent is
    // released while the child is still alive.
    fake_ticks() += 11;
    interpret(child, 10);
    EXPECT_EQ(parent->flags & kProgWaitSpawn, 0);
    EXPECT_EQ(parent->child, nullptr);
    interpret(parent, -1);
    EXPECT_EQ(peek(parent).i(), 3);
    // The detached child keeps its parent link until the parent is freed.
    EXPECT_EQ(child->parent, parent);
    // Freeing the parent must clear the link held by the child, which would otherwise point to
    // freed memory.
    interpretFreeProgram(parent);
    EXPECT_EQ(child->parent, nullptr);
}

TEST_F(StartTest, ExecHandsTheParentToTheNewProgram)
{
    write("second.int", ".proc main 0\n push 1000\n wait\n exit\n");
    write("first.int", ".proc main 0\n push 10\n wait\n push \"second.int\"\n exec\n push 9\n");
    ScriptProgram* parent = start(".proc main 0\n push \"first.int\"\n callstart\n halt\n");
    interpret(parent, -1);
    ScriptProgram* first = parent->child;
    ASSERT_NE(first, nullptr);
    fake_ticks() += 11;
    // After its wait, first replaces itself with second. The parent was waiting for first and now
    // waits for second, without noticing the change.
    interpret(first, 10);
    ScriptProgram* second = parent->child;
    ASSERT_NE(second, first);
    EXPECT_EQ(second->parent, parent);
    EXPECT_EQ(parent->flags & kProgWaitCallee, kProgWaitCallee);
    EXPECT_TRUE(first->cleaned_up);
    EXPECT_EQ(first->parent, nullptr);
    // An empty stack shows that the push 9 behind exec was not run.
    EXPECT_EQ(first->data_top, 0u);
    EXPECT_EQ(first->flags & kProgExit, kProgExit);
}

TEST_F(StartTest, ForkStartsAnIndependentProgram)
{
    write("side.int", ".proc main 0\n push 4\n halt\n");
    ScriptProgram* p = start(".proc main 0\n push \"side.int\"\n fork\n push 5\n halt\n");
    // A value other than the default, so that the window seen in the forked program must have been
    // inherited.
    p->current_window = 8;
    interpret(p, -1);
    ScriptProgram* side = interpretFirstProgram();
    ASSERT_NE(side, p);
    EXPECT_EQ(side->parent, nullptr);
    EXPECT_EQ(p->child, nullptr);
    EXPECT_EQ(side->current_window, 8);
    // Nothing here runs side directly, so fork itself must have executed its push 4.
    EXPECT_EQ(peek(side).i(), 4);
    EXPECT_EQ(peek(p).i(), 5);
    // A file the loader refuses makes the fork fail.
    std::ofstream(dir() + "/junk.int") << "junk";
    // The junk file is already closed at this point, because the stream that wrote it was a
    // temporary that ended with its statement.
    ScriptProgram* q = start(".proc main 0\n push \"junk.int\"\n fork\n");
    interpret(q, -1);
    EXPECT_TRUE(said("couldn't fork script 'junk.int'"));
}

}  // namespace

namespace {

TEST(ScriptFileNameTest, NamesOutsideTheDataTreeAreRefused)
{
    // Three things refuse a name: a leading slash or backslash, a drive prefix of one letter and a
    // colon, and a path part that is exactly two dots. Both kinds of slash separate parts. So
    // "..data.int" and "a/.../b.int" pass, as their parts are longer than two dots, and "ab:c.int"
    // passes because its colon comes third.
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"main.int", true},
        {"missions/m01.int", true},
        {"missions\\m01.int", true},
        {"..data.int", true},
        {"a/.../b.int", true},
        {"./side.int", true},
        {"ab:c.int", true},
        {"a:b.int", false},
        {"", true},
        {"/etc/passwd", false},
        {"\\windows\\x.int", false},
        {"c:x.int", false},
        {"Z:\\x.int", false},
        {"..", false},
        {"../x.int", false},
        {"..\\x.int", false},
        {"a/../x.int", false},
        {"a\\..\\x.int", false},
        {"a/..", false},
        {"a/..\\", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(interpretScriptFileNameAllowed(c.name), c.allowed) << c.name;
    }
    // A null name is refused, unlike the empty one.
    EXPECT_FALSE(interpretScriptFileNameAllowed(nullptr));
}

int& hook_calls()
{
    static int calls = 0;
    return calls;
}

// Hands the name back unchanged, so installing it counts the lookups without altering which file
// is opened.
const char* counting_hook(const char* name)
{
    ++hook_calls();
    return name;
}

TEST_F(StartTest, ScriptsCannotStartProgramsOutsideTheDataTree)
{
    // The file exists inside the folder; the name still climbs, so it is refused before the hook.
    write("side.int", ".proc main 0\n push 4\n halt\n");
    // With this folder in place the climbing path leads to a real file, so a missing file cannot
    // explain the failure.
    std::filesystem::create_directories(dir() + "/sub");
    hook_calls() = 0;
    interpretSetPathHook(counting_hook);
    // All four ways of starting a program must refuse the name and leave the parent without a
    // child.
    for (const char* op : {"fork", "spawn", "callstart", "exec"}) {
        ScriptProgram* p = start(std::string(".proc main 0\n push \"sub/../side.int\"\n ") + op + "\n");
        interpret(p, -1);
        EXPECT_EQ(p->child, nullptr) << op;
    }
    EXPECT_EQ(hook_calls(), 0);
    EXPECT_TRUE(said("Refused file name 'sub/../side.int'"));
    ScriptProgram* fine = start(".proc main 0\n push \"side.int\"\n fork\n");
    interpret(fine, -1);
    // The plain name passes the check and goes through the hook once, which proves that the zero
    // above was not due to a hook that is never called.
    EXPECT_EQ(hook_calls(), 1);
    // The hook is global state and would otherwise stay installed for the tests that follow.
    interpretSetPathHook(nullptr);
}

}  // namespace
