// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// The key-binding editor on a started window system: keys are fed to the keyboard as scan codes
// and read back through the editor's own waiting for a key.
#include "game/shell/keyedit.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/shell/key.h"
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
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kScanEscape = 1;
constexpr uint8_t kScan5 = 6;
constexpr uint8_t kScanK = 37;

int g_passes = 0;

// A wait that finds no key would never end: Escape arrives after a while instead.
void watchdog()
{
    if (++g_passes == 400) {
        keyboard_feed_scancode(kScanEscape);
        keyboard_feed_scancode(kScanEscape | 0x80);
    }
}

void tap(uint8_t scan)
{
    keyboard_feed_scancode(scan);
    keyboard_feed_scancode(scan | 0x80);
}

std::string on_disk(const char* name)
{
    std::string path = mainResolvePath(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

struct KeyEditorTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_NE(db_open_database(nullptr, nullptr, (fs::current_path().string() + "/").c_str(), 0), nullptr);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        keyboard_set_layout(0);
        keyboard_flush();
        keyInitFunctions();
        app_state.active = 1;
        g_passes = 0;
        input_add_background_task(watchdog);
    }
    void TearDown() override
    {
        input_remove_background_task(watchdog);
        keyEditorClose();
        keyShutdown();
        keyboard_flush();
        debug_set_output(nullptr);
        trackedCloseAll();
        testui::stop();
    }
    static int entryOf(const char* functionName)
    {
        for (int i = 0; i < keyEditorCount(); ++i) {
            if (std::string(keyEditorFunctionName(i)) == functionName) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(KeyEditorTest, AnEntryIsReboundPassingReservedKeysAndKeptInThePlayersFile)
{
    keyEditorOpen();
    EXPECT_NE(testdebug::text.find("Warning2: default key bindings file not found...creating."), std::string::npos);
    EXPECT_TRUE(fs::exists(on_disk("default.kbf")));
    const int entry = entryOf("Match Speed");
    ASSERT_GE(entry, 0) << "listed: " << keyEditorCount();
    EXPECT_STREQ(keyEditorKeyName(entry), ".");
    while (keyEditorSelection() < entry) {
        const int before = keyEditorSelection();
        EXPECT_EQ(optionsKeymapUpdate(336), 0);
        ASSERT_GT(keyEditorSelection(), before);
    }
    // '5' is a station's key: the wait goes on to the 'k' that follows.
    tap(kScan5);
    tap(kScanK);
    EXPECT_EQ(optionsKeymapUpdate(13), 0);
    EXPECT_LT(g_passes, 400);
    const int moved = entryOf("Match Speed");
    ASSERT_GE(moved, 0);
    EXPECT_STREQ(keyEditorKeyName(moved), "k");
    EXPECT_NE(testdebug::text.find("got key(k, 107)"), std::string::npos);

    EXPECT_EQ(optionsKeymapUpdate(27), 1);
    EXPECT_NE(testdebug::text.find("optionsKeymapUpdate:  ESC hit."), std::string::npos);
    keyEditorClose();
    ASSERT_TRUE(fs::exists(on_disk("custom.kbf")));

    testdebug::text.clear();
    keyEditorOpen();
    EXPECT_EQ(testdebug::text.find("Warning2"), std::string::npos);
    EXPECT_STREQ(keyEditorKeyName(entryOf("Match Speed")), "k");
}

TEST_F(KeyEditorTest, AnInvalidListKindIsRefused)
{
    int code = 0;
    int scan = 0;
    EXPECT_EQ(getUserKeyChoice(9, &code, &scan), -1);
    EXPECT_NE(testdebug::text.find("ERROR: invalid keylist type passed to getUserKeyChoice(9)"), std::string::npos);
}

}  // namespace
