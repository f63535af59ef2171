// The option group panels built into a managed window of a started window system, their buttons
// operated through the dispatch functions their callbacks are; what they write is read back from
// "options.cfg".
#include "game/ui/optiongroup.h"

#include "game/ai/core/rshipai.h"
#include "game/base/eventq.h"
#include "game/base/joystick.h"
#include "game/base/main_joystick.h"
#include "game/base/tracked.h"
#include "game/script/dialog.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "host/host_joystick.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class OptionGroupTest : public ::testing::Test {
protected:
    uint32_t savedSettings = 0;
    int savedDialog = 0;

    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_NE(db_open_database(nullptr, nullptr, (std::filesystem::current_path().string() + "/").c_str(), 0),
                  nullptr);
        ASSERT_EQ(windowCreate("panel", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_EQ(windowSelect("panel"), 0);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        savedSettings = optionsFlagGet();
        savedDialog = dialogGetFlags();
        joystickReset();
    }
    void TearDown() override
    {
        optionGroupClose();
        optionGroupFreeLabels();
        mainJoystickOff();
        host_joystick_inject(-1, 0, {}, 0);
        joystickReset();
        dialogToggleFlags(dialogGetFlags() ^ savedDialog);
        optionsFlagClear(0xFFFFFFFFu);
        optionsFlagSet(savedSettings);
        optionsSetDifficulty(0);
        debug_set_output(nullptr);
        trackedCloseAll();
        testui::stop();
    }
    static std::string config()
    {
        std::ifstream in("options.cfg", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool down(const char* name) { return win_is_button_down(windowButtonGetId(name)) != 0; }
};

TEST_F(OptionGroupTest, PanelButtonsStandInAColumnScaledToTheScreen)
{
    optionGroupOpen(kGroupGraphics);
    EXPECT_EQ(optionGroupCurrent(), kGroupGraphics);
    for (int i = 0; i < 6; ++i) {
        const std::string name = "optgroup" + std::to_string(i);
        WindowButton* b = windowButtonFind(name.c_str());
        ASSERT_NE(b, nullptr) << name;
    }
    EXPECT_EQ(windowButtonFind("optgroup6"), nullptr);
    // The 640 x 480 frame scales up rounding up.
    EXPECT_EQ(optionGroupScaleX(240), 240);
    EXPECT_EQ(optionGroupScaleY(100), 100);
    optionGroupOpen(kGroupControls);  // replaces the graphics panel
    EXPECT_NE(windowButtonFind("optgroup1"), nullptr);
    EXPECT_EQ(windowButtonFind("optgroup2"), nullptr);
    EXPECT_EQ(windowButtonFind("optdiff0"), nullptr);
}

TEST_F(OptionGroupTest, SoundPanelSwitchesAndWritesOnlyWhatChanged)
{
    optionsFlagSet(0x1000);
    dialogToggleFlags(dialogGetFlags() & 6);  // speech and subtitles on
    std::ofstream("options.cfg") << "speech = 1\n";
    optionGroupOpen(kGroupSound);
    EXPECT_TRUE(down("optgroup0"));
    // Sound off on the release, on again on the press, each written.
    soundGroupDispatch(0, 1);
    EXPECT_EQ(optionsFlagIsSet(0x1000), 0);
    EXPECT_NE(config().find("soundenable = 0"), std::string::npos);
    soundGroupDispatch(0, 0);
    EXPECT_EQ(optionsFlagIsSet(0x1000), 1);
    EXPECT_NE(config().find("soundenable = 1"), std::string::npos);
    EXPECT_EQ(config().find("subtitle"), std::string::npos);

    // Speech off, then subtitles off on a release: speech comes back on.
    soundGroupDispatch(1, 0);
    EXPECT_NE(dialogGetFlags() & 4, 0);
    EXPECT_NE(config().find("speech = 0"), std::string::npos);
    soundGroupDispatch(2, 1);
    EXPECT_NE(dialogGetFlags() & 2, 0);
    EXPECT_EQ(dialogGetFlags() & 4, 0);
    EXPECT_TRUE(down("optgroup1"));
    EXPECT_NE(config().find("subtitle = 0"), std::string::npos);

    soundGroupDispatch(7, 0);
    EXPECT_NE(testdebug::text.find("Invalid case (7) for soundGroupDispatch"), std::string::npos);
    // Other events do nothing.
    const uint32_t word = optionsFlagGet();
    soundGroupDispatch(3, 2);
    EXPECT_EQ(optionsFlagGet(), word);
}

TEST_F(OptionGroupTest, GraphicsPanelTogglesBitsAndAlwaysWritesTheDifficulty)
{
    optionsFlagClear(0x2);
    optionGroupOpen(kGroupGraphics);
    // Textures on: the button stands down while the bit is clear.
    EXPECT_TRUE(down("optgroup1"));
    graphicsGroupDispatch(1, 0);
    EXPECT_EQ(optionsFlagIsSet(0x2), 1);
    EXPECT_FALSE(down("optgroup1"));
    EXPECT_NE(config().find("texture_off = 1"), std::string::npos);
    graphicsGroupDispatch(9, 0);
    EXPECT_NE(testdebug::text.find("warning: graphicsGroupDispatch generating invalid value (9)."), std::string::npos);

    // The difficulty choices are exclusive and reach the AI.
    WindowButton* hard = windowButtonFind("optdiff2");
    ASSERT_NE(hard, nullptr);
    hard->callback(hard->value, 0);
    EXPECT_EQ(optionsFlagIsSet(0x800), 1);
    EXPECT_EQ(optionsFlagIsSet(0x200), 0);
    EXPECT_EQ(GetAIDifficulty(), 2);
    EXPECT_TRUE(down("optdiff2"));
    EXPECT_FALSE(down("optdiff0"));
    optionGroupClose();
    EXPECT_NE(config().find("difficulty = 2"), std::string::npos);
    // Gamma and speed were not moved: not written.
    EXPECT_EQ(config().find("gamma"), std::string::npos);
    EXPECT_EQ(config().find("infospeed"), std::string::npos);
}

TEST_F(OptionGroupTest, JoystickButtonWantsAJoystickAndItsCalibration)
{
    optionGroupOpen(kGroupControls);
    // No joystick: a message window for three seconds, input stays off.
    controlGroupDispatch(0, 0);
    EXPECT_EQ(mainJoystickEnabled(), 0);
    EXPECT_EQ(windowExists("joystick message"), 1);
    optionGroupFreeLabels();
    EXPECT_EQ(windowExists("joystick message"), 0);

    // A joystick without a calibration is not switched on; with one it is, and off again.
    host_joystick_inject(0, 0, HostJoystickState{32768, 32768, 0, kHostPovCentred}, kHostJoyOk);
    joystickInit();
    ASSERT_NE(joystickPresent(0), 0);
    if (joystickCalibrated(0) == 0) {
        controlGroupDispatch(0, 0);
        EXPECT_EQ(mainJoystickEnabled(), 0);
        joystickSetCalibration(0, 0, 0, 65535, 65535, 32768, 32768, 32768, 32768);
    }
    controlGroupDispatch(0, 0);
    EXPECT_EQ(mainJoystickEnabled(), 1);
    EXPECT_TRUE(down("optgroup0"));
    controlGroupDispatch(0, 1);
    EXPECT_EQ(mainJoystickEnabled(), 0);
    controlGroupDispatch(4, 0);
    EXPECT_NE(testdebug::text.find("Error:  invalid case (4) for controlGroupDispatch"), std::string::npos);
}

}  // namespace
