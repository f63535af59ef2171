/*
 * Checks the HUD's time-driven effects and a few small helpers: blink and pulse, gauge frames,
 * colour scaling, static noise and the auto-targeting switch. The timing tests set a fake clock
 * and compare return values, while the noise tests draw to a scratch screen and count inked
 * pixels. The HUD colour, static level, letterbox mode and player ship are global state that
 * outlives a test, so the fixtures or the tests themselves set them back at the end.
 */
#include "game/station/hud_timers.h"

#include "engine/blit.h"
#include "engine/d3d.h"
#include "game/base/random.h"
#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "game/station/hud_pictures.h"
#include "game/station/letterbox.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The clock starts at 0, so the times in the tables below are absolute wall-clock milliseconds.
class HudTimers : public ::testing::Test {
protected:
    void SetUp() override { testclock::install(0); }
    void TearDown() override { testclock::uninstall(); }
};

// The blink switches every third of a second: nothing at 333 ms, the value at 334, nothing again
// at 667. The pulse drops by 0.1 every 40 ms and starts over after ten steps: 370 ms is step 9 and
// gives 0.1, 410 ms is step 10 and is back at 1.0.
TEST_F(HudTimers, BlinkAndPulseFollowTheWallClock)
{
    struct Case {
        uint32_t ms;
        int blink;
        float pulse;
    };
    const Case cases[] = {
        {0, 0, 1.0f},   {39, 0, 1.0f},  {41, 0, 0.9f},  {333, 0, 0.2f},
        {334, 7, 0.2f}, {370, 7, 0.1f}, {410, 7, 1.0f}, {667, 0, 0.4f},
    };
    for (const Case& c : cases) {
        testclock::set(c.ms);
        EXPECT_EQ(hudBlink(7), c.blink) << c.ms;
        EXPECT_NEAR(pulseFactor(), c.pulse, 1e-5) << c.ms;
    }
    // Rate 2 shortens the step to 20 ms, so 30 ms is already one step down; at the plain rate it
    // would still be 1.0.
    testclock::set(30);
    EXPECT_NEAR(pulseFactorRate(2.0f), 0.9f, 1e-5);
}

TEST_F(HudTimers, GaugeFramePicksOneOfTwentyAndBlinksWhenLow)
{
    struct Case {
        float fraction;
        int on;   // frame in the blink's on-phase
        int off;  // frame in its off-phase
    };
    const Case cases[] = {
        {1.0f, 100, 100}, {0.5f, 110, 110}, {0.8f, 104, 104}, {0.2f, 116, 0},
        {0.0f, 119, 0},   {-0.5f, 119, 0},  {1.5f, 100, 100},
    };
    for (const Case& c : cases) {
        // 400 ms lies in the blink's on-phase and 0 ms in its off-phase, where a low gauge gives 0
        // in place of its frame. 0.2 already counts as low, 0.5 does not.
        testclock::set(400);
        EXPECT_EQ(hudGaugeFrame(100, c.fraction), c.on) << c.fraction;
        testclock::set(0);
        EXPECT_EQ(hudGaugeFrame(100, c.fraction), c.off) << c.fraction;
    }
}

TEST_F(HudTimers, ScaleColourClampsTheFraction)
{
    hudSetColor(0.5f, 1.0f, 0.25f);
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    hudScaleColor(&r, &g, &b, 0.5f);
    EXPECT_FLOAT_EQ(r, 0.25f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    // 3.0 counts as 1 and returns the set green unchanged; -1.0 counts as 0 and returns black.
    hudScaleColor(&r, &g, &b, 3.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    hudScaleColor(&r, &g, &b, -1.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    // The HUD colour is not reset by TearDown, so the test leaves a fixed colour behind in place
    // of its own.
    hudSetColor(0.8784314f, 0.4039216f, 0.1568628f);
}

TEST_F(HudTimers, NoShipIsBlind)
{
    EXPECT_EQ(hudScannersBlind(nullptr), 1);
}

}  // namespace

// ---- Static noise ----

namespace {

class HudStatics : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        ASSERT_TRUE(screen.open(testtmp::freshDir("hudstatic"), {10}));
        screen.clear();
        randomReset();
        // Static is not drawn in letterbox mode, so a mode left on by an earlier test would blank
        // the screen these tests read.
        letterboxStop();
    }
    void TearDown() override
    {
        hudSetStaticLevel(0.0f);
        hudFreePictures();
        letterboxStop();
        screen.close();
        testclock::uninstall();
    }
    // Rows with any dot, and whether every dot is one of the four darkest greys.
    void look(int* rows, bool* grey) const
    {
        const uint16_t greys[] = {static_cast<uint16_t>(d3d_PackColor(0.1f, 0.1f, 0.1f)),
                                  static_cast<uint16_t>(d3d_PackColor(0.2f, 0.2f, 0.2f)),
                                  static_cast<uint16_t>(d3d_PackColor(0.3f, 0.3f, 0.3f)),
                                  static_cast<uint16_t>(d3d_PackColor(0.4f, 0.4f, 0.4f))};
        *rows = 0;
        *grey = true;
        for (int y = 0; y < 480; ++y) {
            const int n = screen.inked(0, y, 640, y + 1);
            *rows += n > 0 ? 1 : 0;
            // Every 37th column gives 18 samples a row. Black passes too, because below full
            // strength a row has gaps between its dots.
            for (int x = 0; n > 0 && x < 640; x += 37) {
                const uint16_t p = screen.pixel(x, y);
                *grey = *grey && (p == 0 || p == greys[0] || p == greys[1] || p == greys[2] || p == greys[3]);
            }
        }
    }

    hudtest::Screen screen;
};

TEST_F(HudStatics, FullViewStaticByStrength)
{
    struct Case {
        float level;
        int minRows;  // rows with dots
        int maxRows;
    };
    // 0.1 is strength 0: nothing. At full strength every second or third row is solid.
    const Case cases[] = {{0.1f, 0, 0}, {1.0f, 480 / 3, 480 / 2 + 1}, {3.0f, 480 / 3, 480 / 2 + 1}};
    // Past any flicker interval: the first draw turns the phase on, and with the clock standing
    // still it stays on.
    testclock::advance(5000);
    // Levels above 1 are no stronger than 1.0, so 3.0 expects the same 160 to 241 rows.
    for (const Case& c : cases) {
        screen.clear();
        hudSetStaticLevel(c.level);
        hudDrawStatic();
        int rows = 0;
        bool grey = false;
        look(&rows, &grey);
        EXPECT_GE(rows, c.minRows) << c.level;
        EXPECT_LE(rows, c.maxRows) << c.level;
        EXPECT_TRUE(grey) << c.level;
        if (c.level >= 1.0f) {
            EXPECT_EQ(screen.inked(0, 0, 640, 480), rows * 640) << "strength 8 plots every pixel of its rows";
        }
    }
    // Letterbox mode has none.
    screen.clear();
    letterboxStart();
    testclock::advance(5000);
    hudDrawStatic();
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0);
}

TEST_F(HudStatics, PictureStaticKeepsToThePictureShape)
{
    // A static picture whose only literal pixels are columns 4..7 of its 12 x 30 box.
    std::vector<uint8_t> image(12 * 30, 0);
    for (int y = 0; y < 30; ++y) {
        for (int x = 4; x < 8; ++x) {
            image[static_cast<size_t>(y * 12 + x)] = 9;
        }
    }
    hudFreePictures();
    // The record comes from the picture set; fill it in place of a file.
    HudStatic* s = nullptr;
    hudLoadPictures();
    s = hudGetStatic(3);
    ASSERT_NE(s, nullptr);
    s->rle = rleEncodeMask(image.data(), 12, 30);
    s->width = 12;
    s->height = 30;
    hudDrawPictureStatic(7, 100, 100, 1.0f);
    hudDrawPictureStatic(-1, 100, 100, 1.0f);
    hudDrawPictureStatic(3, 100, 100, 0.1f);
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0) << "out of range, or strength 0";
    testclock::advance(5000);
    hudDrawPictureStatic(3, 100, 100, 1.0f);
    // Drawn at (100, 100), the literal columns 4..7 land on x 104..107 and the 30 rows on y
    // 100..129; the right and bottom bounds are exclusive.
    const int dots = screen.inked(104, 100, 108, 130);
    EXPECT_GT(dots, 0);
    EXPECT_EQ(screen.inked(0, 0, 640, 480), dots) << "only inside the picture's literal runs";
}

}  // namespace

namespace {

// hudSetAutoTargeting takes no ship and works on the one given to shipSetPlayer, so that call has
// to come first. Switching off copies the current target to lockedTarget and sets targetLocked;
// switching on clears both. The test ends with auto-targeting on.
TEST(HudAutoTargeting, SwitchingOffLocksThePresentTargetAndOnReleasesIt)
{
    Ship* player = testship::makeShip(10.0f);
    Ship* other = testship::makeShip(10.0f);
    shipSetPlayer(player);
    player->targetKind = 1;
    player->targetShip = other;
    player->target = other;
    hudSetAutoTargeting(0);
    EXPECT_EQ(hudGetAutoTargeting(), 0);
    EXPECT_EQ(player->targetLocked, 1);
    EXPECT_EQ(player->lockedTarget, other);
    hudSetAutoTargeting(1);
    EXPECT_EQ(hudGetAutoTargeting(), 1);
    EXPECT_EQ(player->targetLocked, 0);
    EXPECT_EQ(player->lockedTarget, nullptr);
    // The player is unset before the ships are freed, so the global does not go on pointing at a
    // released ship.
    shipSetPlayer(nullptr);
    shipFreeAll();
    shipReleaseFreed();
}

}  // namespace
