// The ship code reads the sensor thresholds and boosts from the loaded resource-parameter
// defaults: a damaged ship's boost, the transporters' sensor threshold for boarding and beaming.
#include <gtest/gtest.h>

#include "game/ai/targeting/resparams.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/ship.h"
#include "game/ship/stock_callbacks.h"
#include "tests/game/ship/power_fixture.h"

namespace {

// Two ships on different teams, with the global tuning put back to its defaults after each test so
// that a changed threshold cannot leak into the next one.
class TuningReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainSetFrameMs(100);
        a_ = testship::makeShip(100.0f);
        b_ = testship::makeShip(100.0f);
        b_->team = a_->team + 1;
    }
    void TearDown() override
    {
        ResetResourceTuning();
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        mainResetFrameState();
    }
    // The accessor returns a const reference to the live tuning. Casting that away lets a test
    // change one value in place, without a parameter file, and the ship code reads it on its next
    // call.
    static RResourceTuning& Tuning() { return const_cast<RResourceTuning&>(ResourceTuning()); }

    Ship* a_ = nullptr;
    Ship* b_ = nullptr;
};

TEST_F(TuningReaders, ADamagedShipStandsOutByTheLoadedBoost)
{
    Resource* hull = testship::addTop(a_, "Hull", 0.0f);
    a_->hull = hull;
    // The zero case shows that the visibility comes from the tuning and has no fixed part added.
    for (const double boost : {0.0, 0.75}) {
        Tuning().SensorBoostForSeeingDamagedShips = boost;
        resourceBleedDamage(hull, 0, 1.0f);
        EXPECT_FLOAT_EQ(a_->damageVisibility, static_cast<float>(boost));
    }
}

TEST_F(TuningReaders, BoardingAndBeamingNeedTheLoadedSensorThreshold)
{
    // b has no scanners: it sees a at level 0.
    b_->transporter = testship::addTop(b_, "Transporter", 0.0f);
    b_->transporter->output = 1.0f;
    struct Case {
        double threshold;
        bool refused;
    };
    // With a sensor level of 0, a threshold of 0.5 is not reached and a threshold of -1 is.
    // boardingCheck returns 0 for a refusal, and the transport strength is then 0 despite the
    // transporter's output of 1.
    for (const Case& c : {Case{0.5, true}, Case{-1.0, false}}) {
        Tuning().SensorThresholdForTransporters = c.threshold;
        EXPECT_EQ(boardingCheck(a_, b_, nullptr) == 0, c.refused) << c.threshold;
        if (c.refused) {
            EXPECT_EQ(marinesTransportStrength(b_->transporter, a_), 0.0f) << c.threshold;
        }
    }
}

}  // namespace
