// Option pages parsed from small page files and built into a managed window of a started window
// system, their controls operated through the callbacks the buttons and sliders call.
#include "game/ui/optionpage.h"

#include "game/base/joystick.h"
#include "game/base/tracked.h"
#include "game/sound/soundfx.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class OptionPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_NE(db_open_database(nullptr, nullptr, (std::filesystem::current_path().string() + "/").c_str(), 0),
                  nullptr);
        ASSERT_EQ(windowCreate("page", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_EQ(windowSelect("page"), 0);
        windowFill(0.0f, 0.0f, 0.0f);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        optionMapReset();
        joystickReset();
    }
    void TearDown() override
    {
        optionPageReset();
        debug_set_output(nullptr);
        trackedCloseAll();
        optionMapReset();
        sfxSetSetting(kSfxEffectLimit, 16);
        testui::stop();
    }
    void write(const char* name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    static int count()
    {
        int n = 0;
        optionPageItems(&n);
        return n;
    }
    static bool down(const char* name) { return win_is_button_down(windowButtonGetId(name)) != 0; }
};

TEST_F(OptionPageTest, ParserKeepsGoodLinesAndSaysWhyOthersWentAway)
{
    write("page.oef", "# only a comment\n"                          // 1: syntax error
                      "\n"                                          // 2
                      "    \t \n"                                   // 3
                      "Comment \"Hello\" 10 20\n"                   // 4: needs no more
                      "Slider \"Volume\" 10 40 0 0\n"               // 5: no option name
                      "Slider \"Volume\" 10 40 0 0 soundvolume\n"   // 6: case counts here
                      "Slider \"Volume\" 10 40 0 0 SoundVolume # the effects\n"  // 7
                      "Checkbox \"Lit\" 10 60 0\n"                  // 8: b missing
                      "Gfx \"pic.gfx\" 1 2 30 40\n"                 // 9
                      "Blob \"What\" 5 6\n"                         // 10: read as a comment
                      "Button  \"Two blanks\" 1 2 3 4 None\n"       // 11: label from the wrong place
                      "Statistic \"Kills\" 1 2 100 0 CrewDead\n"    // 12: any case of the keyword
                      "Comment \"\" 1 2\n"                           // 13: empty label
                      + std::string("Comment \"\0ab\" 1 2\n", 18));      // 14: a label of a stray NUL
    optionPageParse("page.oef");
    int n = 0;
    const OptionItem* items = optionPageItems(&n);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(items[0].kind, kItemComment);
    EXPECT_STREQ(items[0].label, "Hello");
    EXPECT_EQ(items[0].y, 20);
    EXPECT_EQ(items[1].kind, kItemSlider);
    EXPECT_EQ(items[1].maximum, 32767);
    EXPECT_EQ(items[1].step, 182);
    EXPECT_EQ(items[2].kind, kItemGfx);
    EXPECT_EQ(items[2].a, 30);
    EXPECT_EQ(items[3].kind, kItemComment);
    EXPECT_STREQ(items[3].label, "What");
    EXPECT_EQ(items[4].kind, kItemStatistic);
    for (unsigned line : {1u, 2u, 3u, 8u, 13u, 14u}) {
        EXPECT_NE(testdebug::text.find("Syntax error in page.oef, line " + std::to_string(line) + "."),
                  std::string::npos)
            << line;
    }
    // Line 11's label is the second blank: every later field is read from the wrong place.
    for (unsigned line : {5u, 6u, 11u}) {
        EXPECT_NE(testdebug::text.find("Error determining function in page.oef, line " + std::to_string(line) + "."),
                  std::string::npos)
            << line;
    }
    EXPECT_NE(testdebug::text.find("Warning - Invalid type!!!"), std::string::npos);

    // A page that does not open leaves the list as it was.
    optionPageParse("absent.oef");
    EXPECT_EQ(count(), 5);
    EXPECT_NE(testdebug::text.find("Unable to open absent.oef."), std::string::npos);
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(OptionPageTest, SliderAboveItsMaximumOpensAtItAndWritesItBack)
{
    optionMapSetScale(100);
    optionMap()[optionMapFind("Gamma")].set(500);
    write("page.oef", "Slider \"Gamma\" 10 40 0 0 Gamma\n");
    optionPageOpen("page.oef");
    optionMapSetScale(100);
    EXPECT_EQ(optionMap()[optionMapFind("Gamma")].get(), 100);
    optionSliderMoved(42);  // the device that moved last is the page's slider
    EXPECT_EQ(optionMap()[optionMapFind("Gamma")].get(), 42);
    optionPageClose();
}

TEST_F(OptionPageTest, ExclusiveCheckboxesLeaveOneSet)
{
    sfxSetSetting(kSfxEffectLimit, 8);
    write("page.oef", "Checkbox \"8\" 10 10 0 0 Sounds8\n"
                      "Checkbox \"16\" 10 40 0 0 Sounds16\n"
                      "Checkbox \"32\" 10 70 0 0 Sounds32\n");
    optionPageOpen("page.oef");
    EXPECT_TRUE(down("oebtn00"));
    EXPECT_FALSE(down("oebtn02"));
    win_set_button_state(windowButtonGetId("oebtn02"), 1, 2);
    optionCheckboxCallback(2, kEventPress);
    EXPECT_EQ(sfxGetSetting(kSfxEffectLimit), 32);
    EXPECT_FALSE(down("oebtn00"));
    EXPECT_FALSE(down("oebtn01"));
    EXPECT_TRUE(down("oebtn02"));
    // The releases the flips queued set 0, which these rows ignore.
    optionCheckboxCallback(0, kEventRelease);
    EXPECT_EQ(sfxGetSetting(kSfxEffectLimit), 32);
}

TEST_F(OptionPageTest, WithoutAJoystickTheBoxSaysSoAndItsCheckboxIsDisabled)
{
    write("page.oef", "Checkbox \"Use\" 10 10 0 0 UseJoystick\n"
                      "Joyconfig \"box\" 300 300 100 60 UseJoystick\n");
    optionPageOpen("page.oef");
    EXPECT_LT(windowButtonGetId("oebtn00"), 0) << "an unavailable checkbox is a picture, not a button";
    windowFillRect(300, 300, 100, 60, 1.0f, 1.0f, 1.0f);
    optionPageStep();
    const int blackIndex = testui::pixel(10, 400);  // what black maps to in the test palette
    bool lit = false;
    bool black = false;
    for (int y = 300; y < 360; ++y) {
        for (int x = 300; x < 400; ++x) {
            lit = lit || testui::pixel(x, y) != blackIndex;
            black = black || testui::pixel(x, y) == blackIndex;
        }
    }
    EXPECT_TRUE(black) << "the box is filled black each frame";
    EXPECT_TRUE(lit) << "and the message printed in it";
}

TEST_F(OptionPageTest, CalibrationBoxAndMessageAreaStayInsideTheWindow)
{
    // A small window: the message strip at (132, 204) and a box running off its edges are cut to
    // it (the sanitizers see any write past the buffer).
    ASSERT_EQ(windowCreate("small", 0, 0, 150, 210, 0, 0), 1);
    ASSERT_GE(windowSelect("small"), 0);
    write("page.oef", "Joyconfig \"box\" 100 150 400 400 UseJoystick\n"
                      "Joyconfig \"box\" -50 -50 100 100 UseJoystick\n");
    optionPageOpen("page.oef");
    optionCalibrationStart();
    EXPECT_EQ(optionCalibrationStep(), 1);
    optionPageStep();
    optionPageStep();
    optionPageClose();
    EXPECT_EQ(optionCalibrationStep(), 0) << "every page opens with the calibration idle";
}

TEST_F(OptionPageTest, OneKeyconfigButtonAtTheFirstItemsPlace)
{
    write("page.oef", "Keyconfig \"KEYS\" 20 30 0 0 None\n"
                      "Keyconfig \"MORE\" 200 300 0 0 None\n"
                      "Button \"Press\" 20 100 0 0 Padlock\n"
                      "Statistic \"Dead\" 20 200 200 0 MarinesDead\n");
    optionPageOpen("page.oef");
    ASSERT_GE(windowButtonGetId("keyconfig"), 0);
    EXPECT_TRUE(down("oebtn02")) << "the toggle shows the row's value";
    optionButtonCallback(2, kEventRelease);
    EXPECT_EQ(optionsPadlockIsOn(), 1) << "release sets 0, which Padlock ignores";
    optionPageClose();
    EXPECT_LT(windowButtonGetId("keyconfig"), 0);
    EXPECT_LT(windowButtonGetId("oebtn02"), 0);
    EXPECT_EQ(count(), 4) << "the items stay until the next page";
}

}  // namespace
