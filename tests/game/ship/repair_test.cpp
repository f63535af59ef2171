/*
 * Drives ship repair and breakdown on a fake clock: single repair steps, the timed repair
 * callbacks, the breakdown roll and the countdown to a warp core breach. Repair callbacks compare
 * the game time with lastRepair, while breaches wait as events in the queue, so a test advances
 * the clock and then calls the callback or eventQueueRun(). Ships and systems come from the power
 * test helpers and are adjusted by hand. A ship keeps pointers to its queued events, and this sets
 * the order of clean-up.
 */
#include "game/ship/breakdwn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

class RepairTest : public ::testing::Test {
protected:
    // The fake clock must be installed before timeReset() reads it. A damage control capacity of 2
    // halves the repair intervals.
    void SetUp() override
    {
        testclock::install(1000);
        // The game clock starts over from the fake tick count.
        timeReset();
        ship_ = testship::makeShip(50.0f);
        ship_->dcCapacity = 2.0f;
    }
    // Ships go before the event queue, because freeing a ship also takes its pending countdown out
    // of that queue. The fake clock is removed last, when nothing that was timed by it is left.
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        eventQueueFree();
        testclock::uninstall();
    }
    // A failed subsystem at efficiency 0 under a parent that runs, asking powerLow to run.
    Resource* failedChild(float powerLow)
    {
        Resource* parent = testship::addTop(ship_, "Parent", 0.0f);
        parent->flags |= kResOnline;
        Resource* child = testship::addSub(parent, "Child", 0.0f, 5, powerLow);
        // addSub() hands over a running system, so both flags and the efficiency are taken back to
        // give the repair step something to restart.
        child->flags &= ~(kResOperational | kResOn);
        child->efficiency = 0.0f;
        return child;
    }

    // Belongs to the global ship list; TearDown() frees it with the other ships.
    Ship* ship_ = nullptr;
};

TEST_F(RepairTest, AStepBringsAFailedSystemBackOnlyWhenItCanBePowered)
{
    struct Case {
        const char* what;
        float powerLow;
        bool backOn;
    };
    // The ship generates 50 and equality is enough: a powerLow of 50.0 can be met, 50.5 cannot.
    // The efficiency rises to 0.3 in both cases; only the restart depends on the power.
    const Case cases[] = {
        {"generation covers powerLow", 50.0f, true},
        {"too little generation", 50.5f, false},
    };
    for (const Case& c : cases) {
        Resource* child = failedChild(c.powerLow);
        EXPECT_EQ(resourceRepairStep(child, 0.3f), 0) << c.what;
        EXPECT_FLOAT_EQ(child->efficiency, 0.3f) << c.what;
        EXPECT_EQ((child->flags & kResOperational) != 0, c.backOn) << c.what;
        EXPECT_EQ((child->flags & kResOn) != 0, c.backOn) << c.what;
        EXPECT_EQ((child->flags & kResResume) != 0, c.backOn) << c.what;
    }
}

TEST_F(RepairTest, StepsClampAtZeroButNotAtOne)
{
    Resource* r = testship::addTop(ship_, "Hull", 0.0f);
    // The step is multiplied by damageModifier. -1 x 2 would take 0.1 below zero and is held at 0,
    // while 0.1 x 2 takes 0.9 to 1.1, which is kept. The return value turns from 0 to 1 once the
    // system is whole.
    r->damageModifier = 2.0f;
    r->efficiency = 0.1f;
    EXPECT_EQ(resourceRepairStep(r, -1.0f), 0);
    EXPECT_FLOAT_EQ(r->efficiency, 0.0f);
    r->efficiency = 0.9f;
    EXPECT_EQ(resourceRepairStep(r, 0.1f), 1);
    EXPECT_FLOAT_EQ(r->efficiency, 1.1f);
}

TEST_F(RepairTest, TheTimedStepWaitsOutTheRateOverTheCapacity)
{
    Resource* r = testship::addTop(ship_, "Sensors", 0.0f);
    r->repairRate = 1000.0f;  // 500 ms a step at capacity 2
    r->lastRepair = static_cast<float>(timeGetMs());
    r->efficiency = 0.5f;
    r->repairCallback = resourceFindRepair("repairSensors");

    // 200 of the 500 ms have passed, so nothing is repaired yet and repairTime reports the 300 ms
    // still to wait.
    testclock::advance(200);
    EXPECT_EQ(r->repairCallback(r), 0);
    EXPECT_FLOAT_EQ(r->efficiency, 0.5f);
    EXPECT_FLOAT_EQ(r->repairTime, 300.0f);

    // Completes the 500 ms, and one timed step adds 0.01.
    testclock::advance(300);
    EXPECT_EQ(r->repairCallback(r), 0);
    EXPECT_FLOAT_EQ(r->efficiency, 0.51f);

    ship_->dcCapacity = 0.0f;
    // Ten times the former interval, so that a lack of time cannot be the reason for the missing
    // step.
    testclock::advance(5000);
    EXPECT_EQ(r->repairCallback(r), 0);
    EXPECT_FLOAT_EQ(r->efficiency, 0.51f) << "no damage control, no repair";

    // Capacity is restored first, so that it cannot be what holds the step back.
    ship_->dcCapacity = 2.0f;
    r->flags |= kResDestroyed;
    EXPECT_EQ(r->repairCallback(r), 0);
    EXPECT_FLOAT_EQ(r->efficiency, 0.51f) << "a destroyed system waits for its restore";
}

TEST_F(RepairTest, TheShieldGroupIsWholeWhenItAndEveryFacingAre)
{
    Resource* shields = testship::addTop(ship_, "Shields", 0.0f);
    Resource* fore = testship::addSub(shields, "ShieldFore", 0.0f);
    Resource* aft = testship::addSub(shields, "ShieldAft", 0.0f);
    shields->repairCallback = resourceFindRepair("repairShields");
    // All three timers start now, because the group's callback also runs the steps of its facings,
    // and each has its own lastRepair.
    for (Resource* r : {shields, fore, aft}) {
        r->repairRate = 1000.0f;
        r->lastRepair = static_cast<float>(timeGetMs());
    }
    // 0.001 on top of 0.9995 would pass 1, which brings the clamp into play; 0.01 on top of 0.99
    // makes the aft facing just whole.
    shields->efficiency = 0.9995f;
    aft->efficiency = 0.99f;

    testclock::advance(500);
    // The group climbs by its rate x 1e-6 (clamped to 1), the aft facing by its step.
    EXPECT_EQ(shields->repairCallback(shields), 1);
    EXPECT_FLOAT_EQ(shields->efficiency, 1.0f);
    EXPECT_FLOAT_EQ(aft->efficiency, 1.0f);

    // The group itself is at 1 by now. This step takes the aft facing only from 0.5 to 0.51, so
    // the result falls back to 0.
    aft->efficiency = 0.5f;
    testclock::advance(500);
    EXPECT_EQ(shields->repairCallback(shields), 0) << "one facing is still damaged";

    // A group that is not operational repairs no facing.
    shields->flags &= ~kResOperational;
    testclock::advance(500);
    EXPECT_EQ(shields->repairCallback(shields), 0);
    // Still the 0.51 from the step before; another step would have made it 0.52.
    EXPECT_FLOAT_EQ(aft->efficiency, 0.51f);
}

TEST_F(RepairTest, LifeSupportBackOnlineEndsThePendingCheck)
{
    Resource* parent = testship::addTop(ship_, "Environment", 0.0f);
    parent->flags |= kResOnline;
    Resource* life = testship::addSub(parent, "Life Support", 0.0f);
    life->flags &= ~(kResOperational | kResOn);
    life->efficiency = 0.0f;
    life->lastRepair = static_cast<float>(timeGetMs());
    life->repairCallback = resourceFindRepair("repairLife");
    // A system whose activation brings it online at once.
    life->callbacks[kResActivateRequest] = [](Resource* r, int, int) {
        r->flags |= kResOnline;
        return 1;
    };
    // Queued and stored on the ship by hand. It is due after 3000 ms, and the test lets only 500
    // pass, so it can disappear only through the repair and not by firing.
    TimedEvent* check = eventQueueAdd([](void*) {}, std::malloc(sizeof(Ship*)), 3000, __FILE__, __LINE__);
    ship_->lifeSupportEvent = check;

    testclock::advance(500);
    // The step makes the system operational, its activation callback then sets kResOnline, and
    // this change from offline to online removes the event and clears the ship's pointer.
    EXPECT_EQ(life->repairCallback(life), 0);
    EXPECT_NE(life->flags & kResOnline, 0u);
    EXPECT_EQ(ship_->lifeSupportEvent, nullptr);
    EXPECT_EQ(eventQueueContains(check), 0);

    // Already online: a later check stays queued.
    check = eventQueueAdd([](void*) {}, std::malloc(sizeof(Ship*)), 3000, __FILE__, __LINE__);
    ship_->lifeSupportEvent = check;
    testclock::advance(500);
    // The system is online before and after this step, so there is no change that could end the
    // new check.
    life->repairCallback(life);
    EXPECT_EQ(ship_->lifeSupportEvent, check);
}

TEST_F(RepairTest, GroupConditionWeighsEachPartByItsDamageModifier)
{
    Resource* group = testship::addTop(ship_, "Phasers", 0.0f);
    // Without parts the total weight is zero, and the answer is 0 instead of a division by it.
    EXPECT_FLOAT_EQ(resourceGroupCondition(group), 0.0f) << "no parts";
    Resource* tough = testship::addSub(group, "Tough", 0.0f);
    Resource* weak = testship::addSub(group, "Weak", 0.0f);
    Resource* marker = testship::addSub(group, "D01", 0.0f);
    tough->damageModifier = 0.5f;  // weight 2
    tough->efficiency = 1.0f;
    weak->damageModifier = 2.0f;  // weight 0.5
    weak->efficiency = 0.0f;
    marker->flags |= kResMarker;
    marker->efficiency = 0.0f;
    // The weights are 1 / damageModifier: (2 x 1 + 0.5 x 0) / (2 + 0.5) = 0.8. The marker has
    // efficiency 0 and would lower the result if it were counted.
    EXPECT_FLOAT_EQ(resourceGroupCondition(group), 0.8f);
}

TEST_F(RepairTest, RisksCombineAsIndependentChancesAndTheFactorIsOneWithoutBaseRepair)
{
    // The first call takes the risk from 0 to 0.5. The second leaves 1 - 0.5 x 0.5 = 0.75, not the
    // plain sum of 1, so adding risks cannot push it past certainty.
    shipAddBreakdownRisk(ship_, 0.5);
    shipAddBreakdownRisk(ship_, 0.5);
    EXPECT_FLOAT_EQ(ship_->breakdownRisk, 0.75f);

    std::snprintf(ship_->displayName, sizeof ship_->displayName, "Starbase");
    Ship* near = testship::makeShip(1.0f);
    std::snprintf(near->displayName, sizeof near->displayName, "Escort");
    EXPECT_EQ(shipRepairFactor(ship_), 1) << "a base never speeds its own repairs";
    EXPECT_EQ(shipRepairFactor(near), 1) << "the session does not let bases repair";
}

}  // namespace

namespace {

// One call of a damage callback as recordHit() saw it. The resource pointer is valid only while
// its ship lives.
struct Hit {
    Resource* resource;
    int mode;
    float amount;
};
// Global because the callback is a plain function pointer and cannot carry a test's own data. It
// is cleared before each roll.
std::vector<Hit> g_hits;

// Notes the call and leaves the system's efficiency alone, so the test sees what a breakdown sends
// without its effects.
int recordHit(Resource* r, int mode, float amount)
{
    g_hits.push_back({r, mode, amount});
    return 0;
}

TEST_F(RepairTest, ABreakdownKnocksHealthySystemsDownAndStopsTheShip)
{
    struct Case {
        const char* name;
        float efficiency;
        float modifier;
        bool immune;
        float sent;  // -1: nothing sent
    };
    // Sensors is fit enough to be hit. Comm shows that an efficiency of 0.85 is too low for that,
    // and Armour that kResImmuneProjectiles spares a system in perfect condition.
    const Case cases[] = {
        {"Sensors", 0.95f, 2.0f, false, 0.05f},
        {"Comm", 0.85f, 1.0f, false, -1.0f},
        {"Armour", 1.0f, 1.0f, true, -1.0f},
    };
    for (const Case& c : cases) {
        Resource* r = testship::addTop(ship_, c.name, 0.0f);
        r->efficiency = c.efficiency;
        r->damageModifier = c.modifier;
        r->damageCallback = recordHit;
        if (c.immune) {
            r->flags |= kResImmuneProjectiles;
        }
    }
    // Impulse gets a desired output and the ship a speed, so that the stop can be seen: the
    // breakdown has to bring both to 0. Impulse has no recorder, so it adds no entry to g_hits.
    ship_->impulse = testship::addTop(ship_, "Impulse", 40.0f);
    ship_->impulse->efficiency = 0.5f;
    ship_->velocity[2] = 80.0f;
    g_hits.clear();

    // A certain risk always breaks down: its excess over the draw comes back, the risk is spent.
    ship_->breakdownRisk = 1.0f;
    EXPECT_GT(shipBreakdownRoll(ship_), 0.0f);
    EXPECT_FLOAT_EQ(ship_->breakdownRisk, 0.0f);
    ASSERT_EQ(g_hits.size(), 1u);
    EXPECT_STREQ(g_hits[0].resource->name, "Sensors");
    EXPECT_EQ(g_hits[0].mode, 0);
    EXPECT_NEAR(g_hits[0].amount, 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(ship_->velocity[2], 0.0f);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(ship_->impulse), 0.0f);

    g_hits.clear();
    // The first roll reset the risk to 0, so a second one right after it returns 0 and sends no
    // damage.
    EXPECT_FLOAT_EQ(shipBreakdownRoll(ship_), 0.0f) << "no risk, no breakdown";
    EXPECT_TRUE(g_hits.empty());
}

TEST_F(RepairTest, AWarpCoreBreachDestroysTheShipWhenItsCountdownEnds)
{
    struct Case {
        int keepWarp;
        bool coreDeadAtOnce;
    };
    // With keepWarp 0 the warp system is destroyed and its generator zeroed as soon as the breach
    // starts. With 1 both keep working until the countdown ends.
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        Ship* ship = testship::makeShip(100.0f);
        ship->warp = testship::addTop(ship, "Warp", 0.0f);
        ship->hullClass = 2.0f;
        shipBreakDown(ship, c.keepWarp, 3.0f);
        EXPECT_NE(ship->flags2 & kShip2BrokenDown, 0u);
        EXPECT_EQ((ship->warp->flags & kResDestroyed) != 0, c.coreDeadAtOnce) << c.keepWarp;
        EXPECT_EQ(ship->generators[0]->output == 0.0f, c.coreDeadAtOnce) << c.keepWarp;
        // 2 x 100 x 1e-12 is expected in both rounds, although the first has already set the
        // generator to 0. The energy therefore has to be worked out before the output is cleared.
        EXPECT_FLOAT_EQ(ship->coreEnergy, 2.0f * 100.0f * 1e-12f);
        TimedEvent* pending = ship->breakdownEvent;
        // A second breach with a shorter time neither replaces the event nor brings it forward;
        // the checks below still find the ship alive after 2999 ms.
        shipBreakDown(ship, c.keepWarp, 1.0f);
        EXPECT_EQ(ship->breakdownEvent, pending) << "one countdown at a time";

        // 3 seconds are 3000 ms, tested from both sides at 2999 and 3001. Advancing the clock
        // alone does nothing; the event fires from eventQueueRun().
        testclock::advance(2999);
        eventQueueRun();
        EXPECT_EQ(ship->flags & kShipDying, 0u);
        testclock::advance(2);
        eventQueueRun();
        EXPECT_NE(ship->flags & kShipDying, 0u);
        EXPECT_NE(ship->warp->flags & kResDestroyed, 0u);
        EXPECT_EQ(ship->breakdownEvent, nullptr);
    }
    // A ship freed during its countdown takes the countdown with it.
    Ship* doomed = testship::makeShip(100.0f);
    shipBreakDown(doomed, 1, 3.0f);
    // Had shipFree() left the event in the queue, the run below would call it for a ship that no
    // longer exists.
    shipFree(doomed);
    testclock::advance(5000);
    eventQueueRun();
}

}  // namespace

namespace {

TEST_F(RepairTest, AShipWithoutAWarpCoreFileBreachesAndAnUnknownCoreIsNotMade)
{
    Ship* plain = testship::makeShip(100.0f);
    plain->warp = testship::addTop(plain, "Warp", 0.0f);
    // No core name has been set on this ship, so the ejection turns into a breach with its own
    // countdown.
    shipEjectWarpCore(plain, 10.0f);
    EXPECT_NE(plain->flags2 & kShip2BrokenDown, 0u) << "no core to eject: a breach";
    EXPECT_NE(plain->breakdownEvent, nullptr);

    Ship* named = testship::makeShip(100.0f);
    named->warp = testship::addTop(named, "Warp", 0.0f);
    named->warpCore = static_cast<char*>(std::calloc(16, 1));
    std::snprintf(named->warpCore, 16, "nosuchcore");
    // The name is set, but the core cannot be made, so the call has to leave the ship as it was:
    // no breach, the warp system intact and the generator still at 100.
    shipEjectWarpCore(named, 10.0f);
    EXPECT_EQ(named->flags2 & kShip2BrokenDown, 0u) << "the core could not be made";
    EXPECT_EQ(named->warp->flags & kResDestroyed, 0u);
    EXPECT_FLOAT_EQ(named->generators[0]->output, 100.0f);
}

}  // namespace
