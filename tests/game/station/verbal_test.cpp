// The verbal-order menus: number keys walking the tree, orders by whole code, the time-outs, the
// mission's veto, the menus as built and as the preparation rules fit them to the player's ship,
// and the bar and menu lines read back from the 16-bit back buffer.
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "game/shell/view.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_layout.h"
#include "game/station/hud_reports.h"
#include "game/station/nav.h"
#include "game/station/verbal.h"
#include "game/station/verbal_menu.h"
#include "game/station/verbal_orders.h"
#include "game/station/verbal_prepare.h"
#include "game/station/verbal_tree.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace verbal_test {

namespace {

// Arguments of the orders that ran, in the order they ran. It sits at namespace scope because a
// menu item's handler is a plain function that gets nothing but its int32_t argument; SetUp
// empties it before each test.
std::vector<int> g_ran;

// Stands in for an order's action: records its argument and chooses an acknowledgement.
void recordOrder(int32_t argument)
{
    g_ran.push_back(argument);
    // The menu code logs the chosen name as "Playing verbal order file vweap03" and then clears
    // it. The tests look for that log text to tell a spoken order from a silent one.
    verbalSetAcknowledgement("vweap03");
}

// The item reached by following the digits from the top menu through the submenus as stored.
const MenuItem* walk(const char* digits)
{
    // Reads the global menus directly, so no preparation runs and a greyed item can still be
    // walked through. That lets the tree test go down "45923" although Security greys item 5 when
    // it is entered with keys.
    const Menu* menu = &verbalTopMenu;
    const MenuItem* item = nullptr;
    for (const char* d = digits; *d != '\0'; ++d) {
        // The last digit may land on an item without a submenu; a digit after that has nowhere to
        // go and gives null. An empty string also gives null.
        if (menu == nullptr) {
            return nullptr;
        }
        // Key '1' is slot 0 and '9' is slot 8, so the digits must lie in 1 to 9: a '0' would index
        // slot -1.
        item = &menu->items[*d - '1'];
        menu = item->submenu;
    }
    return item;
}

// Feeds the digits to the live menu one key at a time, so preparations, greying, the script hook
// and handlers all take part, unlike in walk(). Keys act relative to the menu open at that moment.
// Key 10 cannot be written as a digit; tests send it with verbalMenuKey(10).
void press(const char* digits)
{
    for (const char* d = digits; *d != '\0'; ++d) {
        verbalMenuKey(*d - '0');
    }
}

// The player's ship with a bridge screen carrying the verbal bar region; the fake clock at 10 s.
class VerbalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time stands still from here until a test moves it, so the time-outs can be checked to a
        // fraction of a second.
        testclock::install(10000);
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        g_ran.clear();
        // The menus are globals, and tests overwrite their handlers and display states. Rebuilding
        // the tree here and again in TearDown keeps one test's changes out of the next.
        verbalTreeReset();
        verbalMenuReset();
        verbalSetScriptHook(nullptr, 0);
        player = testship::makeShip(100.0f);
        ASSERT_NE(shipDefineScreen(player, "Fullview", nullptr), nullptr);
        // The keys need this region: with a current screen that lacks it, verbalMenuKey takes
        // nothing, as KeysThatDoNothing checks.
        ASSERT_EQ(shipSetBridgeInterface(player, "Fullview", "bar", 0, 0, 0, 640, 12, nullptr), 1);
        ASSERT_EQ(shipSetInterfaceRegion(player, "Fullview", "bar", 0, 0x2000, 0, nullptr), 1);
        shipSetPlayer(player);
    }
    void TearDown() override
    {
        verbalSetScriptHook(nullptr, 0);
        mainSetInSpace(0);
        // The player pointer is dropped before shipFreeAll, so that no global still points at the
        // ship once it is freed.
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        verbalTreeReset();
        verbalMenuReset();
        debug_set_output(nullptr);
        testclock::uninstall();
    }
    // Moves the clock and then runs one frame's update. Both are needed, since the passing of time
    // closes a menu at the update and not by itself.
    static void later(uint32_t ms)
    {
        testclock::advance(ms);
        verbalMenuUpdate();
    }
    // The full resting state. All four parts are checked because they change separately: after an
    // order the current menu is null rather than the top menu, and the phase and path stay set
    // until the time-out.
    static bool closed()
    {
        return verbalMenuCurrent() == &verbalTopMenu && verbalMenuPhase() == 0 && verbalMenuPath()[0] == '\0' &&
               verbalMenuIsOpen() == 0;
    }
    // Adds a top-level system to the player and stores it in the ship field the caller names, for
    // example &Ship::shields. The preparations find a system through that field, so a test that
    // skips this gets the "system missing" case.
    Resource* addSystem(const char* name, Resource* Ship::*field)
    {
        Resource* r = testship::addTop(player, name, 0.0f, 5, 10.0f);
        player->*field = r;
        return r;
    }
    // Gives the player a ship as target. The kind, the ship pointer and the general target pointer
    // are set together so that they agree, whichever of them a preparation reads.
    Ship* targetAnotherShip()
    {
        Ship* other = testship::makeShip(10.0f);
        player->targetKind = 1;
        player->targetShip = other;
        player->target = other;
        return other;
    }

    // Made anew in SetUp and freed by shipFreeAll in TearDown, so tests must not free it
    // themselves.
    Ship* player = nullptr;
};

// ---- Keys ----

TEST_F(VerbalTest, KeysWalkIntoSubmenusAndRunTheirPreparations)
{
    // Key 7 opens Weapons and key 4 opens Weapons Control inside it. Each submenu entered adds its
    // label and " - " to the path, and the code grows by a decimal digit: 7, then 7 * 10 + 4 = 74.
    press("74");
    EXPECT_EQ(verbalMenuCurrent(), &verbalWeaponsControlMenu);
    EXPECT_STREQ(verbalMenuPath(), "Weapons - Weapons Control - ");
    EXPECT_EQ(verbalMenuCode(), 74);
    EXPECT_EQ(verbalMenuIsOpen(), 1);
    EXPECT_EQ(verbalGetSpeaker(), 4) << "the weapons officer answers";
    // A ship without weapon banks: the preparation greyed every class.
    EXPECT_EQ(verbalWeaponsControlMenu.items[1].kind, kMenuUnavailable);
    EXPECT_EQ(verbalWeaponsControlMenu.items[1].displayState, kMenuGreyed);
}

TEST_F(VerbalTest, AnOrderRunsSpeaksAndTheNextKeyStartsAtTheTop)
{
    // The real handler is replaced so that the test sees the argument without the order acting on
    // the ship. It has to happen after SetUp, which rebuilds the tree.
    verbalStationMenu.items[0].handler = recordOrder;
    press("91");
    EXPECT_EQ(g_ran, std::vector<int>{2}) << "Goto Engineering carries station 2";
    // A finished order leaves no menu current, while phase 1 keeps its path on the bar. The path
    // ends with the order's label and has no trailing " - ".
    EXPECT_EQ(verbalMenuCurrent(), nullptr);
    EXPECT_EQ(verbalMenuPhase(), 1);
    EXPECT_STREQ(verbalMenuPath(), "Station - Goto Engineering");
    EXPECT_NE(testdebug::text.find("Playing verbal order file vweap03\n"), std::string::npos);
    EXPECT_EQ(verbalGetAcknowledgement(), nullptr);
    EXPECT_EQ(verbalGetSpeaker(), 0);

    // One second is inside the two an order stays up, so key 2 arrives while the old path still
    // shows. It must start over at the top: the code becomes 2, not 912.
    later(1000);
    verbalMenuKey(2);
    EXPECT_EQ(verbalMenuCurrent(), &verbalHelmMenu);
    EXPECT_STREQ(verbalMenuPath(), "Helm - ");
    EXPECT_EQ(verbalMenuCode(), 2);
}

TEST_F(VerbalTest, KeysThatDoNothing)
{
    // An order without a handler says so and leaves the menu where it was.
    verbalStationMenu.items[0].handler = nullptr;
    press("91");
    EXPECT_NE(testdebug::text.find("No function defined for this leaf.\n"), std::string::npos);
    EXPECT_EQ(verbalMenuCurrent(), &verbalStationMenu);
    EXPECT_EQ(verbalMenuPhase(), 0);

    // Greyed and empty slots ignore their keys: Security's "Beam Away Team to Target" is greyed on
    // entry, slot 8 of Security is empty.
    verbalMenuReset();
    // Key 4 opens Security and key 5 falls on slot 4, greyed by the preparation that has just run,
    // so the menu stays at Security and the path gains nothing.
    press("45");
    EXPECT_EQ(verbalMenuCurrent(), &verbalSecurityMenu);
    press("8");
    EXPECT_EQ(verbalMenuCurrent(), &verbalSecurityMenu);
    EXPECT_STREQ(verbalMenuPath(), "Security - ");

    // Without the bar region on the bridge screen, and without a player, no key is taken.
    verbalMenuReset();
    BridgeScreen* other = shipDefineScreen(player, "Bridge", nullptr);
    ASSERT_NE(other, nullptr);
    // Makes a screen without a "bar" region the current one. The player and the first screen still
    // exist, so the missing region alone must stop the key.
    player->screenSet->current = other;
    verbalMenuKey(7);
    EXPECT_TRUE(closed());
    shipSetPlayer(nullptr);
    verbalMenuKey(7);
    EXPECT_TRUE(closed());
}

// ---- Time-outs and closing ----

TEST_F(VerbalTest, AReportPageStaysSixteenSecondsAnOrderTwo)
{
    press("15");
    EXPECT_EQ(verbalMenuCurrent(), hudReportPage(kHudPageDamage));
    EXPECT_EQ(verbalMenuPhase(), 2);
    EXPECT_STREQ(verbalMenuPath(), "Engineer - Damage Report");
    // The two steps straddle the limit: 15900 ms is under 16000 and 15900 + 200 = 16100 is over
    // it. The order below does the same around 2000 ms with 1900 and 2100.
    later(15900);
    EXPECT_EQ(verbalMenuPhase(), 2) << "still up just before 16 s";
    later(200);
    EXPECT_TRUE(closed());

    verbalStationMenu.items[0].handler = recordOrder;
    press("91");
    later(1900);
    EXPECT_EQ(verbalMenuPhase(), 1);
    later(200);
    EXPECT_TRUE(closed());

    // A submenu left alone closes after 16 s too.
    press("2");
    later(15900);
    EXPECT_EQ(verbalMenuCurrent(), &verbalHelmMenu);
    later(200);
    EXPECT_TRUE(closed());
}

TEST_F(VerbalTest, KeyTenAndEscCloseAtTheNextFrame)
{
    press("7");
    // Key 10 and verbalMenuClose leave the menu open and ask for it to be closed; the next update
    // does it. A test that wants to start from the top again must therefore call verbalMenuUpdate
    // before pressing the next key.
    verbalMenuKey(10);
    EXPECT_EQ(verbalMenuIsOpen(), 1) << "closes at the update, not at the key";
    verbalMenuUpdate();
    EXPECT_TRUE(closed());

    verbalMenuKey(10);
    verbalMenuUpdate();
    EXPECT_TRUE(closed()) << "with the bar closed nothing changes";

    press("3");
    verbalMenuClose();
    verbalMenuUpdate();
    EXPECT_TRUE(closed());
}

// ---- The mission's veto ----

class VerbalHookTest : public VerbalTest {
protected:
    void SetUp() override
    {
        VerbalTest::SetUp();
        // Shutting down before the init gives every test a fresh interpreter, whatever state an
        // earlier test left it in.
        interpretShutdown();
        interpretInit();
    }
    void TearDown() override
    {
        // The hook is removed before its program is freed, so the menu code is not left holding a
        // dangling pointer. The base TearDown clears it again, harmlessly, for the tests without a
        // script.
        verbalSetScriptHook(nullptr, 0);
        // The program is null when hookAnswering was never reached or when the test has already
        // freed it.
        if (program != nullptr) {
            interpretFreeProgram(program);
        }
        interpretShutdown();
        VerbalTest::TearDown();
    }
    // Procedure 1 answers the literal.
    void hookAnswering(const std::string& answer)
    {
        std::vector<uint8_t> image;
        std::string error;
        // The answer is pasted in as assembler source, so "0" pushes an integer while "\"yes\"",
        // with its own quotes, pushes a string. The entry code is a bare halt, and the procedure
        // leaves with the pushed literal as its result.
        const std::string text = ".entry\n halt\n.proc hook 1\n push_base\n push " + answer + "\n leave\n";
        ASSERT_TRUE(scriptAssemble(text, &image, &error)) << error;
        program = interpretLoadProgramFromBuffer("hook.int", image.data(), static_cast<uint32_t>(image.size()));
        ASSERT_NE(program, nullptr);
        // Runs the entry code up to its halt before the procedure is installed as the hook.
        interpret(program, -1);
        verbalSetScriptHook(program, 1);
    }

    ScriptProgram* program = nullptr;
};

TEST_F(VerbalHookTest, AnOrderRunsOnlyWhenTheHookAnswersANonZeroInt)
{
    struct Case {
        const char* answer;
        bool runs;
    };
    // The string case shows that the type counts as well as the value: a non-empty string is still
    // a veto, and of these three answers just the integer 1 lets the order run.
    const Case cases[] = {{"0", false}, {"\"yes\"", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        hookAnswering(c.answer);
        // The reset must come before the handler is set, because rebuilding the tree would throw
        // recordOrder away again.
        verbalTreeReset();
        verbalMenuReset();
        verbalStationMenu.items[0].handler = recordOrder;
        g_ran.clear();
        testdebug::text.clear();
        press("91");
        EXPECT_EQ(g_ran.size(), c.runs ? 1u : 0u);
        EXPECT_EQ(testdebug::text.find("Playing verbal order file") != std::string::npos, c.runs);
        // No time passes before this update. An order that ran is within its two seconds and stays
        // on the bar, while a vetoed one closes at once.
        verbalMenuUpdate();
        EXPECT_EQ(closed(), !c.runs) << "a vetoed order's menu closes at the next frame";
        // Same order as in TearDown: hook first, then the program. Setting the pointer to null
        // afterwards keeps TearDown from freeing it twice.
        verbalSetScriptHook(nullptr, 0);
        interpretFreeProgram(program);
        program = nullptr;
    }
}

// ---- Whole codes ----

TEST_F(VerbalTest, MatchSpeedByCodeRunsSilentlyAndOnlyWithAShipTarget)
{
    mainSetInSpace(1);
    addSystem("Impulse", &Ship::impulse);
    // Code 247 is read as the keys 2, 4 and 7, so the order is slot 6 of the impulse speed menu.
    // It also needs the impulse system added above and, as the first call shows, a ship target.
    verbalImpulseSpeedMenu.items[6].handler = recordOrder;

    verbalOrderExecute(247);
    EXPECT_TRUE(g_ran.empty()) << "without a target the walk stops at the greyed item";

    targetAnotherShip();
    press("7");
    verbalOrderExecute(247);
    // The recorded 0 is the item's own argument. The vector holding one element is what proves
    // that the earlier call, made without a target, did not run.
    EXPECT_EQ(g_ran, std::vector<int>{0});
    EXPECT_NE(testdebug::text.find("Executing verbal order 247\n"), std::string::npos);
    EXPECT_EQ(testdebug::text.find("Playing verbal order file"), std::string::npos) << "nothing is spoken";
    // recordOrder did choose an acknowledgement, yet it has been dropped, so it cannot be spoken
    // later by an order given with keys.
    EXPECT_EQ(verbalGetAcknowledgement(), nullptr);
    EXPECT_EQ(verbalMenuCurrent(), &verbalWeaponsMenu) << "the open menu is left alone until the update";
    verbalMenuUpdate();
    EXPECT_TRUE(closed());

    // Out of space, or code 0, nothing runs.
    mainSetInSpace(0);
    verbalOrderExecute(247);
    mainSetInSpace(1);
    verbalOrderExecute(0);
    EXPECT_EQ(g_ran.size(), 1u);
}

// ---- The tree as built ----

TEST_F(VerbalTest, EveryHeadingReachesItsItemsWithTheirArguments)
{
    // One expected item per key sequence. Arguments are signed: "to Off" carries -1 and "Reverse
    // 1/4 Impulse" carries -25, while submenus may carry a value for the orders below them, such
    // as 64 for "Ventral (Bottom)".
    struct Case {
        const char* keys;
        const char* label;
        int32_t kind;
        int32_t argument;
    };
    // The kinds are those of the tree just after verbalTreeReset, before a preparation has fitted
    // it to a ship. "All Marines" has argument 0 here, for instance, and gets the real head count
    // when the menu is prepared.
    const Case cases[] = {
        {"1", "Engineer", kMenuSubmenu, 0},
        {"9", "Station", kMenuSubmenu, 0},
        {"11", "Activate Damage Control", kMenuOrder, 0},
        {"121", "to Off", kMenuOrder, -1},
        {"128", "to 50% Total Ship Power", kMenuOrder, 50},
        {"138", "Player Macro 8", kMenuOrder, 7},
        {"144", "Player Macro 4", kMenuOrder, 3},
        {"16", "Power Report", kMenuReport, 0},
        {"247", "Match Speed With Target", kMenuOrder, 0},
        {"246", "Reverse 1/4 Impulse", kMenuOrder, -25},
        {"253", "Full Reverse", kMenuOrder, 3},
        {"261", "Evasive Maeuvers", kMenuOrder, 0},
        {"33", "Order All Escorts", kMenuSubmenu, 10},
        {"34", "Hail Fleet Commander", kMenuUnavailable, 0},
        {"329", "Escort 9", kMenuSubmenu, 9},
        {"3296", "Cease fire", kMenuOrder, 10},
        {"459", "All Marines", kMenuSubmenu, 0},
        {"4594", "Transporters", kMenuOrder, 9},
        {"45923", "Auxilliary", kMenuOrder, 5},
        {"514", "Medical Emergency", kMenuOrder, 3},
        {"654", "Long", kMenuOrder, 3},
        {"685", "Magnify 600%", kMenuOrder, 5},
        {"692", "Bore-Sight", kMenuOrder, 1},
        {"727", "Ventral (Bottom)", kMenuSubmenu, 64},
        {"7274", "Overload 150%", kMenuOrder, 150},
        {"7456", "Port and Starboard", kMenuSubmenu, 10},
        {"74561", "Offline", kMenuOrder, 0},
        {"782", "Bore-sight", kMenuOrder, 2},
        {"79", "Switch to Gunnery Chair", kMenuOrder, 0},
        {"828", "Advanced Weapon", kMenuOrder, 9},
        {"83", "Lock Target", kMenuOrder, 0},
        {"863", "Neutral Ships", kMenuOrder, 5},
        {"865", "All Ships and Objects", kMenuOrder, 0},
        {"99", "Goto Damage Control", kMenuOrder, 3},
        {"92", "Goto Helm", kMenuOrder, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const MenuItem* item = walk(c.keys);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->label, c.label);
        EXPECT_EQ(item->kind, c.kind);
        EXPECT_EQ(item->argument, c.argument);
        // As built, an item is greyed exactly when it is unavailable; a mark for the current
        // setting comes from preparations and must not appear yet.
        EXPECT_EQ(item->displayState, c.kind == kMenuUnavailable ? kMenuGreyed : kMenuPlain);
    }
    // Shared menus: every escort and "Order All Escorts" lead to one order menu.
    EXPECT_EQ(walk("321")->submenu, &verbalEscortOrdersMenu);
    EXPECT_EQ(walk("33")->submenu, &verbalEscortOrdersMenu);
    EXPECT_EQ(walk("722")->submenu, walk("727")->submenu);
}

// ---- Preparation ----

TEST_F(VerbalTest, ShieldFacingsAndTheLevelOfTheAftFacing)
{
    Resource* shields = addSystem("Shields", &Ship::shields);
    Resource* facings[4];
    const char* names[4] = {"ShieldFore", "ShieldAft", "ShieldPort", "ShieldStarboard"};
    for (int i = 0; i < 4; ++i) {
        // The facings are sub-systems of the shields, found under these names. All four exist, so
        // their items open, while the last two slots of the menu stay unavailable.
        facings[i] = testship::addSub(shields, names[i], 0.0f, 5, 10.0f);
    }
    // Low power 10, high power 110: 55 lies past 0.24 and before 0.49 of the way.
    facings[1]->currentPower = 55.0f;
    press("72");
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(verbalShieldsControlMenu.items[i].kind, i < 5 ? kMenuSubmenu : kMenuUnavailable) << i;
    }
    press("3");
    EXPECT_EQ(verbalMenuCurrent(), &verbalShieldLevelsMenu);
    // The aft facing is (55 - 10) / (110 - 10) = 0.45 of the way up, which falls in the band from
    // 0.24 to 0.49 and marks slot 2 alone.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(verbalShieldLevelsMenu.items[i].displayState, i == 2 ? kMenuCurrent : kMenuPlain) << i;
    }
    verbalShieldLevelsMenu.items[3].handler = recordOrder;
    press("4");
    // The facing and the level travel in one number: the facing's argument 4 in the low 16 bits
    // and the level's 150 above them, 4 + 150 * 65536 = 9830404. The level menu is shared by the
    // facings, so the order could not tell them apart from the level's own argument.
    EXPECT_EQ(g_ran, std::vector<int>{4 + 150 * 65536}) << "aft facing, Overload 150%";
}

TEST_F(VerbalTest, EachOutSystemDestinationLeadsToTheWarpFactors)
{
    ASSERT_EQ(navObjectiveAdd(player, "away", "Away", "Away", kNavSystem, 0, 0, 0), 1);
    ASSERT_EQ(navObjectiveAdd(player, "far", "Far", "Far", kNavSystem, 0, 0, 0), 1);
    verbalWarpFactorMenu.items[4].handler = recordOrder;
    press("21");
    ASSERT_EQ(verbalMenuCurrent(), hudReportPage(kHudPageOutSystem));
    // The out-system page lists the objectives in the order they were added, so key 2 picks "Far".
    // It is remembered by its zero-based index, 1, because the warp factor menu that follows is
    // the same for every destination.
    press("2");
    EXPECT_EQ(verbalMenuCurrent(), &verbalWarpFactorMenu);
    EXPECT_EQ(hudRememberedDestination(), 1);
    press("5");
    EXPECT_EQ(g_ran, std::vector<int>{5});
    EXPECT_STREQ(verbalMenuPath(), "Helm - Warp Out-System - Far - Warp 5");
    // The objectives were added to the player by this test and are freed while the ship still
    // exists.
    navObjectivesFree(player);
}

TEST_F(VerbalTest, EscortsByNameAndTheSquadron)
{
    const char* names[3] = {"TVS Kite", "TVS Wren", "TVS Lark"};
    for (const char* name : names) {
        Ship* escort = testship::makeShip(10.0f);
        std::snprintf(escort->name, sizeof escort->name, "%s", name);
        ASSERT_NE(shipAttachEscort(player, escort), nullptr);
    }
    press("32");
    // A reference to the global menu, not a copy, so the checks further down see what the second
    // preparation writes into it.
    const Menu& menu = verbalOrderEscortMenu;
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(menu.items[i].label, names[i]);
        EXPECT_EQ(menu.items[i].kind, kMenuSubmenu);
    }
    // Slots without an escort keep their numbered label, "Escort 4" for slot 3 up to "Escort 9"
    // for slot 8, and are greyed.
    for (int i = 3; i < 9; ++i) {
        EXPECT_EQ(menu.items[i].label, "Escort " + std::to_string(i + 1));
        EXPECT_EQ(menu.items[i].kind, kMenuUnavailable);
    }
    verbalEscortOrdersMenu.items[0].handler = recordOrder;
    press("21");
    EXPECT_EQ(g_ran, std::vector<int>{10}) << "an order to one escort goes to them all";

    // A carrier whose fighters are all lost greys the squadron.
    Ship* fighter = testship::makeShip(1.0f);
    fighter->flags |= 0x20000;  // destroyed
    // The array belongs to this test, while the fighter in it is on the ship list like the ships
    // made by the fixture. That is why the array is freed by hand below and the fighter is not.
    player->fighters = static_cast<Ship**>(std::calloc(1, sizeof(Ship*)));
    player->fighters[0] = fighter;
    player->fighterCount = 1;
    // Twenty seconds is past both time-outs, so the menu closes and "32" starts at the top,
    // running the escort preparation again with the fighters present.
    later(20000);
    press("32");
    EXPECT_STREQ(menu.items[8].label, "Fighter Squadron");
    EXPECT_EQ(menu.items[8].submenu, &verbalSquadronMenu);
    EXPECT_EQ(menu.items[8].kind, kMenuUnavailable);
    std::free(player->fighters);
    // Pointer and count are cleared together, so shipFreeAll in TearDown does not meet the freed
    // array.
    player->fighters = nullptr;
    player->fighterCount = 0;
    fighter->flags &= ~0x20000u;  // so that the list frees it
}

TEST_F(VerbalTest, OnOffItemsFollowTheirSystems)
{
    // Science: the sensor array missing, ECM on; scan target always greyed.
    Resource* ecm = addSystem("ECM", &Ship::ecm);
    ecm->flags |= kResOn;
    press("6");
    EXPECT_STREQ(verbalScienceMenu.items[0].label, "Activate Sensor Array");
    EXPECT_EQ(verbalScienceMenu.items[0].kind, kMenuUnavailable);
    // The label names the change the key would make and the argument reports the present state: a
    // system that is on reads "Deactivate" with 1, and one that is off reads "Activate" with 0. A
    // missing or destroyed system reads "Activate" and is greyed.
    EXPECT_STREQ(verbalScienceMenu.items[2].label, "Deactivate ECM");
    EXPECT_EQ(verbalScienceMenu.items[2].argument, 1);
    EXPECT_EQ(verbalScienceMenu.items[5].kind, kMenuUnavailable);

    // Security: its system off, the transporter destroyed; the away-team items always greyed.
    Resource* security = addSystem("Security", &Ship::security);
    security->flags &= ~kResOn;
    addSystem("Transporter", &Ship::transporter)->flags |= kResDestroyed;
    // Back to the top without waiting for a time-out. Otherwise the 4 would be taken as a key of
    // the Science menu that is still open.
    verbalMenuKey(10);
    verbalMenuUpdate();
    press("4");
    EXPECT_STREQ(verbalSecurityMenu.items[0].label, "Activate Security Systems");
    EXPECT_EQ(verbalSecurityMenu.items[0].kind, kMenuOrder);
    EXPECT_EQ(verbalSecurityMenu.items[0].argument, 0);
    EXPECT_STREQ(verbalSecurityMenu.items[2].label, "Activate Transporters");
    EXPECT_EQ(verbalSecurityMenu.items[2].kind, kMenuUnavailable);
    EXPECT_EQ(verbalSecurityMenu.items[4].kind, kMenuUnavailable);
    EXPECT_EQ(verbalSecurityMenu.items[5].kind, kMenuUnavailable);
    EXPECT_EQ(verbalGetSpeaker(), 8);
}

TEST_F(VerbalTest, PowerShareSickBayAndMarinesMarkTheirSlots)
{
    // 7 of 100 generated: the "to 5%" slot.
    addSystem("Scanners", &Ship::scanners)->desiredOutput = 7.0f;
    press("62");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(verbalPowerSensorsMenu.items[i].displayState, i == 2 ? kMenuCurrent : kMenuPlain) << i;
    }

    // A sick bay asked for nothing (below its low power of 10) marks "Off" alone.
    addSystem("Medical", &Ship::medical);
    verbalMenuKey(10);
    verbalMenuUpdate();
    press("51");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(verbalSickBayMenu.items[i].displayState, i == 0 ? kMenuCurrent : kMenuPlain) << i;
    }
}

TEST_F(VerbalTest, MarineCountsOfferWhatTheSecurityTeamHolds)
{
    player->crew = peopleNew();
    BoardingParty* marines = marinesNewRecord(addSystem("Security", &Ship::security));
    ASSERT_NE(marines, nullptr);
    PeopleSetQuantity(marines->group, 0, 12);
    // The Security menu greys this item; its preparation is reached directly.
    verbalPrepareBeamAway(0);
    const Menu& menu = verbalBeamAwayMenu;
    EXPECT_EQ(menu.items[8].kind, kMenuSubmenu);
    EXPECT_EQ(menu.items[8].argument, 12) << "All Marines";
    // With 12 marines the first two of the fixed sizes can be met and the six after them cannot.
    // "All Marines" gets the whole 12 as its argument in place of the 0 it is built with.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(menu.items[i].kind, i < 2 ? kMenuSubmenu : kMenuUnavailable) << menu.items[i].label;
    }
}

TEST_F(VerbalTest, TheSettingInForceIsTheOneMarked)
{
    // The setting is a pointer to a Ship member, so one loop can cover unrelated fields. The slot
    // is counted from 1, as on the keys.
    struct Case {
        const char* keys;
        int32_t Ship::*setting;
        int32_t value;
        const Menu* menu;
        int slot;
    };
    // Slots do not follow the values: targeting mode 5 is slot 3 and mode 0 is slot 5, matching
    // the arguments of "Neutral Ships" and "All Ships and Objects". A preparation that used the
    // value as an index would fail here.
    const Case cases[] = {
        {"86", &Ship::targetingMode, 5, &verbalTargetingListMenu, 3},
        {"86", &Ship::targetingMode, 4, &verbalTargetingListMenu, 4},
        {"86", &Ship::targetingMode, 0, &verbalTargetingListMenu, 5},
        {"65", &Ship::scanRange, 3, &verbalSensorRangeMenu, 4},
        {"26", &Ship::helmOrder, 2, &verbalHelmStandingOrdersMenu, 3},
        {"85", &Ship::fireMode, 1, &verbalTargetStandingOrdersMenu, 2},
        {"69", &Ship::radarStyle, 1, &verbalSensorModeMenu, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " = " + std::to_string(c.value));
        // The value has to be in place before the keys are pressed, because the mark is set by the
        // preparation that runs on entering the menu.
        player->*c.setting = c.value;
        verbalMenuKey(10);
        verbalMenuUpdate();
        press(c.keys);
        ASSERT_EQ(verbalMenuCurrent(), c.menu);
        // Tests both directions at once: the expected slot is marked, and none of the other four
        // is.
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(c.menu->items[i - 1].displayState == kMenuCurrent, i == c.slot) << i;
        }
    }
}

TEST_F(VerbalTest, ACelestialTargetListsItsParts)
{
    Ship* body = targetAnotherShip();
    body->flags2 |= kShip2Celestial;
    Resource* parts = testship::addTop(body, "PlanetTargets", 0.0f);
    body->planetTargets = parts;
    const char* names[4] = {"North Pole", "Equator", "South Pole", "Ring"};
    for (const char* name : names) {
        testship::addSub(parts, name, 0.0f);
    }
    press("82");
    const Menu& menu = verbalSubsystemMenu;
    EXPECT_STREQ(menu.items[0].label, "None");
    EXPECT_EQ(menu.items[0].displayState, kMenuCurrent);
    // "None" takes slot 0, so part i stands in slot i + 1 but keeps i as its argument: "South
    // Pole" is slot 3 with argument 2. The slots left over after four parts are empty rather than
    // greyed.
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(menu.items[i + 1].label, names[i]);
        EXPECT_EQ(menu.items[i + 1].kind, kMenuOrder);
        EXPECT_EQ(menu.items[i + 1].argument, i);
    }
    for (int i = 5; i < 9; ++i) {
        EXPECT_EQ(menu.items[i].kind, kMenuEmpty) << i;
    }
}

TEST_F(VerbalTest, TheFleetCommanderNamesTheHailItem)
{
    verbalSetFleetCommander("TVS Admiral", "Hail Admiral Tessar");
    EXPECT_STREQ(verbalCommMenu.items[3].label, "Hail Admiral Tessar");
    EXPECT_EQ(verbalCommMenu.items[3].kind, kMenuOrder);
    // Null for both names takes the commander away again: the built label returns, the item is
    // greyed and no target is left.
    verbalSetFleetCommander(nullptr, nullptr);
    EXPECT_STREQ(verbalCommMenu.items[3].label, "Hail Fleet Commander");
    EXPECT_EQ(verbalCommMenu.items[3].kind, kMenuUnavailable);
    EXPECT_EQ(verbalFleetCommanderTarget(), nullptr);
}

// ---- Drawing ----

constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};
// Which channels a pixel lights (the block glyphs are drawn below full intensity).
constexpr int kRed = 4;
constexpr int kGreen = 2;
constexpr int kBlue = 1;
constexpr int kWhite = 7;
// Reduces an RGB565 pixel to a mask of the channels that are not zero, whatever their strength:
// 0xF800 gives 4 for red, 0x07E0 gives 2 for green, and black gives 0.
int channels(uint16_t p)
{
    return ((p >> 11) != 0 ? kRed : 0) | (((p >> 5) & 63) != 0 ? kGreen : 0) | ((p & 31) != 0 ? kBlue : 0);
}

// Adds a back buffer that can be read, and a palette in which the states under test have clearly
// different channels, so a colour check tells which state was drawn.
class VerbalDrawTest : public VerbalTest {
protected:
    void SetUp() override
    {
        VerbalTest::SetUp();
        ASSERT_TRUE(screen.open(testtmp::freshDir("verbaldraw"), {10}));
        hudSetRampFormat(kRgb565);
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        hudSetEntryColor(74, 1.0f, 0.0f, 0.0f, 1.0f);  // plain
        hudSetEntryColor(75, 0.0f, 1.0f, 0.0f, 1.0f);  // current, path
        hudSetEntryColor(5, 0.0f, 0.0f, 1.0f, 1.0f);   // greyed
        hudSetEntryColor(31, 1.0f, 1.0f, 1.0f, 1.0f);  // first flash step
        hudSetEntryColor(34, 0.0f, 0.0f, 1.0f, 1.0f);  // fourth flash step
        screen.clear();
    }
    void TearDown() override
    {
        screen.close();
        VerbalTest::TearDown();
    }
    // The channels of the first ink in the rows [y, y + 5) from x on, or 0.
    int inkFrom(int x, int y) const
    {
        // Goes column by column, so the answer is the leftmost ink even if a lower row holds it.
        // Five rows are fewer than the spacing of 10 between menu lines, which keeps neighbouring
        // lines out of the result.
        for (int cx = x; cx < 640; ++cx) {
            for (int cy = y; cy < y + 5; ++cy) {
                const uint16_t p = screen.pixel(cx, cy);
                if (p != 0) {
                    return channels(p);
                }
            }
        }
        return 0;
    }

    hudtest::Screen screen;
};

TEST_F(VerbalDrawTest, LinesTakeTheColourOfTheirState)
{
    press("7");  // Weapons: no shields, so "Raise Shields" is greyed
    // Set by hand after the preparation has run, so that one menu shows a greyed, a current and a
    // plain line next to each other.
    verbalWeaponsMenu.items[1].displayState = kMenuCurrent;
    ASSERT_EQ(verbalWeaponsMenu.items[0].displayState, kMenuGreyed);
    // Drawing happens between lock and unlock, and the pixels are read back after the unlock.
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    verbalMenuDrawLines(nullptr, 300, 100, 300, 100);
    d3d_UnlockBuffer();
    // Nine lines end at the bottom: line i at 100 + 100 - 90 + 10 (i - 1); the rows just below a
    // line's top belong to it alone.
    EXPECT_EQ(inkFrom(300, 110 + 5), kBlue) << "greyed";
    EXPECT_EQ(inkFrom(300, 120 + 5), kGreen) << "current setting";
    EXPECT_EQ(inkFrom(300, 130 + 5), kRed) << "plain";
    EXPECT_EQ(screen.inked(0, 0, 640, 105), 0) << "nothing above the first line";
    // Every label starts 15 pixels in, the number before it.
    for (int y : {115, 125, 135}) {
        // Column 314 must be blank and column 315 inked, which pins the label's left edge to 300 +
        // 15 exactly. The number's ink lies to the left of x = 300, so the colour checks above,
        // which start at 300, see the label alone.
        EXPECT_EQ(screen.inked(314, y, 315, y + 5), 0) << y;
        EXPECT_GT(screen.inked(315, y, 316, y + 5), 0) << y;
        EXPECT_GT(screen.inked(280, y, 300, y + 5), 0) << y;
    }

    // Greyed items ignore their key.
    verbalMenuKey(1);
    EXPECT_EQ(verbalMenuCurrent(), &verbalWeaponsMenu);
}

TEST_F(VerbalDrawTest, TheBarShowsOfficersThenTheFlashingPath)
{
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    verbalMenuDraw(nullptr, 0, 300, 630, 14);
    d3d_UnlockBuffer();
    // Nine cells of 70: each officer's text inside its own cell.
    for (int i = 0; i < 9; ++i) {
        EXPECT_GT(screen.inked(i * 70, 300, i * 70 + 70, 314), 0) << i;
        EXPECT_EQ(inkFrom(i * 70, 300 + 5), kRed) << i;
    }

    // A region lower than the font draws nothing.
    screen.clear();
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    // One row less than the 14 that worked above, which makes 14 the smallest height that draws.
    verbalMenuDraw(nullptr, 0, 300, 630, 13);
    d3d_UnlockBuffer();
    EXPECT_EQ(screen.inked(0, 290, 640, 330), 0);

    // The path of an order flashes through slots 31..38 at 20 steps a second.
    verbalStationMenu.items[0].handler = recordOrder;
    press("91");
    struct Step {
        uint32_t ms;
        int colour;
    };
    // Each step lasts 50 ms and eight slots make a cycle of 400 ms. 20000 / 50 = 400, and 400 mod
    // 8 = 0 gives slot 31, white; 20175 / 50 rounds down to 403, and 403 mod 8 = 3 gives slot 34,
    // blue.
    for (const Step& s : {Step{20000, kWhite}, Step{20175, kBlue}}) {
        // The clock is set without an update, so the order given at 10 s is still on the bar,
        // although its two seconds are long over.
        testclock::set(s.ms);
        screen.clear();
        ASSERT_EQ(d3d_LockBuffer(0), 1);
        verbalMenuDraw(nullptr, 0, 300, 630, 14);
        d3d_UnlockBuffer();
        EXPECT_EQ(inkFrom(0, 300 + 5), s.colour) << s.ms;
    }
}

}  // namespace

}  // namespace verbal_test
