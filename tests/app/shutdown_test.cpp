// The game's start-up and shut-down run in a child of this process on the demo tree: what
// start-up opened, shut-down closes again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "game/base/fontmgr.h"
#include "game/script/dialog.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ui/window_text.h"
#include "game/space/galaxy.h"
#include "host/host_window.h"
#include "tests/support/scratch.h"
#include "zwk/kb.h"
#include "zwk/winmain.h"

namespace {

int loadedFontSlots()
{
    int loaded = 0;
    for (int slot = 0; slot < kFontSlots; ++slot) {
        loaded += fontGetSlot(slot)->data != nullptr ? 1 : 0;
    }
    return loaded;
}

// Starts the game as its entry does: 0, or 1 to 3 for the step that failed.
int startGame(const std::string& program)
{
    // The game's own reports (texture statistics and the like) are not wanted in the test log.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 1;
    }
    if (host_init() != 0) {
        return 2;
    }
    host_set_window_proc(main_window_proc);
    app_state.active = 1;
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    return mainStartUp(1, argv) != 0 ? 3 : 0;
}

// 0 when start-up loaded the game fonts and shut-down freed them all; otherwise which step failed.
int startAndShutDown(const std::string& program)
{
    if (const int failed = startGame(program); failed != 0) {
        return failed;
    }
    const int opened = loadedFontSlots();
    const int systems = spaceCatalogCount();
    mainShutDown();
    const int left = loadedFontSlots();
    host_shutdown();
    if (opened == 0) {
        return 4;
    }
    if (left != 0) {
        return 5;
    }
    // The star-system tables that start-up read are freed again.
    return systems > 0 && spaceCatalogCount() == 0 ? 0 : 6;
}

// 0 when start-up set the dialogs' frame pictures and made the view leave a ship that dies;
// otherwise which check failed.
int startUpSettings(const std::string& program)
{
    if (const int failed = startGame(program); failed != 0) {
        return failed;
    }
    const char* reply = dialogGetReplyPicture();
    const char* option = dialogGetOptionPicture();
    if (reply == nullptr || std::strcmp(reply, "dlg3x3.gfx") != 0 || option == nullptr ||
        std::strcmp(option, "dlg3x3.gfx") != 0) {
        return 4;
    }
    if (windowGetAutoFit() != 0) {
        return 5;  // the demo's language is the first
    }
    Ship* watched = shipNew();
    mainSetViewShip(watched);
    shipCallDiedCallbacks(watched);
    const bool followed = mainGetViewShip() == shipGetPlayer();
    mainSetViewShip(nullptr);
    shipFree(watched);
    mainShutDown();
    host_shutdown();
    return followed ? 0 : 6;
}

// 0 when start-up took the language of oxb.cfg (the second): the keyboard layout is that
// language's and texts are fitted to their boxes down to the game's first font.
int startUpLanguage(const std::string& program)
{
    if (const int failed = startGame(program); failed != 0) {
        return failed;
    }
    const int layout = keyboard_get_layout();
    const int fit = windowGetAutoFit();
    const int floor = windowGetAutoFitFloor();
    mainShutDown();
    host_shutdown();
    if (layout != 1) {
        return 4;
    }
    return fit == 1 && floor == kFontFirstNumber ? 0 : 5;
}

TEST(StartUp, TakesTheLanguageOfTheInstallationSettings)
{
    const std::string dir = testtmp::freshDir("language").string();
    const std::string cmd = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string settings = dir + "/oxb.cfg";
    std::ifstream in(settings);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find("language = 0");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, "language = 1");
    testtmp::writeFile(settings, text);
    EXPECT_EXIT(std::_Exit(startUpLanguage(dir + "/vornhall")), ::testing::ExitedWithCode(0), "");
}

TEST(StartUp, SetsTheDialogFramesAndTheViewLeavesADyingShip)
{
    const std::string dir = testtmp::freshDir("startup").string();
    const std::string cmd = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EXIT(std::_Exit(startUpSettings(dir + "/vornhall")), ::testing::ExitedWithCode(0), "");
}

TEST(ShutDown, ClosesTheGameFontsAndFreesTheStarSystems)
{
    const std::string dir = testtmp::freshDir("shutdown").string();
    const std::string cmd = VH_SOURCE_DIR "/scripts/demo " VH_BINARY_DIR " " + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // A child process, so that the game's module state and current folder stay out of this one.
    EXPECT_EXIT(std::_Exit(startAndShutDown(dir + "/vornhall")), ::testing::ExitedWithCode(0), "");
}

}  // namespace
