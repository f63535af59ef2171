#include "game/station/hud_timers.h"

#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

class HudTimers : public ::testing::Test {
protected:
    void SetUp() override { testclock::install(0); }
    void TearDown() override { testclock::uninstall(); }
};

TEST_F(HudTimers, BlinkAndPulseFollowTheWallClock)
{
    struct Case {
        uint32_t ms;
        int blink;
        float pulse;
    };
    const Case cases[] = {
        {0, 0, 1.0f}, {39, 0, 1.0f}, {41, 0, 0.9f}, {333, 0, 0.2f}, {334, 7, 0.2f}, {370, 7, 0.1f},
        {410, 7, 1.0f}, {667, 0, 0.4f},
    };
    for (const Case& c : cases) {
        testclock::set(c.ms);
        EXPECT_EQ(hudBlink(7), c.blink) << c.ms;
        EXPECT_NEAR(pulseFactor(), c.pulse, 1e-5) << c.ms;
    }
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
        {1.0f, 100, 100}, {0.5f, 110, 110}, {0.8f, 104, 104}, {0.2f, 116, 0}, {0.0f, 119, 0}, {-0.5f, 119, 0},
        {1.5f, 100, 100},
    };
    for (const Case& c : cases) {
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
    hudScaleColor(&r, &g, &b, 3.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    hudScaleColor(&r, &g, &b, -1.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    hudSetColor(0.8784314f, 0.4039216f, 0.1568628f);
}

TEST_F(HudTimers, NoShipIsBlind)
{
    EXPECT_EQ(hudScannersBlind(nullptr), 1);
}

}  // namespace
