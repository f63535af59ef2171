// Station gauges: plain bars, thermometers painted from a picture (growth of 2 pixels a frame, the
// slide mode, the saved background at the window's edge, the slot table) and freeing.
#include "game/station/gauge.h"

#include "engine/engine.h"
#include "game/base/flic.h"
#include "game/station/library.h"
#include "game/base/config.h"
#include "game/ship/resource.h"
#include "game/ui/window.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui_screen.h"
#include "zwk/debug.h"
#include "tools/flicwrite.h"
#include "zwk/win.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace gauge_test {

namespace {

using testui::pixel;

// A grey PCX whose column x holds the colour 60 + 3 x (x % 40).
bool write_ramp(const char* name, int width, int height)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<uint8_t>(60 + 3 * (x % 40)));
        }
    }
    return testui::writePcx(name, width, height, pixels);
}

class Gauge : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("station", 0, 0, 200, 100, 0, 0), 0);
        ASSERT_GE(windowSelect("station"), 0);
        window = windowGetCurrentId();
        gaugesStart();
        // The picture reader goes through the engine's file functions, as in the game.
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        testdebug::text.clear();
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        ASSERT_TRUE(write_ramp("therm.pcx", 20, 4));
    }
    void TearDown() override
    {
        debug_set_output(saved);
        gaugesStop();
        testui::stop();
    }
    // A thermometer of the ramp picture on a value record.
    AnimButton* thermometer(int x, int y, int width, int flags, const float* value, int back = 5)
    {
        AnimButton* gauge = animButtonNew(back, -1, -1);
        EXPECT_EQ(animButtonAttach(window, gauge, x, y, width, 4), 1);
        animButtonSetValueSource(value, gauge);
        EXPECT_EQ(attachBufferToThermometer("therm.pcx", gauge, flags), 0);
        return gauge;
    }
    // Columns of row 0 of the gauge box that show the picture rather than the background.
    int shown_columns(int x, int width)
    {
        int n = 0;
        for (int i = 0; i < width; ++i) {
            n += pixel(x + i, 11) >= 50 ? 1 : 0;
        }
        return n;
    }
    int window = -1;
    DebugOutputFn saved = nullptr;
};

TEST_F(Gauge, ThermometerGrowsTwoPixelsAFrameAndAFullValueShowsOneLess)
{
    float value = 1.0f;
    AnimButton* gauge = thermometer(10, 10, 20, 0x2000, &value);
    EXPECT_EQ(gauge->flags & kGaugeSlotMask, 1);
    int frames = 0;
    while (gauge->shown < 19 && frames < 50) {
        animButtonDraw(gauge);
        ++frames;
        ASSERT_LE(gauge->shown, 2 * frames);
    }
    EXPECT_EQ(gauge->shown, 19) << "a value of 1 shows w - 1 pixels";
    EXPECT_EQ(frames, 10);
    animButtonDraw(gauge);
    EXPECT_EQ(gauge->shown, 19);
    EXPECT_EQ(shown_columns(10, 20), 19);

    // From full to empty: (w - 1) / 2 frames, rounded up.
    value = 0.0f;
    frames = 0;
    while (gauge->shown > 0 && frames < 50) {
        animButtonDraw(gauge);
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(shown_columns(10, 20), 0) << "the saved background is back";
    EXPECT_EQ(animButtonFree(&gauge), 1);
    EXPECT_EQ(gauge, nullptr);
    EXPECT_EQ(animButtonFree(&gauge), 0) << "an empty holder frees nothing";
}

TEST_F(Gauge, FlagsChooseTheSlideModeAndSlotsRunOut)
{
    struct Case {
        int flags, expected;
    };
    // Slots are taken in order, so the n-th gauge holds slot n + 1.
    const Case cases[] = {{0, 0x4000 | 1}, {0x0800, 0x4000 | 2}, {0x8000, 0x8000 | 3}, {0x1000, 0x1000 | 4}};
    std::vector<AnimButton*> gauges;
    float value = 0.5f;
    for (const Case& c : cases) {
        gauges.push_back(thermometer(0, 20, 20, c.flags, &value));
        EXPECT_EQ(gauges.back()->flags, c.expected) << "flags " << c.flags;
    }
    while (gauges.size() < kThermometerSlots) {
        gauges.push_back(thermometer(0, 20, 20, 0, &value));
    }
    AnimButton* extra = animButtonNew(-1, -1, -1);
    EXPECT_EQ(attachBufferToThermometer("therm.pcx", extra, 0), -1);
    EXPECT_NE(testdebug::text.find("attachBufferToThermometer:  max sliders alloc'd\n"), std::string::npos);
    EXPECT_EQ(attachBufferToThermometer(nullptr, extra, 0), -1);
    // Freeing a thermometer gives its slot back.
    EXPECT_EQ(animButtonFree(&gauges[2]), 1);
    EXPECT_EQ(attachBufferToThermometer("therm.pcx", extra, 0), 0);
    EXPECT_EQ(extra->flags & kGaugeSlotMask, 3);
    animButtonFree(&extra);
    for (AnimButton*& g : gauges) {
        animButtonFree(&g);
    }
}

TEST_F(Gauge, SlideModeShowsThePicturesRightEnd)
{
    float value = 1.0f;
    AnimButton* gauge = thermometer(10, 10, 20, 0, &value);
    gauge->shown = 10;
    drawTextureBox(gauge, 10);
    // Ten columns from column 10 of the picture: the first shown is the picture's column 10.
    AnimButton* plain = thermometer(40, 10, 20, 0x2000, &value);
    drawTextureBox(plain, 20);
    EXPECT_EQ(pixel(10, 11), pixel(50, 11));
    EXPECT_EQ(pixel(19, 11), pixel(59, 11));
    animButtonFree(&gauge);
    animButtonFree(&plain);
}

TEST_F(Gauge, ThermometerAtTheWindowsEdgeKeepsItsBackgroundInside)
{
    // The saved background is w + w / 10 wide: at x 185 a 15-pixel gauge in the last rows reaches
    // past the 200 x 100 window's buffer; reading and restoring it stop at the edge.
    win_fill_rect(window, 180, 96, 20, 4, 77);
    float value = 1.0f;
    AnimButton* gauge = thermometer(185, 96, 15, 0x2000, &value);
    for (int i = 0; i < 10; ++i) {
        animButtonDraw(gauge);
    }
    EXPECT_EQ(gauge->shown, 14);
    EXPECT_GE(pixel(198, 99), 50);
    value = 0.0f;
    for (int i = 0; i < 10; ++i) {
        animButtonDraw(gauge);
    }
    for (int x = 185; x < 200; ++x) {
        EXPECT_EQ(pixel(x, 99), 77) << x;
    }
    animButtonFree(&gauge);
}

TEST_F(Gauge, MissingPictureLeavesTheSlotEmptyAndPlainBarsFill)
{
    float value = 0.5f;
    AnimButton* gauge = animButtonNew(7, -1, -1);
    animButtonAttach(window, gauge, 10, 30, 20, 4);
    animButtonSetValueSource(&value, gauge);
    EXPECT_EQ(attachBufferToThermometer("missing.pcx", gauge, 0), 0);
    animButtonDraw(gauge);
    EXPECT_NE(testdebug::text.find("drawTextureBox:  no texture in buffer.\n"), std::string::npos);
    EXPECT_EQ(pixel(10, 30), 0) << "only the background is drawn";
    animButtonFree(&gauge);

    // A plain bar: the box in the back colour, then trunc(v x w) pixels of the bar colour.
    const float ratio[2] = {4.0f, 3.0f};
    AnimButton* bar = animButtonNew(9, 60, -1);
    animButtonAttach(window, bar, 10, 40, 20, 4);
    bar->flags = kGaugePlainBar;
    EXPECT_EQ(animButtonSetRatioSource(nullptr, bar), -1);
    animButtonSetRatioSource(ratio, bar);
    animButtonDraw(bar);
    EXPECT_EQ(pixel(24, 40), 60);
    EXPECT_EQ(pixel(25, 40), 9);
    animButtonFree(&bar);
}

TEST_F(Gauge, ConditionAndGeneratorOutputOfMissingRecordsAreZero)
{
    EXPECT_EQ(resourceGetCondition(nullptr), 0.0f);
    EXPECT_EQ(resourceShipGeneratorOutput(nullptr), 0.0f);
    Resource* loose = resourceNew("Loose", 0, 0.0f, 0.6f, nullptr, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_FLOAT_EQ(resourceGetCondition(loose), 0.6f);
    EXPECT_EQ(resourceShipGeneratorOutput(loose), 0.0f) << "no owning ship";
    resourceFree(loose);
}

TEST_F(Gauge, AnimationGaugesPlayTheirFlicScaledToTheBoxOrSayInvalid)
{
    testclock::install(5000);
    ASSERT_EQ(flicBufferAlloc(), 0);
    std::filesystem::create_directories("anims");
    // One 4 x 2 frame: left half 70, right half 110.
    const std::vector<uint8_t> frame = {70, 70, 110, 110, 70, 70, 110, 110};
    ASSERT_TRUE(flic::write_file("anims/gauge.flc", flic::encode(4, 2, 50, {{flic::copy(frame)}})));
    AnimButton* gauge = animButtonNewRegistered(window, "gauge.flc", 10, 50, 8, 4);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->kind, kGaugeFlic);
    ASSERT_NE(gauge->flic, nullptr);
    EXPECT_GE(gauge->display, 0);
    testclock::advance(60);
    animButtonDraw(gauge);
    EXPECT_EQ(pixel(10, 50), 70) << "each frame pixel covers 2 x 2 of the box";
    EXPECT_EQ(pixel(13, 53), 70);
    EXPECT_EQ(pixel(14, 50), 110);
    EXPECT_EQ(pixel(17, 53), 110);
    EXPECT_EQ(pixel(18, 50), 0) << "nothing past the box";
    EXPECT_EQ(animButtonFlicSetFlags(gauge, kFlicTransparent), 0);
    animButtonFree(&gauge);

    // With flag 4 the frames become the library's 16-bit picture copy, through the FLIC's colours,
    // and the window is left alone.
    std::vector<uint8_t> levels(256 * 3);
    for (size_t i = 0; i < levels.size(); ++i) {
        levels[i] = static_cast<uint8_t>((i / 3) % 64);  // 6-bit levels, every index its own grey
    }
    ASSERT_TRUE(flic::write_file("anims/library.flc",
                                 flic::encode(4, 2, 50, {{flic::palette256(0, levels), flic::copy(frame)}})));
    AnimButton* library = animButtonNewRegistered(window, "library.flc", 30, 50, 8, 4);
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(animButtonFlicSetFlags(library, 4), 0);
    libraryFreeImage16();
    testclock::advance(60);
    animButtonDraw(library);
    int w = 0;
    int h = 0;
    const uint16_t* copy = libraryImage16(&w, &h);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    const uint16_t* colours = flicGetColourTable(library->flic);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(copy[0], colours[70]);
    EXPECT_EQ(copy[7], colours[110]);
    EXPECT_NE(copy[0], copy[7]);
    EXPECT_EQ(pixel(30, 50), 0) << "nothing drawn into the window";
    animButtonFree(&library);
    libraryFreeImage16();

    // Without its FLIC the box is filled and says so in the bar colour.
    AnimButton* broken = animButtonNewRegistered(window, "missing.flc", 10, 70, 60, 10);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->flic, nullptr);
    EXPECT_EQ(animButtonFlicLoadAll(broken), -1);
    broken->backColour = 3;
    broken->barColour = 200;
    animButtonDraw(broken);
    EXPECT_EQ(pixel(10, 70), 3);
    int lit = 0;
    for (int x = 12; x < 66; ++x) {
        lit += pixel(x, 72) == 200 ? 1 : 0;
    }
    EXPECT_GT(lit, 0) << "\"Invalid\" is printed";
    animButtonFree(&broken);
    flicBufferFree();
    testclock::uninstall();
}

}  // namespace

}  // namespace gauge_test
