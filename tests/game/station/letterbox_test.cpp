#include "game/station/letterbox.h"

#include "engine/viewport_hud.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

class Letterbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        letterboxStart();
    }
    void TearDown() override
    {
        letterboxStop();
        testclock::uninstall();
    }
    // Alpha of the fade quad now, or -1 without one.
    static float fadeAlpha()
    {
        HudPoint quad[4];
        int32_t count = 0;
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float alpha = 0.0f;
        letterboxGetFade(quad, &count, &r, &g, &b, &alpha);
        if (count == 0) {
            EXPECT_EQ(alpha, 0.0f);
            return -1.0f;
        }
        EXPECT_EQ(count, 4);
        EXPECT_EQ(quad[0].y, 80);
        EXPECT_EQ(quad[2].y, 400);
        return alpha;
    }
};

TEST_F(Letterbox, BarsOnlyWhileOn)
{
    HudPoint bar[4];
    int32_t count = 0;
    letterboxGetBar(1, bar, &count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(bar[2].x, 640);
    EXPECT_EQ(bar[2].y, 80);
    letterboxGetBar(2, bar, &count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(bar[0].y, 400);
    EXPECT_EQ(bar[3].y, 480);
    letterboxGetBar(3, bar, &count);
    EXPECT_EQ(count, 0);
    letterboxStop();
    letterboxGetBar(1, bar, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(letterboxIsOn(), 0);
}

TEST_F(Letterbox, FadeOutCoversAndStaysFadeInUncovers)
{
    struct Step {
        uint32_t ms;  // since the fade started
        float alpha;  // -1: no quad
    };
    EXPECT_EQ(fadeAlpha(), -1.0f);
    letterboxFadeOut(2.0, 0.0f, 0.0f, -3.0f);
    for (const Step& s : {Step{0, 0.0f}, Step{1000, 0.5f}, Step{2000, 1.0f}, Step{9000, 1.0f}}) {
        testclock::set(1000 + s.ms);
        EXPECT_NEAR(fadeAlpha(), s.alpha, 1e-4) << "out at " << s.ms;
    }
    testclock::set(1000);
    letterboxFadeIn(2.0, 2.0f, 0.0f, 0.0f);
    for (const Step& s : {Step{0, 1.0f}, Step{500, 0.75f}, Step{2000, 0.0f}, Step{2001, -1.0f}}) {
        testclock::set(1000 + s.ms);
        EXPECT_NEAR(fadeAlpha(), s.alpha, 1e-4) << "in at " << s.ms;
    }
    HudPoint quad[4];
    int32_t count = 0;
    float rgba[4] = {};
    letterboxGetFade(quad, &count, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    EXPECT_EQ(rgba[0], 1.0f) << "colours are clamped";
}

TEST_F(Letterbox, FadeWithoutDurationCompletesAtOnce)
{
    for (double duration : {0.0, -1.0}) {
        letterboxFadeOut(duration, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(fadeAlpha(), 1.0f) << duration;
        letterboxFadeIn(duration, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(fadeAlpha(), -1.0f) << duration;
    }
}

TEST_F(Letterbox, AbortIsRecordedAndStartClearsIt)
{
    letterboxAbort(2);
    EXPECT_EQ(letterboxGetAbort(), 2);
    letterboxStart();
    EXPECT_EQ(letterboxGetAbort(), 0);
}

}  // namespace
