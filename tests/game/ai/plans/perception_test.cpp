#include "game/ai/plans/perception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "game/ai/targeting/resparams.h"
#include "game/shell/datafile.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/support/ai_world.h"
#include "tests/support/scanner_tuning.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"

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


// The Scanners power at which the observer's level for a ship reaches the minimum: the minimum,
// less the tractor boost, plus the cloak term, ECM and terrain, over the falloff at the distance,
// through the Scanners' power curve (plus 0.001).
class SensorPower : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path dir = testtmp::freshDir("sensorpower");
        testtmp::writeFile(dir / "patch" / "ships" / "rsrcprms.dft",
                           "ScannerParameters: 1000: 2000: 10000: 0.2\n"
                           "MinimumSensorLevelForSeeingShips: 0.3\n"
                           "SensorBoostForSeeingTractoredShips: 0.1\n");
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        ReadResourceParametersFile();
    }
    void TearDown() override
    {
        FreeDefaultResourceParameters();
        ResetResourceTuning();
        db_close_all();
        mainResolvePathReset();
    }
    static Resource* System(Ship* ship, const char* name, float output)
    {
        Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
        r->ship = ship;
        r->flags |= kResOnline | kResOperational;
        r->output = output;
        // Linear: output 0 at power 0 up to output 1 at power 10.
        r->functions[kResFunctionOutput] = ResourceFunction{0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};
        resourceFunctionPrepare(r, &r->functions[kResFunctionOutput]);
        motiontest::AddTopResource(ship, r);
        return r;
    }
};

TEST_F(SensorPower, TheLevelToReachOverTheFalloff)
{
    ASSERT_DOUBLE_EQ(ResourceTuning().MinimumSensorLevelForSeeingShips, 0.3);
    aiworld::World world;
    Ship* observer = world.AddShip("Observer", 1);
    Resource* scanners = System(observer, "Scanners", 1.0f);
    observer->scanners = scanners;
    const auto power = [&](double level) { return resourcePowerForOutput(scanners, static_cast<float>(level)) + 0.001; };
    struct Case {
        const char* what;
        double distance;
        bool tractored;
        float ecm;
        float cloakedSeconds;
        double level;  // to reach at full falloff
        double falloff;
    };
    const Case cases[] = {
        {"near", 500.0, false, 0.0f, -1.0f, 0.3, 1.0},
        {"at the half-level distance", 2000.0, false, 0.0f, -1.0f, 0.3, 0.6},
        {"tractored", 500.0, true, 0.0f, -1.0f, 0.2, 1.0},
        {"jamming", 500.0, false, 0.25f, -1.0f, 0.55, 1.0},
        {"cloaked two seconds", 500.0, false, 0.0f, 2.0f, 0.3 + 2.525, 1.0},
    };
    for (const Case& c : cases) {
        Ship* observed = world.AddShip(c.what, 2, RVector(0, 0, c.distance));
        if (c.tractored) {
            observed->tractoredBy = observer;
        }
        if (c.ecm > 0.0f) {
            observed->ecm = System(observed, "ECM", c.ecm);
        }
        if (c.cloakedSeconds >= 0.0f) {
            observed->cloak = System(observed, "Cloak", 1.0f);
            observed->timeCloaked = c.cloakedSeconds;
        }
        EXPECT_NEAR(GetSensorPowerNeededToSee(observer, observed), power(c.level / c.falloff), 1e-4) << c.what;
        observed->tractoredBy = nullptr;
    }
    Ship* wreck = world.AddShip("Wreck", 2, RVector(0, 0, 500));
    wreck->flags |= kShipDestroyed;
    EXPECT_DOUBLE_EQ(GetSensorPowerNeededToSee(observer, wreck), resourceGetPowerLow(scanners));
    wreck->flags &= ~kShipDestroyed;  // the world frees live ships
    Ship* blind = world.AddShip("Blind", 1);
    EXPECT_EQ(GetSensorPowerNeededToSee(blind, observer), 0.0) << "no Scanners";
}

}  // namespace
