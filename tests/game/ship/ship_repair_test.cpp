/*
 * Checks damage repair, the turning gunnery view and the scan ranges. The repair tests build small
 * trees of systems, take the weight sum that decides the shares, and then apply repair to a list
 * or to one named system with its children. The view tests go from a single axis, whose command
 * drives a rate, up to the whole ship, where the rates move the angles and the angles give the
 * view direction. Commands are used up by each step, so the loops set them again every time.
 */
#include "game/ship/ship_repair.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/object.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ui/options.h"
#include "tests/game/ship/power_fixture.h"

namespace {

class GunneryViewTest : public ::testing::Test {
protected:
    // The view turned freely: dual control, not the padlock the option map starts with.
    void SetUp() override
    {
        optionMapSetScale(100);
        optionMap()[optionMapFind("DualControl")].set(1);
    }
    void TearDown() override
    {
        optionMapReset();
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
    }
    // A damaged system: efficiency 0.5 of 1, share 1, modifier 1.
    static Resource* damaged(Resource* r)
    {
        r->efficiency = 0.5f;
        r->maxEfficiency = 1.0f;
        r->dcProportion = 1.0f;
        r->damageModifier = 1.0f;
        return r;
    }
};

TEST_F(GunneryViewTest, EachDepthIsRepairedOnceMoreThanTheOneAbove)
{
    Ship* ship = testship::makeShip(10.0f);
    Resource* top = damaged(testship::addTop(ship, "Top", 0.0f));
    Resource* child = damaged(testship::addSub(top, "Child", 0.0f));
    Resource* grandchild = damaged(testship::addSub(child, "Grandchild", 0.0f));
    // Each of the three systems adds 1 to the sum, yet the repair below grows with depth: with a
    // step of 0.01 the gains are 0.01, 0.02 and 0.03.
    EXPECT_FLOAT_EQ(shipRepairWeightSum(ship->resources, ship->resourceCount), 3.0f) << "each counted once";

    shipRepairList(ship->resources, ship->resourceCount, 1.0f, 1.0f, 0.01f);
    EXPECT_NEAR(top->efficiency, 0.51f, 1e-5f);
    EXPECT_NEAR(child->efficiency, 0.52f, 1e-5f);
    EXPECT_NEAR(grandchild->efficiency, 0.53f, 1e-5f);

    // Repair stops at the maximum.
    shipRepairList(ship->resources, ship->resourceCount, 100.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(top->efficiency, 1.0f);
    EXPECT_FLOAT_EQ(grandchild->efficiency, 1.0f);
}

TEST_F(GunneryViewTest, NothingToShareOrNoCapacityRepairsNothing)
{
    Ship* ship = testship::makeShip(10.0f);
    Resource* whole = testship::addTop(ship, "Whole", 0.0f);
    whole->efficiency = 1.0f;
    whole->maxEfficiency = 1.0f;
    whole->dcProportion = 1.0f;
    Resource* wrecked = damaged(testship::addTop(ship, "Wrecked", 0.0f));
    wrecked->efficiency = 0.0f;  // destroyed systems take no share
    Resource* unshared = damaged(testship::addTop(ship, "Unshared", 0.0f));
    unshared->dcProportion = 0.0f;
    // Each system is left out for its own reason: nothing to mend, efficiency at 0, or a share of
    // 0.
    EXPECT_FLOAT_EQ(shipRepairWeightSum(ship->resources, ship->resourceCount), 0.0f);

    // Added only after the sum is checked, as this one would count towards it.
    Resource* hurt = damaged(testship::addTop(ship, "Hurt", 0.0f));
    shipRepairList(ship->resources, ship->resourceCount, 0.0f, 1.0f, 1.0f);
    shipRepairList(ship->resources, ship->resourceCount, 1.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(hurt->efficiency, 0.5f);
    EXPECT_FLOAT_EQ(wrecked->efficiency, 0.0f);
}

TEST_F(GunneryViewTest, SingleResourceRepairSharesWithLivingChildren)
{
    Ship* ship = testship::makeShip(10.0f);
    Resource* top = damaged(testship::addTop(ship, "Sensors", 0.0f));
    Resource* child = damaged(testship::addSub(top, "Array", 0.0f));
    Resource* dead = damaged(testship::addSub(top, "Dish", 0.0f));
    dead->efficiency = 0.0f;
    DamageParameters params{0, 0.0f, 0.0f, 0.5f};
    child->damageParams = &params;
    dead->damageParams = &params;

    // A negative amount and a name that matches no system are both ignored.
    shipRepairSingleResource(ship, "Sensors", -0.1f);
    shipRepairSingleResource(ship, "Nothing", 0.1f);
    EXPECT_FLOAT_EQ(top->efficiency, 0.5f);
    shipRepairSingleResource(ship, "sensors", 0.2f);
    EXPECT_NEAR(top->efficiency, 0.7f, 1e-6f);
    // The child gets its parent's 0.2 times the 0.5 in its damage parameters, so 0.5 + 0.1 = 0.6;
    // the dead one gets nothing.
    EXPECT_NEAR(child->efficiency, 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(dead->efficiency, 0.0f);
    // A system below zero counts as destroyed too, and stays where it is.
    top->efficiency = -0.5f;
    shipRepairSingleResource(ship, "Sensors", 0.2f);
    EXPECT_FLOAT_EQ(top->efficiency, -0.5f);
}

TEST_F(GunneryViewTest, TheRateRampsToItsLimitAndBack)
{
    GunneryAxis axis{0.0f, 0.0f, 0.0f};
    float t = 0.0f;
    // The 2 second bound ends the loop even if the limit is never reached.
    while (axis.rate < 0.838f && t < 2.0f) {
        axis.command = 5.0f;
        shipGunneryAxisStep(axis, 0.01f);
        t += 0.01f;
    }
    // 0.838 / 1.241 is about 0.675 s, so the limit is met on step 68, at 0.68 s; the tolerance is
    // just over one step.
    EXPECT_NEAR(t, 0.838f / 1.241f, 0.011f);
    EXPECT_FLOAT_EQ(axis.rate, 0.838f) << "clamped";
    EXPECT_FLOAT_EQ(axis.command, 0.0f) << "spent";
    shipGunneryAxisStep(axis, 0.5f);
    EXPECT_NEAR(axis.rate, 0.838f - 0.5f * 1.241f, 1e-5f);
    // The rate is about 0.2175 here and a full step back would take off 0.6205, so without the
    // stop at zero it would turn negative.
    shipGunneryAxisStep(axis, 0.5f);
    EXPECT_FLOAT_EQ(axis.rate, 0.0f) << "no command: back to rest, not beyond";
}

TEST_F(GunneryViewTest, PitchHoldsAtItsLimitsAndYawWrapsBeyondTwoPi)
{
    Ship* ship = shipNew();
    Ship* other = shipNew();
    other->gunneryView[2] = 5.0f;
    shipUpdateGunneryView(other, 0.1f);
    EXPECT_FLOAT_EQ(other->gunneryView[2], 1.0f) << "any ship but the player's looks ahead";

    shipSetPlayer(ship);
    ship->flags2 |= kShip2GunneryView;
    for (int i = 0; i < 40; ++i) {
        ship->gunneryCommand[1] = 1.0f;
        shipUpdateGunneryView(ship, 0.1f);
    }
    // The limit is a quarter of pi either way, and reaching it also clears the rate, so no speed
    // is left pushing against the stop.
    EXPECT_FLOAT_EQ(ship->viewAngles[1], 0.7853982f);
    EXPECT_FLOAT_EQ(ship->viewRates[1], 0.0f);
    for (int i = 0; i < 40; ++i) {
        ship->gunneryCommand[1] = -1.0f;
        shipUpdateGunneryView(ship, 0.1f);
    }
    EXPECT_FLOAT_EQ(ship->viewAngles[1], -0.7853982f);
    EXPECT_NEAR(ship->gunneryView[1], std::sin(0.7853982f), 1e-6f) << "direction y = -sin pitch";

    ship->viewAngles[0] = 6.2f;
    // With the rate at zero and no command, any change in the angle could come only from the wrap.
    ship->viewRates[0] = 0.0f;
    shipUpdateGunneryView(ship, 0.1f);
    EXPECT_FLOAT_EQ(ship->viewAngles[0], 6.2f) << "below 2 pi it stays";
    ship->viewAngles[0] = 6.3f;
    shipUpdateGunneryView(ship, 0.1f);
    EXPECT_NEAR(ship->viewAngles[0], 6.3f - 6.2831853f, 1e-5f);

    ship->flags2 &= ~kShip2GunneryView;
    shipUpdateGunneryView(ship, 0.1f);
    EXPECT_FLOAT_EQ(ship->viewAngles[0], 0.0f) << "detached: zeroed";
    EXPECT_FLOAT_EQ(ship->gunneryView[2], 1.0f);
}

TEST_F(GunneryViewTest, ScanRanges)
{
    Ship ship{};
    const double ranges[] = {7500.0, 20000.0, 100000.0, 500000.0, 50000000.0, 100000.0, 100000.0};
    // Settings 0 to 4 each have their own range; 5 and -1 fall back to 100000, the range of
    // setting 2, as does a null ship.
    const int settings[] = {0, 1, 2, 3, 4, 5, -1};
    for (int i = 0; i < 7; ++i) {
        ship.scanRange = settings[i];
        EXPECT_EQ(shipGetScanRange(&ship), ranges[i]) << settings[i];
    }
    EXPECT_EQ(shipGetScanRange(nullptr), 100000.0);
}

}  // namespace
