// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include "game/ship/resource_state.h"

#include <gtest/gtest.h>

#include <string>

#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/ship/power.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

// Which state callbacks ran, in order, with their first two values.
std::string g_calls;
// What the pulse callback answers; a test sets it to 0 to have an activation refused.
int g_pulseResult = 1;

// Appends one entry such as "pulse(1,0) " with a trailing space, so expected strings must end in a
// space too. The given result is passed back for the state code to act on.
int record(const char* name, int a, int b, int result)
{
    g_calls += std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ") ";
    return result;
}

int onPulse(Resource*, int a, int b)
{
    return record("pulse", a, b, g_pulseResult);
}
int onPowerUp(Resource*, int a, int b)
{
    return record("up", a, b, 1);
}
int onResume(Resource*, int a, int b)
{
    return record("resume", a, b, 1);
}
int onLost(Resource*, int a, int b)
{
    return record("lost", a, b, 0);
}
int onUseStep(Resource*, int a, int b)
{
    return record("step", a, b, 1);
}
int onUseStart(Resource*, int a, int b)
{
    return record("start", a, b, 1);
}

// Holds one ship with a single switched-off resource that needs a power of 10, and logs its state
// callbacks. Calls such as resourceActivate mostly set flags; the tests then run shipPowerPass,
// where the state changes and callbacks happen.
class ResourceStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Timers run from an empty, running queue and a clock at 0, so that no fraction of a
        // millisecond left by earlier tests moves a timer's due time.
        eventQueueFree();
        testclock::install(1000);
        timeReset();
        mainSetFrameMs(100);
        g_calls.clear();
        g_pulseResult = 1;
        ship_ = testship::makeShip(100.0f);
        r_ = testship::addTop(ship_, "Phasers", 0.0f, 5, 10.0f);
        // The helper's resource is switched off so that each test begins with its own activation
        // or use.
        r_->flags &= ~kResOn;
        // Each slot gets its own logging function, so the log shows which path the state code took
        // and in what order.
        r_->callbacks[kResActivatePulse] = onPulse;
        r_->callbacks[kResPowerUp] = onPowerUp;
        r_->callbacks[kResPowerUpResume] = onResume;
        r_->callbacks[kResPowerLost] = onLost;
        r_->callbacks[kResUseStep] = onUseStep;
        r_->callbacks[kResUseStart] = onUseStart;
    }
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        shipReportQueueClear();
        // A delayed activation may still be queued, and it must not fire for a resource that has
        // been freed.
        eventQueueFree();
        mainResetFrameState();
        testclock::uninstall();
    }
    bool online() const { return (r_->flags & kResOnline) != 0; }

    Ship* ship_ = nullptr;
    Resource* r_ = nullptr;
};

TEST_F(ResourceStateTest, ActivationComesOnlineOnTheNextPassWithPower)
{
    // This only switches the resource on and marks the pulse; the callback runs in the power pass
    // below.
    resourceActivate(r_);
    EXPECT_NE(r_->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(r_->desiredOutput, 10.0f);  // raised to powerLow
    shipPowerPass(ship_);
    EXPECT_TRUE(online());
    EXPECT_EQ(g_calls, "pulse(1,0) ");
    EXPECT_EQ(r_->flags & kResPulseActivate, 0u);
    // An online resource ignores a new activation, even with a delay now set.
    r_->activateTime = 3000;
    // With a delay of 3000 a new activation would queue a timer, so a null pendingActivation
    // proves that the call was ignored.
    resourceActivate(r_);
    EXPECT_EQ(r_->pendingActivation, nullptr);
}

TEST_F(ResourceStateTest, RefusedPulseKeepsTheResourceOffline)
{
    // The refusal uses up the pulse but leaves the resource switched on, which is why the next
    // pass takes the ordinary power-up path.
    g_pulseResult = 0;
    resourceActivate(r_);
    shipPowerPass(ship_);
    EXPECT_FALSE(online());
    EXPECT_NE(r_->flags & kResOn, 0u);
    // Later passes power it up through the power-up callback and it comes online.
    shipPowerPass(ship_);
    EXPECT_TRUE(online());
    EXPECT_EQ(g_calls, "pulse(1,0) up(0,0) ");
}

TEST_F(ResourceStateTest, DelayedActivationDrawsPowerAndComesOnlineAfterTheTimer)
{
    r_->activateTime = 3000;
    resourceActivate(r_);
    ASSERT_NE(r_->pendingActivation, nullptr);
    resourceActivate(r_);  // not queued twice
    r_->desiredOutput = 10.0f;
    shipPowerPass(ship_);
    // The resource already draws its full 10 while it waits for the timer, although it is not
    // online yet.
    EXPECT_FLOAT_EQ(r_->currentPower, 10.0f);
    EXPECT_FALSE(online());
    // 2999 ms and then 1 more pin the timer to exactly 3000.
    testclock::advance(2999);
    eventQueueRun();
    EXPECT_NE(r_->pendingActivation, nullptr);
    testclock::advance(1);
    eventQueueRun();
    EXPECT_EQ(r_->pendingActivation, nullptr);
    EXPECT_NE(r_->flags & (kResOn | kResPulseActivate), 0u);
    shipPowerPass(ship_);
    EXPECT_TRUE(online());
}

TEST_F(ResourceStateTest, PowerLossGoesOfflineAndPowerReturnResumes)
{
    resourceActivate(r_);
    shipPowerPass(ship_);
    ASSERT_TRUE(online());
    // 5 is less than the 10 the resource needs, so the pass takes it offline without switching it
    // off.
    ship_->generators[0]->output = 5.0f;  // below powerLow
    shipPowerPass(ship_);
    EXPECT_FALSE(online());
    ship_->generators[0]->output = 100.0f;
    shipPowerPass(ship_);
    EXPECT_TRUE(online());
    // Power returning after a loss goes through the resume callback, not the power-up one.
    EXPECT_EQ(g_calls, "pulse(1,0) lost(0,0) resume(0,0) ");
}

TEST_F(ResourceStateTest, UseFiresTheUseStepOnTheNextPassThenRunsUntilStopped)
{
    resourceActivate(r_);
    shipPowerPass(ship_);
    g_calls.clear();
    // 0 means the use was accepted. A second call while the use is running returns 1.
    EXPECT_EQ(resourceUse(r_), 0);
    EXPECT_NE(r_->flags & kResPulseUse, 0u);
    shipPowerPass(ship_);
    EXPECT_EQ(g_calls, "step(0,0) ");
    EXPECT_NE(r_->flags & kResUseStarted, 0u);
    EXPECT_EQ(r_->flags & kResPulseUse, 0u);
    EXPECT_EQ(resourceUse(r_), 1);
    shipPowerPass(ship_);
    // The log is unchanged after another pass: the step fires once for each use, not once for each
    // pass.
    EXPECT_EQ(g_calls, "step(0,0) ");
    // Like starting, stopping takes effect in the next power pass, so the flags are checked after
    // it.
    resourceStopUse(r_, 0);
    shipPowerPass(ship_);
    EXPECT_EQ(r_->flags & (kResInUse | kResUseStarted), 0u);
}

TEST_F(ResourceStateTest, UseOfAnOffResourceTurnsItOnForUse)
{
    EXPECT_EQ(resourceUse(r_), 0);
    EXPECT_NE(r_->flags & kResOn, 0u);
    // A single pass both brings the resource online and starts the use that was asked for while it
    // was off.
    shipPowerPass(ship_);
    EXPECT_TRUE(online());
    EXPECT_NE(r_->flags & kResUseStarted, 0u);
    // Deactivation ends the use on the next pass.
    resourceDeactivate(r_, 0);
    shipPowerPass(ship_);
    EXPECT_FALSE(online());
    EXPECT_EQ(r_->flags & kResUseStarted, 0u);
}

TEST_F(ResourceStateTest, TryUseRefusesWhatCannotBeUsed)
{
    struct Case {
        uint64_t set;
        bool online;
        int expected;
    };
    const Case cases[] = {
        {0, true, 0},
        {kResUnusable, true, 1},
        {kResDestroyed, true, 1},
        {0, false, 1},
    };
    for (const Case& c : cases) {
        // The flags under test are cleared first so that one case cannot carry over into the next.
        r_->flags &= ~(kResUnusable | kResDestroyed | kResOnline);
        r_->flags |= c.set | (c.online ? kResOnline : 0);
        EXPECT_EQ(resourceTryUse(r_, 0, 0), c.expected) << c.set << " " << c.online;
    }
    // Consuming a use empties a charge that does not come back.
    r_->flags &= ~(kResUnusable | kResDestroyed | kResCharging);
    r_->flags |= kResOnline;
    r_->charge = 50.0f;
    r_->chargeRate = 0.0f;
    // The last argument of 1 consumes the use and empties the charge from 50 to 0; the cases above
    // pass 0 and merely ask.
    EXPECT_EQ(resourceTryUse(r_, 0, 1), 0);
    EXPECT_FLOAT_EQ(r_->charge, 0.0f);
}

TEST_F(ResourceStateTest, OnlineAlertSystemsRaiseTheShipsAlertLevel)
{
    Resource* yellow = testship::addTop(ship_, "Sensors", 0.0f);
    // An online system with this flag gives level 1, and one with the red flag gives 2. Both are
    // online at the end, and the higher level wins.
    yellow->flags |= kResYellowAlert;
    resourceActivate(yellow);
    shipPowerPass(ship_);
    EXPECT_EQ(ship_->alertLevel, 1);
    r_->flags |= kResRedAlert;
    resourceActivate(r_);
    shipPowerPass(ship_);
    EXPECT_EQ(ship_->alertLevel, 2);
}

TEST_F(ResourceStateTest, ForceOnAndOffSkipCallbacks)
{
    resourceForceOn(r_);
    EXPECT_NE(r_->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(r_->desiredOutput, 10.0f);
    // Forcing off must clear the desired output even when the resource is marked as holding it.
    r_->flags |= kResHeldOutput;
    EXPECT_EQ(resourceForceOff(r_), 1);
    EXPECT_EQ(r_->flags & kResOn, 0u);
    EXPECT_FLOAT_EQ(r_->desiredOutput, 0.0f);
    // An empty log shows that neither forced change ran a state callback.
    EXPECT_EQ(g_calls, "");
}

}  // namespace
