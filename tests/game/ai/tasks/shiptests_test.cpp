/*
 * Covers ship distances, rest, damage and heading tests, together with the monitors that turn such
 * tests into process results. Plain functions are called directly on ships of a small world.
 * Monitors are stepped by hand: those that concern the ship running them first need the reactor of
 * that ship's planner, and it is taken off again when the test is done with them. Most cases
 * change one flag or number and restore it, so each result has a single cause.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/object.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/rreactive.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/tasks/shipmonitors.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/shiptests.h"
#include "game/shell/main.h"
#include "game/ship/resource.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/support/ai_world.h"

namespace {

TEST(ShipTests, DistancesBetweenShips)
{
    aiworld::World world;
    Ship* a = world.AddShip("A", 1, RVector(0, 0, 0));
    Ship* b = world.AddShip("B", 1, RVector(3, 4, 0));
    a->radius = 2.0f;
    b->radius = 1.0f;
    // The offset 3, 4, 0 gives a distance of 5. Only the surface distance takes off the radii: 5 -
    // 2 - 1 = 2.
    EXPECT_DOUBLE_EQ(ShipCentreDistance(a, b), 5.0);
    EXPECT_DOUBLE_EQ(DistanceBetweenShips(a, b), 5.0);
    EXPECT_DOUBLE_EQ(ShipCentreDistanceSquared(a, b), 25.0);
    EXPECT_DOUBLE_EQ(ShipSurfaceDistance(a, b), 2.0);
    b->radius = 4.0f;
    // 5 - 2 - 4 would be -1 and is held at 0.
    EXPECT_DOUBLE_EQ(ShipSurfaceDistance(a, b), 0.0) << "overlapping ships";
    EXPECT_EQ(ShipListPosition(b), ShipListPosition(a) + 1);
    Ship stray{};
    // A ship that was never added to the world has no place in the list.
    EXPECT_EQ(ShipListPosition(&stray), -1);
}

TEST(ShipTests, AtRestComparesTheLastTwoFrames)
{
    Ship ship{};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Equal orientations in each frame, with a real forward axis, leave the positions as the first
    // thing that can differ.
    for (auto& m : ship.historyOrientation) {
        std::memcpy(m, identity, sizeof identity);
    }
    ship.historyPosition[0][0] = 50.0f;  // the oldest frame does not count
    EXPECT_EQ(ShipAtRest(&ship), 1);
    // Even a ten-thousandth of a unit between the last two frames counts as movement.
    ship.historyPosition[2][1] = 0.0001f;
    EXPECT_EQ(ShipAtRest(&ship), 0);
    ship.historyPosition[2][1] = 0.0f;
    // Of the nine row-major floats, 2, 5 and 8 form the forward axis and 0 belongs to the right
    // axis.
    ship.historyOrientation[2][5] = 0.001f;  // forward axis turned
    EXPECT_EQ(ShipAtRest(&ship), 0);
    ship.historyOrientation[2][5] = 0.0f;
    ship.historyOrientation[2][0] = 0.5f;  // only the right axis: the forward one counts
    EXPECT_EQ(ShipAtRest(&ship), 1);
}

TEST(ShipTests, CountDownTimer)
{
    struct Case {
        double timer, dt;
        int result;
        double after;
    };
    // The result is 1 only on the call that brings a running timer to zero, so it fires once. An
    // overshoot is cut off: 0.1 - 0.25 leaves 0, not -0.15. A timer already at zero or below is
    // left untouched and returns 0, so -1 can serve as a timer that is not running.
    const Case cases[] = {{1.0, 0.25, 0, 0.75}, {0.25, 0.25, 1, 0.0}, {0.1, 0.25, 1, 0.0}, {0.0, 0.25, 0, 0.0},
                          {-1.0, 0.25, 0, -1.0}};
    for (const Case& c : cases) {
        double t = c.timer;
        EXPECT_EQ(CountDownTimer(t, c.dt), c.result) << c.timer;
        EXPECT_DOUBLE_EQ(t, c.after) << c.timer;
    }
}

TEST(ShipTests, FeaturesClampEfficiencyAndSkipMissingSystems)
{
    const double weights[3] = {2.0, 10.0, 100.0};
    double features[3] = {9, 9, 9};
    double sum = 0.0;
    Resource* boosted = resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr);
    boosted->efficiency = 2.0f;
    // Efficiency 2.0 is clamped to 1.5, and the sum grows by weight x feature, 2 x 1.5 = 3.
    AddResourceFeature(boosted, weights, features, 0, sum);
    EXPECT_DOUBLE_EQ(features[0], 1.5);
    EXPECT_DOUBLE_EQ(sum, 3.0);
    // A missing system still writes its feature, replacing the 9 with 0, so no old value is left
    // in the array.
    AddResourceFeature(nullptr, weights, features, 1, sum);
    EXPECT_DOUBLE_EQ(features[1], 0.0);
    EXPECT_DOUBLE_EQ(sum, 3.0);
    boosted->efficiency = -0.5f;
    // The feature array may be null, in which case just the sum is kept. The negative efficiency
    // is clamped to 0; otherwise the sum would drop by 50.
    AddResourceFeature(boosted, weights, nullptr, 2, sum);
    EXPECT_DOUBLE_EQ(sum, 3.0);
    // Adds 100 x 0.5 = 50 to the 3 already there.
    AddFeature(weights, features, 0.5, 2, sum);
    EXPECT_DOUBLE_EQ(features[2], 0.5);
    EXPECT_DOUBLE_EQ(sum, 53.0);
    resourceFree(boosted);

    // The upper limit depends on the second argument: 0.5 cuts 500 down to 96, while 0.01 lets it
    // through. A fraction such as 150.5 comes out as 151.
    EXPECT_EQ(ClampedStepCount(500.0, 0.5), 96);
    EXPECT_EQ(ClampedStepCount(500.0, 0.01), 500);
    EXPECT_EQ(ClampedStepCount(150.5, 0.01), 151);
}

TEST(ShipTests, ShipGoneMonitors)
{
    aiworld::World world;
    Ship* other = world.AddShip("Other", 2);
    RRSVar* cell = RRSVar::New();
    cell->type = RRSVar::kObject;
    cell->value.p = other;
    // A cell may come back from the pool with an earlier value: this one names no ship.
    RRSVar* none = RRSVar::New();
    none->type = RRSVar::kObject;
    none->value.p = nullptr;
    {
        // Stepped without a reactor, since the ship they watch comes from the cell.
        FailWhenShipNoLongerExists fail(cell);
        SucceedWhenShipNoLongerExists succeed(cell);
        SucceedWhenShipNoLongerExists missing(none);
        EXPECT_EQ(fail.Step(), RProcess::RUNNING);
        EXPECT_EQ(succeed.Step(), RProcess::RUNNING);
        EXPECT_EQ(missing.Step(), RProcess::SUCCEEDED);
        // A hulk is still in the world but already counts as gone. The monitors look again on each
        // step, so the same objects can be used after the flag changes.
        other->flags2 |= kShip2Hulk;
        EXPECT_EQ(fail.Step(), RProcess::FAILED);
        EXPECT_EQ(succeed.Step(), RProcess::SUCCEEDED);
        // Cleared so that the next failure is due to the destroyed flag alone.
        other->flags2 &= ~kShip2Hulk;
        other->flags |= kShipDestroyed;
        EXPECT_EQ(fail.Step(), RProcess::FAILED);
        other->flags &= ~kShipDestroyed;
    }
}

}  // namespace

namespace {

TEST(ShipTests, LoiterRadiusFollowsADriftWithinTheBand)
{
    aiworld::World world;
    Ship* own = world.AddShip("Loiterer", 1, RVector(0, 0, 100));
    RShipAI* agent = GetShipAI(own);
    own->model->localVelocity.z = 1000.0f;
    // The process takes its time step from here, so it must be set before stepping; the expected 5
    // of drift rests on the 0.1.
    mainSetFrameStep(0.1);
    struct Case {
        double inner, outer, radius;
    };
    // distance 100 from the centre; 0.05 x speed 1000 x 0.1 s = 5
    const Case cases[] = {{150.0, 200.0, 150.0}, {100.0, 200.0, 105.0}, {50.0, 102.0, 102.0}, {20.0, 80.0, 80.0}};
    for (const Case& c : cases) {
        RRSVar* centre = RRSVar::New();
        centre->type = RRSVar::kVector;
        centre->value.p = new RVector();
        RRSVar* inner = RRSVar::New();
        inner->type = RRSVar::kDouble;
        inner->value.d = c.inner;
        RRSVar* outer = RRSVar::New();
        outer->type = RRSVar::kDouble;
        outer->value.d = c.outer;
        RRSVar* radius = RRSVar::New();
        AdjustLoiterRadius p(centre, inner, outer, radius);
        p.SetReactor(agent->Planner()->Reactor());
        EXPECT_EQ(p.Step(), RProcess::RUNNING);
        EXPECT_NEAR(radius->value.d, c.radius, 1e-4) << c.inner << " " << c.outer;
        p.SetReactor(nullptr);
    }
}

}  // namespace

namespace {

TEST(ShipTests, WingmanWithoutALeaderAndSeeTestWithoutAShip)
{
    aiworld::World world;
    Ship* wingman = world.AddShip("Wingman", 1);
    Ship* boss = world.AddShip("Boss", 1, RVector(0, 0, 300));
    RShipAI* agent = GetShipAI(wingman);
    RReactor* reactor = agent->Planner()->Reactor();

    SucceedWhenWingmanBossDies leaderless;
    leaderless.SetReactor(reactor);
    EXPECT_EQ(leaderless.Step(), RProcess::SUCCEEDED) << "no escort slot: no leader left";
    agent->escort = boss;
    EXPECT_EQ(leaderless.Step(), RProcess::SUCCEEDED) << "a designated escort is no formation leader";
    agent->escort = nullptr;
    // Asserted because the steps that follow mean nothing unless the wingman has a leader.
    ASSERT_NE(shipAttachEscort(boss, wingman), nullptr);
    // The leader is attached before this monitor is made, so its first step already finds one.
    SucceedWhenWingmanBossDies watching;
    watching.SetReactor(reactor);
    EXPECT_EQ(watching.Step(), RProcess::RUNNING);
    boss->flags2 |= kShip2Hulk;
    EXPECT_EQ(watching.Step(), RProcess::SUCCEEDED);
    // The leader is made whole again before the wingman is detached from it.
    boss->flags2 &= ~kShip2Hulk;
    shipDetachEscort(wingman, 1);

    // Here the cell itself is missing, not just the ship in it, and the process must fail without
    // reading it.
    IfSeesThenSucceedElseFail none(nullptr);
    none.SetReactor(reactor);
    EXPECT_EQ(none.Step(), RProcess::FAILED);
    leaderless.SetReactor(nullptr);
    watching.SetReactor(nullptr);
    none.SetReactor(nullptr);
}

}  // namespace

namespace {

TEST(ShipTests, WorldAndLocalPointsTurnWithTheShip)
{
    aiworld::World world;
    Ship* ship = world.AddShip("Turned", 1, RVector(100, -20, 5));
    // A quarter turn about y: the ship's forward axis (column 2) points along world +x.
    Mat3& m = ship->model->orientation;
    // The columns are the ship's axes in world terms: right is 0, 0, -1, up is 0, 1, 0 and forward
    // is 1, 0, 0.
    m = Mat3{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    // The same pairs serve both directions, so each conversion must undo the other. Local 1, 2, 3
    // turns into 3, 2, -1, and adding the ship's position gives 103, -18, 4.
    const struct {
        float local[3];
        float world[3];
    } cases[] = {
        {{0, 0, 0}, {100, -20, 5}},
        {{0, 0, 10}, {110, -20, 5}},
        {{10, 0, 0}, {100, -20, -5}},
        {{1, 2, 3}, {103, -18, 4}},
    };
    for (const auto& c : cases) {
        float world[3];
        float local[3];
        ShipLocalToWorld(ship, c.local, world);
        ShipWorldToLocal(ship, c.world, local);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(world[i], c.world[i]) << c.local[0] << " " << c.local[1] << " " << c.local[2];
            EXPECT_NEAR(local[i], c.local[i], 1e-5f) << c.local[0] << " " << c.local[1] << " " << c.local[2];
        }
    }
}

TEST(ShipTests, CriticalSystemsDownByTheirOwnThresholds)
{
    aiworld::World world;
    Ship* ship = world.AddShip("Ship", 1);
    Resource* core = resourceNew("Core", 0, 0.0f, 1.0f, nullptr, nullptr);
    Resource* plain = resourceNew("Plain", 0, 0.0f, 1.0f, nullptr, nullptr);
    motiontest::AddTopResource(ship, core);
    motiontest::AddTopResource(ship, plain);
    Resource* coreSub = resourceNew("CoreSub", 0, 0.0f, 1.0f, nullptr, nullptr);
    Resource* plainSub = resourceNew("PlainSub", 0, 0.0f, 1.0f, nullptr, nullptr);
    resourceAddSubresource(core, coreSub);
    resourceAddSubresource(plain, plainSub);
    // One top system is critical and the other is not, so that a critical child can be tried under
    // both.
    core->flags |= kResCritical;
    // A critical top system is down at 0.1 or less, and its critical children at 0.15 or less.
    // Children of a plain top system do not count, even critical ones at 0. This differs from
    // ShipNeedsLastStand, which takes 0.1 as still enough and also finds critical systems under
    // plain ones.
    struct Case {
        const char* what;
        Resource* system;
        uint64_t critical;
        float efficiency;
        int down;
    } cases[] = {
        {"critical top at 0.1", core, 0, 0.1f, 1},
        {"critical top just above 0.1", core, 0, 0.11f, 0},
        {"critical sub of a critical top at 0.15", coreSub, kResCritical, 0.15f, 1},
        {"critical sub just above 0.15", coreSub, kResCritical, 0.16f, 0},
        {"plain sub of a critical top", coreSub, 0, 0.0f, 0},
        {"plain top at 0", plain, 0, 0.0f, 0},
        {"critical sub of a plain top", plainSub, kResCritical, 0.0f, 0},
    };
    for (const Case& c : cases) {
        // Drops the flag left by an earlier case and sets this one's, while core stays critical
        // throughout because its child's cases depend on that.
        c.system->flags = (c.system->flags & ~kResCritical) | c.critical | (c.system == core ? kResCritical : 0);
        c.system->efficiency = c.efficiency;
        EXPECT_EQ(ShipHasCriticalDamage(ship), c.down) << c.what;
        // Back to full, so that each case has just one damaged system.
        c.system->efficiency = 1.0f;
    }
    EXPECT_EQ(ShipHasCriticalDamage(nullptr), 0);
}

TEST(ShipTests, ChargingMeansClosingWithTheBowOn)
{
    aiworld::World world;
    Ship* other = world.AddShip("Other", 2, RVector(0, 0, 500));
    // In these matrices the third column is the bow's direction. The other ship sits at z = 500,
    // so a bow along -z points at the observer by the origin.
    const Mat3 bowOn{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    const Mat3 sternOn{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Mat3 abeam{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}};
    // Velocities in the other ship's own axes; each case is seen by an observer of its own, whose
    // perception takes the other as it stands.
    const struct {
        // Closing needs motion along world -z. Stern on, a local z of -50 gives that, and abeam a
        // local x of 50 does too, since that axis points along -z. Both come closer, yet neither
        // counts, because the bow points elsewhere.
        const char* what;
        Mat3 orientation;
        Vec3 localVelocity;
        int charging;
    } cases[] = {
        {"bow on and closing", bowOn, {0, 0, 50}, 1},
        {"bow on, backing away", bowOn, {0, 0, -50}, 0},
        {"stern on, closing in reverse", sternOn, {0, 0, -50}, 0},
        {"abeam, sliding closer", abeam, {50, 0, 0}, 0},
        {"bow on, standing still", bowOn, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        other->model->orientation = c.orientation;
        other->model->localVelocity = c.localVelocity;
        Ship* own = world.AddShip(c.what, 1);
        EXPECT_EQ(IsShipClosingAndFacing(own, other), c.charging) << c.what;
    }
    EXPECT_EQ(IsShipClosingAndFacing(other, nullptr), 0);
}

TEST(ShipTests, WeaponsOutWhenNoArcIsReadyEnough)
{
    aiworld::World world;
    Ship* ship = world.AddShip("Gunner", 1);
    RShipAI* agent = GetShipAI(ship);
    RReactor* reactor = agent->Planner()->Reactor();
    FailWhenWeaponsNotOperable unarmed;
    unarmed.SetReactor(reactor);
    // Having nothing to fire gives the same result as having weapons that are not ready.
    EXPECT_EQ(unarmed.Step(), RProcess::FAILED) << "no weapons at all";
    unarmed.SetReactor(nullptr);
    arcguns::GiveArcGuns(ship, 0, {1, 0, 0, 0}, 1.0f);
    Resource* gun = ship->banks[0].mounts[0].resource;
    // Strength 1 over a 10 s horizon: the ready value is (10 - seconds to ready) / 10.
    const struct {
        double secondsToReady;
        int16_t result;
    } cases[] = {{0.0, RProcess::RUNNING}, {7.0, RProcess::RUNNING}, {8.5, RProcess::FAILED},
                 {20.0, RProcess::FAILED}};
    for (const auto& c : cases) {
        // The first case uses the gun as it was given. It has to come first, because the charging
        // flag set by later cases is not cleared again.
        if (c.secondsToReady > 0.0) {
            gun->flags |= kResCharging;
            gun->charge = 0.0f;
            // Starting from an empty charge, this rate fills the gun in exactly the seconds of the
            // case.
            gun->chargeRate = static_cast<float>(gun->maxCharge / c.secondsToReady);
        }
        FailWhenWeaponsNotOperable monitor;
        monitor.SetReactor(reactor);
        EXPECT_EQ(monitor.Step(), c.result) << c.secondsToReady << " s to ready";
        monitor.SetReactor(nullptr);
    }
}

}  // namespace
