#include "game/station/hud_pictures.h"

#include <gtest/gtest.h>

namespace {

TEST(HudPictures, SlowSeedRefreshesTwoSecondsAfterItsLastChange)
{
    struct Step {
        double t;
        int32_t seed;
    };
    // Called as every frame would from t = 0.
    const Step steps[] = {{0.0, 1}, {1.0, 1}, {2.0, 1}, {2.05, 14}, {4.0, 14}, {4.1, 28}, {6.0, 28}, {6.2, 43}};
    for (const Step& s : steps) {
        EXPECT_EQ(hudGetSlowSeed(s.t), s.seed) << s.t;
    }
}

TEST(HudPictures, PictureOutsideItsSlotsIsNull)
{
    int w = -1;
    int h = -1;
    EXPECT_EQ(hudGetPicture(89, &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(hudGetPicture(-1, &w, &h), nullptr);
}

}  // namespace
