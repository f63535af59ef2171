/*
 * Checks how the AI handles cloaking: the wishes set on the agent, the monitor that turns wishes,
 * orders and time limits into use of the Cloak system, the time a decloak takes, and the arrival
 * estimates. The fixture puts the ship into a cloaked or visible state by hand, lets a process
 * take one step and reads the result from the flags. The monitor keeps RUNNING whatever it does,
 * so its effect has to be read from the Cloak system and not from its state.
 */
#include "game/ai/plans/cloaking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace cloaking_test {

namespace {

using aiworld::StepFor;

// A ship with a Cloak system, default timings, visible and uncloaked for a long time. The monitor's
// cloak and decloak calls are seen on the Cloak system's use and deactivation.
class Cloaking : public ::testing::Test {
protected:
    // The ship must stay uncloaked for 10 s before it cloaks again and may stay cloaked for 30 s.
    // Starting at 100 s uncloaked puts it past the wait, so a test that wants the wait sets a
    // shorter time.
    void SetUp() override
    {
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        ship_ = world_.AddShip("Shade", 1);
        ship_->cloak = resourceNew("Cloak", 0, 0.0f, 1.0f, nullptr, nullptr);
        ship_->minRecloakTime = 10.0f;
        ship_->maxAICloakedTime = 30.0f;
        ship_->timeUncloaked = 100.0f;
        ship_->flags |= kShipVisible;
        agent_ = GetShipAI(ship_);
    }
    // The fixture made the Cloak system, so it frees it here. The world is a member and is
    // destroyed after this, when the ship must no longer point at it.
    void TearDown() override
    {
        resourceFree(ship_->cloak);
        ship_->cloak = nullptr;
        debug_set_output(nullptr);
    }
    // The four state bits are cleared or set together, so the ship is left in exactly one state.
    // The other clock goes to zero, as a ship cannot be running up both times.
    void Cloaked(float seconds)
    {
        ship_->flags = (ship_->flags & ~(kShipVisible | kShipDecloaking | kShipCloaking)) | kShipCloaked;
        ship_->timeCloaked = seconds;
        ship_->timeUncloaked = 0.0f;
    }
    // The uncloaked time given here is what the recloak wait is measured against.
    void Visible(float secondsUncloaked)
    {
        ship_->flags = (ship_->flags & ~(kShipCloaked | kShipCloaking | kShipDecloaking)) | kShipVisible;
        ship_->timeCloaked = 0.0f;
        ship_->timeUncloaked = secondsUncloaked;
    }
    // 1 when the step asked the Cloak system to engage, -1 to disengage, 0 for neither.
    int Monitor()
    {
        // The system starts each call switched on but not in use. In use afterwards means it was
        // engaged, and a cleared on bit means it was switched off; with neither change the monitor
        // left it alone.
        ship_->cloak->flags = (ship_->cloak->flags & ~kResInUse) | kResOn;
        MonitorCloaking monitor;
        EXPECT_EQ(StepFor(agent_, monitor), RProcess::RUNNING);
        if ((ship_->cloak->flags & kResInUse) != 0) {
            return 1;
        }
        return (ship_->cloak->flags & kResOn) == 0 ? -1 : 0;
    }

    aiworld::World world_{0.1};
    Ship* ship_ = nullptr;
    RShipAI* agent_ = nullptr;
};

// Setting one wish clears the opposite one, so the two are not pending together. The processes
// keep the same rule: the cloak step drops the uncloak wish left by the call before it.
TEST_F(Cloaking, WishesExcludeEachOther)
{
    agent_->RequestCloak();
    EXPECT_EQ(agent_->flags & (RShipAI::kCloakRequested | RShipAI::kUncloakRequested), RShipAI::kCloakRequested);
    agent_->RequestUncloakWithValues(3.0, 4.0);
    EXPECT_EQ(agent_->flags & (RShipAI::kCloakRequested | RShipAI::kUncloakRequested), RShipAI::kUncloakRequested);
    RCloakShip cloak;
    EXPECT_EQ(StepFor(agent_, cloak), RProcess::SUCCEEDED);
    EXPECT_EQ(agent_->flags & RShipAI::kUncloakRequested, 0u);
    RUncloakShip uncloak;
    EXPECT_EQ(StepFor(agent_, uncloak), RProcess::SUCCEEDED);
    EXPECT_EQ(agent_->flags & RShipAI::kCloakRequested, 0u);
}

// The limit is reached at exactly 30 s. No wish or order is pending, so the time alone brings the
// ship out.
TEST_F(Cloaking, CloakedTooLongDecloaksAtTheLimitNotBefore)
{
    Cloaked(29.99f);
    EXPECT_EQ(Monitor(), 0);
    Cloaked(30.0f);
    EXPECT_EQ(Monitor(), -1);
    EXPECT_NE(testdebug::text.find("Shade cloaked too long (  30.00 >   30.00) - cloaking turning off\n"),
              std::string::npos);
}

// Both sides of the 10 s wait are tried. At 9.5 s the wish is neither carried out nor dropped; at
// exactly 10 s it is carried out and cleared, so it does not fire again.
TEST_F(Cloaking, CloakWishWaitsForTheRecloakTime)
{
    agent_->RequestCloak();
    Visible(9.5f);
    EXPECT_EQ(Monitor(), 0);
    EXPECT_NE(agent_->flags & RShipAI::kCloakRequested, 0u) << "the wish stays pending";
    Visible(10.0f);
    EXPECT_EQ(Monitor(), 1);
    EXPECT_EQ(agent_->flags & RShipAI::kCloakRequested, 0u);
    // An uncloak wish is carried out on a cloaked ship and then cleared.
    agent_->RequestUncloak();
    Cloaked(1.0f);
    EXPECT_EQ(Monitor(), -1);
    EXPECT_EQ(agent_->flags & RShipAI::kUncloakRequested, 0u);
}

TEST_F(Cloaking, TractorBeamAndStayOrdersComeFirst)
{
    // Both stay orders: stay cloaked wins.
    agent_->flags |= RShipAI::kStayCloaked | RShipAI::kStayUncloaked;
    // The ship has been uncloaked for 0 s, far short of the 10 s wait, yet the Cloak engages: the
    // stay-cloaked order does not wait as a wish does.
    Visible(0.0f);
    EXPECT_EQ(Monitor(), 1);
    Cloaked(1.0f);
    EXPECT_EQ(Monitor(), 0);
    // Held in a tractor beam: decloaked whatever the orders.
    Ship* holder = world_.AddShip("Holder", 2);
    ship_->tractoredBy = holder;
    EXPECT_EQ(Monitor(), -1);
    ship_->tractoredBy = nullptr;
    // With the beam gone, only the stay-uncloaked order remains, and it is enough to bring the
    // cloaked ship out.
    agent_->flags &= ~RShipAI::kStayCloaked;
    EXPECT_EQ(Monitor(), -1);
    // Without a Cloak system nothing happens.
    Resource* cloak = ship_->cloak;
    ship_->cloak = nullptr;
    MonitorCloaking monitor;
    EXPECT_EQ(StepFor(agent_, monitor), RProcess::RUNNING);
    // The system goes back on the ship so that TearDown can free it.
    ship_->cloak = cloak;
}

TEST_F(Cloaking, TimeToDecloak)
{
    Visible(0.0f);
    EXPECT_EQ(ShipTimeToDecloak(ship_), 0.0);
    EXPECT_EQ(ShipDecloakFadeFrames(ship_), 0);
    // Cloaked, faded to 0.2: (0.95 - 0.2) x 80 = 60 frames of 0.1 s, and the whole recloak wait.
    Cloaked(5.0f);
    ship_->model->visibility = 0.2f;
    EXPECT_EQ(ShipDecloakFadeFrames(ship_), 60);
    EXPECT_NEAR(ShipTimeToDecloak(ship_), 6.0 + 10.0, 1e-5);
    // The process waits while the time in the cell is more than the 16 s needed and succeeds once
    // it is down to that. The cell is read anew at each step, since the same process sees the
    // change from 16.5 to 16.
    RRSVar* wanted = NewDoubleCell(16.5);
    TimeToDecloak process(wanted);
    EXPECT_EQ(StepFor(agent_, process), RProcess::RUNNING);
    wanted->value.d = 16.0;
    EXPECT_EQ(StepFor(agent_, process), RProcess::SUCCEEDED);
}

// Dead astern is no better than dead ahead: the cosine there is -1 and the process goes on
// waiting.
TEST_F(Cloaking, NotFacingNeedsTheOtherShipAbeam)
{
    struct Case {
        RVector at;
        int16_t state;
    };
    // The ship looks along +z; cos 0.17 is 80 degrees off the nose; cos exactly 0.3 is not enough.
    const Case cases[] = {
        {{0, 0, 1000}, RProcess::RUNNING},
        {{0, 0, -1000}, RProcess::RUNNING},
        {{1000 * std::sqrt(1 - 0.17 * 0.17), 0, 170}, RProcess::SUCCEEDED},
        {{400, 0, 300}, RProcess::RUNNING},
    };
    Ship* other = world_.AddShip("Other", 2);
    for (const Case& c : cases) {
        other->model->position = Vec3{static_cast<float>(c.at.x), static_cast<float>(c.at.y),
                                      static_cast<float>(c.at.z)};
        // The row that succeeds leaves its wish set, which would make the next row look as if it
        // had asked for the cloak as well.
        agent_->flags &= ~RShipAI::kCloakRequested;
        RCloakShipWhenNotFacing process(NewObjectCell(other));
        EXPECT_EQ(StepFor(agent_, process), c.state) << c.at.x;
        EXPECT_EQ((agent_->flags & RShipAI::kCloakRequested) != 0, c.state == RProcess::SUCCEEDED);
    }
}

TEST(CloakingEstimates, EtaAndMaxEta)
{
    ETA eta;
    double seconds = 0.0;
    // With no samples there is no estimate: the call returns 0 and sets the time to 1e30,
    // overwriting the caller's value.
    EXPECT_EQ(eta.Estimate(seconds), 0);
    EXPECT_EQ(seconds, 1e30);
    eta.AddSample(100.0, 1.0);
    eta.AddSample(90.0, 1.0);
    eta.AddSample(80.0, 1.0);
    EXPECT_EQ(eta.Estimate(seconds), 1);
    // The distance falls by 10 a second, so the remaining 80 takes 8 s.
    EXPECT_DOUBLE_EQ(seconds, 8.0);
    // Six samples: the first is dropped, 70 / ((90 - 50) / 4) = 7.
    eta.AddSample(70.0, 1.0);
    eta.AddSample(60.0, 1.0);
    eta.AddSample(50.0, 1.0);
    EXPECT_EQ(eta.Estimate(seconds), 1);
    // From 90 down to 50 in 4 s is 10 a second, so the last distance of 50 takes 5 s.
    EXPECT_DOUBLE_EQ(seconds, 5.0);
    // Receding: no estimate.
    for (int i = 0; i < 5; ++i) {
        // Five new samples push out the older, closing ones, so only growing distances are left to
        // judge.
        eta.AddSample(50.0 + i, 1.0);
    }
    EXPECT_EQ(eta.Estimate(seconds), 0);

    struct Case {
        double t0, x, r, x1, expected;
    };
    // While x is above x1 the result is t0 + (x - x1) / r: 5 + (20 - 10) / 2 = 10. With r at zero
    // or below, the gap does not close and 1e30 is added instead. With x already below x1, the
    // last row comes out just under t0.
    const Case cases[] = {
        {5.0, 10.0, 2.0, 10.0, 5.0},
        {5.0, 20.0, 2.0, 10.0, 10.0},
        {5.0, 20.0, 0.0, 10.0, 5.0 + 1e30},
        {5.0, 20.0, -1.0, 10.0, 5.0 + 1e30},
        {5.0, 9.0, -1.0, 10.0, 4.999},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MaxETA(c.t0, c.x, c.r, c.x1), c.expected);
    }
    aiworld::World world;
    RShipAI* agent = GetShipAI(world.AddShip("Clock", 1));
    RRSVar* out = NewDoubleCell(0.0);
    // Repeats the second row through cells: the result is written to the out cell and the process
    // stays RUNNING, ready to refresh it on the next step.
    GetMaxETA process(NewDoubleCell(5.0), NewDoubleCell(20.0), NewDoubleCell(2.0), NewDoubleCell(10.0), out);
    EXPECT_EQ(StepFor(agent, process), RProcess::RUNNING);
    EXPECT_DOUBLE_EQ(out->value.d, 10.0);
}

}  // namespace

}  // namespace cloaking_test
