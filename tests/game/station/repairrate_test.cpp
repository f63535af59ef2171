// The repair-rate model behind the engineering allocation screens.
#include "game/station/engineering_rates.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/station.h"
#include "tests/game/station/station_ship.h"

#include <gtest/gtest.h>

namespace {

class RepairRateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        small.build();
        // Three systems take part: shields by name, hull and warp by their parts on the model.
        for (Resource* r : small.tops) {
            r->repairRate = r->defaultRepairRate = 1000.0f;
            for (int32_t i = 0; i < r->numResources; ++i) {
                r->subresources[i]->repairRate = 1000.0f;
            }
        }
        small.ship->hull->modelPartCount = 1;
        small.ship->warp->modelPartCount = 1;
        engForgetSavedRates();
        ASSERT_EQ(engRatesList(small.ship), 3);
    }
    void TearDown() override
    {
        engRatesFree();
        engForgetSavedRates();
        for (Resource* r : small.tops) {
            r->modelPartCount = 0;
            for (int32_t i = 0; i < r->numResources; ++i) {
                r->subresources[i]->modelPartCount = 0;
            }
        }
        small.free();
    }
    float rate(int i) const { return engRatesSystem(i)->repairRate; }
    float total() const { return rate(0) + rate(1) + rate(2); }
    stationtest::SmallShip small;
};

TEST_F(RepairRateTest, ChangeSpreadsOverTheUnlockedAndKeepsTheTotal)
{
    EXPECT_EQ(engRatesSystem(0), small.ship->hull);
    // All the others' room down (2 x 500) is not enough to raise the first by 1000.
    engRateChange(0, 2000.0f);
    EXPECT_FLOAT_EQ(rate(0), 1000.0f);
    // Raise the first to 1800: the two others give 400 each.
    engRateChange(0, 1800.0f);
    EXPECT_FLOAT_EQ(rate(0), 1800.0f);
    EXPECT_FLOAT_EQ(rate(1), 600.0f);
    EXPECT_FLOAT_EQ(rate(2), 600.0f);
    EXPECT_FLOAT_EQ(engRateFraction(engRatesSystem(1)), 0.96f);
    EXPECT_FLOAT_EQ(engRateFraction(engRatesSystem(0)), 0.48f);
    // Locked: it keeps its rate, and the change goes to the one unlocked other.
    engRateSetLocked(1, true);
    engRateChange(1, 900.0f);
    EXPECT_FLOAT_EQ(rate(1), 600.0f);
    engRateChange(0, 1200.0f);
    EXPECT_FLOAT_EQ(rate(0), 1200.0f);
    EXPECT_FLOAT_EQ(rate(2), 1200.0f);
    EXPECT_FLOAT_EQ(total(), 3000.0f);
    // Subsystems not hidden follow their system.
    Resource* shields = small.ship->shields;
    ASSERT_EQ(engRatesSystem(2), shields);
    (void)shields;
    engRatesReset();
    EXPECT_FALSE(engRateLocked(1));
    EXPECT_FLOAT_EQ(rate(0), 1000.0f);
    EXPECT_FLOAT_EQ(rate(1), 1000.0f);
}

TEST_F(RepairRateTest, FractionsAndMountsFollow)
{
    Resource* bank = small.ship->weaponBanks[0];
    bank->subresources[0]->modelPartCount = 1;  // the bank holds one
    ASSERT_EQ(engRatesList(small.ship), 4);
    bank->subresources[1]->flags |= kResHiddenSystem;
    const int b = 3;
    ASSERT_EQ(engRatesSystem(b), bank);
    engRateSetFraction(b, 0.5f);  // half way to 3 B
    EXPECT_FLOAT_EQ(bank->repairRate, 1750.0f);
    EXPECT_FLOAT_EQ(bank->subresources[0]->repairRate, 1750.0f);
    EXPECT_FLOAT_EQ(bank->subresources[1]->repairRate, 1000.0f) << "hidden";
    EXPECT_FLOAT_EQ(total() + bank->repairRate, 4000.0f);
    bank->flags |= kResDestroyed;
    EXPECT_FLOAT_EQ(engRateFraction(bank), 0.0f);
}

TEST_F(RepairRateTest, RebalanceWithNothingUnlockedChangesNothing)
{
    for (int i = 0; i < 3; ++i) {
        engRateSetLocked(i, true);
    }
    small.ship->hull->repairRate = 700.0f;
    engRatesRebalance();
    EXPECT_FLOAT_EQ(rate(0), 700.0f);
    EXPECT_FLOAT_EQ(rate(1), 1000.0f);
    EXPECT_FLOAT_EQ(rate(2), 1000.0f);
    // Unlocked again: the missing 300 goes to the smallest.
    engRateSetLocked(0, false);
    engRatesRebalance();
    EXPECT_FLOAT_EQ(rate(0), 1000.0f);
}

TEST_F(RepairRateTest, HooksRestoreSuspendAndForget)
{
    engRateChange(0, 1600.0f);  // saved: 1600, 700, 700
    engRatesFree();
    for (Resource* r : small.tops) {
        r->repairRate = 1000.0f;
    }
    std::snprintf(small.ship->name, sizeof small.ship->name, "External Camera");
    engineerRestoreDCValues(small.ship);
    EXPECT_FLOAT_EQ(small.ship->hull->repairRate, 1000.0f) << "the observer takes nothing";
    std::snprintf(small.ship->name, sizeof small.ship->name, "Enterprise");
    engineerRestoreDCValues(small.ship);
    EXPECT_FLOAT_EQ(small.ship->hull->repairRate, 1600.0f);
    EXPECT_FLOAT_EQ(small.ship->warp->repairRate, 700.0f);
    EXPECT_EQ(engRatesCount(), 0) << "the list it opened is freed";

    // While restoring (or after the player died) changes are not saved.
    engineeringShipReplaced();
    engRatesList(small.ship);
    engRatesReset();
    engRatesFree();
    engineerRestoreDCValues(small.ship);
    EXPECT_FLOAT_EQ(small.ship->hull->repairRate, 1600.0f);

    engForgetSavedRates();
    small.ship->hull->repairRate = 1000.0f;
    engineerRestoreDCValues(small.ship);
    EXPECT_FLOAT_EQ(small.ship->hull->repairRate, 1000.0f) << "nothing saved";
}

}  // namespace
