// Leaving normal flight (the clear-direction test and turns, the warp-ready test) and the warp
// flight round obstacles to the arrival point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/warpflight.h"
#include "game/ai/targeting/warpprocs.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/procvars.h"
#include "game/ship/ship_services.h"
#include "tests/game/ai/targeting/warp_world.h"
#include "tests/support/fake_clock.h"

namespace {

using aiworld::StepFor;

class WarpDeparture : public warpworld::WarpWorld {};

// The sideways limit is strict and grows with the clearance: 600 blocks below 1200, which is 600
// more, and 1600 blocks below 2600, which is 1000 more. The ray runs from the origin along +z, so
// the x or y of a centre is its distance from the line.
TEST_F(WarpDeparture, ARayIsBlockedOnlyAheadWithinTheClearanceBand)
{
    struct Case {
        const char* what;
        RVector centre;
        double clearance;
        int blocked;
    };
    const Case cases[] = {
        {"on the line behind", {0, 0, -5000}, 600, 0},
        {"radii 300 + 300: within 1200", {1199, 0, 5000}, 600, 1},
        {"radii 300 + 300: at 1200", {1200, 0, 5000}, 600, 0},
        {"radii 800 + 800: within 2600", {2599, 0, 5000}, 1600, 1},
        {"radii 800 + 800: at 2600", {0, 2600, 5000}, 1600, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWarpRayBlocked({0, 0, 0}, {0, 0, 1}, c.centre, c.clearance), c.blocked) << c.what;
    }
}

TEST_F(WarpDeparture, TheSearchLeavesABlockedNoseForTheNearestClearCone)
{
    Ship* own = Warper("Seeker", {0, 0, 0});
    Ship* wall = Warper("Wall", {0, 0, 20000});
    wall->radius = 300.0f;
    RVector out;
    // A range of 0 does not mean a ray of no length: the wall at 20000 is still seen.
    EXPECT_EQ(IsWarpDirectionClear(own, {0, 0, 0}, {0, 0, 1}, 0.0), 0);
    // The empty second choice leaves the search to its rings. Tilted by pi/16, the ray passes the
    // wall at about 20000 x sin(pi/16) = 3900, well clear of it.
    ASSERT_EQ(FindClearWarpDirection(own, {0, 0, 0}, {0, 0, 1}, {}, out, 0.0), 1);
    EXPECT_NEAR(std::acos(out.z), M_PI / 16.0, 1e-9) << "the first ring";
    // A clear second choice wins over the rings; a range short of the blocker sees nothing.
    ASSERT_EQ(FindClearWarpDirection(own, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, out, 0.0), 1);
    EXPECT_DOUBLE_EQ(out.y, 1.0);
    EXPECT_EQ(IsWarpDirectionClear(own, {0, 0, 0}, {0, 0, 1}, 19000.0), 1);
}

// Time runs from the first step of each turn. A clear ship is still turning at exactly 8 seconds
// and done at 8.01. A blocked one is still turning then, but by 80.01 seconds it succeeds although
// the way is not clear; a disabled one does not wait for a clear direction.
TEST_F(WarpDeparture, TheTurnLastsAtLeastEightSecondsAndADisabledShipStopsThen)
{
    Ship* own = Warper("Turner", {0, 0, 0});
    Ship* wall = Warper("Wall", {0, 0, 20000});
    RShipAI* agent = GetShipAI(own);
    struct Case {
        const char* what;
        bool blocked;
        bool disabled;
        uint32_t ms;
        int16_t result;
    };
    const Case cases[] = {
        {"clear, 8000 ms", false, false, 8000, RProcess::RUNNING},
        {"clear, 8010 ms", false, false, 8010, RProcess::SUCCEEDED},
        {"blocked, 8010 ms", true, false, 8010, RProcess::RUNNING},
        {"blocked but disabled, 8010 ms", true, true, 8010, RProcess::SUCCEEDED},
        {"blocked, 80010 ms", true, false, 80010, RProcess::SUCCEEDED},
    };
    for (const Case& c : cases) {
        // At x 50000 the wall is far off the nose line, so the same two ships serve the clear and
        // the blocked cases.
        wall->model->position.x = c.blocked ? 0.0f : 50000.0f;
        own->flags = c.disabled ? own->flags | kShipDisabled : own->flags & ~kShipDisabled;
        RTurnToClearDirection turn(NewVectorCell({}), NewVectorCell({}));
        // The first step starts the timer, so it has to come before the clock moves.
        EXPECT_EQ(StepFor(agent, turn), RProcess::RUNNING) << c.what;
        testclock::advance(c.ms);
        EXPECT_EQ(StepFor(agent, turn), c.result) << c.what;
        // The turn leaves its elapsed time on the ship in seconds, so 8010 ms reads as 8.01.
        EXPECT_NEAR(own->warpTurnTimer, c.ms * 0.001, 0.002) << c.what;
    }
    own->flags &= ~kShipDisabled;
}

TEST_F(WarpDeparture, TheNearTurnIgnoresShipsBeyondTheDestination)
{
    Ship* own = Warper("Hopper", {0, 0, 0});
    Warper("Far", {0, 0, 50000});
    RShipAI* agent = GetShipAI(own);
    // Far lies on the same line but 20000 beyond the destination at 30000, so it must not hold up
    // the turn as the wall at 20000 does in the test before.
    RTurnToClearDirectionNear turn(NewVectorCell({0, 0, 1}), NewVectorCell({0, 0, 30000}), NewVectorCell({}),
                                   NewVectorCell({}));
    EXPECT_EQ(StepFor(agent, turn), RProcess::RUNNING);
    testclock::advance(8010);
    EXPECT_EQ(StepFor(agent, turn), RProcess::SUCCEEDED);
}

TEST_F(WarpDeparture, AWeakDriveFailsQuietlyAndADriveThatIsOffReports)
{
    Ship* own = Warper("Drifter", {0, 0, 0});
    struct Case {
        const char* what;
        bool online;
        float output;
        int ready;
        bool reported;
    };
    const Case cases[] = {
        {"on at warp 0.98", true, 0.98f, 0, false},
        {"on at warp 0.99", true, 0.99f, 1, false},
        {"off", false, 9.0f, 0, true},
    };
    for (const Case& c : cases) {
        testdebug::text.clear();
        own->warp->flags = c.online ? own->warp->flags | kResOnline : own->warp->flags & ~(kResOnline | (0x4ull << 32));
        // The limit lies above 0.98 and no higher than 0.99. The off case has an output of 9, so
        // it is the drive's state and not a weak output that refuses it.
        own->warp->output = c.output;
        EXPECT_EQ(IsShipReadyToWarp(own), c.ready) << c.what;
        EXPECT_EQ(testdebug::text.find("Failure callback called for resource Warp\n") != std::string::npos, c.reported)
            << c.what;
    }
    // Held in another ship's beam: never ready.
    Ship* holder = Warper("Holder", {0, 0, 2000});
    // The last case left the drive off. With it on again and its output still at 9, the beam is
    // what refuses the warp.
    own->warp->flags |= kResOnline;
    own->tractoredBy = holder;
    EXPECT_EQ(IsShipReadyToWarp(own), 0);
    own->tractoredBy = nullptr;
}

class WarpFlight : public warpworld::WarpWorld {};

TEST_F(WarpFlight, AnAvoidShipOverlappingABodyMakesOneEnclosingObstacle)
{
    // SetUp moved the planet far astern; here it goes back on the course, with the avoid ship
    // 50000 behind it.
    planet_->model->position = Vec3{0.0f, 0.0f, 100000.0f};
    Ship* own = Warper("Pilot", {0, 0, 0});
    Ship* avoid = Warper("Keepaway", {0, 0, 150000});
    RShipAI* agent = GetShipAI(own);
    agent->avoidShip = avoid;
    const RMatrix frame = ShipOrientation(own);
    // Vesta's clearance: its belt's outer radius 60000 + 2 x 100 + 10000.
    const double rb = 70200.0;
    struct Case {
        double avoidDistance;
        RVector centre;
        double radius;
    };
    const Case cases[] = {
        {0.0, {0, 0, 100000}, rb},
        // Overlapping: (d + n + Rb) / 2 about a centre moved toward the avoid ship.
        {20000.0, {0, 0, 100000 + (20000 + 50000 + rb) / 2 - rb}, (20000 + 50000 + rb) / 2},
    };
    for (const Case& c : cases) {
        agent->avoidShipDist = c.avoidDistance;
        RVector centre;
        double radius = 0.0;
        ASSERT_EQ(FindObstacleOnWarpPath(agent, frame, 300000.0, nullptr, centre, radius), 1);
        EXPECT_NEAR(centre.z, c.centre.z, 1e-6) << c.avoidDistance;
        EXPECT_NEAR(radius, c.radius, 1e-6) << c.avoidDistance;
    }
    // A path too short to reach either: nothing in the way.
    RVector centre;
    double radius = 1.0;
    // The planet's sphere begins at 100000 - 70200 = 29800, yet a path of 50000 stops short of its
    // centre and finds nothing. The radius starts at 1 so that the 0 is seen to be written.
    EXPECT_EQ(FindObstacleOnWarpPath(agent, frame, 50000.0, nullptr, centre, radius), 0);
    EXPECT_EQ(radius, 0.0);
    agent->avoidShip = nullptr;
}

TEST_F(WarpFlight, WithinAHundredUnitsTheWarpHasArrived)
{
    Ship* own = Warper("Nearly", {0, 0, 0});
    RShipAI* agent = GetShipAI(own);
    RVector destination(0, 0, 99);
    RVector point;
    RVector heading;
    int arrived = 0;
    PlanWarpStep(agent, destination, kWarpAcceleration, kWarpTopSpeed, {0, 0, 1}, 0.0, nullptr, point, heading, arrived,
                 1);
    EXPECT_EQ(arrived, 1);
    // The flag still holds 1 from the first call, so the 0 below shows that the planner clears it
    // as well as sets it.
    destination = RVector(0, 0, 5000);
    PlanWarpStep(agent, destination, kWarpAcceleration, kWarpTopSpeed, {0, 0, 1}, 0.0, nullptr, point, heading, arrived,
                 1);
    EXPECT_EQ(arrived, 0);
}

TEST_F(WarpFlight, AnInSystemWarpGoesRoundThePlanetAndStopsAtItsDestination)
{
    // Vesta sits between the ship and its destination; its belt reaches 60000.
    planet_->model->position = Vec3{0.0f, 0.0f, 200000.0f};
    Ship* own = Warper("Courier", {0, 0, 0});
    RShipAI* agent = GetShipAI(own);
    SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    // Held by pointer so that it can be destroyed before the checks: kWarpingOut is then seen to
    // outlast the process itself.
    RWarpFromAToB* warp = new RWarpFromAToB(NewVectorCell({0, 0, 400000}), NewObjectCell(nullptr));
    int16_t result = RProcess::RUNNING;
    double nearest = 1e30;
    int frames = 0;
    // The process steers first and the world moves after it, one frame at a time. The limit of
    // 3000 frames turns a flight that never ends into a failed check.
    for (; frames < 3000 && result == RProcess::RUNNING; ++frames) {
        result = StepFor(agent, *warp);
        Fly(1);
        // Measured after each frame, because the straight course runs through the planet's centre
        // and the end position alone would not show that.
        nearest = std::min(nearest, RVector::Length(RVector::Difference(ShipPosition(own), {0, 0, 200000})));
    }
    delete warp;
    EXPECT_EQ(result, RProcess::SUCCEEDED);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_GT(nearest, 60000.0) << "never into the belt's reach";
    EXPECT_NEAR(ShipPosition(own).z, 400000.0, 2000.0);
    EXPECT_NEAR(ShipPosition(own).x, 0.0, 2000.0);
    EXPECT_NE(own->flags & kWarpingOut, 0u) << "the clean-up, not the flight, clears the mark";
}

TEST_F(WarpFlight, AfterACruiseTheShipFliesInAndStopsWithinFiveStepsOfArriving)
{
    // Starts 800000 short of the destination, the distance at which a cruise between systems lets
    // a ship in.
    Ship* own = Warper("Arrival", {0, 0, -800000});
    RShipAI* agent = GetShipAI(own);
    SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    // Set by hand so that the check at the end shows this mark giving way to kWarpArriving.
    own->flags |= kWarpingOut;
    RWarpIn2 in(NewVectorCell({0, 0, 0}));
    int16_t result = RProcess::RUNNING;
    int frames = 0;
    for (; frames < 1200 && result == RProcess::RUNNING; ++frames) {
        result = StepFor(agent, in);
        Fly(1);
    }
    EXPECT_EQ(result, RProcess::SUCCEEDED);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_NEAR(ShipPosition(own).z, 0.0, 3000.0);
    EXPECT_EQ(own->flags & (kWarpingOut | kWarpArriving), kWarpArriving);
    // Compared exactly: the ship has to be stopped, not just slow.
    EXPECT_EQ(own->velocity[2], 0.0f);
}

TEST_F(WarpFlight, AWideDetourTurnDoesNotEndTheFlightOnTheSpot)
{
    // The destination lies astern: the first steps turn the ship round with its nose away.
    Ship* own = Warper("Turner", {0, 0, 0});
    RShipAI* agent = GetShipAI(own);
    RVector destination(0, 0, -400000);
    RVector point;
    RVector heading;
    // Starts at 1, so the planner has to write 0 for the check to hold.
    int arrived = 1;
    PlanWarpStep(agent, destination, kWarpAcceleration, kWarpTopSpeed, {0, 0, -1}, 0.0, nullptr, point, heading, arrived,
                 1);
    EXPECT_EQ(arrived, 0);

    SetShipAIFlags(own, kShipAIOn | kShipAIFlies);
    RWarpFromAToB warp(NewVectorCell({0, 0, -400000}), NewObjectCell(nullptr));
    int16_t result = RProcess::RUNNING;
    for (int frames = 0; frames < 3000 && result == RProcess::RUNNING; ++frames) {
        result = StepFor(agent, warp);
        Fly(1);
    }
    EXPECT_EQ(result, RProcess::SUCCEEDED);
    EXPECT_EQ(world_.Failure(), "");
    // The result alone would not tell: a flight that ended on the spot could succeed too, with z
    // still near 0.
    EXPECT_NEAR(ShipPosition(own).z, -400000.0, 2000.0) << "it turned and flew there";
}

}  // namespace
