/*
 * Drives the simulator mission screen, the quick battle screen, the ship builder and the
 * scrolling-list widget without a player, and checks what the front-end script receives. Most
 * tests write small data files, then call runMenu, which blocks in the menu while a background
 * task calls a step function with the pass number. The step selects list lines, releases buttons
 * and sets an exit state; the menu then returns and the script is run on. The script stores the
 * name it was given in the exported variable "played", which the test reads last. The step and its
 * pass counter are globals, since the task takes no arguments.
 */
#include "game/ui/simulator.h"

#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "game/base/strings.h"
#include "game/base/tracked.h"
#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/station/list.h"
#include "game/ui/builder.h"
#include "game/ui/loadsave.h"
#include "game/ui/mainmenu.h"
#include "game/ui/quickbattle.h"
#include "game/ui/scrolllist.h"
#include "game/ui/window.h"
#include "host/host_input.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/kb.h"
#include "zwk/winmain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace simulator_test {

namespace fs = std::filesystem;

namespace {

// A front-end script whose play procedure (proc2) records the script name it is handed.
const char* kFrontEnd = R"(
.entry
    push $played
    export_var
    push "none"
    push $played
    store_external
    halt
.proc play 1
    push_base
    push 0
    fetch
    push $played
    store_external
    push 0
    leave
.proc ended 1
    push_base
    push 0
    leave
)";

// The step of the runMenu call in progress; empty outside it, so the task can stay registered for
// the whole test.
std::function<void(int)> g_step;
int g_pass = 0;

// Counts a pass before calling the step, so the first step sees 1. The steps act on a chosen pass
// and let the others go by, because a screen change made in one pass is checked in a later one,
// such as 3 and then 5.
void menu_task()
{
    ++g_pass;
    if (g_step) {
        g_step(g_pass);
    }
}

// Clicks a button by calling its callback directly with its own value, so no mouse position or
// drawing is involved. The ASSERTs leave just this helper, not the test: a missing button is
// recorded as a failure and the caller carries on. It does not look at the button's inactive
// state.
void release(const char* name)
{
    WindowButton* b = windowButtonFind(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_NE(b->callback, nullptr) << name;
    b->callback(b->value, kEventRelease);
}

// Where the program itself would look for the file. Its path may hold backslashes, which the
// host's file system need not take as separators.
std::string on_disk(const char* name)
{
    std::string path = mainResolvePath(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Gives a test its own screen, data directory and freshly started front-end script, and holds the
// helpers that write files, run the menu and read the result.
struct SimulatorTest : ::testing::Test {
    fs::path dir;
    ScriptProgram* program = nullptr;

    // The state these tests share is process-wide, so interpreter, exports, menu, mission flags
    // and quick battle are reset before a test as well as after it. The script is then assembled
    // and run until it halts, which exports "played" and sets it to "none"; a test that hands
    // nothing over therefore still reads "none".
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(std::string("simulator_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Read after testui::start, so that the directory and the database path below agree with
        // the place the test runs in.
        dir = fs::current_path();
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        interpretShutdown();
        exportReset();
        interpretInit();
        mainMenuResetState();
        simulatorFreeMissionFlags();
        quickBattleClear();
        host_input_reset();
        keyboard_set_layout(0);
        app_state.active = 1;
        imageSetPathResolver(testui::gfxAsPcx);
        input_add_background_task(menu_task);
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(scriptAssemble(kFrontEnd, &image, &error)) << error;
        program = interpretLoadProgramFromBuffer("front.int", image.data(), static_cast<uint32_t>(image.size()));
        ASSERT_NE(program, nullptr);
        interpretAddProgram(program);
        // The bound keeps a script that does not reach its halt from hanging the setup.
        for (int i = 0; i < 10 && (program->flags & kProgHalted) == 0; ++i) {
            interpretRunAll();
        }
    }
    // The task goes first, so no step can run while the state it would look at is being shut down.
    void TearDown() override
    {
        input_remove_background_task(menu_task);
        g_step = nullptr;
        interpretShutdown();
        exportReset();
        mainMenuResetState();
        menuArtFree();
        quickBattleClear();
        keyboard_set_layout(0);
        imageSetPathResolver(nullptr);
        trackedCloseAll();
        debug_set_output(nullptr);
        testui::stop();
    }

    // Creates the directories on the way. An absolute name replaces dir, so results of on_disk
    // work here too. Binary mode keeps the line ends as given.
    void write(const std::string& name, const std::string& text)
    {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << text;
    }

    // Scripts present in the data paths, and the layout-0 mission list.
    void missions(const std::string& list, const std::vector<const char*>& present)
    {
        write(on_disk("missions.mfl"), list);
        for (const char* script : present) {
            // One byte will do: the listing tests need the file to exist, not to be a script that
            // runs.
            write(on_disk(script), "x");
        }
    }

    // Runs the menu from a screen with the step at every pass (proc2 given, so the simulator's
    // row is enabled); the script then takes what the menu handed over.
    void runMenu(int start, std::function<void(int)> step)
    {
        g_pass = 0;
        g_step = [step](int pass) {
            // A step that does not leave its menu would block mainMenuRun for good; past 500
            // passes the exit state 99 ends it, and the test's own expectations then fail.
            if (pass > 500) {
                mainMenuSetExitState(99);
                return;
            }
            step(pass);
        };
        mainMenuRun(program, 0, 1, 0, 2, 0, 0, start);
        g_step = nullptr;
        // The menu has returned by now, but "played" changes when the script's procedure runs, so
        // the interpreter gets a few rounds first.
        for (int i = 0; i < 10; ++i) {
            interpretRunAll();
        }
    }

    // "none" means the script ran but was handed no name; "<unset>" means the variable was not
    // found or holds no text.
    std::string played()
    {
        uint16_t tag = 0;
        uint32_t value = 0;
        const char* text = nullptr;
        return exportFindVariable("played", &tag, &value, &text) != 0 && text != nullptr ? text : "<unset>";
    }

    // Copies the names out, so the result can be compared after the screen's list has changed.
    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        for (int i = 0; i < simulatorListedCount(); ++i) {
            out.emplace_back(simulatorListedScript(i));
        }
        return out;
    }
};

TEST_F(SimulatorTest, MissionsAreListedOnlyOnceAvailableAndPresent)
{
    missions("alpha.int:Alpha\nbeta.int:Beta\nmissing.int:Missing\ngamma.int:Gamma\n",
             {"alpha.int", "beta.int", "gamma.int"});
    // Entered before any availability was set: every mission starts unavailable.
    runMenu(kMenuSimulator, [this](int pass) {
        if (pass == 3) {
            EXPECT_EQ(simulatorListedCount(), 0);
            // Flags belong to lines of the list file, so missing.int has one although its script
            // does not exist: four lines, four flags, nothing listed.
            EXPECT_EQ(simulatorMissionFlagCount(), 4);
            EXPECT_NE(windowButtonFind("PLAY"), nullptr);
            mainMenuSetExitState(4);
        }
    });
    // The first call makes them all available, whatever it names; BETA is marked unavailable;
    // a missing script is never listed.
    simulatorFreeMissionFlags();
    // The upper-case name still hits beta.int, so names are matched without regard to case.
    menuSetMissionAvailable("BETA.INT", 0);
    EXPECT_EQ(menuMissionAvailable("alpha.int"), 1);
    EXPECT_EQ(menuMissionAvailable("beta.int"), 0);
    // A name that is not in the list reads as unavailable.
    EXPECT_EQ(menuMissionAvailable("absent.int"), 0);
    runMenu(kMenuSimulator, [this](int pass) {
        if (pass == 3) {
            // Both conditions must hold: beta.int exists but is unavailable, missing.int is
            // available but has no file, which leaves alpha.int and gamma.int.
            EXPECT_EQ(listed(), (std::vector<std::string>{"alpha.int", "gamma.int"}));
            mainMenuSetExitState(4);
        }
    });
    // A null name is the first line.
    menuSetMissionAvailable(nullptr, 0);
    EXPECT_EQ(menuMissionAvailable("alpha.int"), 0);
}

// The flags sit in an array sized from one list file, so a change of keyboard layout can leave it
// with the wrong length. The next call to menuSetMissionAvailable has to bring it to the new
// list's length.
TEST_F(SimulatorTest, FlagsFollowAMissionListOfAnotherLength)
{
    // The French layout's list is longer than the English one the flags were made for.
    missions("alpha.int:Alpha\n", {"alpha.int", "beta.int", "gamma.int"});
    write(on_disk("miss_fr.mfl"), "alpha.int:Alpha\nbeta.int:Beta\ngamma.int:Gamma\n");
    menuSetMissionAvailable("alpha.int", 1);
    ASSERT_EQ(simulatorMissionFlagCount(), 1);
    keyboard_set_layout(1);
    EXPECT_STREQ(simulatorMissionList(keyboard_get_layout()), "miss_fr.mfl");
    // The one flag made for the English list becomes three: the new lines start available, then
    // gamma.int, at index 2, is cleared, giving 1, 1, 0.
    menuSetMissionAvailable("gamma.int", 0);
    EXPECT_EQ(simulatorMissionFlagCount(), 3);
    EXPECT_EQ(simulatorMissionFlag(0), 1);
    EXPECT_EQ(simulatorMissionFlag(1), 1);
    EXPECT_EQ(simulatorMissionFlag(2), 0);
    runMenu(kMenuSimulator, [this](int pass) {
        if (pass == 3) {
            EXPECT_EQ(listed(), (std::vector<std::string>{"alpha.int", "beta.int"}));
            mainMenuSetExitState(4);
        }
    });
    // No list of its own: a layout outside 0..4 takes the English list.
    EXPECT_STREQ(simulatorMissionList(7), "missions.mfl");
}

// Follows the name from the list to the script: selecting a line fills the menu's name buffer,
// PLAY sets exit state 2 and the load request, and the script's procedure stores the name it
// receives. An exit state of -1 means the menu is still running.
TEST_F(SimulatorTest, PlayingAMissionHandsItsScriptToTheFrontEnd)
{
    missions("alpha.int:Alpha\nbeta.int:Beta\n", {"alpha.int", "beta.int"});
    menuSetMissionAvailable("alpha.int", 1);
    runMenu(kMenuSimulator, [](int pass) {
        if (pass == 3) {
            // Nothing chosen: play does nothing.
            release("PLAY");
            EXPECT_EQ(mainMenuExitState(), -1);
            listSelect(saveListBoxList(), 1);
            EXPECT_STREQ(mainMenuNameBuffer(), "beta.int");
            release("PLAY");
            EXPECT_EQ(mainMenuExitState(), 2);
            EXPECT_EQ(loadRequestFlag(), 1);
        }
    });
    EXPECT_EQ(played(), "beta.int");
}

// The quick battle's lists: names trimmed, lines without '=' skipped, missing numbers 0.
const char* kShips = "Warship  = TVS Vanguard\nno equals sign\nRaider=   Vask Raider\nMarauder = Vask Marauder\n";
// The second line yields the name "Vesk Reach" and the values 7 8 0 0 0 0.
const char* kSystems = "Tarvos: gate = Tarvos = 1 2 3 4 5 6\nShort = Vesk Reach = 7 8\n";

// On the quick battle line PLAY opens another screen instead of leaving the menu, and the lists
// there are checked two passes later. The script handed over at the end is still the mission
// line's, quick.int; ships and system are read through the quickBattle calls.
TEST_F(SimulatorTest, QuickBattleLineOpensTheBattleScreenAndPlayHandsOverTheChoice)
{
    missions("demo.int:Demo\nquick.int:Quick Battle\n", {"demo.int", "quick.int"});
    write("scripts/qbships.txt", kShips);
    write("scripts/qbsys.txt", kSystems);
    menuSetMissionAvailable("demo.int", 1);
    runMenu(kMenuSimulator, [this](int pass) {
        if (pass == 3) {
            listSelect(saveListBoxList(), 1);
            release("PLAY");
            EXPECT_EQ(mainMenuExitState(), -1);
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuQuickBattle);
        } else if (pass == 5) {
            ASSERT_EQ(quickBattleShipChoices(), 3);
            ASSERT_EQ(quickBattleSystemChoices(), 2);
            ListDevice* ships = quickBattleList(0);
            ASSERT_NE(ships, nullptr);
            EXPECT_STREQ(ships->items[0], "Warship");
            // PLAY with an empty enemy team says so and stays.
            listSelect(ships, 0);
            release("add1");
            release("qbplay");
            EXPECT_EQ(mainMenuExitState(), -1);
            EXPECT_NE(testdebug::text.find("Haven't selected everything yet!\n"), std::string::npos);
            // The refused PLAY left the result empty although team 1 had a ship: the names are
            // filled in by a PLAY that is accepted. The arguments are the slot, from 1, and then
            // the team.
            EXPECT_STREQ(quickBattleShip(1, 1), "");
            // Five adds keep four; REM takes the selected entry and the later ones move up.
            for (int ship : {1, 2, 1, 2, 1}) {
                listSelect(ships, ship);
                release("add2");
            }
            EXPECT_EQ(quickBattleTeamCount(2), 4);
            listSelect(quickBattleList(3), 0);
            release("rem2");
            ASSERT_EQ(quickBattleTeamCount(2), 3);
            EXPECT_STREQ(quickBattleTeamEntry(2, 0), "Marauder");
            release("rem2");  // nothing selected now
            EXPECT_EQ(quickBattleTeamCount(2), 3);
            listSelect(quickBattleList(1), 1);
            // Every code is the screen's own, Escape too.
            EXPECT_NE(quickBattleFrame(27), 0);
            release("qbplay");
            EXPECT_EQ(mainMenuExitState(), 2);
        }
    });
    EXPECT_EQ(played(), "quick.int");
    EXPECT_STREQ(quickBattleShip(1, 1), "TVS Vanguard");
    EXPECT_STREQ(quickBattleShip(1, 2), "Vask Marauder");
    EXPECT_STREQ(quickBattleShip(2, 2), "Vask Raider");
    EXPECT_STREQ(quickBattleShip(3, 2), "Vask Marauder");
    EXPECT_STREQ(quickBattleShip(4, 2), "");
    EXPECT_STREQ(quickBattleShip(0, 1), "");
    EXPECT_STREQ(quickBattleShip(5, 1), "");
    EXPECT_STREQ(quickBattleSystemName(), "Vesk Reach");
    const float expected[] = {7, 8, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(quickBattleSystemValue(i), expected[i]) << i;
    }
}

// Starts on the battle screen with neither list file written, so there is nothing to add and PLAY
// cannot succeed.
TEST_F(SimulatorTest, CancelGoesBackToTheSimulatorAndMissingListsAreReported)
{
    missions("quick.int:Quick Battle\n", {"quick.int"});
    menuSetMissionAvailable("quick.int", 1);
    runMenu(kMenuQuickBattle, [](int pass) {
        if (pass == 3) {
            EXPECT_EQ(quickBattleShipChoices(), 0);
            EXPECT_NE(testdebug::text.find("Unable to open file scripts\\qbships.txt for read.\n"), std::string::npos);
            EXPECT_NE(testdebug::text.find("Unable to open file scripts\\qbsys.txt for read.\n"), std::string::npos);
            release("add1");
            release("qbplay");
            EXPECT_EQ(mainMenuExitState(), -1);
            release("qbcancel");
            EXPECT_EQ(mainMenuCurrentScreen(), kMenuSimulator);
        } else if (pass == 5) {
            // Leaving the screen released its lists, so a pointer got from quickBattleList must
            // not be kept across a change of screen.
            EXPECT_EQ(quickBattleList(0), nullptr);
            EXPECT_EQ(simulatorListedCount(), 1);
            mainMenuSetExitState(4);
        }
    });
    EXPECT_EQ(played(), "none");
}

// The builder's ship list: "key:ship name" lines, the names being what the teams take.
std::string builder_ships(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "s" + std::to_string(i) + ":Ship " + std::to_string(i) + "\n";
    }
    return text;
}

// The last element is not a ship but the index of the team's selected line, as text. A freed
// handle reports -1 elements, so it gives an empty result here.
std::vector<std::string> team_array(int team)
{
    std::vector<std::string> out;
    const int handle = menuBuilderTeamArray(team);
    for (int i = 0; i < arrayGetNumElements(handle); ++i) {
        const char* text = arrayQuery(handle, i);
        out.emplace_back(text != nullptr ? text : "<null>");
    }
    return out;
}

// List 2 holds the ships on offer; lists 0 and 1 are the teams. The lists exist while the builder
// is open, so call this from a step.
void pick_ship(int index)
{
    listSelect(builderList(2), index);
}

// PLAY works in two stages: the first locks both teams if neither is empty, the second leaves the
// menu, and EDIT in between undoes the lock.
TEST_F(SimulatorTest, BuilderLocksTheTeamsThenHandsThemToTheBattleScript)
{
    // The ship list is plain text in spite of its extension. Forty lines are more than the list
    // shows at once, so selecting number 30 has to scroll it.
    write(on_disk("cship.int"), builder_ships(40));
    runMenu(kMenuBuilder, [](int pass) {
        if (pass != 3) {
            return;
        }
        ListDevice* ships = builderList(2);
        ASSERT_NE(ships, nullptr);
        ASSERT_EQ(ships->count, 40);
        EXPECT_EQ(listGetSelected(ships), 0);
        EXPECT_STREQ(mainMenuNameBuffer(), "");
        // The list and its scroll bar follow each other.
        pick_ship(30);
        EXPECT_GT(listGetTop(ships), 0);
        // With a team empty PLAY locks nothing.
        release("bldadd1");
        release("bldplay");
        EXPECT_FALSE(builderLocked());
        pick_ship(2);
        release("bldadd2");
        ASSERT_EQ(builderTeamCount(1), 1);
        ASSERT_EQ(builderTeamCount(2), 1);
        EXPECT_STREQ(builderTeamShip(1, 0), "Ship 30");
        EXPECT_STREQ(builderTeamShip(2, 0), "Ship 2");

        // Locked: the ship list is emptied, the add pair gone, EDIT shown; EDIT gives the list back.
        release("bldplay");
        EXPECT_TRUE(builderLocked());
        EXPECT_EQ(ships->count, 0);
        EXPECT_EQ(windowButtonFind("bldadd1"), nullptr);
        ASSERT_NE(windowButtonFind("bldedit"), nullptr);
        // Kept for comparison, as the test relies on the message changing and not on its wording.
        const std::string lockedText = builderMessage();
        release("bldedit");
        EXPECT_FALSE(builderLocked());
        EXPECT_EQ(ships->count, 40);
        EXPECT_EQ(windowButtonFind("bldedit"), nullptr);
        EXPECT_NE(builderMessage(), lockedText);
        // The add pair comes back with a ship chosen.
        EXPECT_EQ(windowButtonFind("bldadd1"), nullptr);
        pick_ship(1);
        EXPECT_NE(windowButtonFind("bldadd1"), nullptr);

        // While locked a team's line may still be chosen: its index goes with the team.
        release("bldplay");
        listSelect(builderList(0), 0);
        // Selecting a team line normally brings up the remove pair; under the lock it must not, or
        // the teams could still change.
        EXPECT_EQ(windowButtonFind("bldrem1"), nullptr);
        release("bldplay");
        EXPECT_EQ(mainMenuExitState(), 2);
    });
    EXPECT_EQ(played(), "m30x.int");
    EXPECT_EQ(team_array(1), (std::vector<std::string>{"Ship 30", "0"}));
    EXPECT_EQ(team_array(2), (std::vector<std::string>{"Ship 2", "-1"}));
    EXPECT_NE(testdebug::text.find("Team1Handle " + std::to_string(menuBuilderTeamArray(1)) + " Team2Handle " +
                                   std::to_string(menuBuilderTeamArray(2)) + "\n"),
              std::string::npos);
    EXPECT_EQ(builderList(2), nullptr);
}

TEST_F(SimulatorTest, BuilderHoldsEightShipsAndRemovesTheChosenOne)
{
    write(on_disk("cship.int"), builder_ships(3));
    const int oldTeam1 = menuBuilderTeamArray(1);
    runMenu(kMenuBuilder, [](int pass) {
        if (pass != 3) {
            return;
        }
        // Team 1 gets ships 0, 1, 2, 0, 1 and team 2 gets 2, 0, 1. That makes eight, so the limit
        // covers both teams together and the ninth add, ship 2 for team 2, is refused.
        for (int i = 0; i < 9; ++i) {
            pick_ship(i % 3);
            release(i < 5 ? "bldadd1" : "bldadd2");
        }
        // The ninth is refused with a message.
        EXPECT_EQ(builderTeamCount(1), 5);
        EXPECT_EQ(builderTeamCount(2), 3);
        const std::string full = builderMessage();
        EXPECT_FALSE(full.empty());

        // Choosing a team's line shows the remove pair with only that team's button usable.
        listSelect(builderList(0), 1);
        // The ship list and the team lists share one choice: picking in a team clears the ship
        // selection, and the add pair goes with it.
        EXPECT_EQ(listGetSelected(builderList(2)), -1);
        EXPECT_EQ(windowButtonFind("bldadd1"), nullptr);
        ASSERT_NE(windowButtonFind("bldrem2"), nullptr);
        EXPECT_NE(windowButtonFind("bldrem2")->state & kButtonInactive, 0);
        EXPECT_EQ(windowButtonFind("bldrem1")->state & kButtonInactive, 0);
        release("bldrem1");
        // Taking entry 1 out of 0, 1, 2, 0, 1 leaves 0, 2, 0, 1. The selection is cleared too, so
        // the second release below removes nothing.
        ASSERT_EQ(builderTeamCount(1), 4);
        EXPECT_STREQ(builderTeamShip(1, 1), "Ship 2");
        EXPECT_STREQ(builderTeamShip(1, 3), "Ship 1");
        release("bldrem1");  // nothing chosen now
        EXPECT_EQ(builderTeamCount(1), 4);
        // With room again the add is taken.
        pick_ship(0);
        release("bldadd2");
        EXPECT_EQ(builderTeamCount(2), 4);
        // The first release locks the teams, the second leaves the menu.
        release("bldplay");
        release("bldplay");
    });
    EXPECT_EQ(played(), "m30x.int");
    EXPECT_EQ(team_array(1), (std::vector<std::string>{"Ship 0", "Ship 2", "Ship 0", "Ship 1", "-1"}));
    // The arrays held before this PLAY are gone.
    EXPECT_NE(menuBuilderTeamArray(1), oldTeam1);
    EXPECT_EQ(arrayGetNumElements(oldTeam1), -1);
}

// With no ship file the screen still opens, with an empty list. release also fails on a missing
// button, so this shows that the buttons are there and have nothing to act on.
TEST_F(SimulatorTest, BuilderWithoutAShipListOffersNothing)
{
    runMenu(kMenuBuilder, [](int pass) {
        if (pass != 3) {
            return;
        }
        EXPECT_EQ(builderList(2)->count, 0);
        release("bldadd1");
        release("bldadd2");
        release("bldplay");
        EXPECT_EQ(builderTeamCount(1), 0);
        EXPECT_FALSE(builderLocked());
        mainMenuSetExitState(4);
    });
    EXPECT_EQ(played(), "none");
}

TEST_F(SimulatorTest, ScrollingListsAndTheirBarsFollowEachOther)
{
    ASSERT_GE(windowCreate("lists", 0, 0, 640, 480, 0, 0), 0);
    windowSelect("lists");
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        names.push_back("line " + std::to_string(i));
    }
    // The pointers are taken after names has reached its full size; growing the vector would move
    // the strings and leave earlier pointers dangling.
    std::vector<const char*> items;
    for (const std::string& n : names) {
        items.push_back(n.c_str());
    }
    // Every pair has its own callbacks: two live pairs never move each other.
    ScrollDevice* scrolls[7] = {};
    ListDevice* lists[7] = {};
    for (int i = 0; i < 7; ++i) {
        scrollListCreate(&scrolls[i], &lists[i], 20, 20 + 60 * i, 100, 50, items.data(), 30, nullptr, nullptr,
                         nullptr, nullptr, 101, 0);
    }
    // Six pairs live at once; the seventh is refused.
    EXPECT_EQ(scrolls[6], nullptr);
    EXPECT_EQ(lists[6], nullptr);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(lists[i], nullptr);
        // List x 20 plus width 100 plus the gap of 3 gives 123.
        EXPECT_EQ(scrolls[i]->trackX, 123);  // 14 wide, 3 right of the list
        EXPECT_GT(scrolls[i]->count, 0);
    }
    // Moves bar 1 and expects list 1 to follow; the next block goes the other way, from a list
    // selection to its bar.
    scrollSetValue(scrolls[1], 5);
    EXPECT_EQ(listGetTop(lists[1]), 5);
    EXPECT_EQ(listGetTop(lists[0]), 0);
    listSelect(lists[2], 20);
    EXPECT_EQ(scrolls[2]->position, listGetTop(lists[2]));
    EXPECT_GT(scrolls[2]->position, 0);
    EXPECT_EQ(scrolls[1]->position, 5);
    // New items put the list and its bar back to the top given.
    scrollListSetItems(scrolls[2], lists[2], items.data(), 2, 0, 101);
    EXPECT_EQ(listGetTop(lists[2]), 0);
    EXPECT_EQ(scrolls[2]->position, 0);
    // Two items fit in the box, so there is no distance left to scroll.
    EXPECT_EQ(scrolls[2]->count, 0);
    // A freed pair's place serves a new one.
    scrollListFree(scrolls[0], lists[0]);
    scrollListCreate(&scrolls[6], &lists[6], 20, 20, 100, 50, items.data(), 30, nullptr, nullptr, nullptr, nullptr,
                     101, 0);
    ASSERT_NE(lists[6], nullptr);
    scrollSetValue(scrolls[6], 4);
    EXPECT_EQ(listGetTop(lists[6]), 4);
    // Starts at 1 because pair 0 was freed above; index 6 now holds the pair that took its place.
    for (int i = 1; i < 7; ++i) {
        scrollListFree(scrolls[i], lists[i]);
    }
    windowDelete("lists");
}

}  // namespace

}  // namespace simulator_test
