/*
 * Runs short assembled scripts against the network script functions and checks what they leave
 * behind: a value on the script stack, a chat line, a pending callback, or a message at a joined
 * peer. A test passes its script body to the fixture, which assembles, loads and interprets it and
 * keeps the program alive, because a registered handler is a procedure inside that program.
 * Callbacks show up through a handler that posts its text as a chat line, so the chat history also
 * records the order in which they ran. Interpreter, session, chat and handler table are
 * process-wide, so each test starts from a reset and tears them down again.
 */
#include "game/qvnet/netscript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../script/script_fixture.h"
#include "game/qvnet/chat.h"
#include "game/qvnet/session.h"
#include "game/script/handles.h"
#include "game/ship/ship.h"
#include "session_fixture.h"
#include "tests/support/ai_world.h"

namespace netscript_test {

namespace {

using script_test::captured;
using script_test::peek;
using script_test::Value;
using sessiontest::message;
using sessiontest::Peer;
using sessiontest::pump;
using sessiontest::SessionTest;

// A script procedure for a callback: posts its text (argument 4) as a chat line.
const char* const kPostText = ".proc posted 5\n push_base\n push 4\n fetch\n postChatMessage\n push 0\n leave\n";

// The host (player 0) with player 1 joined, and a fresh interpreter whose output is captured.
class NetScriptFunctions : public SessionTest {
protected:
    // The interpreter is taken through reset, shutdown and init so that nothing of an earlier
    // test's programs remains. The captured output is emptied before the hook is set, so what it
    // holds afterwards belongs to this test.
    void SetUp() override
    {
        SessionTest::SetUp();
        interpretReset();
        interpretShutdown();
        interpretInit();
        captured().clear();
        interpretSetOutputHook(script_test::capture);
        netResetScriptCallbacks();
    }
    // The order matters: handlers refer to procedures in the programs, so they are dropped before
    // the programs are freed, and the programs are freed while the interpreter is still up. The
    // base fixture goes last because this one is built on it.
    void TearDown() override
    {
        netResetScriptCallbacks();
        for (ScriptProgram* p : programs_) {
            interpretFreeProgram(p);
        }
        interpretShutdown();
        interpretHandlesReset();
        netLeaveSpace();
        netEndLocalSession();
        chatFreeLines();
        SessionTest::TearDown();
    }
    // Joins a peer first, then starts the session as player 0 and moves the existing connection
    // into the game. The deferred work is processed before returning, so the caller can send at
    // once and check the result on the returned peer.
    Peer* inGame()
    {
        Peer* a = join("Pilot");
        netStartLocalSession(0);
        TakeConnectionsIntoGame();
        netProcessDeferred();
        return a;
    }
    // Runs body (then halt) in a new program kept until the end of the test; true when it ran
    // through without a run error.
    bool runs(const std::string& body, const std::string& procedures = "")
    {
        // The procedures go after the halt, so the entry code cannot run on into them; they are
        // reached through a handler.
        const std::vector<uint8_t> image = script_test::assemble(".entry\n" + body + "\n halt\n" + procedures);
        last_ = interpretLoadProgramFromBuffer("net.int", image.data(), static_cast<uint32_t>(image.size()));
        EXPECT_NE(last_, nullptr);
        if (last_ == nullptr) {
            return false;
        }
        // Kept even when the run fails or ends, since handlers set by this program are called
        // later in the test.
        programs_.push_back(last_);
        // At most 20 turns, cut short by a halt, exit or error flag. A script that never ends
        // therefore makes the function return false.
        for (int i = 0; i < 20 && (last_->flags & (kProgHalted | kProgExit | kProgError)) == 0; ++i) {
            interpret(last_, 2000);
        }
        // Reaching the halt is required: a program that exits, or is still running after the last
        // turn, also counts as failed.
        return (last_->flags & kProgError) == 0 && (last_->flags & kProgHalted) != 0;
    }
    // Gives the run error's text without its prefix and line end, or an empty string when the body
    // ran through. If the prefix is not found, the whole debug output comes back, so the failed
    // comparison shows it.
    std::string failure(const std::string& body)
    {
        // The interpreter reports run errors on the debug output.
        testdebug::text.clear();
        if (runs(body)) {
            return "";
        }
        const std::string text = testdebug::text;
        const size_t at = text.find("Error during execution: ");
        // 24 is the length of the searched prefix including its trailing space. Without a line end
        // the computed length is huge, and substr then stops at the end of the text.
        return at == std::string::npos ? text : text.substr(at + 24, text.find('\n', at) - at - 24);
    }
    // Reads what the last run left on its stack, so a call to runs must have loaded a program
    // first.
    int32_t topInt() const { return peek(last_).i(); }
    // Script integers are signed 32-bit, so a value with the top bit set is written as negative:
    // 0x80000000 becomes -2147483648.
    static std::string lit(uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }

    // Owned here and freed in TearDown. A test that frees a program itself must take it out of
    // this list first.
    std::vector<ScriptProgram*> programs_;
    ScriptProgram* last_ = nullptr;
    aiworld::World world;
};

TEST_F(NetScriptFunctions, ACallbackToAllRunsHereAndGoesToEveryone)
{
    Peer* a = inGame();
    // The arguments are pushed in the order target, callback id, delay in seconds, text. Target
    // 65535 addresses everyone, this machine included.
    ASSERT_TRUE(runs(" push 7\n push %posted\n setNetCallbackHandler\n"
                     " push 65535\n push 7\n push 2.5\n push \"hello\"\n netCallback",
                     kPostText));
    // The host's own copy waits in the local queue, while the peer gets its copy as a message.
    EXPECT_EQ(netPendingCallbackCount(), 1);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgScriptCallback) == 1; }));
    NetPacket m = a->last(kNetMsgScriptCallback);
    uint16_t id = 0;
    uint16_t sender = 0;
    uint32_t sent = 0;
    uint32_t due = 0;
    char text[32];
    m.ReadShort(id).ReadShort(sender).ReadInt(sent).ReadInt(due).ReadString(text);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(sender, 0);
    // The script's 2.5 seconds travel as milliseconds between the two time stamps. Their unsigned
    // difference holds even if the clock wraps between them.
    EXPECT_EQ(due - sent, 2500u);
    EXPECT_STREQ(text, "hello");
    // Not due yet: nothing runs.
    netRunDueCallbacks();
    EXPECT_EQ(netPendingCallbackCount(), 1);
    EXPECT_STRNE(chatLastLine(), "hello");

    // The peer's own callback to this machine alone, already due, runs at the next update.
    NetPacket back;
    // Sent 100 ms ago and due 1 ms ago, so it needs no waiting once it arrives.
    netWriteScriptCallback(back, 7, 1, netGetTime() - 100, netGetTime() - 1, "from one");
    a->stream->Send(back);
    ASSERT_TRUE(pump([] { return std::string(chatLastLine()) == "from one"; }));
    // The peer's callback has run and left the queue; the one still counted is "hello", whose
    // delay is not over.
    EXPECT_EQ(netPendingCallbackCount(), 1);
}

TEST_F(NetScriptFunctions, ACallbackToThisPlayerOrAnotherOneOnly)
{
    Peer* a = inGame();
    // Target 0 is this machine's own player. The integer 0 is accepted as a delay and makes the
    // callback due at once.
    ASSERT_TRUE(runs(" push 3\n push %posted\n setNetCallbackHandler\n"
                     " push 0\n push 3\n push 0\n push \"mine\"\n netCallback",
                     kPostText));
    netRunDueCallbacks();
    EXPECT_STREQ(chatLastLine(), "mine");
    // To player 1: sent to it alone, nothing queued here.
    ASSERT_TRUE(runs(" push 1\n push 3\n push 0\n push \"yours\"\n netCallback"));
    // "mine" has already run, so a count of 0 shows that "yours" was not queued locally as well.
    EXPECT_EQ(netPendingCallbackCount(), 0);
    ASSERT_TRUE(pump([a] { return a->count(kNetMsgScriptCallback) == 1; }));
}

TEST_F(NetScriptFunctions, ADelayThatIsNotFiniteCountsAsNone)
{
    netStartLocalSession(0);
    const uint32_t now = netGetTime();
    // Queued before id 8 has a handler, yet it is posted below: the handler is looked up when the
    // callback runs, not when it is queued.
    netQueueCallback(8, 1, now, now - 1000, "earlier");
    ASSERT_TRUE(runs(" push 8\n push %posted\n setNetCallbackHandler\n"
                     " push 0\n push 8\n push 1e39\n push \"at once\"\n netCallback",
                     kPostText));
    ASSERT_EQ(netPendingCallbackCount(), 2);
    netRunDueCallbacks();
    // Due now: after the one due a second ago (an unbounded delay would wrap into the past).
    EXPECT_STREQ(chatHistoryLine(kChatHistory - 2), "earlier");
    EXPECT_STREQ(chatLastLine(), "at once");
}

TEST_F(NetScriptFunctions, CallbacksDueTogetherRunInTheOrderQueued)
{
    netStartLocalSession(0);
    ASSERT_TRUE(runs(" push 4\n push %posted\n setNetCallbackHandler", kPostText));
    const uint32_t due = netGetTime() - 10;
    // All are overdue. "first" is queued second but is due 5 ms earlier, so it overtakes; "second"
    // and "third" share a due time and keep their queue order.
    netQueueCallback(4, 1, due, due, "second");
    netQueueCallback(4, 1, due, due - 5, "first");
    netQueueCallback(4, 1, due, due, "third");
    // Id 9 has no handler. The callback is still taken off the queue, as the count of 0 below
    // shows.
    netQueueCallback(9, 1, due, due, "nobody listens");
    netRunDueCallbacks();
    EXPECT_EQ(netPendingCallbackCount(), 0);
    EXPECT_STREQ(chatHistoryLine(kChatHistory - 3), "first");
    EXPECT_STREQ(chatHistoryLine(kChatHistory - 2), "second");
    EXPECT_STREQ(chatHistoryLine(kChatHistory - 1), "third");
}

TEST_F(NetScriptFunctions, HandlersGoWithTheirProgramAndWithTheirId)
{
    netStartLocalSession(0);
    ASSERT_TRUE(runs(" push 5\n push %posted\n setNetCallbackHandler\n push 6\n push %posted\n"
                     " setNetCallbackHandler\n push %posted\n setSwitchShipHandler",
                     kPostText));
    // Two ids have a handler; the switch-ship handler is not part of this count.
    EXPECT_EQ(netCallbackHandlerCount(), 2);
    // Due 100 seconds from now, so if it disappears during the test, that is because its handler
    // was cleared and not because it ran.
    netQueueCallback(5, 0, 0, netGetTime() + 100000, "later");
    // A different program clears the handler, so clearing goes by id and not by the program that
    // set it. Pending callbacks of that id go with it.
    ASSERT_TRUE(runs(" push 5\n clearNetCallbackHandler"));
    EXPECT_EQ(netCallbackHandlerCount(), 1);
    EXPECT_EQ(netPendingCallbackCount(), 0);
    ScriptProgram* owner = programs_.front();
    // Taken out of the list before it is freed, or TearDown would free it a second time.
    programs_.erase(programs_.begin());
    interpretFreeProgram(owner);
    EXPECT_EQ(netCallbackHandlerCount(), 0);
    // The switch handler went too: calling it does nothing.
    netCallSwitchShipHandler(1, 2, 3, 4);
}

TEST_F(NetScriptFunctions, ShipAttributesAndNetIds)
{
    netStartLocalSession(1);
    Ship* ship = world.AddShip("Ship", 1);
    ship->netId = 0x01000007u;
    ship->legendary = 0;
    const uint32_t h = interpretGetShipHandle(ship);
    struct Case {
        int attribute;
        int on;
        int result;
        uint32_t bits;
    };
    // The ship is not reset between cases, so each row's bits build on the row before. Attribute 3
    // sets 0x10, 8 adds 0x100 and 6 adds 0x1, giving 0x111; switching 3 off leaves 0x101.
    // Attributes 9 and -1 return 0 and change nothing.
    const Case cases[] = {{3, 1, 1, 0x10}, {8, 1, 1, 0x110}, {6, 1, 1, 0x111}, {3, 0, 1, 0x101}, {9, 1, 0, 0x101},
                          {-1, 1, 0, 0x101}};
    for (const Case& c : cases) {
        ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + std::to_string(c.attribute) + "\n push " +
                         std::to_string(c.on) + "\n setShipAttribute"));
        EXPECT_EQ(topInt(), c.result) << c.attribute;
        EXPECT_EQ(ship->legendary, c.bits) << c.attribute;
    }
    ASSERT_TRUE(runs(" push " + lit(h) + "\n getNetIdFromShip"));
    EXPECT_EQ(static_cast<uint32_t>(topInt()), 0x01000007u);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n getPlayerIdFromShip"));
    EXPECT_EQ(topInt(), 1);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n isShipLocal"));
    EXPECT_EQ(topInt(), 1);
    ASSERT_TRUE(runs(" push " + lit(0x01000007u) + "\n getShipFromNetId"));
    EXPECT_EQ(static_cast<uint32_t>(topInt()), h);
    // An id that belongs to no ship gives handle 0 and not a run error.
    ASSERT_TRUE(runs(" push 12345\n getShipFromNetId"));
    EXPECT_EQ(topInt(), 0);
}

TEST_F(NetScriptFunctions, SlotsOutsideTheTableGiveNothingAndChangeNothing)
{
    SetSlotTeam(2, 3);
    SetSlotText(2, 5, "kept", true);
    // The first read is the control and returns the team 3 set above. The others go past a limit,
    // by slot (15, -1, 40) or by officer position (6), and must return 0 without ending the
    // program.
    const char* const reads[] = {
        " push 2\n getSlotTeam",   " push 15\n getSlotTeam",    " push -1\n getSlotRace",
        " push 40\n getSlotCrew", " push 2\n push 6\n getSlotEliteOfficer", " push 15\n getNetIdFromSlot",
    };
    const int32_t expect[] = {3, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < std::size(reads); ++i) {
        ASSERT_TRUE(runs(reads[i])) << reads[i];
        EXPECT_EQ(topInt(), expect[i]) << reads[i];
    }
    // Text index 32 and slot 15 are both refused quietly: the program runs on and the stored text
    // stays.
    ASSERT_TRUE(runs(" push 2\n push 32\n push \"x\"\n setSlotText"));
    ASSERT_TRUE(runs(" push 15\n push 5\n push \"x\"\n setSlotText"));
    EXPECT_STREQ(SlotText(2, 5), "kept");
    ASSERT_TRUE(runs(" push 2\n push 99\n getSlotText\n push 16\n getSlotName"));
}

TEST_F(NetScriptFunctions, ArgumentsOfTheWrongKindEndTheProgram)
{
    struct Case {
        const char* body;
        const char* error;
    };
    // Arguments are numbered in the order they are pushed. The texts are compared whole, so
    // spacing and wording count.
    const Case cases[] = {
        {" push \"x\"\n push 1\n push 1\n push \"t\"\n netCallback", "netCallback:  invalid arg 1"},
        {" push 1\n push 1.5\n push 1\n push \"t\"\n netCallback", "netCallback:  invalid arg 2"},
        {" push 1\n push 1\n push \"x\"\n push \"t\"\n netCallback", "Invalid type given to netCallback"},
        {" push 1\n push 1\n push 1\n push 4\n netCallback", "netCallback:  invalid arg 4"},
        {" push 1\n postChatMessage", "postChatMessage:  invalid arg 1"},
        {" push 1\n outputDebugString", "outputDebugString:  invalid arg 1"},
        {" push \"x\"\n getShipFromNetId", "Invalid arg 1 to getShipFromNetId"},
        {" push 1\n push \"p\"\n setNetCallbackHandler", "Invalid arg 2 to setNetCallbackHandler"},
        {" push \"s\"\n op_msSendSlotInfo", "Invalid arg 1 to op_msSetSlotInfo"},
        {" push 1.0\n getSlotTeam", "invalid arg 1"},
        {" push \"r\"\n push \"n\"\n addShipToScenario", "addShipToScenario: invalid arg 1 race"},
        {" push 1\n push 2\n addShipToScenario", "addShipToScenario: invalid arg 2 ship name"},
    };
    for (const Case& c : cases) {
        // An accepted argument would give an empty string here, which matches none of the expected
        // errors.
        EXPECT_EQ(failure(c.body), c.error) << c.body;
    }
}

TEST_F(NetScriptFunctions, TheDemoMissionScriptAnswersEveryEvent)
{
    netStartLocalSession(0);
    std::ifstream in(VH_SOURCE_DIR "/demo/scripts/netdemo.asm");
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as empty, so this catches a wrong path before
    // assembling.
    ASSERT_FALSE(source.empty());
    const std::vector<uint8_t> image = script_test::assemble(source);
    ScriptProgram* p = interpretLoadProgramFromBuffer("netdemo.int", image.data(), static_cast<uint32_t>(image.size()));
    ASSERT_NE(p, nullptr);
    programs_.push_back(p);
    // The script brings its own entry point, so it does not go through runs; it has to be free of
    // run errors but need not have halted.
    interpret(p, 2000);
    ASSERT_EQ(p->flags & kProgError, 0u) << testdebug::text;
    EXPECT_EQ(netCallbackHandlerCount(), 1);
    EXPECT_EQ(netPendingCallbackCount(), 1);
    const uint32_t now = netGetTime();
    // The script appends the sender to the text it is given, so sender 2 yields "callback from
    // player 2".
    netQueueCallback(1, 2, now - 10, now - 5, "netdemo: callback from player ");
    netRunDueCallbacks();
    EXPECT_STREQ(chatLastLine(), "netdemo: callback from player 2") << testdebug::text;
    // The remaining handlers are called directly and post at once, so each check can follow
    // without pumping.
    netCallDisconnectHandler(0, 2);
    EXPECT_STREQ(chatLastLine(), "netdemo: a player disconnected");
    netCallLateJoinHandler(3);
    EXPECT_STREQ(chatLastLine(), "netdemo: a player joined late");
    netCallSwitchShipHandler(1, 2, 3, 4);
    EXPECT_STREQ(chatLastLine(), "netdemo: a player switched ship");
}

}  // namespace

}  // namespace netscript_test
