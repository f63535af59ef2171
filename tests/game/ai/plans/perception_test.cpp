#include "game/ai/plans/perception.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/targeting/resparams.h"
#include "tests/support/scanner_tuning.h"

namespace {

// Near 1000, half-level 2000, far 10000, far level 0.2, with the derived constants as the
// defaults reader computes them.
RResourceTuning Scanner()
{
    RResourceTuning t{};
    testtuning::SetScanner(t, 1000.0, 2000.0, 10000.0, 0.2);
    return t;
}

TEST(Perception, FalloffAndItsInverse)
{
    const RResourceTuning t = Scanner();
    struct Case {
        double d, level;
    };
    const Case cases[] = {{0.0, 1.0}, {1000.0, 1.0}, {2000.0, 0.6}, {10000.0, 0.2}, {50000.0, 0.2}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SensorFalloff(t, c.d), c.level, 1e-12) << c.d;
    }
    for (double d : {1500.0, 2000.0, 4000.0, 9000.0}) {
        EXPECT_NEAR(DistanceForSensorFalloff(t, SensorFalloff(t, d)), d, 1e-6) << d;
    }
    EXPECT_EQ(DistanceForSensorFalloff(t, 1.01), -1.0);
    EXPECT_EQ(DistanceForSensorFalloff(t, 1.0), 1000.0);
    EXPECT_EQ(DistanceForSensorFalloff(t, 0.19), 1e30);
    EXPECT_NEAR(DistanceForSensorFalloff(t, 0.2), 10000.0, 1e-6);
}

TEST(Perception, CloakTermGrowsOverFourSeconds)
{
    EXPECT_DOUBLE_EQ(CloakSensorPenalty(0.0), 0.0);
    EXPECT_DOUBLE_EQ(CloakSensorPenalty(2.0), 2.525);
    EXPECT_DOUBLE_EQ(CloakSensorPenalty(4.0), 5.05);
    EXPECT_DOUBLE_EQ(CloakSensorPenalty(60.0), 5.05);
}

}  // namespace
