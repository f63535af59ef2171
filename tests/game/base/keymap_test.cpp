/*
 * Follows a key from the data files to its effect in the game. The function file yields a numbered
 * list of items, a key map file binds those item numbers to entries of the key table, and
 * keyDispatch runs the bound function on each pass. Map files refer to items by their position in
 * the list, so every test reads the function file first. Effects are observed on a static player
 * ship, the camera look mode and the collected debug text; the clock and the keyboard device are
 * driven by hand.
 */
#include "game/base/keymap.h"

#include "game/base/clock.h"
#include "game/shell/key.h"
#include "game/shell/keyfunc.h"
#include "game/shell/main.h"
#include "game/base/misc.h"
#include "game/ship/ship.h"
#include "tests/support/fake_clock.h"
#include "zwk/db.h"
#include "host/host_input.h"
#include "zwk/debug.h"
#include "zwk/dinput.h"
#include "zwk/input.h"
#include "zwk/kb.h"
#include "zwk/winmain.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace keymap_test {

namespace fs = std::filesystem;

namespace {

std::string g_debug;
Ship g_ship{};

// Ends each message with a newline so that several reports can be compared as one block of text.
int capture(const char* text)
{
    g_debug += text;
    g_debug += '\n';
    return 0;
}

const char* const kFunctions = "# Controls screen layout\n"
                               "Comment \"Weapons\" 10 20\n"
                               "Function \"Fire primary\" 10 40 100 12 FirePrimary   # held\n"
                               "Function \"Chase view\" 10 60 100 12 chasecamera\n"
                               "Function \"Match speed\" 10 80 100 12 vb12\n"
                               "Function \"Broken\" 10 100 100 12 NoSuchThing\n"
                               "Button \"Odd\" 1 2\n"
                               "Function \"Short\" 10 120\n"
                               "\n"
                               "Function \"Sensors\" 10 140 100 12 CycleSensorRange\n";

class KeymapTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = testtmp::freshDir("keymap");
        mainInstallDriverServices();
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        debug_set_output(capture);
        g_ship = Ship{};
        shipSetPlayer(&g_ship);
        cameraSetLookMode(0);
        keyfuncReset();
        // Only what the test itself reports: the first player ship enters space on the way.
        g_debug.clear();
        // The file is only written here and not yet read, so a test can overwrite it with a
        // changed version before it calls keymapReadFunctions.
        write("keyfuncs.dat", kFunctions);
    }
    void TearDown() override
    {
        keymapShutdown();
        shipSetPlayer(nullptr);
        cameraSetLookMode(0);
        db_shutdown();
        debug_set_output(nullptr);
    }
    void write(const char* name, const std::string& text)
    {
        std::ofstream((dir / name).string(), std::ios::binary) << text;
    }
    std::string read(const char* name)
    {
        std::ifstream in((dir / name).string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(KeymapTest, ReadsTheFunctionItemsAndReportsBadLines)
{
    ASSERT_EQ(keymapReadFunctions("keyfuncs.dat"), 5);
    struct Expected {
        const char* name;
        int x, y, width, height;
        uint32_t type;
        int argument;
    };
    // A comment item has no size, type, argument or function. For the named functions the argument
    // is the identifier's number, found without regard to case (chasecamera gives 23). In vb12 the
    // digits themselves are the argument, and the item runs keyVerbalOrder.
    const Expected expected[] = {
        {"Weapons", 10, 20, 0, 0, 0, -1},       {"Fire primary", 10, 40, 100, 12, 1 | kKeymapHeld, 0},
        {"Chase view", 10, 60, 100, 12, 1, 23}, {"Match speed", 10, 80, 100, 12, 1, 12},
        {"Sensors", 10, 140, 100, 12, 1, 18},
    };
    for (int i = 0; i < 5; ++i) {
        const KeymapItem* item = keymapGetItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->name, expected[i].name);
        EXPECT_EQ(item->x, expected[i].x) << i;
        EXPECT_EQ(item->y, expected[i].y) << i;
        EXPECT_EQ(item->width, expected[i].width) << i;
        EXPECT_EQ(item->height, expected[i].height) << i;
        EXPECT_EQ(item->type, expected[i].type) << i;
        EXPECT_EQ(item->argument, expected[i].argument) << i;
        // Reading the functions binds nothing; keys are assigned when a key map is read.
        EXPECT_EQ(item->key, -1);
        EXPECT_EQ(item->function == nullptr, i == 0);
    }
    EXPECT_EQ(keymapGetItem(3)->function, keyVerbalOrder);
    EXPECT_EQ(g_debug, "Syntax error in keyfuncs.dat, line 1.\n"
                       "Error determining function in keyfuncs.dat, line 6.\n"
                       "Invalid specifier in keyfuncs.dat, line 7.\n"
                       "Syntax error in keyfuncs.dat, line 8.\n"
                       "Syntax error in keyfuncs.dat, line 9.\n");

    g_debug.clear();
    EXPECT_EQ(keymapReadFunctions("missing.dat"), -1);
    EXPECT_EQ(g_debug, "Unable to open missing.dat.\n");
    EXPECT_EQ(keymapItemCount(), 5) << "the earlier items stay";
}

TEST_F(KeymapTest, KeyMapsRoundTripAndApplyInFileOrder)
{
    ASSERT_EQ(keymapReadFunctions("keyfuncs.dat"), 5);
    // After the header, each line holds an item number and a key table entry, separated by a tab
    // or by spaces. Four lines here must be passed over without failing the read: entry 79 is past
    // the end of the table, item 9 is past the five that were read, -1 is no item, and the last is
    // not a pair of numbers.
    write("default.kmf", "***   Created by QV - do not modify!!!\n1\t27\n2 2\n3\t78\n4   79\n9 5\n-1 4\nrubbish\n");
    ASSERT_EQ(keymapRead("default.kmf"), 0);
    const KeymapKey* keys = keymapKeys();
    EXPECT_EQ(keys[27].item, 1);
    EXPECT_STREQ(keys[27].name, "LSHIFT");
    EXPECT_EQ(keys[2].item, 2);
    EXPECT_EQ(keys[78].item, 3);
    EXPECT_STREQ(keys[78].name, "HATL");
    EXPECT_EQ(keymapGetItem(4)->key, -1) << "entry 79 does not exist";

    ASSERT_EQ(keymapWrite("custom.kmf"), 0);
    // Writing goes by item, not by key: every item gets a line in list order, with -1 where it has
    // no key, including the comment item 0. Item 4 shows that its rejected entry 79 left nothing
    // behind.
    EXPECT_EQ(read("custom.kmf"), "***   Created by QV - do not modify!!!\n0\t-1\n1\t27\n2\t2\n3\t78\n4\t-1\n");

    // A later file replaces every assignment; within a file the later line takes the entry.
    write("custom.kmf", "header\n4 2\n0 2\n");
    ASSERT_EQ(keymapRead("custom.kmf"), 0);
    // The two directions can disagree: both items name entry 2 as their key, but the entry points
    // back only to item 0, the one assigned last.
    EXPECT_EQ(keys[2].item, 0);
    EXPECT_EQ(keymapGetItem(4)->key, 2) << "the earlier item keeps the entry as its key";
    EXPECT_EQ(keys[27].item, -1);
    EXPECT_EQ(keymapGetItem(1)->key, -1);

    write("empty.kmf", "***   Created by QV - do not modify!!!\n");
    // Old assignments are dropped even when the file has no lines to replace them, so a map with
    // just a header unbinds everything.
    ASSERT_EQ(keymapRead("empty.kmf"), 0);
    for (int i = 0; i < kKeymapKeys; ++i) {
        EXPECT_EQ(keys[i].item, -1);
    }
    g_debug.clear();
    EXPECT_EQ(keymapRead("absent.kmf"), -1);
    EXPECT_EQ(g_debug, "Unable to open absent.kmf for reading.\n");
}

TEST_F(KeymapTest, FindsKeysAndItemsByName)
{
    ASSERT_EQ(keymapReadFunctions("keyfuncs.dat"), 5);
    // Key names are matched without regard to case; the table itself spells this one HATL.
    EXPECT_EQ(keymapFindKey("hatl"), 78);
    EXPECT_EQ(keymapFindKey("\""), 42);
    EXPECT_EQ(keymapFindKey("F9"), -1);
    EXPECT_EQ(keymapFindItem("CHASECAMERA"), 2);
    EXPECT_EQ(keymapFindItem("PitchUp"), -1) << "an identifier without an item";
    EXPECT_EQ(keymapFindItem("Nonsense"), -1);
    EXPECT_EQ(keymapFindItem("Decelerate"), -1) << "the verbal item's argument 12 is an order, not identifier 12";
    g_debug.clear();
    keyListAvailableFunctions();
    EXPECT_EQ(g_debug.find("Available key function:  FirePrimary.\n"), 0u);
    EXPECT_NE(g_debug.find("Available key function:  ExternalZoomOut.\n"), std::string::npos);
}

TEST_F(KeymapTest, KeyPressesReachTheirFunctionsThroughTheDispatch)
{
    // Pitch up in the place of Fire primary: its effect shows on the player ship.
    std::string functions = kFunctions;
    // The lengths 14 and 11 are those of the replaced texts, the first with its quotes. The quoted
    // name is \"Fire primary\" with a space, so the second search finds the identifier and not the
    // label.
    functions.replace(functions.find("\"Fire primary\""), 14, "\"Pitch up\"");
    functions.replace(functions.find("FirePrimary"), 11, "PitchUp");
    write("keyfuncs.dat", functions);
    ASSERT_EQ(keymapReadFunctions("keyfuncs.dat"), 5);
    // Pitch up (held) on LSHIFT, Chase view on "C", Match speed on ENTER, Sensors (not held)
    // on RSHIFT, which has no character.
    write("custom.kmf", "h\n1 27\n2 2\n3 48\n4 50\n");
    ASSERT_EQ(keymapRead("custom.kmf"), 0);

    testclock::install(1000);
    timeReset();
    keyboard_stop();
    ASSERT_EQ(keyboard_start(), 0);
    mainResetFrameClock();  // frames of 10 ms
    // The fixture leaves the ship zeroed. With an acceleration of 1 and frames of 10 ms, one pass
    // of pitch changes the velocity by 0.01, far below the limit of 10.
    g_ship.maxAngularAcceleration[0] = 1.0f;
    g_ship.maxAngularVelocity[0] = 10.0f;
    keyInitFunctions();
    keyfuncInstall();
    keyResetSets();
    miscResetInput();

    // One call stands for one frame: the clock moves on, then the dispatch gets a character code,
    // or -1 when no character was typed and only held keys can act.
    const auto pass = [](int code) {
        testclock::advance(1);
        keyDispatch(code);
    };
    pass('c');
    EXPECT_EQ(cameraGetLookMode(), 2);
    pass('C');
    EXPECT_EQ(cameraGetLookMode(), 0);
    // ENTER reaches the verbal order of item 3, which must leave the ship's rotation alone.
    pass(10);
    EXPECT_EQ(g_ship.angularVelocity[0], 0.0f);

    keyboard_feed_scancode(42);  // left Shift down
    pass(-1);
    // Two passes without a typed character give 2 x -0.01 = -0.02, so the key's state drives the
    // item and not a queued press. The single pass after the release takes 0.01 back.
    pass(-1);
    EXPECT_NEAR(g_ship.angularVelocity[0], -0.02f, 1e-6f) << "a held item runs on every pass";
    keyboard_feed_scancode(42 | 0x80);
    pass(-1);
    EXPECT_NEAR(g_ship.angularVelocity[0], -0.01f, 1e-6f) << "released: the pitch is damped";

    // The cheat menu's item 1 (Toggle camera) through key function 1 bound in the set.
    keyInstallBinding(keyTopSet(), 'x', 1);
    EXPECT_EQ(keyShipConnect(), 1);
    pass('x');
    EXPECT_EQ(keyShipConnect(), 0);

    keyShutdown();
    keyboard_stop();
    testclock::uninstall();
}

// A key held down as the game keys come back (the loading pause of a flight's start ends with
// them) acts as held at once: pressed before the pause, or during it while the keyboard was
// suspended. A key released meanwhile, or one a full flush forgot, does not.
TEST_F(KeymapTest, AKeyHeldAcrossThePauseActsAsHeld)
{
    std::string functions = kFunctions;
    functions.replace(functions.find("\"Fire primary\""), 14, "\"Pitch up\"");
    functions.replace(functions.find("FirePrimary"), 11, "PitchUp");
    write("keyfuncs.dat", functions);
    ASSERT_EQ(keymapReadFunctions("keyfuncs.dat"), 5);
    write("custom.kmf", "h\n1 27\n");  // Pitch up (held) on LSHIFT
    ASSERT_EQ(keymapRead("custom.kmf"), 0);

    testclock::install(1000);
    timeReset();
    host_input_reset();
    dinput_start();
    input_build_key_table(0);
    // This flag is shared by the whole process, so its earlier value is kept and put back at the
    // end for the tests that follow.
    const int32_t wasActive = app_state.active;
    app_state.active = 1;
    keyboard_stop();
    ASSERT_EQ(keyboard_start(), 0);
    mainResetFrameClock();
    g_ship.maxAngularAcceleration[0] = 1.0f;
    g_ship.maxAngularVelocity[0] = 10.0f;
    keyInitFunctions();
    keyfuncInstall();
    keyResetSets();
    miscResetInput();

    // This is the keyboard's scan code. The 27 in the key map above is the key table entry for the
    // same key, a separate numbering.
    constexpr uint8_t kLeftShift = 42;
    // Says when the key goes down or up relative to the pause, which runs from keyEnableInput(0)
    // to keyEnableInput(1). The two KeysBackFirst values also call keyEnableGameKeys inside the
    // pause.
    enum When {
        kBefore,
        kDuring,
        kPressedAndReleasedDuring,
        kBeforeThenFullFlush,
        kReleasedDuringKeysBackFirst,
        kBeforeKeysBackFirst,
    };
    struct Case {
        const char* what;
        When when;
        bool held;
    };
    const Case cases[] = {
        {"pressed before the pause", kBefore, true},
        {"pressed while suspended", kDuring, true},
        {"pressed and released while suspended", kPressedAndReleasedDuring, false},
        {"forgotten by a full flush", kBeforeThenFullFlush, false},
        // The game keys come back while the keyboard is still suspended (the load sets them up):
        // the release waiting in the device is read then, and a key still down stays held.
        {"released while suspended, game keys back first", kReleasedDuringKeysBackFirst, false},
        {"pressed before, game keys back while suspended", kBeforeKeysBackFirst, true},
    };
    for (const Case& c : cases) {
        // The cases share one ship, so each has to start from rest for the -0.02 below to measure
        // its own two passes.
        g_ship.angularVelocity[0] = 0.0f;
        if (c.when == kBefore || c.when == kBeforeThenFullFlush || c.when == kReleasedDuringKeysBackFirst ||
            c.when == kBeforeKeysBackFirst) {
            // The press is pumped through before the pause starts, so the keyboard module already
            // knows the key as down; the assertion makes sure of that.
            host_keyboard_push(kLeftShift, 1);
            input_pump_messages();
            ASSERT_NE(keyboard_key_state(kLeftShift), kKeyUp) << c.what;
        }
        keyEnableInput(0);
        if (c.when == kDuring || c.when == kPressedAndReleasedDuring) {
            // No input_pump_messages follows here, unlike before the pause: the event is left in
            // the device for the game to pick up by itself when input returns.
            host_keyboard_push(kLeftShift, 1);
        }
        if (c.when == kPressedAndReleasedDuring) {
            host_keyboard_push(kLeftShift, 0);
        }
        if (c.when == kBeforeThenFullFlush) {
            // The flush makes the module forget the key although the device has sent no release,
            // so the key must not act afterwards.
            keyboard_flush();
        }
        if (c.when == kReleasedDuringKeysBackFirst) {
            host_keyboard_push(kLeftShift, 0);
        }
        if (c.when == kReleasedDuringKeysBackFirst || c.when == kBeforeKeysBackFirst) {
            keyEnableGameKeys(0);
        }
        keyEnableInput(1);
        testclock::advance(1);
        keyDispatch(-1);
        testclock::advance(1);
        keyDispatch(-1);
        // Two passes of 0.01 each must have pitched the ship if the key counts as held from the
        // first pass on. If it does not, the velocity, zeroed for this case, must not have gone
        // negative.
        if (c.held) {
            EXPECT_NEAR(g_ship.angularVelocity[0], -0.02f, 1e-6f) << c.what;
        } else {
            EXPECT_GE(g_ship.angularVelocity[0], 0.0f) << c.what;
        }
        // Recovering a held key must restore its state only. A queued press would show up here as
        // a second, false keystroke.
        EXPECT_EQ(keyboard_next_key(), kKeyNone) << c.what << ": no new press";
        // Lets go of the key for the next case. Where it already counts as up, this is a surplus
        // release, and the count of keys held down must still end at 0 and not drop below it.
        host_keyboard_push(kLeftShift, 0);
        input_pump_messages();
        EXPECT_EQ(keyboard_key_state(kLeftShift), kKeyUp) << c.what;
        EXPECT_EQ(keyboard_down_count(), 0) << c.what;
    }

    keyShutdown();
    keyboard_stop();
    dinput_stop();
    host_input_reset();
    app_state.active = wasActive;
    testclock::uninstall();
}

}  // namespace

}  // namespace keymap_test
