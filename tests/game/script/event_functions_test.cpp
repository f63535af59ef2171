// The scripts' event-handler, hail and ship-message functions, run from assembled programs over
// demo ships.
#include "game/ai/targeting/warpflight.h"
#include "game/scene/objmgr.h"
#include "game/shell/key.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship_messages.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/ship/stock_callbacks.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/warp.h"
#include "game/station/verbal.h"
#include "ship_script_fixture.h"

#include <string>

using namespace script_test;

namespace {

// Handlers report by storing into exported variables, which the tests read back from C++ to learn
// what argument a handler got and how often it ran.
class EventFunctionsTest : public ShipScriptTest {
protected:
    // An exported variable's value: `hits` counts the handler's calls, `got` its last argument.
    static int32_t exported(const char* name)
    {
        uint16_t tag = 0;
        uint32_t value = 0;
        const char* text = nullptr;
        // The value comes back as its raw 32 bits, so callers cast to uint32_t before comparing a
        // handle. An undeclared name gives -1.
        return exportFindVariable(name, &tag, &value, &text) != 0 ? static_cast<int32_t>(value) : -1;
    }
    // Declares the two variables the counting handlers write.
    static void declare(ScriptProgram* p)
    {
        for (const char* name : {"got", "hits"}) {
            ASSERT_EQ(exportDeclareVariable(p, name), 0);
            exportSetValue(name, kTagInt, 0, nullptr);
        }
    }
    static std::string exportedText(const char* name)
    {
        uint16_t tag = 0;
        uint32_t value = 0;
        const char* text = nullptr;
        return exportFindVariable(name, &tag, &value, &text) != 0 && text != nullptr ? text : "";
    }
};

// A handler procedure: counts its calls in `hits` and keeps its first argument in `got`; its
// result is `answer` (a literal).
std::string counting(const std::string& name, const std::string& answer)
{
    // push_base, push 0 and fetch read argument 0. store_external takes the variable's name from
    // the top of the stack and the value beneath it, so each value is pushed before its $ name.
    // The answer is pasted in as source text, so a string answer must bring its own quotes.
    return ".proc " + name + " 1\n push_base\n push 0\n fetch\n push $got\n store_external\n push $hits\n"
           " fetch_external\n push 1\n op_add\n push $hits\n store_external\n push " + answer + "\n leave\n";
}

TEST_F(EventFunctionsTest, DeathHandlersPerShipAndByDefault)
{
    const uint32_t one = ship();
    const uint32_t two = ship();
    ScriptCallbackPair pair{};
    // Ship 0 registers the default handler, a handle registers one for that ship. 7 and 9 are only
    // stored and compared, since no ship dies here, so they need not name real procedures.
    ASSERT_TRUE(runs(" push 0\n push 7\n shipdeathhandler\n push " + lit(two) + "\n push 9\n shipdeathhandler"));
    ASSERT_TRUE(interpretGetDefaultShipHandler(kShipEventDeath, &pair));
    EXPECT_EQ(pair.procedure, 7);
    EXPECT_EQ(pair.program, last_);
    // This lookup reads a ship's own entry and does not fall back to the default, so it fails for
    // the first ship although a default exists.
    ASSERT_TRUE(interpretGetDeathHandler(two, &pair));
    EXPECT_EQ(pair.procedure, 9) << "the ship's own handler";
    EXPECT_FALSE(interpretGetDeathHandler(one, &pair)) << "the other ship keeps the default";

    struct Case {
        const char* function;
        ShipScriptEvent event;
    };
    const Case cases[] = {{"shipdamagehandler", kShipEventDamage},
                          {"shipdisablehandler", kShipEventDisable},
                          {"shipdeletehandler", kShipEventDelete},
                          {"boardedhandler", kShipEventBoarded}};
    for (const Case& c : cases) {
        ASSERT_TRUE(runs(std::string(" push 0\n push 3\n ") + c.function)) << c.function;
        ASSERT_TRUE(interpretGetDefaultShipHandler(c.event, &pair)) << c.function;
        EXPECT_EQ(pair.procedure, 3);
        // Arguments are numbered in the order pushed: the ship is arg 1, the procedure arg 2. 1.5
        // is refused because a procedure is given as an integer.
        EXPECT_EQ(failure(std::string(" push 0\n push 1.5\n ") + c.function),
                  std::string("Invalid arg 2 to ") + c.function);
        EXPECT_EQ(failure(std::string(" push \"x\"\n push 1\n ") + c.function),
                  std::string("Invalid arg 1 to ") + c.function);
    }
}

TEST_F(EventFunctionsTest, AnEventHandlerRunsWhenTheShipDies)
{
    const uint32_t h = ship();
    ScriptProgram* p = start(".entry\n push 0\n push %dead\n shipdeathhandler\n halt\n" + counting("dead", "0"));
    declare(p);
    interpret(p, 1000);
    // The callback runs the handler to its end before returning: no interpret call stands between
    // it and the checks.
    ShipDeathCallBack(at(h));
    EXPECT_EQ(exported("hits"), 1);
    EXPECT_EQ(static_cast<uint32_t>(exported("got")), h);
}

TEST_F(EventFunctionsTest, UseHandlersAndUnknownSystems)
{
    const uint32_t h = ship();
    // System names are matched without case, so both spellings reach one resource. Use and
    // activate procedures have separate fields, and setting 3 leaves 2 in place.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"shields\"\n push 2\n setusehandler\n push " + lit(h) +
                     "\n push \"Shields\"\n push 3\n setactivatehandler"));
    const Resource* r = shipFindSystem(at(h), "Shields");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->useProgram, last_);
    EXPECT_EQ(r->useOffset, 2);
    EXPECT_EQ(r->activateOffset, 3);
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"Cloak\"\n push 2\n setusehandler"), "")
        << "a system the ship lacks stores nothing and reports nothing";
    EXPECT_EQ(failure(" push 18\n push \"Shields\"\n push 2\n setusehandler"),
              "setUseHandlerInterpret:  wrong tag (!ship).");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 4\n push 2\n setactivatehandler"),
              "Invalid arg 2 to setactivatehandler");
}

TEST_F(EventFunctionsTest, AWarpRefusedAsNotReadyTellsTheFailureProcedure)
{
    const uint32_t h = ship();
    Ship* s = at(h);
    ASSERT_NE(s->warp, nullptr);
    // The failure procedure keeps the system's name in `got` and the code in `hits`.
    ScriptProgram* p = start(".entry\n push " + lit(h) +
                             "\n push %failed\n shipresourcefail\n halt\n"
                             ".proc failed 2\n push_base\n push 0\n fetch\n push $got\n store_external\n"
                             " push 1\n fetch\n push $hits\n store_external\n push 0\n leave\n");
    declare(p);
    interpret(p, 1000);
    ASSERT_EQ(p->flags & kProgError, 0) << captured();

    s->warp->flags &= ~(kResOnline | kResUseStarted);
    // The readiness check does more than answer: when it refuses, it also runs the ship's failure
    // procedure before returning.
    EXPECT_EQ(IsShipReadyToWarp(s), 0);
    EXPECT_EQ(exportedText("got"), s->warp->name);
    EXPECT_EQ(exported("hits"), 1) << "code 1: the drive is not on";

    // A ship without a procedure refuses the same way, and no script hears of it.
    exportSetValue("hits", kTagInt, 0, nullptr);
    Ship* other = at(ship());
    other->warp->flags &= ~(kResOnline | kResUseStarted);
    EXPECT_EQ(IsShipReadyToWarp(other), 0);
    EXPECT_EQ(exported("hits"), 0);
}

// A use procedure that keeps the handle it is given in `got`, counts its calls in `hits` and
// allows the use while `allow` is not 0.
const char* const kUseProcedure = ".proc used 2\n push_base\n push 0\n fetch\n push $got\n store_external\n"
                                  " push $hits\n fetch_external\n push 1\n op_add\n push $hits\n store_external\n"
                                  " push $allow\n fetch_external\n leave\n";

// Each use of the comm runs the use procedure with the chosen target's handle as argument 0, or 0
// when nobody is chosen. The procedure's result decides: 1 allows the use, 0 refuses it and drops
// the choice.
TEST_F(EventFunctionsTest, TheCommHailsWhomThePlayerChoseAndForgetsARefusal)
{
    const uint32_t h = ship();
    const uint32_t other = ship(0.0f, 0.0f, 500.0f);
    const uint32_t beacon = object(1, 0.0f, 0.0f, 900.0f);
    Ship* s = at(h);
    ASSERT_NE(s->comm, nullptr);
    s->comm->flags |= kResOnline;
    addCommEntry(s, at(other), 1);
    addCommEntry(s, interpretFindObj(beacon), 2);
    ScriptProgram* p = start(".entry\n push " + lit(h) + "\n push \"" + s->comm->name +
                             "\"\n push %used\n setusehandler\n halt\n" + kUseProcedure);
    declare(p);
    ASSERT_EQ(exportDeclareVariable(p, "allow"), 0);
    exportSetValue("allow", kTagInt, 1, nullptr);
    interpret(p, 1000);
    ASSERT_EQ(p->flags & kProgError, 0) << captured();

    struct Case {
        const char* what;
        void* chosen;
        uint32_t handle;
    };
    // The order of the rows matters. A null choice is skipped and clears nothing, so "nobody
    // chosen" holds only as the first row, and the beacon chosen last is still the choice when the
    // refusal is tested below.
    const Case cases[] = {
        {"nobody chosen", nullptr, 0},
        {"a ship", at(other), other},
        {"a space object", interpretFindObj(beacon), beacon},
    };
    for (const Case& c : cases) {
        if (c.chosen != nullptr) {
            shipSetCommSelection(s, c.chosen);
        }
        // 12345 marks the variable as not yet written. The first row expects 0, which got already
        // holds after declare, so without the marker a procedure that never ran would pass.
        exportSetValue("got", kTagInt, 12345, nullptr);
        EXPECT_EQ(useComm(s->comm, 0), 0) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(exported("got")), c.handle) << c.what;
        exportSetValue("got", kTagInt, 12345, nullptr);
        // The two calls answer in opposite senses: useComm gives 0 for an allowed use and 1 for a
        // refused one, while this gives 1 for an allowed use.
        EXPECT_EQ(resourceRunUseProgram(s->comm, 1), 1) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(exported("got")), c.handle) << c.what << ": the state pass's use";
    }

    // Refused: the choice is forgotten, and the next use names nobody.
    exportSetValue("allow", kTagInt, 0, nullptr);
    EXPECT_EQ(useComm(s->comm, 0), 1);
    // The refused call itself still gets the beacon's handle. The choice is dropped only
    // afterwards, so the following use is the one that sees 0.
    EXPECT_EQ(static_cast<uint32_t>(exported("got")), beacon);
    exportSetValue("allow", kTagInt, 1, nullptr);
    EXPECT_EQ(useComm(s->comm, 0), 0);
    EXPECT_EQ(exported("got"), 0);

    // A chosen ship that leaves the hail list is no longer the one hailed.
    shipSetCommSelection(s, at(other));
    // The ship is removed under the kind it was added with, 1, and the selection goes with the
    // entry.
    commListRemove(s, at(other), 1);
    EXPECT_EQ(shipGetCommSelectionHandle(s), 0u);
}

// Here argument 0 of the use procedure names the destination record. The record goes by the handle
// of the ship that holds it, so the script sees 0 without a destination and this ship's own handle
// with one.
TEST_F(EventFunctionsTest, TheWarpUseNamesItsDestinationRecord)
{
    const uint32_t h = ship();
    Ship* s = at(h);
    ASSERT_NE(s->warp, nullptr);
    s->warp->flags |= kResOnline;
    ScriptProgram* p = start(".entry\n push " + lit(h) + "\n push \"" + s->warp->name +
                             "\"\n push %used\n setusehandler\n halt\n" + kUseProcedure);
    declare(p);
    ASSERT_EQ(exportDeclareVariable(p, "allow"), 0);
    exportSetValue("allow", kTagInt, 1, nullptr);
    interpret(p, 1000);
    ASSERT_EQ(p->flags & kProgError, 0) << captured();

    exportSetValue("got", kTagInt, 12345, nullptr);
    EXPECT_EQ(useWarp(s->warp, 0), 0);
    EXPECT_EQ(exported("got"), 0) << "no destination set";
    const int zero[3] = {0, 0, 0};
    const int system[3] = {1, 2, 3};
    warpSetDestination(s, zero, zero, system, 0);
    EXPECT_EQ(useWarp(s->warp, 0), 0);
    EXPECT_EQ(static_cast<uint32_t>(exported("got")), h) << "the record held by this ship";
    warpClearDestination(s);
}

TEST_F(EventFunctionsTest, VerbalHandlerDecidesTheOrder)
{
    struct Case {
        const char* answer;
        int allowed;
    };
    // Of these answers the integer 1 alone allows the order. 1.0 has the same value but is a
    // float, and it refuses just as the string does.
    const Case cases[] = {{"0", 0}, {"1", 1}, {"\"yes\"", 0}, {"1.0", 0}};
    for (const Case& c : cases) {
        ScriptProgram* p = load(".entry\n push %order\n setverbalhandler\n halt\n" + counting("order", c.answer));
        declare(p);
        interpret(p, 1000);
        // Asking runs the handler at once. The number 84 reaches it as text, so got is read with
        // exportedText.
        EXPECT_EQ(verbalOrderAllowed(84), c.allowed) << c.answer;
        EXPECT_EQ(exportedText("got"), "84") << "the order's number as a string";
        // Freeing the program must take its registration along, or the next query would call into
        // a program that is gone. Without a handler an order is allowed, so after the "0" row the
        // answer turns from 0 to 1.
        interpretFreeProgram(p);
        forget(p);
        EXPECT_EQ(verbalOrderAllowed(84), 1) << "the freed program's handler went with it";
    }
    ASSERT_TRUE(runs(" push 2\n setverbalhandler\n clearverbalhandler"));
    EXPECT_EQ(verbalHasOrderHandler(), 0);
}

TEST_F(EventFunctionsTest, HailsAddShipsAndObjects)
{
    const uint32_t h = ship();
    const uint32_t other = ship();
    const uint32_t beacon = object(kObjTypePlanet);
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(other) + "\n addhail\n push " + lit(h) + "\n push " +
                     lit(beacon) + "\n addhail"));
    // There is room for 4 entries. The call returns the number listed, and they come in the order
    // they were added.
    ShipCommEntry entries[4];
    ASSERT_EQ(shipGetCommList(at(h), entries, 4), 2);
    EXPECT_EQ(entries[0].kind, 1);
    EXPECT_EQ(entries[1].kind, 2) << "a world object is kind 2";
    EXPECT_EQ(entries[1].object, interpretFindObj(beacon));
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push " + lit(other) + "\n removehail"));
    ASSERT_EQ(shipGetCommList(at(h), entries, 4), 1);
    // 5 is no ship's handle, and 77 is neither a ship's nor an object's. Ship and target each have
    // their own message.
    EXPECT_EQ(failure(" push 5\n push " + lit(other) + "\n addhail"), "Can't find ship pointer in addhail.");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push 77\n removehail"), "Couldn't make out what targ was in removehail.");
}

TEST_F(EventFunctionsTest, DefaultMessagesFillRowsOfTheTable)
{
    const uint32_t h = ship();
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"phasers\"\n push 3\n push \"Tactical\"\n push \"Phasers down\"\n"
                     " push \"ph1\"\n shipsetdefaultmessage"));
    // "phasers" stands for the first bank's name, which is the resource "Phasers".
    const ReportSet* set = shipFindSystem(at(h), "Phasers")->reports;
    ASSERT_NE(set, nullptr);
    // Writing row 3 of a table that had no rows makes it 3 + 1 = 4 long, with the skipped rows
    // present but empty.
    ASSERT_EQ(set->count, 4) << "rows 0 to 3";
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(set->rows[row].count, 0) << row;
    }
    ASSERT_EQ(set->rows[3].count, 1);
    EXPECT_EQ(set->rows[3].lines[0].stringNumber, -1);

    // A huge row adds nothing rather than asking for a table of that size.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Phasers\"\n push 2147483647\n push \"a\"\n push \"b\"\n"
                     " push \"c\"\n shipsetdefaultmessage"));
    // A table reaching that row would need 2147483647 + 1 rows, which does not fit a signed 32-bit
    // integer. The 4 rows from the first call remain.
    EXPECT_EQ(shipFindSystem(at(h), "Phasers")->reports->count, 4);

    // Ship 0 starts a shared table under a new name.
    ASSERT_TRUE(runs(" push 0\n push \"Cloaking Device\"\n push 0\n push \"a\"\n push \"b\"\n push \"c\"\n"
                     " shipsetdefaultmessage"));
    // A null ship searches the shared tables, and the name is matched without case. Writing row 0
    // gives a count of 1.
    const ReportSet* shared = shipFindReportSet(nullptr, "cloaking device");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->count, 1);

    ASSERT_TRUE(runs(" push 0\n shipflushdefaultmessage")) << "0 does nothing";
    ASSERT_TRUE(runs(" push " + lit(h) + "\n shipflushdefaultmessage"));
    // Flushing removes the whole table, so code that reads reports has to allow for a null
    // pointer, not just for a table without rows.
    EXPECT_EQ(shipFindSystem(at(h), "Phasers")->reports, nullptr);
    EXPECT_EQ(failure(" push 12\n shipflushdefaultmessage"), "shipSetDefaultMessage: Couldn't find ship pointer");
    EXPECT_EQ(failure(" push 0\n push \"x\"\n push 1.5\n push \"a\"\n push \"b\"\n push \"c\"\n"
                      " shipsetdefaultmessage"),
              "Invalid arg 3 given to shipsetdefaultmessage");
}

TEST_F(EventFunctionsTest, DeathAndDisabledMessages)
{
    const uint32_t h = ship();
    // The arguments are the ship and three strings. Text 1 of the record is the middle string, the
    // one the failure below calls arg 3.
    ASSERT_TRUE(runs(" push " + lit(h) + "\n push \"Helm\"\n push \"She's gone\"\n push \"gone\"\n shipsetdeathmsg"));
    EXPECT_STREQ(shipGetMessageText(at(h), kShipDeathRecord, 1), "She's gone");
    EXPECT_EQ(failure(" push " + lit(h) + "\n push \"Helm\"\n push 3\n push \"gone\"\n shipsetdisabledmsg"),
              "Error: invalid message (arg 3) passed to shipsetdisabledmsg");
    EXPECT_EQ(failure(" push 9\n push \"a\"\n push \"b\"\n push \"c\"\n shipsetdeathmsg"),
              "Error: ship not valid (shipsetdeathmsg)");
}

TEST_F(EventFunctionsTest, DefaultSystemProceduresRunOnSwitching)
{
    // Each procedure writes its own variable with its own value, 1 on arriving and 2 on leaving,
    // so swapped or missing calls show. hits is no counter here.
    ScriptProgram* p = start(".entry\n push %arrive\n setdefaultentercall\n push %depart\n setdefaultexitcall\n halt\n"
                             ".proc arrive 0\n push_base\n push 1\n push $got\n store_external\n push 0\n leave\n"
                             ".proc depart 0\n push_base\n push 2\n push $hits\n store_external\n push 0\n leave\n");
    declare(p);
    interpret(p, 1000);
    const int zero[3] = {0, 0, 0};
    const int next[3] = {3, 0, 0};
    // One load covers both procedures: it leaves the current system and enters the one at 3, 0, 0.
    // Both have run by the time the call returns.
    spaceLoadSystem(zero, zero, next);
    EXPECT_EQ(exported("got"), 1) << "no system there has its own: the default enter procedure";
    EXPECT_EQ(exported("hits"), 2) << "and the default exit procedure on leaving";
}

TEST_F(EventFunctionsTest, ExitMissionAndSystemProcedures)
{
    ASSERT_TRUE(runs(" push 4\n SetExitMissionCallback\n push 5\n setdefaultentercall"));
    EXPECT_EQ(failure(" push \"x\"\n SetExitMissionCallback"), "Invalid arg 1 given to SetExitMissionCallback");
    // 1.0 is a whole number but still a float, so it does not pass as a procedure.
    EXPECT_EQ(failure(" push \"Vesk\"\n push 1.0\n reg.solarsystemexit"), "Invalid arg 2 to reg.solarsystem");
}

}  // namespace
