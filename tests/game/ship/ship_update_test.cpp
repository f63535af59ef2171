/*
 * Steps updateShip a frame at a time under a fake clock and checks what the frames leave on the
 * ship: timers, alert level, cloak and death states, targets, position history and animation rate.
 * The fixture makes one ship at game time 100 s, and frame() moves the game clock and the frame
 * step together before it updates that ship. Callbacks, team relations, the event queue and the
 * captured debug text are global, so SetUp and TearDown bring them back to a known state. Two
 * tests that need a new ship for each case call SetUp and TearDown themselves inside their loops.
 */
#include "game/ship/ship_update.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/object.h"
#include "engine/poly.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/shell/main.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_death.h"
#include "game/ship/team.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/current_system.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "zwk/debug.h"

namespace {

// Died callbacks are plain functions that receive just the ship, so the count has to live in a
// global; SetUp zeroes it.
int g_died = 0;

void count_died(Ship*)
{
    ++g_died;
}

class ShipUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        // The game clock is set before the ship is made, because a new ship takes its lastUpdate
        // from it. Set afterwards, the first step would no longer start at 100 s.
        timeSetGameClock(100.0);
        mainSetFrameMs(100);
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        g_died = 0;
        ship_ = testship::makeShip(100.0f);
    }
    void TearDown() override
    {
        shipFreeAll();
        shipReleaseFreed();
        // The player and the callbacks registered by a test outlive its ship, so they are cleared
        // here or the next test would inherit them.
        shipSetPlayer(nullptr);
        shipClearCallbacks();
        shipUpdateReset();
        teamReset();
        eventQueueFree();
        debug_set_output(nullptr);
        mainResetFrameState();
        testclock::uninstall();
    }
    // One frame of the given milliseconds on the game clock and the frame step.
    void frame(uint32_t ms = 100)
    {
        // Both time sources must agree: the timers step by the game clock's distance from
        // lastUpdate, while the history records the frame milliseconds. 500 ms adds 0.5 s to the
        // clock.
        timeSetGameClock(timeGetGameSeconds() + ms * 0.001);
        mainSetFrameMs(ms);
        updateShip(ship_);
    }
    // A bare object at full visibility, for the tests whose result is read from the model or
    // depends on its position.
    void giveModel()
    {
        ship_->model = objNew();
        ship_->model->visibility = 1.0f;
    }

    testspace::CurrentSystemAtOrigin here_;
    Ship* ship_ = nullptr;
};

TEST_F(ShipUpdateTest, FirstFrameStepsFromTheShipsCreationNotTheStartOfTheClock)
{
    EXPECT_FLOAT_EQ(ship_->lastUpdate, 100.0f);
    ship_->hitTimer = 4.0f;
    frame(500);
    // 4.0 less the 0.5 s since creation is 3.5. A step counted from zero would have been 100.5 s
    // long.
    EXPECT_NEAR(ship_->hitTimer, 3.5f, 1e-4f);
    EXPECT_NEAR(ship_->lastUpdate, 100.5f, 1e-4f);
}

TEST_F(ShipUpdateTest, WarpTransitDeletePendingAndSuspendedShipsAreLeftAlone)
{
    struct Case {
        uint32_t flags;
        uint32_t flags2;
    };
    for (const Case c : {Case{0, kShip2WarpTransit}, Case{kShipDeletePending, 0}, Case{0, kShip2Suspended}}) {
        ship_->flags = kShipVisible | c.flags;
        ship_->flags2 = c.flags2;
        ship_->hitTimer = 4.0f;
        const float last = ship_->lastUpdate;
        frame();
        EXPECT_FLOAT_EQ(ship_->hitTimer, 4.0f);
        EXPECT_FLOAT_EQ(ship_->lastUpdate, last);
        // Slot 1 holds the newest frame time, so a zero here shows that a skipped ship gets no
        // history entry either.
        EXPECT_EQ(ship_->historyFrameMs[1], 0u);
    }
    // The first full update afterwards has the whole time since as its step.
    ship_->flags = kShipVisible;
    ship_->flags2 = 0;
    frame();
    // The three skipped frames and this one make 0.4 s, so 4.0 falls to 3.6.
    EXPECT_NEAR(ship_->hitTimer, 3.6f, 1e-4f);
}

TEST_F(ShipUpdateTest, OnlineAlertSystemSetsThePreviousAlertLevel)
{
    Resource* r = testship::addTop(ship_, "Phasers", 1.0f);
    r->flags |= kResRedAlert;
    frame();
    EXPECT_EQ(ship_->alertLevel, 2);
    EXPECT_EQ(ship_->previousAlertLevel, 2);
    resourceDeactivate(r, 0);
    // The level is worked out again in the frame: with its alert system switched off the previous
    // level drops from 2 to 0. The direct call below changes it without a frame.
    frame();
    EXPECT_EQ(ship_->previousAlertLevel, 0);
    shipSetAlertLevel(ship_, 1, 1);
    EXPECT_EQ(ship_->previousAlertLevel, 1);
}

TEST_F(ShipUpdateTest, CloakFadesTakeTheirTimesAndHideOnlyUnfriendlyShips)
{
    struct Case {
        int relationship;
        float floor;
        bool hidden;
    };
    for (const Case c : {Case{kTeamFriendly, 0.25f, false}, Case{kTeamHostile, 0.0f, true}}) {
        // A new ship for each case, since a finished cloak leaves flags and model marks behind.
        // The fixture has already run SetUp once by now, so it must bear a second run.
        SetUp();
        giveModel();
        ship_->team = 3;
        teamSetRelationship(0, 3, c.relationship);
        ship_->flags |= kShipCloaking;
        for (int i = 0; i < 40; ++i) {  // 4 s of the default cloaking time
            frame();
        }
        EXPECT_NEAR(objGetVisibility(ship_->model), c.floor, 1e-4f);
        // Reaching the floor does not itself end the fade: after frame 40 the cloaking flag is
        // still set, and a later frame swaps it for kShipCloaked.
        EXPECT_NE(ship_->flags & kShipCloaking, 0u);
        // Rounding may leave a trace above the floor for one more frame.
        for (int i = 0; i < 2 && (ship_->flags & kShipCloaking) != 0; ++i) {
            frame();
        }
        EXPECT_EQ(ship_->flags & (kShipCloaking | kShipVisible), 0u);
        EXPECT_NE(ship_->flags & kShipCloaked, 0u);
        EXPECT_EQ((ship_->model->flags & kObjMark) != 0, c.hidden);
        TearDown();
    }
    // The last case freed its ship, so the decloaking half needs another one.
    SetUp();
    giveModel();
    ship_->model->visibility = 0.0f;
    ship_->flags = kShipDecloaking;
    for (int i = 0; i < 19; ++i) {  // 2 s of the default decloaking time
        frame();
    }
    // 19 frames make 1.9 s of the 2 s fade, so the model is not fully visible yet. The two frames
    // that follow reach 2.1 s, which leaves room for rounding.
    EXPECT_LT(objGetVisibility(ship_->model), 1.0f);
    frame();
    frame();
    EXPECT_EQ(ship_->flags & (kShipDecloaking | kShipCloaked), 0u);
    EXPECT_NE(ship_->flags & kShipVisible, 0u);
}

TEST_F(ShipUpdateTest, CloakTimersCountTheCloakState)
{
    ship_->cloak = testship::addTop(ship_, "Cloak", 0.0f);
    frame();
    frame();
    EXPECT_NEAR(ship_->timeUncloaked, 0.2f, 1e-5f);
    ship_->flags |= kShipCloaked;
    frame();
    // The first cloaked frame puts timeUncloaked back to zero and adds its own 0.1 s to
    // timeCloaked.
    EXPECT_FLOAT_EQ(ship_->timeUncloaked, 0.0f);
    EXPECT_NEAR(ship_->timeCloaked, 0.1f, 1e-5f);
}

TEST_F(ShipUpdateTest, DyingShipWithoutAnimatedModelBecomesAHulkAtItsFirstBlast)
{
    shipAddDiedCallback(count_died);
    shipExplode(ship_);
    frame();
    frame();
    // 200 ms have passed, short of the first blast. A ship without an animated model does not wait
    // for the 1500 ms sequence of the next test.
    EXPECT_EQ(ship_->flags2 & kShip2Hulk, 0u);
    frame();  // 300 ms: the first blast time
    EXPECT_NE(ship_->flags2 & kShip2Hulk, 0u);
    EXPECT_EQ(g_died, 1);
}

TEST_F(ShipUpdateTest, DyingShipExplodesAtTheEndOfItsSequenceThenBecomesAHulk)
{
    giveModel();
    // A zeroed animation with no motions is enough to choose the long death sequence. The test
    // owns it, so it is freed and the pointer cleared before TearDown frees the ship.
    ship_->animatedModel = static_cast<SceneAnimation*>(std::calloc(1, sizeof(SceneAnimation)));
    shipExplode(ship_);
    for (int i = 0; i < 14; ++i) {
        frame();
    }
    // 14 frames make 1400 ms. The value -1 marks the final explosion as done, and the hulk follows
    // one frame after that.
    EXPECT_NE(ship_->deathSinceBlast, -1.0f);
    frame();  // 1500 ms: the final explosion
    EXPECT_EQ(ship_->deathSinceBlast, -1.0f);
    EXPECT_EQ(ship_->flags2 & kShip2Hulk, 0u);
    frame();
    EXPECT_NE(ship_->flags2 & kShip2Hulk, 0u);
    std::free(ship_->animatedModel);
    ship_->animatedModel = nullptr;
}

TEST_F(ShipUpdateTest, CrewLostToLifeSupportKillsTheShipOnce)
{
    shipAddDiedCallback(count_died);
    Resource* warp = testship::addTop(ship_, "Warp", 0.0f);
    warp->damageModifier = 0.5f;
    // The pending flag is set by hand in place of a real crew loss. The frame that acts on it
    // clears it, together with the cage and gunnery view bits set below.
    ship_->flags |= kShipDeathPending;
    ship_->flags2 = kShip2Caged | kShip2GunneryView;
    frame();
    EXPECT_NE(testdebug::text.find("Ship's dead, life support ran out.\n"), std::string::npos);
    EXPECT_EQ(ship_->flags & kShipDeathPending, 0u);
    EXPECT_EQ(ship_->flags2, 0u);
    EXPECT_NE(ship_->flags & kShipDisabled, 0u);
    EXPECT_FLOAT_EQ(warp->efficiency, 0.5f);
    EXPECT_EQ(shipGetPlayerDeathCause(), 2);
    EXPECT_EQ(g_died, 1);
}

TEST_F(ShipUpdateTest, ACageOpensOnceItsTimerPassesEighteenSeconds)
{
    ship_->flags2 = kShip2Caged;
    ship_->cageTimer = 0.0f;
    for (int second = 0; second < 18; ++second) {
        frame(1000);
    }
    EXPECT_NEAR(ship_->cageTimer, 18.0f, 1e-3f);
    EXPECT_NE(ship_->flags2 & kShip2Caged, 0u) << "18 s is not yet past";
    // The limit is strict: 18 frames of 1 s reach 18.0 and the cage holds, and this tenth of a
    // second takes the timer to about 18.1 and opens it.
    frame(100);
    EXPECT_EQ(ship_->flags2 & kShip2Caged, 0u);
    const float opened = ship_->cageTimer;
    frame(1000);
    EXPECT_EQ(ship_->cageTimer, opened) << "the timer rests while the ship is free";
}

TEST_F(ShipUpdateTest, WarpCoreFailsOnlyBetweenZeroAndAQuarter)
{
    // The cases sit on both ends of the range and inside it: 0.25 and 0 are excluded, 0.2 fails.
    for (float efficiency : {0.25f, 0.0f, 0.2f}) {
        SetUp();
        ship_->warp = testship::addTop(ship_, "Warp", 0.0f);
        ship_->warp->efficiency = efficiency;
        ship_->lastUpdate = -1.0e9f;  // a step long enough to make a failure certain
        updateShip(ship_);
        const bool failed = testdebug::text.find("warp core") != std::string::npos;
        EXPECT_EQ(failed, efficiency == 0.2f) << efficiency;
        // The fixture's own TearDown follows the last one here, so it must also work with the
        // world already torn down.
        TearDown();
    }
}

TEST_F(ShipUpdateTest, CrossingTheSystemEdgeStepsIntoTheAdjacentSystem)
{
    giveModel();
    // The edge lies at 67108864, half of 134217728, and the ship starts 4 units short of it,
    // heading outwards on x and y. Crossing shifts each of the two by one full width: x comes out
    // near -67108868. Floats of this size lie 4 to 8 apart, so the comparison cannot show the
    // small motion of the frame itself.
    ship_->model->position = Vec3{67108860.0f, -67108860.0f, 5.0f};
    ship_->model->localVelocity = Vec3{10.0f, -10.0f, 0.0f};
    const int system[3] = {ship_->system[0], ship_->system[1], ship_->system[2]};
    frame();
    EXPECT_FLOAT_EQ(ship_->model->position.x, 67108860.0f - 134217728.0f);
    EXPECT_FLOAT_EQ(ship_->model->position.y, -67108860.0f + 134217728.0f);
    EXPECT_FLOAT_EQ(ship_->model->position.z, 5.0f);
    EXPECT_NE(ship_->system[0], system[0]);
    EXPECT_NE(ship_->system[1], system[1]);
    EXPECT_EQ(ship_->system[2], system[2]);
}

TEST_F(ShipUpdateTest, MarkedSystemsAreDestroyedAtTheEndOfTheFrameOneLevelDown)
{
    Resource* top = testship::addTop(ship_, "Phasers", 0.0f);
    Resource* sub = testship::addSub(top, "Fwd", 0.0f);
    Resource* deeper = testship::addSub(sub, "P1", 0.0f);
    // All three levels carry the mark, yet the pass stops at the direct subsystems of a top
    // system, so deeper stays undestroyed. The ship's own flag below is cleared by the same frame.
    for (Resource* r : {top, sub, deeper}) {
        r->flags |= kResMarkedForDestruction;
    }
    ship_->flags |= kShipDestroyMarked;
    frame();
    EXPECT_NE(top->flags & kResDestroyed, 0u);
    EXPECT_NE(sub->flags & kResDestroyed, 0u);
    EXPECT_EQ(deeper->flags & kResDestroyed, 0u);
    EXPECT_EQ(ship_->flags & kShipDestroyMarked, 0u);
}

TEST_F(ShipUpdateTest, TargetsNeedWorkingScannersToBeKeptOrTaken)
{
    Ship* other = testship::makeShip(10.0f);
    // A wanted target is a standing request: it outlasts the frames in which it cannot be met, and
    // it stays set once the target is taken.
    ship_->wantedTarget = other;
    frame();
    EXPECT_EQ(ship_->targetShip, nullptr);  // no scanners: the wanted ship is not seen
    ship_->scanners = testship::addTop(ship_, "Scanners", 1.0f);
    frame();  // the scanners come online in this frame's power pass
    frame();
    EXPECT_EQ(ship_->targetShip, other);
    EXPECT_EQ(ship_->targetKind, 1);
    EXPECT_EQ(ship_->targetManual, 1);
    EXPECT_EQ(ship_->wantedTarget, other);
    ship_->scanners->efficiency = 0.2f;  // below the condition the test asks for
    frame();
    EXPECT_EQ(ship_->targetShip, nullptr);
}

TEST_F(ShipUpdateTest, EngineHumRisesWithSpeedUpToTwiceTheBaseRate)
{
    EXPECT_EQ(shipEngineHumFrequency(0.0f, 100.0f), 22050);
    // The figures fit 22050 + 7000 x |speed| / second argument. A ratio of 5 would give 57050,
    // which is held at 44100.
    EXPECT_EQ(shipEngineHumFrequency(100.0f, 100.0f), 29050);
    EXPECT_EQ(shipEngineHumFrequency(-100.0f, 100.0f), 29050);
    EXPECT_EQ(shipEngineHumFrequency(500.0f, 100.0f), 44100);
}

TEST_F(ShipUpdateTest, HistoryKeepsTheLastThreePositions)
{
    giveModel();
    for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) {
        ship_->model->position.x = x;
        // The frames last 10, 20, 30 and 40 ms, so that each history entry can be traced to its
        // frame.
        frame(static_cast<uint32_t>(x * 10.0f));
    }
    EXPECT_FLOAT_EQ(ship_->historyPosition[0][0], 2.0f);
    EXPECT_FLOAT_EQ(ship_->historyPosition[2][0], 4.0f);
    // Three positions have two steps between them: slot 0 is the 30 ms from x 2 to x 3, slot 1 the
    // 40 ms from x 3 to x 4.
    EXPECT_EQ(ship_->historyFrameMs[0], 30u);
    EXPECT_EQ(ship_->historyFrameMs[1], 40u);
}

TEST_F(ShipUpdateTest, AnimationRateFollowsTheSpeedWhenTheDefinitionTiesThem)
{
    SceneMotion motion{};
    motion.framesPerSecond = 24.0f;
    motion.msPerFrame = 41;
    SceneAnimation anim{};
    anim.motions = &motion;
    anim.motionCount = 1;
    ship_->animatedModel = &anim;
    ship_->maxVelocity = 100.0f;

    // No "AnimSpeed" key: the scene keeps its own rate.
    ship_->speed = 50.0f;
    frame();
    EXPECT_FLOAT_EQ(motion.framesPerSecond, 24.0f);
    EXPECT_EQ(motion.msPerFrame, 41);

    struct Case {
        float speed;
        float factor;
        float cap;
        float rate;
    };
    // The rate is speed / maxVelocity x factor, held at the cap: 50 / 100 x 30 = 15, while 400 /
    // 100 x 30 = 120 is cut to 60.
    const Case cases[] = {
        {50.0f, 30.0f, 1e10f, 15.0f},
        {100.0f, 30.0f, 1e10f, 30.0f},
        {400.0f, 30.0f, 60.0f, 60.0f},  // held at the cap
        {0.0f, 30.0f, 1e10f, 0.0f},     // at rest the scene stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        ship_->speed = c.speed;
        ship_->animRateFactor = c.factor;
        ship_->animRateCap = c.cap;
        frame();
        EXPECT_FLOAT_EQ(motion.framesPerSecond, c.rate);
        EXPECT_EQ((motion.flags & kMotionStopped) != 0, c.rate == 0.0f);
    }
    // The animation lives on this function's stack, so the ship must let go of it before TearDown.
    ship_->animatedModel = nullptr;
}

}  // namespace
