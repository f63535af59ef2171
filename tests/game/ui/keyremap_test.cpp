// The key-remap screen on a started window system over a remap list read from a small
// "keyfuncs.dat"; keys are fed to the keyboard as scan codes.
#include "game/ui/keyremap.h"

#include "game/base/joystick.h"
#include "game/base/keymap.h"
#include "game/base/main_joystick.h"
#include "game/base/misc.h"
#include "game/base/tracked.h"
#include "game/shell/main.h"
#include "game/ui/keyhelp.h"
#include "game/ui/window.h"
#include "host/host_joystick.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace keyremap_test {

namespace {

// The first two are key codes handed to keyRemapFrame, like 13 for Enter. The kScan values go to
// the keyboard instead, which is where the wait for a new key looks for keys held down.
constexpr int kUp = 328;
constexpr int kDown = 336;
constexpr uint8_t kScanEnter = 28;
constexpr uint8_t kScanC = 46;

// Each test writes its own remap list with functions() before entering the screen. Key codes drive
// the selection, while scan codes set which keys are down.
class KeyRemapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The database is opened on the current directory, the same one functions() writes
        // keyfuncs.dat to.
        ASSERT_NE(db_open_database(nullptr, nullptr, (std::filesystem::current_path().string() + "/").c_str(), 0),
                  nullptr);
        mainInstallDriverServices();
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        keyboard_flush();
    }
    void TearDown() override
    {
        // Keyboard, joystick and key map are global, so a key or button still held at the end of
        // one test would count as pressed in the next.
        keyboard_flush();
        mainJoystickOff();
        host_joystick_inject(-1, 0, {}, 0);
        joystickReset();
        miscResetInput();
        keymapShutdown();
        debug_set_output(nullptr);
        trackedCloseAll();
        testui::stop();
    }
    void functions(const std::string& text)
    {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the reader opens it.
        std::ofstream("keyfuncs.dat", std::ios::binary) << text;
        ASSERT_GT(keymapReadFunctions("keyfuncs.dat"), 0);
    }
};

TEST_F(KeyRemapTest, AListOfHeadingsOnlySelectsNothingAndTheArrowsStop)
{
    functions("Comment \"Weapons\" 10 20\nComment \"Flight\" 10 40\n");
    keyRemapEnter();
    EXPECT_EQ(keyRemapSelection(), -1);
    // With nothing to select, Enter must not start a wait either, and each code comes back
    // unchanged.
    for (int code : {kUp, kDown, 13}) {
        EXPECT_EQ(keyRemapFrame(code), code);
        EXPECT_EQ(keyRemapSelection(), -1);
        EXPECT_EQ(keyRemapWaiting(), 0);
    }
    keyRemapLeave();
}

TEST_F(KeyRemapTest, ArrowsSkipHeadingsAndAKeyIsBoundOnceEnterIsLetGo)
{
    // Headings count as items, so the functions are items 1 and 3. The selection and keymapGetItem
    // use these same numbers.
    functions("Comment \"Weapons\" 10 20\n"
              "Function \"Fire primary\" 10 40 100 12 FirePrimary\n"
              "Comment \"Views\" 10 60\n"
              "Function \"Chase view\" 10 80 100 12 chasecamera\n");
    keyRemapEnter();
    EXPECT_EQ(keyRemapSelection(), 1);
    keyRemapFrame(kUp);  // wraps past the headings
    EXPECT_EQ(keyRemapSelection(), 3);
    keyRemapFrame(kDown);
    EXPECT_EQ(keyRemapSelection(), 1);
    keyRemapFrame(kDown);
    EXPECT_EQ(keyRemapSelection(), 3);

    // Enter starts the wait; while it is still down it is not taken as the new key.
    keyboard_feed_scancode(kScanEnter);
    keyRemapFrame(13);
    EXPECT_EQ(keyRemapWaiting(), 1);
    keyRemapFrame(-1);
    EXPECT_EQ(keyRemapWaiting(), 1);
    // A scan code with bit 0x80 set reports the key's release, here 28 | 0x80 = 156. Until Enter
    // is up, the screen would find it held and could not tell it from the new key.
    keyboard_feed_scancode(kScanEnter | 0x80);
    keyRemapFrame(-1);
    keyRemapFrame(-1);
    EXPECT_EQ(keyRemapWaiting(), 1);  // no key down yet
    keyboard_feed_scancode(kScanC);
    keyRemapFrame(-1);
    EXPECT_EQ(keyRemapWaiting(), 0);
    const int c = keymapFindKey("C");
    ASSERT_GE(c, 0);
    // The binding is kept on both sides, the item naming its key and the key naming its item, and
    // the two have to agree.
    EXPECT_EQ(keymapGetItem(3)->key, c);
    EXPECT_EQ(keymapKeys()[c].item, 3);
    keyboard_feed_scancode(kScanC | 0x80);

    // Escape while waiting binds nothing; leaving writes the player's key map.
    keyRemapFrame(13);
    // This time 13 came without a scan code, so no key is down and the wait lasts until Escape.
    keyRemapFrame(-1);
    keyRemapFrame(27);
    EXPECT_EQ(keyRemapWaiting(), 0);
    EXPECT_EQ(keymapGetItem(3)->key, c);
    keyRemapLeave();
    EXPECT_TRUE(std::filesystem::exists("custom.kmf"));
}

TEST_F(KeyRemapTest, KeyHelpListsSectionsInColumnsAndStopsAtTheScreensEdge)
{
    functions("Comment \"Weapons\" 10 20\n"
              "Function \"Fire primary\" 10 40 100 12 FirePrimary\n"
              "Comment \"Views\" 10 60\n"
              "Function \"Chase view\" 10 80 100 12 chasecamera\n");
    ASSERT_EQ(windowCreate("help", 0, 0, 640, 480, 0, 0), 0);
    ASSERT_EQ(windowSelect("help"), 0);
    // Two headings and two functions make four lines, so headings are counted as well.
    EXPECT_EQ(keyHelpDraw(), 4);
    // A list longer than every column holds: the lines past the last column are left out.
    std::string many;
    for (int i = 0; i < 300; ++i) {
        many += "Function \"Fire primary\" 10 40 100 12 FirePrimary\n";
    }
    // Drops the four-item list before the long one is read.
    keymapShutdown();
    functions(many);
    const int drawn = keyHelpDraw();
    // The bounds are loose on purpose: the drawing must get well into the list, yet stop before
    // its 300 lines are used up.
    EXPECT_GT(drawn, 40);
    EXPECT_LT(drawn, 300);
}

TEST_F(KeyRemapTest, AHeldJoystickButtonIsFoundThroughTheLinePoller)
{
    functions("Function \"Fire primary\" 10 40 100 12 FirePrimary\n");
    miscResetInput();
    // Both axes and the hat are centred and only bit 0 of the buttons is set, so the first button
    // is all there is to find. The device is injected before joystickInit and mainJoystickOn so
    // that it is there when they run.
    host_joystick_inject(0, 1, HostJoystickState{32768, 32768, 0x1, kHostPovCentred}, kHostJoyOk);
    joystickInit();
    mainJoystickOn(0);
    keyRemapEnter();
    ASSERT_EQ(keyRemapSelection(), 0);
    keyboard_feed_scancode(kScanEnter);
    keyRemapFrame(13);
    keyboard_feed_scancode(kScanEnter | 0x80);
    keyRemapFrame(-1);  // Enter let go
    // The joystick button was held before the wait began, and still it is taken as JOY1 once Enter
    // is up. Unlike Enter, it need not be let go first.
    keyRemapFrame(-1);
    EXPECT_EQ(keyRemapWaiting(), 0);
    const int joy1 = keymapFindKey("JOY1");
    ASSERT_GE(joy1, 0);
    EXPECT_EQ(keymapGetItem(0)->key, joy1);
    keyRemapLeave();
}

}  // namespace

}  // namespace keyremap_test
