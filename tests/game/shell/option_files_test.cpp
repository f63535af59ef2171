// Settings changed on the option pages and the key-remap screen hold: the front end writes them
// to "options.kmf" and "custom.kmf", and the next start-up's reading of the key and option maps
// (over the demo's shipped "default.kmf" and "defoptns.kmf") gives them back.
#include "game/ai/core/rshipai.h"
#include "game/base/keymap.h"
#include "game/base/tracked.h"
#include "game/shell/main.h"
#include "game/station/scroll.h"
#include "game/ui/keyremap.h"
#include "game/ui/mainmenu.h"
#include "game/ui/optionpage.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/kb.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct OptionFilesTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The demo's shipped maps and pages, as the data paths find them.
        const fs::path demo = fs::path(VH_SOURCE_DIR) / "demo" / "data";
        for (const char* name : {"default.kmf", "defoptns.kmf", "keyfuncs.dat"}) {
            fs::copy_file(demo / name, name, fs::copy_options::overwrite_existing);
        }
        fs::create_directories("screens");
        fs::copy(demo / "screens", "screens", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ASSERT_NE(db_open_database(nullptr, nullptr, (fs::current_path().string() + "/").c_str(), 0), nullptr);
        ASSERT_GE(windowCreate("pages", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("pages"), 0);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        keyboard_set_layout(0);
        mainInstallDriverServices();
        optionMapReset();
    }
    void TearDown() override
    {
        optionPageReset();
        keymapShutdown();
        optionMapReset();
        optionsSetDifficulty(0);
        mainMenuResetState();
        trackedCloseAll();
        debug_set_output(nullptr);
        testui::stop();
    }

    // Opens a page, moves its n-th slider to position (-1: its top), closes it.
    static void moveSlider(const char* page, int n, int position)
    {
        optionPageOpen(page);
        ScrollDevice* slider = optionPageSlider(n);
        ASSERT_NE(slider, nullptr) << page << testdebug::text;
        scrollSetValue(slider, position >= 0 ? position : slider->count);
        optionPageClose();
    }
    static int32_t row(const char* name, int32_t scale)
    {
        const int r = optionMapFind(name);
        EXPECT_GE(r, 0) << name;
        optionMapSetScale(scale);
        return r >= 0 ? optionMap()[r].get() : -1;
    }
};

TEST_F(OptionFilesTest, SettingsChangedOnThePagesHoldAcrossAStart)
{
    mainReadKeyAndOptionMaps();
    const int fire = keymapFindItem("FirePrimary");
    const int key = keymapFindKey("J");
    ASSERT_GE(fire, 0);
    ASSERT_GE(key, 0);
    ASSERT_NE(keymapGetItem(fire)->key, key);
    const int32_t shippedDetail = row("DetailDistScale", 100);
    ASSERT_EQ(GetAIDifficulty(), 0);

    // The audio page's effects slider, the video page's model detail, the game page's difficulty
    // at its top; then one key remapped on the key-remap screen.
    moveSlider("screens\\audio.oef", 0, 40);
    moveSlider("screens\\video.oef", 1, 80);
    moveSlider("screens\\game.oef", 0, -1);
    ASSERT_EQ(GetAIDifficulty(), GetMaxAIDifficulty());
    ASSERT_GT(GetMaxAIDifficulty(), 0);
    const int32_t volume = row("SoundVolume", 100);
    const int32_t detail = row("DetailDistScale", 100);
    ASSERT_NE(detail, shippedDetail);
    keyRemapEnter();
    ASSERT_EQ(keymapBindKey(key, fire), 1);
    keyRemapLeave();
    // Closing the option pages writes the option map.
    mainMenuScreen(kMenuOptionsClose)->enter();

    // The next start: a fresh key map and settings, then start-up's reading of the maps.
    keymapShutdown();
    optionMapReset();
    optionsSetDifficulty(0);
    optionMapLoad("defoptns.kmf");
    ASSERT_EQ(row("DetailDistScale", 100), shippedDetail);
    mainReadKeyAndOptionMaps();
    EXPECT_EQ(row("SoundVolume", 100), volume);
    EXPECT_EQ(row("DetailDistScale", 100), detail);
    EXPECT_EQ(GetAIDifficulty(), GetMaxAIDifficulty());
    ASSERT_NE(keymapGetItem(fire), nullptr);
    EXPECT_EQ(keymapGetItem(fire)->key, key);
}

}  // namespace
