// The HUD's multi display read back from the 16-bit back buffer: the mission clock's fields, the
// objectives column with its colours and line limit, and the frame-rate line.
#include "game/base/clock.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "game/station/hud_clock.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_layout.h"
#include "game/station/objectives.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"
#include "zwk/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace hud_clock_test {

namespace {

constexpr HudRampFormat kRgb565{11, 31, 5, 63, 0, 31};
constexpr int kX = 0;
constexpr int kY = 100;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;

class HudClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.open(testtmp::freshDir("hudclock"), {10}));
        hudSetFont(110);
        hudSetRampFormat(kRgb565);
        hudSetBlendColor(0.0f, 0.0f, 0.0f);
        // Completed objectives red, the open ones and the clock blue, failed ones green.
        hudSetEntryColor(6, 1.0f, 0.0f, 0.0f, 1.0f);
        hudSetEntryColor(7, 0.0f, 0.0f, 1.0f, 1.0f);
        hudSetEntryColor(8, 0.0f, 1.0f, 0.0f, 1.0f);
        testclock::install(0);
        timeReset();
        mainResetFrameState();
        screen.clear();
        ship = testship::makeShip(10.0f);
    }
    void TearDown() override
    {
        hudSetDisplayOption(kHudFrameRate, 0);
        mainResetFrameState();
        timeReset();
        testclock::uninstall();
        shipFreeAll();
        shipReleaseFreed();
        screen.close();
    }
    // The inked columns of the row band [y, y + 14) between x0 and x1, as a bit string.
    std::string columns(int x0, int x1, int y) const
    {
        std::string s;
        for (int x = x0; x < x1; ++x) {
            s += screen.inked(x, y, x + 1, y + 14) > 0 ? '#' : '.';
        }
        return s;
    }

    hudtest::Screen screen;
    Ship* ship = nullptr;
};

// The clock reads the one text every station shows (days, then hours, minutes and seconds),
// centred over the readout from x + 40 to x + 134; a time past the deadline reads the same as the
// same time before it.
TEST_F(HudClock, ClockTextStandsCentredOverTheReadoutEitherSideOfTheDeadline)
{
    const double r = 86400.0 + 6 * 3600.0 + 16 * 60.0 + 44.0;
    const char* text = "1d 06:16:44";
    font_select(110);
    // Read from x + 20 to x + 160: this font's text is wider than the readout and spills over both
    // sides alike. Each character is a 9-pixel block, 10 pixels on from the one before; a space
    // inks nothing.
    std::string expected(140, '.');
    const int left = 20 + (94 - font_text_width(text)) / 2;
    for (int k = 0; text[k] != '\0'; ++k) {
        if (text[k] != ' ') {
            for (int x = left + 10 * k; x < left + 10 * k + 9; ++x) {
                expected[x] = '#';
            }
        }
    }
    for (const double deadline : {r, -r}) {
        screen.clear();
        timeSetGameClock(1000.0);
        timeSetMissionDeadline(deadline);
        hudDrawMissionClock(ship, kX, kY);
        EXPECT_EQ(columns(kX + 20, kX + 160, kY - 10), expected) << deadline;
    }
}

TEST_F(HudClock, ObjectivesListShownOnesInTheirStateColours)
{
    struct Case {
        const char* name;
        int visible;
        int state;
        uint16_t colour;  // 0: takes no line
    };
    const Case cases[] = {
        {"open", 1, 0, kBlue},  {"done", 1, 2, kRed}, {"hidden", 0, 0, 0},
        {"failed", 1, 5, kGreen}, {"other", 1, 9, kBlue},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(objectiveAdd(ship, c.name, "Destroy the raiders.", c.visible), 1);
        ASSERT_EQ(objectiveSetState(ship, c.name, c.state), 1);
    }
    hudDrawMissionClock(ship, kX, kY);
    EXPECT_NE(screen.pixel(89, 170) & kBlue, 0) << "the heading centred over 178 pixels";
    int line = 0;
    for (const Case& c : cases) {
        if (c.colour == 0) {
            continue;
        }
        const uint16_t p = screen.pixel(7, 182 + 10 * line);
        EXPECT_NE(p & c.colour, 0) << c.name;
        EXPECT_EQ(p & ~c.colour & 0xFFFF, 0) << c.name;
        ++line;
    }
    EXPECT_EQ(screen.inked(0, 182 + 10 * line + 10, 178, 480), 0) << "nothing below the last line";
}

TEST_F(HudClock, AtMostTwelveObjectiveLinesCutTo170Pixels)
{
    for (int i = 0; i < 15; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "o%d", i);
        ASSERT_EQ(objectiveAdd(ship, name, "A very long objective that runs far past the column's edge", 1), 1);
    }
    hudDrawMissionClock(ship, kX, kY);
    EXPECT_GT(screen.inked(6, 182 + 10 * 11, 176, 182 + 10 * 11 + 10), 0) << "the twelfth line";
    EXPECT_EQ(screen.inked(0, 182 + 10 * 11 + 14, 640, 480), 0) << "no thirteenth";
    EXPECT_EQ(screen.inked(176, 184, 640, 182 + 10 * 11 + 14), 0) << "each line ends within 170 pixels";
}

TEST_F(HudClock, FrameRateLineOnlyWhenSwitchedOn)
{
    const auto inkSpan = [this](int& left, int& right) {
        left = -1;
        right = -1;
        for (int x = 0; x < 640; ++x) {
            if (screen.inked(x, 20, x + 1, 34) > 0) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
    };
    int left = 0;
    int right = 0;
    hudDrawMissionClock(ship, kX, kY);
    inkSpan(left, right);
    EXPECT_EQ(left, -1) << "off at start";

    struct Case {
        double step;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "Frame rate:  indeterminate."},
        {0.02, "Frame rate:        50 fps."},
    };
    hudSetDisplayOption(kHudFrameRate, 1);
    for (const Case& c : cases) {
        screen.clear();
        mainSetFrameMs(static_cast<uint32_t>(std::lround(c.step * 1000.0)));
        hudDrawMissionClock(ship, kX, kY);
        inkSpan(left, right);
        font_select(110);
        const int width = font_text_width(c.text);
        EXPECT_EQ(left, 320 - width / 2) << c.text;
        EXPECT_EQ(right, 320 - width / 2 + width - 2) << c.text;  // the last glyph's spacing is blank
    }
}

}  // namespace

}  // namespace hud_clock_test
