// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/shell/key.h"

#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "game/base/misc.h"
#include "game/base/tracked.h"
#include "host/host_joystick.h"
#include "tests/support/fake_clock.h"
#include "tests/support/leave_space.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"
#include "game/script/interpret.h"
#include "game/script/interpret_ui.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/station.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The captured texts are joined without separators, so a test that compares the whole string with
// EXPECT_EQ needs it empty before the call under test. Tests that use find can leave earlier
// messages in it.
std::string g_debug;
// Function numbers in the order in which their recorders ran, so a comparison checks order and
// repetition as well as which functions were reached.
std::vector<int> g_calls;
Ship g_ship{};

int capture(const char* text)
{
    g_debug += text;
    return 0;
}

// Each N gives a separate function without arguments, which is the form keySetFunction takes. The
// number has to be part of the type because the call itself passes nothing that tells which
// binding ran.
template <int N>
void record()
{
    g_calls.push_back(N);
}

// These numbers are the key module's own function numbers, as they stand in the third column of a
// binding file: the line "3 67 43" puts kChatMacro1 on scan code 67. Renumbering them here alone
// would break the checks against the default bindings and the listing.
constexpr int kChatMacro1 = 43;
constexpr int kProgramChatMacro1 = 47;
constexpr int kStop = 28;
constexpr int kMatchSpeed = 56;
constexpr int kExit = 40;
constexpr int kReward = 41;
constexpr int kPunish = 42;

// Gives each test an empty folder, a clock that moves only when told to, a player ship and a
// recorder for six functions. Input goes in through press, release and pass; results come out in
// g_calls and g_debug.
class KeyTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        const char* tmp = std::getenv("VH_TEST_TMP");
        dir = fs::path(tmp != nullptr ? tmp : "/tmp") / "key" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // No data file is opened, only the test's folder, so a bare name such as "odd.kbf" is
        // found there and default.kbf is written there. This has to come before shipSetPlayer,
        // because entering space already writes default.kbf.
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);

        testclock::install(1000);
        timeReset();
        timeGetMs();
        keyboard_stop();
        ASSERT_EQ(keyboard_start(), 0);
        if (keyboard_lock_state() & kLockCaps) {
            keyboard_caps_lock_off();
        }
        g_debug.clear();
        debug_set_output(capture);
        g_calls.clear();
        g_ship = Ship{};
        // The help text test reads this name back from the overlay.
        std::snprintf(g_ship.name, sizeof g_ship.name, "%s", "Resolute");
        shipSetPlayer(&g_ship);
        mainResetFrameClock();  // frames of 10 ms
        keyInitFunctions();
        // Only these six numbers get a recorder. A binding to another one, such as 30, adds
        // nothing to g_calls and ends in the unassigned-function message instead.
        keySetFunction(kChatMacro1, record<kChatMacro1>);
        keySetFunction(kProgramChatMacro1, record<kProgramChatMacro1>);
        keySetFunction(kStop, record<kStop>);
        keySetFunction(kMatchSpeed, record<kMatchSpeed>);
        keySetFunction(kReward, record<kReward>);
        keySetFunction(kPunish, record<kPunish>);
        keyResetSets();
        miscResetInput();
        // The first player's ship entered space: what that reported is not the test's.
        g_debug.clear();
    }
    // The player ship is taken away before space is left, and the injected joystick is withdrawn
    // so that the next test starts without one. The debug capture goes last, so messages from the
    // shutdown calls still land in g_debug and not in the test output.
    void TearDown() override
    {
        keyShutdown();
        shipSetPlayer(nullptr);
        leaveSpace();
        keyboard_stop();
        mainJoystickOff();
        host_joystick_inject(-1, 0, {}, 0);
        joystickReset();
        db_shutdown();
        testclock::uninstall();
        debug_set_output(nullptr);
    }

    // Scan codes from 128 up stand for the keys that send a 224 prefix: 157 is fed as 224 and then
    // 29. Codes below 128 go in as one byte.
    static void press(int scan)
    {
        if (scan >= 128) {
            keyboard_feed_scancode(224);
        }
        keyboard_feed_scancode(static_cast<uint8_t>(scan & 0x7F));
    }
    // A release is the same sequence with the top bit set in the last byte: 67 is fed as 195, and
    // 157 as 224 and then 157.
    static void release(int scan)
    {
        if (scan >= 128) {
            keyboard_feed_scancode(224);
        }
        keyboard_feed_scancode(static_cast<uint8_t>((scan & 0x7F) | 0x80));
    }
    // One main-loop pass a millisecond later.
    static void pass(int code)
    {
        // Held keys run at most once per millisecond of the clock, so without this step a second
        // pass would find nothing due. Tests that want such a pass call keyDispatch directly.
        testclock::advance(1);
        keyDispatch(code);
    }
};

TEST_F(KeyTest, KeyNamesAndScanCodes)
{
    EXPECT_STREQ(keyCodeName(65), "A");
    EXPECT_STREQ(keyCodeName(400), "???");
    EXPECT_STREQ(keyCodeName(27), "ESC");
    EXPECT_STREQ(keyCodeName(324), "F10");
    EXPECT_STREQ(keyCodeName(517), "PAD6");
    EXPECT_STREQ(keyCodeName(536), "HATL");
    EXPECT_STREQ(keyScanName(157), "CTRL");
    EXPECT_STREQ(keyScanName(259), "JOY4");
    // Code 'a' maps to scan code 30, yet that scan code has no name here: a key with a printable
    // character gets its name through its code, not its scan code.
    EXPECT_STREQ(keyScanName(30), "???");

    struct Case {
        int code;
        int scan;
    };
    // A result of -1 means that the code has no scan code, as with 533, and a code of -1 gives -1
    // too. Code 532 gives 259, the line that keyScanName calls JOY4, and 528 gives 29, the entry
    // that both Ctrl keys share.
    for (const Case c : {Case{328, 200}, Case{336, 208}, Case{512, 82}, Case{522, 156}, Case{528, 29}, Case{529, 256},
                         Case{532, 259}, Case{533, -1}, Case{'a', 30}, Case{-1, -1}, Case{323, 67}}) {
        EXPECT_EQ(keyCodeToScan(c.code), c.scan) << c.code;
    }
    // The printable character wins its scan code.
    EXPECT_EQ(s2a(30), 'a');
    EXPECT_EQ(s2a(1), 27);
    EXPECT_EQ(s2a(28), 13);
    EXPECT_EQ(s2a(200), 328);
}

// A pushed set takes a joystick entry from the set below only where its own entry is -1: 529 is
// filled with kReward, 532 keeps its kStop, and 530 stays -1 because neither set binds it.
TEST_F(KeyTest, StackInheritsJoystickEntriesAndRefusesAnEleventhSet)
{
    int* base = keyTopSet();
    base[529] = kReward;
    base[532] = kPunish;
    int* next = keyNewList(kGameKeyCodes);
    next[532] = kStop;
    keyPushSet(next);
    EXPECT_EQ(next[529], kReward);
    EXPECT_EQ(next[530], -1);
    EXPECT_EQ(next[532], kStop);

    // Starts at 2 because the base set and next already take two levels, so the loop ends with the
    // stack exactly full.
    for (int i = 2; i < kKeyStackDepth; ++i) {
        keyPushSet(keyNewList(kGameKeyCodes));
    }
    EXPECT_EQ(keyStackDepth(), kKeyStackDepth);
    int* extra = keyNewList(kGameKeyCodes);
    g_debug.clear();
    keyPushSet(extra);
    EXPECT_EQ(keyStackDepth(), kKeyStackDepth);
    EXPECT_EQ(g_debug, "KeyStack overflow!!!!!!!!!!!!!!!!!!!");
    // A refused set stays with the caller and has to be freed here, while the accepted ones are
    // left to the stack.
    std::free(extra);
}

// The whole lists are compared, so unbound entries must come back as -1 too. Entry 530 is added by
// hand so that the file also carries a binding on a joystick code.
TEST_F(KeyTest, BindingFilesRoundTrip)
{
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    keyInstallDefaults(&set, &direct, &shift);
    set[530] = kPunish;
    ASSERT_EQ(keyWriteKbf("bindings.kbf", set, direct, shift), 1);

    // Kinds before reading: move them away so the reader has to set them.
    keyGetFunction(kChatMacro1)->kind = kKeyKindAscii;
    keyGetFunction(kProgramChatMacro1)->kind = kKeyKindAscii;
    keyGetFunction(kMatchSpeed)->kind = kKeyKindShift;

    int* set2 = keyNewList(kGameKeyCodes);
    int* direct2 = keyNewList(kScanCodes);
    int* shift2 = keyNewList(kScanCodes);
    ASSERT_EQ(keyReadKbf("bindings.kbf", &set2, &direct2, &shift2), 1);
    EXPECT_TRUE(std::equal(set, set + kGameKeyCodes, set2));
    EXPECT_TRUE(std::equal(direct, direct + kScanCodes, direct2));
    EXPECT_TRUE(std::equal(shift, shift + kScanCodes, shift2));
    // The list a function is read into also decides its kind: entry 67 of the direct list makes
    // kChatMacro1 direct, and the same entry of the shift list makes kProgramChatMacro1 shift. All
    // three kinds were set wrong above, so a reader that left them alone would fail here.
    EXPECT_EQ(direct2[67], kChatMacro1);
    EXPECT_EQ(shift2[67], kProgramChatMacro1);
    EXPECT_EQ(keyGetFunction(kChatMacro1)->kind, kKeyKindDirect);
    EXPECT_EQ(keyGetFunction(kProgramChatMacro1)->kind, kKeyKindShift);
    EXPECT_EQ(keyGetFunction(kMatchSpeed)->kind, kKeyKindAscii);
    for (int* list : {set, direct, shift, set2, direct2, shift2}) {
        std::free(list);
    }
}

TEST_F(KeyTest, BindingFileLinesAreChecked)
{
    {
        std::ofstream out(dir / "odd.kbf");
        // After the header, each line is a list mask, a key and a function; mask 1 is the code
        // set, 2 the shift list and 3 the direct list. The lines in between are bad in different
        // ways: no numbers, an unknown mask, a key one past the set's end and a negative key.
        // Reading must go on past them, as the good line "3 67 43" comes after.
        out << "# Solmarch Vornhall Key Bindings (do not modify)\n"
            << "1 46 56\n"
            << "garbage\n"
            << "7 1 1\n"
            << "1 537 3\n"
            << "3 -1 3\n"
            << "2 10 59\n"
            << "3 67 43\n"
            << "1 46 57\n";
    }
    {
        std::ofstream out(dir / "header.kbf");
        out << "# Solmarch Vornhall Key Bindings (do not modify)\n";
    }
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    ASSERT_EQ(keyReadKbf("odd.kbf", &set, &direct, &shift), 1);
    EXPECT_NE(g_debug.find("Malformed KBF line: garbage"), std::string::npos);
    EXPECT_NE(g_debug.find("Warn:illegal mask (7)."), std::string::npos);
    EXPECT_NE(g_debug.find("Key already installed 46 (.), overwriting."), std::string::npos);
    // The later of two lines for one key wins: '.' is first bound to 56 and then to 57.
    EXPECT_EQ(set[46], 57);
    EXPECT_EQ(direct[67], 43);
    EXPECT_EQ(shift[10], -1);
    // Exactly one direct entry is bound, which shows that the line with key -1 wrote nowhere in
    // the list.
    EXPECT_EQ(std::count(direct, direct + kScanCodes, -1), kScanCodes - 1);

    int* empty = keyNewList(kGameKeyCodes);
    // A file with only the header counts as read and returns 1 with no key bound; 0 is the result
    // when the file can't be opened.
    EXPECT_EQ(keyReadKbf("header.kbf", &empty, &direct, &shift), 1);
    EXPECT_EQ(std::count(empty, empty + kGameKeyCodes, -1), kGameKeyCodes);
    g_debug.clear();
    EXPECT_EQ(keyReadKbf("missing.kbf", &empty, &direct, &shift), 0);
    EXPECT_EQ(g_debug, "Warning unable to open key bindings file missing.kbf for read.");
    for (int* list : {set, direct, shift, empty}) {
        std::free(list);
    }
}

TEST_F(KeyTest, LoadBindingsWritesDefaultsWhenNoFileExists)
{
    fs::remove(dir / "default.kbf");  // written when the fixture's ship entered space
    // With no file there, this call both writes default.kbf and installs the defaults. Scan code
    // 156 is the one that code 522 maps to, the key listed as PADe.
    keyLoadBindings();
    EXPECT_NE(g_debug.find("Warning: default key bindings file not found...creating."), std::string::npos);
    ASSERT_TRUE(fs::exists(dir / "default.kbf"));
    EXPECT_EQ(keyTopSet()[46], kMatchSpeed);
    EXPECT_EQ(keyDirectMap()[156], kStop);
    EXPECT_EQ(keyShiftMap()[66], 51);

    // The second time the file is read.
    g_debug.clear();
    keyLoadBindings();
    EXPECT_EQ(g_debug.find("creating"), std::string::npos);
    EXPECT_EQ(keyDirectMap()[67], kChatMacro1);
    EXPECT_EQ(keyGameKeysEnabled(), 1);
}

// keyRemap takes the new key as code, scan code and shift flag, then the function and its current
// kind. It looks for the function in the list of that kind, moves it, and finds a place for
// whatever the new key displaced. The steps below build on each other's lists.
TEST_F(KeyTest, RemapMovesAndSwapsFunctions)
{
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    set['a'] = kReward;
    set['b'] = kPunish;
    int kind = kKeyKindAscii;

    // Onto a bound key: swap.
    keyRemap('b', 48, 0, kReward, &kind, set, shift, direct);
    EXPECT_EQ(set['a'], kPunish);
    EXPECT_EQ(set['b'], kReward);

    // Onto a free key whose held-key entry is taken: that function moves to the old key's scan.
    direct[46] = kStop;  // 'c'
    // A direct entry on scan code 46 would swallow the code of 'c' before the set saw it, so kStop
    // can't stay there. It moves to 48, the scan code of 'b', which kReward has just left.
    keyRemap('c', 46, 0, kReward, &kind, set, shift, direct);
    EXPECT_EQ(set['b'], -1);
    EXPECT_EQ(set['c'], kReward);
    EXPECT_EQ(direct[48], kStop);
    EXPECT_EQ(direct[46], -1);

    // From a hat code there is no scan code to move to: refused, nothing changes.
    set[kGameKeyHatUp] = kMatchSpeed;
    direct[47] = kStop;  // 'v'
    g_debug.clear();
    keyRemap('v', 47, 0, kMatchSpeed, &kind, set, shift, direct);
    EXPECT_EQ(set[kGameKeyHatUp], kMatchSpeed);
    EXPECT_EQ(set['v'], -1);
    EXPECT_EQ(direct[47], kStop);
    EXPECT_FALSE(g_debug.empty());

    // A direct-map function onto a shifted key taken by a shift-map function: they trade lists.
    direct[67] = kChatMacro1;
    shift[68] = kProgramChatMacro1;
    kind = kKeyKindDirect;
    // Code 324 is F10, scan code 68, here with Shift. kChatMacro1 goes from direct[67] to
    // shift[68], and the displaced kProgramChatMacro1 takes direct[67]. Both kinds have to follow:
    // the moved function's through the pointer, the displaced one's in its function record.
    keyRemap(324, 68, 1, kChatMacro1, &kind, set, shift, direct);
    EXPECT_EQ(shift[68], kChatMacro1);
    EXPECT_EQ(direct[67], kProgramChatMacro1);
    EXPECT_EQ(kind, kKeyKindShift);
    EXPECT_EQ(keyGetFunction(kProgramChatMacro1)->kind, kKeyKindDirect);

    g_debug.clear();
    kind = kKeyKindDirect;
    // kPunish is bound at set['a'], so a search of the direct list for it finds nothing and only
    // reports.
    keyRemap('x', 45, 0, kPunish, &kind, set, shift, direct);
    EXPECT_EQ(g_debug, "ERROR: func(42) missing from DIRECT keylist!");
    kind = 4;
    g_debug.clear();
    keyRemap('x', 45, 0, kPunish, &kind, set, shift, direct);
    EXPECT_EQ(g_debug, "ERROR: invalid keylist type (4) for remapping.");
    for (int* list : {set, direct, shift}) {
        std::free(list);
    }
}

TEST_F(KeyTest, HeldKeysRunOncePerDuePassAndConsumeTheirCode)
{
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    direct[67] = kChatMacro1;
    shift[67] = kProgramChatMacro1;
    set[323] = kMatchSpeed;
    set[kGameKeyPad0] = kStop;
    g_ship.angularVelocity[2] = 1.0f;
    g_ship.maxAngularAcceleration[2] = 2.0f;
    direct[29] = kReward;
    // The installed lists now belong to the key module, so the tests free none that they pass
    // here.
    keyInstallSets(set, direct, shift);

    press(67);
    // Code 323 is F9, whose scan code 67 is held and bound in the direct list. That entry runs and
    // uses up the code, so kMatchSpeed at set[323] stays silent. The next pass brings no code and
    // runs the held entry again.
    pass(323);
    pass(-1);
    EXPECT_EQ(g_calls, (std::vector<int>{kChatMacro1, kChatMacro1})) << "the arriving F9 never reaches the set";
    g_calls.clear();
    keyDispatch(323);  // same millisecond: not due, the code is swallowed
    EXPECT_TRUE(g_calls.empty());
    pass(kGameKeyPad0);
    EXPECT_EQ(g_calls, (std::vector<int>{kChatMacro1, kStop})) << "poller codes go on to the set";

    g_calls.clear();
    // Scan code 42 is Shift. While it is down, the held F9 is looked up in the shift list instead
    // of the direct one, so the function changes without F9 being pressed again.
    press(42);
    pass(-1);
    EXPECT_EQ(g_calls, (std::vector<int>{kProgramChatMacro1}));
    release(42);
    release(67);

    // Right Ctrl reaches the entry of left Ctrl.
    g_calls.clear();
    press(157);
    pass(-1);
    EXPECT_EQ(g_calls, (std::vector<int>{kReward}));
    release(157);
    // Every due pass without a turn damps the roll by 2 rad/s² over a 10 ms frame.
    EXPECT_NEAR(g_ship.angularVelocity[2], 1.0f - 4 * 0.02f, 1e-5f);
}

// A game left late on its clock: the next game starts its clock over (from the first game's
// start), and its held keys run from its first pass.
TEST_F(KeyTest, LeavingSpaceLetsTheNextGamesHeldKeysRunAtOnce)
{
    const auto install = [] {
        int* direct = keyNewList(kScanCodes);
        direct[67] = kChatMacro1;
        keyInstallSets(keyNewList(kGameKeyCodes), direct, keyNewList(kScanCodes));
    };
    install();
    press(67);
    timeSetClock(500.0);
    pass(-1);
    release(67);
    EXPECT_EQ(g_calls, (std::vector<int>{kChatMacro1}));

    // The reset has to forget when held keys last ran, not just drop the sets. With 500 seconds
    // still remembered, the clock at 1 second would lie far behind it and no held key would be
    // due.
    keyResetSets();  // leaving space
    timeSetClock(1.0);
    install();
    g_calls.clear();
    press(67);
    pass(-1);
    release(67);
    EXPECT_EQ(g_calls, (std::vector<int>{kChatMacro1})) << "the held pass waited for the last game's time";
}

TEST_F(KeyTest, BlockedPassRunsOnlyEscAndKeyMapItems)
{
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    direct[1] = kReward;
    direct[67] = kChatMacro1;
    set['a'] = kMatchSpeed;
    keyInstallSets(set, direct, shift);
    shipSetPlayer(nullptr);  // no player ship blocks the pass

    press(1);
    press(67);
    pass('a');
    // Of the two held keys only Esc, scan code 1, runs; F9 and the set's 'a' are both held back.
    EXPECT_EQ(g_calls, (std::vector<int>{kReward}));

    // An arriving code whose key is down and bound is consumed even though nothing ran for it.
    g_calls.clear();
    pass(323);
    EXPECT_EQ(g_calls, (std::vector<int>{kReward}));
    release(1);
    release(67);

    // With the argument 1 the code 'a' runs nothing even though a player ship is back; with 0 the
    // same pass reaches the set. Go by this effect when calling the function, not by its name.
    keyEnableGameKeys(1);
    g_calls.clear();
    shipSetPlayer(&g_ship);
    pass('a');
    EXPECT_TRUE(g_calls.empty());
    keyEnableGameKeys(0);
    pass('a');
    EXPECT_EQ(g_calls, (std::vector<int>{kMatchSpeed}));
}

TEST_F(KeyTest, JoystickLinesAndJoy4Consumption)
{
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    direct[256] = kReward;
    direct[259] = kPunish;
    set[529] = kStop;
    set[532] = kMatchSpeed;
    keyInstallSets(set, direct, shift);

    // Button mask 0x9 has bits 0 and 3 set, which are the first and fourth lines, scan codes 256
    // and 259.
    host_joystick_inject(0, 1, HostJoystickState{32768, 32768, 0x9, kHostPovCentred}, kHostJoyOk);
    joystickInit();
    miscPollInput(-1);

    // Joystick input off: the lines read as not held.
    pass(529);
    EXPECT_EQ(g_calls, (std::vector<int>{kStop}));

    mainJoystickOn(0);
    g_calls.clear();
    pass(529);
    EXPECT_EQ(g_calls, (std::vector<int>{kReward, kPunish, kStop}));
    g_calls.clear();
    pass(532);
    EXPECT_EQ(g_calls, (std::vector<int>{kReward, kPunish})) << "JOY4 consumed its code";
}

TEST_F(KeyTest, UnassignedFunctionsAreReported)
{
    int* set = keyNewList(kGameKeyCodes);
    set['q'] = 30;  // Roll Right: no function in this test
    keyInstallSets(set, keyNewList(kScanCodes), keyNewList(kScanCodes));
    pass('q');
    // The message names the key that was pressed, 113 for 'q', and not the function number 30 that
    // the key was bound to.
    EXPECT_EQ(g_debug, "Call to unassigned function 113(q)");
}

TEST_F(KeyTest, MenusNestAndExit)
{
    KeyMenu* cheat = keyCurrentMenu();
    ASSERT_NE(cheat, nullptr);
    EXPECT_STREQ(cheat->title, "Cheat menu");
    // An item number counts within the menu that is open: 3 opens Weapons from the main menu, but
    // Graphics from the cheat menu.
    keyMenuKey(10);
    EXPECT_STREQ(keyCurrentMenu()->title, "Main menu");
    keyMenuKey(3);
    EXPECT_STREQ(keyCurrentMenu()->title, "Weapons");
    // Each call closes one level, so two lead from Weapons back to the cheat menu. At that top
    // level the same call goes to the exit program instead.
    keyExitMenuOrSim();
    keyExitMenuOrSim();
    EXPECT_EQ(keyCurrentMenu(), cheat);

    // An empty program: the call reaches the interpreter, which finds no such procedure.
    static ScriptProgram program{};
    keyExitMenuOrSim();
    EXPECT_EQ(g_debug.find("interpretCall"), std::string::npos);
    keySetExitProgram(&program, 3);
    keyExitMenuOrSim();
    EXPECT_NE(g_debug.find("interpretCall: no procedure 3"), std::string::npos);
    // The key module keeps a bare pointer to the program, so it has to be told when the program
    // goes. After that the exit call no longer reaches the interpreter.
    keyProgramFreed(&program);
    g_debug.clear();
    keyExitMenuOrSim();
    EXPECT_EQ(g_debug.find("interpretCall"), std::string::npos);

    keyMenuKey(13);
    EXPECT_STREQ(keyCurrentMenu()->title, "Tweak menu");
    keyMenuKey(14);
    keyMenuKey(14);
    keyMenuKey(15);
    EXPECT_DOUBLE_EQ(keyTweakFactor(), 2.0);
}

}  // namespace

namespace {

TEST_F(KeyTest, CallExitProgramIgnoresOpenMenus)
{
    static ScriptProgram program{};
    KeyMenu* cheat = keyCurrentMenu();
    keyMenuKey(10);  // a sub-menu stays open: a station screen leaves it alone
    KeyMenu* open = keyCurrentMenu();
    ASSERT_NE(open, cheat);
    keyCallExitProgram();  // no exit program: a message box, which has no input here
    EXPECT_EQ(keyCurrentMenu(), open);

    keySetExitProgram(&program, 7);
    // Unlike keyExitMenuOrSim, this runs the exit program at once and leaves the open sub-menu as
    // it is.
    keyCallExitProgram();
    EXPECT_NE(g_debug.find("interpretCall: no procedure 7"), std::string::npos);
    EXPECT_EQ(keyCurrentMenu(), open);
    keyProgramFreed(&program);
}

// Escape with the default bindings runs the exit program once per press: a tap whose release
// came before the pass that takes its code, and a key held over many passes alike.
TEST_F(KeyTest, EscapeRunsTheExitProgramOncePerPressTappedOrHeld)
{
    static ScriptProgram program{};
    // Each call into the empty program leaves one "no procedure 7" message, so counting the
    // messages counts the runs of the exit program.
    const auto exits = [] {
        size_t count = 0;
        for (size_t at = g_debug.find("no procedure 7"); at != std::string::npos;
             at = g_debug.find("no procedure 7", at + 1)) {
            ++count;
        }
        return count;
    };
    struct Case {
        const char* name;
        bool released_first;
        int held_passes;
    };
    for (const Case& c : {Case{"tapped", true, 0}, Case{"held", false, 40}}) {
        SCOPED_TRACE(c.name);
        keyUseDefaultBindings();
        keySetExitProgram(&program, 7);
        g_debug.clear();
        press(1);
        if (c.released_first) {
            release(1);
        }
        // The code 27 arrives once in both cases. When tapped, the key is already up, so the code
        // alone must cause the run. When held, the 40 further passes find the key still down and
        // must not run the program again, and the passes after the release must add no late run.
        pass(27);
        for (int i = 0; i < c.held_passes; ++i) {
            pass(-1);
        }
        release(1);
        for (int i = 0; i < 5; ++i) {
            pass(-1);
        }
        EXPECT_EQ(exits(), 1u);
        keyProgramFreed(&program);
    }
}

TEST_F(KeyTest, ScriptKeyListLivesAtTheBaseSetOnly)
{
    // Static so that the hook, a lambda without captures, can reach it. It is set to zero by hand
    // because it would keep its value if the test ran twice in one process.
    static int clears = 0;
    static ScriptProgram program{};
    clears = 0;
    keySetClearHook([](int, int, int) { ++clears; });

    EXPECT_EQ(keyAddScriptItem(1, "x", nullptr, 0, kTagInt, 5, 0, 0, 0), 0) << "no list started";
    ASSERT_EQ(keyStartScriptMenu("Orders"), 1);
    EXPECT_EQ(keyStartScriptMenu("Again"), 0);
    EXPECT_NE(g_debug.find("not adding key, already in a submenu"), std::string::npos);
    // Fills the list to its limit, with a float argument on the first item and ints on the others,
    // so that the next item has to be refused.
    for (int i = 0; i < kKeyScriptKeys; ++i) {
        EXPECT_EQ(keyAddScriptItem('a' + i, "item", &program, 7, i == 0 ? kTagFloat : kTagInt, 1, 0, 0, 0), 1);
    }
    EXPECT_EQ(keyAddScriptItem('z', "one too many", nullptr, 7, kTagInt, 1, 0, 0, 0), 0);
    EXPECT_STREQ(keyScriptMenuTitle(), "Orders");
    EXPECT_EQ(interpretKeysEnabled(), 0) << "the list takes the keys from the script";
    // Running an item also ends the list: procedure 7 is called, the items go, the clear hook runs
    // once and the script gets its keys back.
    keyRunScriptKey(0);
    EXPECT_NE(g_debug.find("interpretCall: no procedure 7"), std::string::npos);
    EXPECT_EQ(keyScriptKeyCount(), 0);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(interpretKeysEnabled(), 1);

    // Not at the base set: refused.
    keyPushSet(keyNewList(kGameKeyCodes));
    // With a second set on the stack a script list is refused. keyExitSubMenu takes that set off
    // again, and at depth 1 the start succeeds.
    EXPECT_EQ(keyStartScriptMenu("Sub"), 0);
    keyExitSubMenu();
    EXPECT_EQ(keyStackDepth(), 1);
    EXPECT_EQ(keyStartScriptMenu("Base"), 1);
}

}  // namespace

namespace {

TEST_F(KeyTest, ListingNamesKeysAndFollowsTheGroups)
{
    int* set = keyNewList(kGameKeyCodes);
    int* direct = keyNewList(kScanCodes);
    int* shift = keyNewList(kScanCodes);
    keyInstallDefaults(&set, &direct, &shift);
    set[30] = 30;  // Roll Right has no name without the string table: not listed

    // Room for a record from every entry of the three lists, so the listing can't run past the end
    // however many keys are bound.
    KeyBindingRecord records[kGameKeyCodes + 2 * kScanCodes];
    const int count = keyListBindings(records, set, direct, shift);
    // Reserved keys stay out of the listing: the digits' ten bindings and '*' (Shift with 8).
    EXPECT_EQ(count, 4 + 7 + 5) << "4 set entries, 7 direct and 5 shift entries";
    auto find = [&](int function) -> const KeyBindingRecord* {
        for (int i = 0; i < count; ++i) {
            if (records[i].function == function) {
                return &records[i];
            }
        }
        return nullptr;
    };
    ASSERT_NE(find(kStop), nullptr);
    EXPECT_STREQ(find(kStop)->keyName, "PADe");
    EXPECT_STREQ(find(kStop)->functionName, "Stop");
    EXPECT_STREQ(find(kMatchSpeed)->keyName, ".");
    // The "<S>" marks an entry of the shift list; the rest is the name of the key, which has none
    // here.
    EXPECT_STREQ(find(kProgramChatMacro1)->keyName, "<S>???");
    // The first group takes the first positions, one per member.
    EXPECT_EQ(records[0].function, 26);
    EXPECT_EQ(records[1].function, 27);
    EXPECT_EQ(records[2].function, kStop);
    EXPECT_EQ(records[3].function, kMatchSpeed);
    for (int* list : {set, direct, shift}) {
        std::free(list);
    }
}

}  // namespace

namespace {

TEST_F(KeyTest, HelpTextOnlyWithTheCheatMenu)
{
    textOverlayClear();
    keyDrawHelp();
    EXPECT_EQ(textOverlayCount(), 0);
    cheatMenuShow(1);
    keyDrawHelp();
    EXPECT_EQ(textOverlayCount(), 18) << "16 items, the ship's name and the Esc line";
    int x = 0;
    int y = 0;
    int colour = 0;
    float translucency = 0.0f;
    // The 16 items take positions 0 to 15, so the ship's name comes right after them at 16.
    EXPECT_STREQ(textOverlayAt(16, &x, &y, &colour, &translucency), "Resolute");
    textOverlayClear();
    keyMenuKey(3);  // Graphics: no name line
    keyDrawHelp();
    EXPECT_EQ(textOverlayCount(), 17);
    textOverlayClear();
    shipSetPlayer(nullptr);
    keyDrawHelp();
    EXPECT_EQ(textOverlayCount(), 0) << "no player ship";
    // The fixture's TearDown makes no such call, so the menu is hidden here before later tests
    // draw.
    cheatMenuShow(0);
}

}  // namespace

namespace {

TEST_F(KeyTest, CommunicationsAndSubtargetMenus)
{
    eventQueueInit();
    // Without a Comm resource the Communications item opens nothing.
    keyMenuKey(10);  // Main menu
    keyMenuKey(2);   // Communications
    EXPECT_STREQ(keyCurrentMenu()->title, "Main menu");

    Resource comm{};
    std::snprintf(comm.name, sizeof comm.name, "%s", "Comm");
    Resource* top[] = {&comm};
    g_ship.resources = top;
    g_ship.resourceCount = 1;
    keyMenuKey(2);
    KeyMenu* menu = keyCurrentMenu();
    ASSERT_STREQ(menu->title, "Communications");
    EXPECT_STREQ(menu->items[0].text, "Nothing") << "an empty comm list";
    keyCommSelect(1);
    EXPECT_STREQ(keyCurrentMenu()->title, "Communications") << "no first entry";

    // The target's subtargetable resources, depth first.
    Resource shield{};
    Resource core{};
    Resource hull{};
    std::snprintf(shield.name, sizeof shield.name, "%s", "Shield Generator");
    std::snprintf(core.name, sizeof core.name, "%s", "Warp Core");
    std::snprintf(hull.name, sizeof hull.name, "%s", "Hull");
    // The hull itself isn't marked, but the core below it is. The walk goes down into the hull
    // before it reaches the shield, so the list reads Warp Core, Shield Generator and then the
    // closing "Nothing".
    shield.flags = kResourceSubtarget;
    core.flags = kResourceSubtarget;
    Resource* below[] = {&core};
    hull.subresources = below;
    hull.numResources = 1;
    Resource* targetTop[] = {&hull, &shield};
    Ship target{};
    target.resources = targetTop;
    target.resourceCount = 2;
    shield.ship = &target;
    core.ship = &target;
    g_ship.target = &target;
    g_ship.targetKind = 1;
    g_ship.targetShip = &target;

    // Two levels are open, Communications and the main menu, so two calls lead back to the cheat
    // menu, where item 10 is the main menu again.
    keyExitMenuOrSim();
    keyExitMenuOrSim();
    keyMenuKey(10);  // Main menu
    keyMenuKey(3);   // Weapons
    keyMenuKey(11);  // Subtargets
    ASSERT_STREQ(keyCurrentMenu()->title, "SubTargets");
    EXPECT_STREQ(keyCurrentMenu()->items[0].text, "Warp Core");
    EXPECT_STREQ(keyCurrentMenu()->items[1].text, "Shield Generator");
    EXPECT_STREQ(keyCurrentMenu()->items[2].text, "Nothing");
    keyMenuKey(1);
    EXPECT_EQ(g_ship.subtarget, &shield);
    // g_ship outlives this test but its pointers lead to local resources and a local target ship.
    // They have to be cleared before the function returns, because TearDown still works with the
    // player ship.
    g_ship.resources = nullptr;
    g_ship.resourceCount = 0;
    g_ship.target = nullptr;
    g_ship.targetKind = 0;
    g_ship.targetShip = nullptr;
    g_ship.subtarget = nullptr;
    g_ship.subtargetKind = 0;
    eventQueueFree();
}

}  // namespace
