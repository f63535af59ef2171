// The scripts' screen functions on a started window system, and the mission-flow functions, run
// from assembled programs.
#include "game/base/bmp.h"
#include "game/script/export.h"
#include "game/script/handles.h"
#include "game/script/lib_args.h"
#include "game/script/lib_mission.h"
#include "game/script/lib_screen.h"
#include "game/ship/ship.h"
#include "game/station/objectives.h"
#include "game/ui/window.h"
#include "game/ui/window_region.h"
#include "script_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_screen.h"
#include "zwk/color.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace script_test;

namespace {

// Runs a program to its halt (or its error) within a few passes.
void run_to_end(ScriptProgram* p)
{
    // A program that never halts gets 20 passes of 200 and is then left with none of the three
    // flags set, so callers check the flags afterwards.
    for (int i = 0; i < 20 && (p->flags & (kProgHalted | kProgExit | kProgError)) == 0; ++i) {
        interpret(p, 200);
    }
}

class ScriptScreenTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The window system starts before the script fixture and stops after it, so it is there
        // for the whole life of the loaded programs.
        ScriptTest::SetUp();
        ASSERT_EQ(windowCreate("w", 0, 0, 320, 200, 0, 0), 0);
    }
    void TearDown() override
    {
        ScriptTest::TearDown();
        testui::stop();
    }

    // The program with `body` after selecting "w"; true when it ran to its halt without error.
    bool runs(const std::string& body)
    {
        ScriptProgram* p = load(".entry\n push \"w\"\n select\n" + body + "\n halt\n");
        run_to_end(p);
        return (p->flags & kProgError) == 0 && (p->flags & kProgHalted) != 0;
    }
};

TEST_F(ScriptScreenTest, RegionNeedsANameAndEnoughPoints)
{
    // Three points make six numbers, and the count given to region includes the name: 6 + 1 = 7.
    // An even count therefore means that the name is absent, as with 6 below, and 3 is a name with
    // a single point.
    const std::string points = " push 10\n push 10\n push 100\n push 10\n push 100\n push 100\n";
    EXPECT_TRUE(runs(" push \"a\"\n" + points + " push 7\n region"));
    EXPECT_EQ(windowRegionExists("a"), 1);

    struct Case {
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {points + " push 6\n region", "Unnamed regions not allowed\n"},
        {" push 1\n region", "addregion call without enough points!"},
        {" push \"a\"\n push 1.5\n region", "Invalid number of elements given to region"},
        // A count beyond what the stack holds is refused before a point is taken.
        {" push \"a\"\n push 10\n push 10\n push 5001\n region", "Invalid number of elements given to region"},
        {" push \"a\"\n push 10\n push \"y\"\n push 3\n region", "Invalid y value given to region"},
        {" push 4\n push 10\n push 10\n push 3\n region", "Invalid name given to region"},
    };
    for (const Case& c : cases) {
        // Two rows expect the same message, so text left over from the previous row could satisfy
        // the check if it were not cleared.
        captured().clear();
        EXPECT_FALSE(runs(c.body)) << c.message;
        EXPECT_TRUE(said(c.message)) << c.message << " / " << captured();
    }
}

TEST_F(ScriptScreenTest, ColourAndAlignmentChecks)
{
    struct Case {
        const char* body;
        const char* message;  // null: valid
    };
    // fillwin takes colour parts from 0 to 1 as integers or floats, while settextcolor refuses
    // integers even when the value is 1. The third argument of printrect passes at 0 and 2 and
    // fails at -1 and 3, with a message that speaks of the type although the range is at fault.
    // The "../x.gfx" path is likewise reported as a wrong type.
    const Case cases[] = {
        {" push 1\n push 0\n push 0.5\n fillwin", nullptr},
        {" push 2\n push 0\n push 0\n fillwin", "Invalid red value given to fillwin"},
        {" push 0\n push 0\n push \"b\"\n fillwin", "Invalid blue value given to fillwin"},
        {" push 1.0\n push 1.0\n push 1.0\n settextcolor", nullptr},
        {" push 1\n push 1\n push 1\n settextcolor", "Invalid type given to settextcolor"},
        {" push 5\n push 100\n push 0\n printrect", nullptr},
        {" push 2.5\n push 100\n push 2\n printrect", nullptr},
        {" push 5\n push 100\n push 3\n printrect", "Invalid arg 3 given to printrect, expecting int"},
        {" push 5\n push 100\n push -1\n printrect", "Invalid arg 3 given to printrect, expecting int"},
        {" push 3\n deletebutton", "Invalid type given to delete button"},
        {" push \"../x.gfx\"\n display", "Invalid type given to display"},
        {" setglobalmousefunc", "setglobalmousefunc not defined"},
    };
    for (const Case& c : cases) {
        captured().clear();
        const bool ok = runs(c.body);
        if (c.message == nullptr) {
            EXPECT_TRUE(ok) << c.body << " / " << captured();
        } else {
            EXPECT_FALSE(ok) << c.body;
            EXPECT_TRUE(said(c.message)) << c.body << " / " << captured();
        }
    }
}

TEST_F(ScriptScreenTest, PrintFormatsByType)
{
    captured().clear();
    ASSERT_TRUE(runs(" push 5\n print\n push 2.5\n print\n push \"x\"\n print"));
    // select routes the output to the window: the text went there, not to the captured output.
    EXPECT_FALSE(said("2.50000"));
    // Sends output back to the capture buffer. The program is loaded directly because runs would
    // select the window and route the text away again.
    interpretSetOutputHook(capture);
    ScriptProgram* p = load(".entry\n push 5\n print\n push 2.5\n print\n halt\n");
    run_to_end(p);
    // print adds no separator, so 5 and 2.50000 run together. Floats are written with five
    // decimals.
    EXPECT_TRUE(said("52.50000"));
}

TEST_F(ScriptScreenTest, ButtonsComeAndGo)
{
    ASSERT_TRUE(runs(" push \"b1\"\n push 10\n push 10\n push 60\n push 20\n addbutton\n"
                     " push \"b2\"\n push 10\n push 40\n push 60\n push 20\n addbutton"));
    windowSelect("w");
    EXPECT_NE(windowButtonFind("b1"), nullptr);
    EXPECT_NE(windowButtonFind("b2"), nullptr);
    // -1 stands for all the buttons of the selected window. Another integer is refused, as the 3
    // in the table above shows.
    ASSERT_TRUE(runs(" push -1\n deletebutton"));
    windowSelect("w");
    EXPECT_EQ(windowButtonFind("b1"), nullptr);
    EXPECT_EQ(windowButtonFind("b2"), nullptr);
}

// A resolver that keeps its results and gives one of them back unchanged, as the game's does;
// every other name it is asked for is noted.
std::vector<std::string> g_asked;
// Pointers into these strings are handed out and kept, so they must not move. A set leaves its
// elements in place when more are inserted, which a growing vector would not.
std::set<std::string> g_results;

const char* noting_resolver(const char* name)
{
    // Compares addresses, not text. A name passes through unchanged only if it is the very pointer
    // returned before, so a copy of a resolved name counts as a new request and gets noted.
    for (const std::string& r : g_results) {
        if (r.c_str() == name) {
            return name;
        }
    }
    g_asked.emplace_back(name);
    return g_results.insert(std::string("faces\\") + name).first->c_str();
}

TEST_F(ScriptScreenTest, ButtonFacesAreResolvedOnce)
{
    g_asked.clear();
    g_results.clear();
    interpretSetPathHook(noting_resolver);
    imageSetPathResolver(noting_resolver);
    // The result is held in a variable so that both hooks are reset before ASSERT_TRUE can leave
    // the test. A hook left in place would also serve the tests that follow.
    const bool ran = runs(" push \"b\"\n push 10\n push 10\n push 60\n push 20\n addbutton\n"
                          " push \"b\"\n push \"up.gfx\"\n push \"down.gfx\"\n push 0\n addbuttongfx");
    interpretSetPathHook(nullptr);
    imageSetPathResolver(nullptr);
    ASSERT_TRUE(ran);
    // The picture loader is handed the script's resolved names, not copies it would resolve again
    // into another folder.
    EXPECT_EQ(g_asked, (std::vector<std::string>{"down.gfx", "up.gfx"}));
}

TEST_F(ScriptScreenTest, MovieNamesAndCoordinates)
{
    // No movie player runs here, so a valid name fails at the start, a long one before it.
    captured().clear();
    std::string long_name(120, 'm');
    EXPECT_FALSE(runs(" push \"" + long_name + "\"\n playmovie"));
    EXPECT_TRUE(said("Error playing movie"));
    // The 640 x 480 frame reaches the screen's edge in every mode.
    EXPECT_EQ(libScriptX(640), windowScreenWidth());
    EXPECT_EQ(libScriptY(480), windowScreenHeight());
    EXPECT_EQ(libScriptX(0), 0);
}

TEST_F(ScriptScreenTest, FadesEndOnTheirTarget)
{
    uint8_t target[768];
    for (int i = 0; i < 768; ++i) {
        // Keeps the components in the range 0 to 63. The 768 bytes are 256 colours of three
        // components each.
        target[i] = static_cast<uint8_t>(i % 64);
    }
    uint8_t black[768] = {};
    // With a duration of 0 the target palette is in place as soon as the call returns.
    interpretFadePalette(black, target, 0.0f);
    EXPECT_EQ(std::memcmp(color_get_palette(), target, 768), 0);
    // A timed fade reads the wall tick, so it ends even though no game frame runs meanwhile.
    interpretFadePalette(target, black, 30.0f);
    EXPECT_EQ(std::memcmp(color_get_palette(), black, 768), 0);
    // The fade above left the screen black, so this shows that fadein brings back the table
    // palette, even with a time of 0.
    EXPECT_TRUE(runs(" push 0\n fadein"));
    EXPECT_EQ(interpretIsFadedIn(), 1);
    EXPECT_EQ(std::memcmp(color_get_palette(), color_get_table_palette(), 768), 0);
}

class MissionFlowTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // The score is global and would otherwise carry over from an earlier test.
        missionResetScore();
    }
    int32_t result_of(const std::string& body)
    {
        ScriptProgram* p = load(".entry\n" + body + "\n halt\n");
        run_to_end(p);
        // ASSERT_EQ cannot be used here, since it returns without a value. After an error the top
        // of the stack is still read.
        EXPECT_EQ(p->flags & kProgError, 0) << captured();
        return peek(p).i();
    }
};

TEST_F(MissionFlowTest, ScoreAndStardate)
{
    EXPECT_EQ(result_of(" push 10\n setscore\n push -3\n incrementScore\n getscore"), 7);
    missionAddScore(5);  // a chosen dialog option's score
    // Scripts and C++ share one score: 7 from the program plus 5.
    EXPECT_EQ(missionScore(), 12);

    testclock::install(5000);
    EXPECT_EQ(result_of(" push 1000\n getStarDate\n getCurrentStarDate"), 1000);
    testclock::advance(1000);
    // The date set by the previous program outlives it. Advancing the clock by 1000 adds 20, one
    // for each 50 units, to the 1000 set before.
    EXPECT_EQ(result_of(" getCurrentStarDate"), 1020);
    testclock::uninstall();
}

TEST_F(MissionFlowTest, QueriesAnswerOneValue)
{
    const int32_t team2 = result_of(" push \"CREATEHANDLES\"\n push 1\n queryengine");
    EXPECT_GE(team2, 0);
    EXPECT_EQ(result_of(" push \"createHandles\"\n push 1\n queryengine"), team2);
    EXPECT_EQ(result_of(" push \"createHandles\"\n push 2\n queryengine"), -1);
    // Another keyword still leaves the one value the caller takes.
    ScriptProgram* p = load(".entry\n push \"other\"\n push 0\n queryengine\n halt\n");
    run_to_end(p);
    // data_top is 6 with exactly one value left on the stack, so a missing or doubled result would
    // show here.
    EXPECT_EQ(p->data_top, 6u);
    EXPECT_EQ(peek(p).i(), 0);
    ScriptProgram* v = load(".entry\n getversion\n halt\n");
    run_to_end(v);
    EXPECT_STREQ(interpretGetString(v, peek(v).tag, peek(v).bits), "1.00");
}

TEST_F(MissionFlowTest, ObjectivesByHandle)
{
    Ship* ship = shipNew();
    ASSERT_NE(ship, nullptr);
    const uint32_t handle = interpretGetShipHandle(ship);
    ASSERT_NE(handle, 0u);
    const std::string h = " push " + std::to_string(static_cast<int32_t>(handle)) + "\n";
    // The closing push 0 gives result_of a value to read, as these functions leave none. "Guard"
    // and "GUARD" are one objective, so the second call replaces the text and the visible setting
    // and adds no entry, and the count stays 1.
    result_of(h + " push \"Guard\"\n push \"Guard the gate\"\n push 1\n shipaddobjective\n push 0\n");
    result_of(h + " push \"GUARD\"\n push \"Hold the gate\"\n push 0\n shipaddobjective\n push 0\n");
    result_of(h + " push \"guard\"\n push 3\n setobjectivestate\n push 0\n");
    const ObjectiveList* list = objectiveList(ship);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->items[0].text, "Hold the gate");
    EXPECT_EQ(list->items[0].state, 3);
    EXPECT_EQ(list->items[0].visible, 0);

    captured().clear();
    // Loaded directly because result_of would report the expected error as a test failure.
    ScriptProgram* bad = load(".entry\n push 12345\n push \"x\"\n push \"y\"\n push 1\n shipaddobjective\n halt\n");
    run_to_end(bad);
    EXPECT_TRUE(said("Invalid ship passed to shipaddobjective"));

    result_of(h + " shipdeleteobjectives\n push 0\n");
    // Deleting the objectives leaves no list at all, not an empty one.
    EXPECT_EQ(objectiveList(ship), nullptr);
    shipFreeAll();
}

TEST_F(MissionFlowTest, LeavespaceEndsThisRun)
{
    ScriptProgram* p = load(".entry\n push $x\n export_var\n leavespace\n push 5\n push $x\n store_external\n halt\n");
    // The budget of 100 is far more than this short program needs, so it is leavespace that stops
    // the run before the store, and x is still 0.
    interpret(p, 100);
    uint16_t tag = 0;
    uint32_t value = 0;
    exportFindVariable("x", &tag, &value, nullptr);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(p->flags & kProgHalted, 0);
    // The next run resumes just after leavespace and stores the 5. The program was paused, neither
    // halted nor started over.
    interpret(p, 100);
    exportFindVariable("x", &tag, &value, nullptr);
    EXPECT_EQ(value, 5u);
}

}  // namespace
