#include "game/ship/ship_death.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/shell/clock.h"
#include "game/shell/eventq.h"
#include "game/shell/main.h"
#include "game/ship/breakdwn.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "zwk/debug.h"

namespace {

class ShipDeathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        mainSetFrameMs(100);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship_ = testship::makeShip(100.0f);
        shipSetName(ship_, "Escort");
    }
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        debug_set_output(nullptr);
        mainResetFrameState();
        testclock::uninstall();
    }
    Ship* ship_ = nullptr;
};

TEST_F(ShipDeathTest, ExplodeStartsTheSequenceOnce)
{
    shipExplode(ship_);
    EXPECT_NE(ship_->flags & kShipDying, 0u);
    EXPECT_EQ(ship_->deathDuration, 1500.0f);
    ship_->deathElapsed = 700.0f;
    shipExplode(ship_);
    EXPECT_EQ(ship_->deathElapsed, 700.0f);

    Ship* camera = testship::makeShip(1.0f);
    shipSetName(camera, "External Camera");
    shipExplode(camera);
    EXPECT_EQ(camera->flags & kShipDying, 0u);
}

TEST_F(ShipDeathTest, HulksExplodeOrStay)
{
    ship_->scale = 2.0f;
    shipHulkify(ship_, -1.0f);
    EXPECT_NE(ship_->flags2 & kShip2Hulk, 0u);
    EXPECT_STREQ(ship_->name, "Hulk");
    EXPECT_EQ(shipGetTeam(ship_), teamGetNeutral());
    EXPECT_EQ(ship_->flags & kShipDeletePending, 0u);
    shipHulkify(ship_, 1.0f);  // already a hulk
    EXPECT_EQ(ship_->flags & kShipDeletePending, 0u);

    Ship* other = testship::makeShip(1.0f);
    other->scale = 2.0f;
    shipHulkify(other, 1.0f);
    EXPECT_NE(other->flags & kShipDeletePending, 0u);
    Ship* small = testship::makeShip(1.0f);
    small->scale = 1.0f;
    shipHulkify(small, -1.0f);
    EXPECT_NE(small->flags & kShipDeletePending, 0u);
}

TEST_F(ShipDeathTest, DisableHurtsMarkedSystemsOnceAndEnableRestoresCapacity)
{
    Resource* marked = testship::addTop(ship_, "Impulse", 0.0f);
    marked->flags |= kResDisableWithShip;
    marked->damageModifier = 0.5f;
    Resource* plain = testship::addTop(ship_, "Comm", 0.0f);
    ship_->dcCapacityMax = 2.0f;
    shipDisable(ship_);
    EXPECT_NE(ship_->flags & kShipDisabled, 0u);
    EXPECT_FLOAT_EQ(marked->efficiency, 0.5f);
    EXPECT_EQ(marked->flags & kResOperational, 0u);
    EXPECT_NE(plain->flags & kResOperational, 0u);
    EXPECT_FLOAT_EQ(ship_->dcCapacity, 0.1f);
    testdebug::text.clear();
    shipDisable(ship_);
    EXPECT_FLOAT_EQ(marked->efficiency, 0.5f);
    EXPECT_NE(testdebug::text.find("Ship Escort already disabled"), std::string::npos);
    shipEnable(ship_);
    EXPECT_EQ(ship_->flags & kShipDisabled, 0u);
    EXPECT_FLOAT_EQ(ship_->dcCapacity, 2.0f);
}

TEST_F(ShipDeathTest, ListDestroyTakesEverySystem)
{
    Resource* top = testship::addTop(ship_, "Phasers", 0.0f);
    Resource* sub = testship::addSub(top, "Phaser 1", 0.0f);
    resourceListDestroy(ship_->resources, ship_->resourceCount);
    for (Resource* r : {top, sub}) {
        EXPECT_NE(r->flags & kResDestroyed, 0u);
        EXPECT_EQ(r->efficiency, 0.0f);
    }
}

// A warp-core breach counts down once: the mission deadline is its end, the ship is destroyed
// when it runs out, a second breach does not restart it, and a ship freed first takes its
// countdown with it.
TEST_F(ShipDeathTest, WarpCoreBreachCountsDownOnceThenDestroys)
{
    timeReset();
    shipBreakDown(ship_, 1, 2.5f);
    EXPECT_NE(ship_->flags2 & kShip2BrokenDown, 0u);
    EXPECT_DOUBLE_EQ(timeGetMissionDeadline(), timeGetGameSeconds() + 2.5);
    shipBreakDown(ship_, 0, 0.5f);
    EXPECT_DOUBLE_EQ(timeGetMissionDeadline(), timeGetGameSeconds() + 2.5) << "one countdown at a time";
    testclock::advance(2499);
    eventQueueRun();
    EXPECT_EQ(ship_->flags & kShipDying, 0u);
    testclock::advance(1);
    eventQueueRun();
    EXPECT_NE(ship_->flags & kShipDying, 0u);
    EXPECT_EQ(ship_->breakdownEvent, nullptr);

    // Seconds that are no number run out at the next pass.
    Ship* lost = testship::makeShip(10.0f);
    shipBreakDown(lost, 0, std::nanf(""));
    eventQueueRun();
    EXPECT_NE(lost->flags & kShipDying, 0u);

    Ship* freed = testship::makeShip(10.0f);
    shipBreakDown(freed, 0, 1.0f);
    ASSERT_NE(freed->breakdownEvent, nullptr);
    shipFree(freed);
    testclock::advance(1000);
    eventQueueRun();  // nothing left to reach the freed ship
}

}  // namespace
