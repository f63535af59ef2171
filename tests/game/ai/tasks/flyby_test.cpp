#include "game/ai/tasks/flyby.h"

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/steering.h"
#include "tests/game/ai/tasks/task_world.h"

namespace flyby_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;
constexpr double kPi = 3.14159265358979323846;

RVector AtAngle(double angle, double dist)
{
    return {dist * std::sin(angle), 0.0, dist * std::cos(angle)};
}

// Flies the process by placing the ship on each commanded position, facing the commanded facing,
// until it ends or the step budget runs out. The longest jump between the commanded points of the
// running steps (and from the start to the first) and the
// number of steps come back; a facing or position that is not finite ends the flight at once.
struct Flight {
    int16_t state = RProcess::RUNNING;
    int steps = 0;
    double longestJump = 0.0;
    bool finite = true;
};
Flight Fly(Ship* own, RProcess& process, const Command& out, int budget)
{
    Flight flight;
    RVector last = ShipPosition(own);
    while (flight.steps < budget) {
        flight.state = StepOn(own, process);
        ++flight.steps;
        const RVector position = out.Position();
        const RVector facing = out.Facing();
        if (!IsFinite(position) || !IsFinite(facing)) {
            flight.finite = false;
            break;
        }
        if (flight.state != RProcess::RUNNING) {
            break;
        }
        flight.longestJump = std::max(flight.longestJump, Distance(position, last));
        last = position;
        PlaceShipFacing(own, nullptr, position, RVector::Length(facing) > 0.0 ? facing : ShipAxisZ(own));
    }
    return flight;
}

TEST(FlyBy, LineUpEndsOnTheApproachLineFromAnyStartWithoutJumps)
{
    // Target at the origin, approach along +z: the ship must end on the +z half of the line
    // heading -z. Top speed 400 at 0.01 s: no commanded step longer than about 4.
    struct Case {
        const char* what;
        RVector start;
        int maxSteps;  // steps to reach the line
    };
    const Case cases[] = {
        {"on the line", RVector(0, 0, 5000), 1},
        {"inside the cone", AtAngle(0.05 * kPi, 5000), 3000},
        {"at the cone edge", AtAngle(0.1 * kPi, 5000), 3000},
        {"square to the line", AtAngle(0.5 * kPi, 3000), 6000},
        {"behind the target", AtAngle(0.9 * kPi, 3000), 8000},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, c.start);
        Ship* target = MakeShip(world, "Target", 2, RVector());
        Command out;
        RRSVar* estimate = NewDoubleCell(-1.0);
        RPrepareFlybyApproachC process(NewObjectCell(target), NewVectorCell(RVector(0, 0, 3)), out.position,
                                       out.facing, estimate);
        const Flight flight = Fly(own, process, out, 10000);
        ASSERT_TRUE(flight.finite) << c.what;
        EXPECT_EQ(flight.state, RProcess::SUCCEEDED) << c.what;
        EXPECT_LE(flight.steps, c.maxSteps) << c.what;
        EXPECT_LT(flight.longestJump, 4.5) << c.what;
        EXPECT_NEAR(out.Position().x, 0.0, 1e-6) << c.what;
        EXPECT_GT(out.Position().z, 0.0) << c.what;
        ExpectNear(out.Facing(), RVector(0, 0, -1), 1e-9);
        EXPECT_GE(estimate->value.d, 0.0) << c.what;
    }
}

TEST(FlyBy, LineUpIsContinuousAcrossTheConeEdge)
{
    // Just inside and just outside 18 degrees the two rules plan the same turn.
    FlybyLineUp step[2];
    for (int i = 0; i < 2; ++i) {
        aiworld::World world(kDt);
        const double angle = 0.1 * kPi + (i == 0 ? -1e-7 : 1e-7);
        Ship* own = MakeShip(world, "Own", 1, AtAngle(angle, 4000));
        step[i] = FlybyLineUpStep(own, RVector(), RVector(0, 0, 1), kDt);
    }
    EXPECT_NEAR(step[0].remaining, step[1].remaining, 0.01);
    EXPECT_LT(Distance(step[0].position, step[1].position), 0.01);
    ExpectNear(step[0].facing, step[1].facing, 1e-4);
}

TEST(FlyBy, PlainLineUpMatchesTheEstimatingOne)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, AtAngle(0.6 * kPi, 2500));
    Ship* target = MakeShip(world, "Target", 2, RVector());
    Command a;
    Command b;
    RPrepareFlybyApproachC withEstimate(NewObjectCell(target), NewVectorCell(RVector(0, 0, 1)), a.position,
                                        a.facing, NewDoubleCell(0.0));
    RPrepareFlybyApproach plain(NewObjectCell(target), NewVectorCell(RVector(0, 0, 1)), NewDoubleCell(0.0),
                                b.position, b.facing);
    EXPECT_EQ(StepOn(own, withEstimate), StepOn(own, plain));
    ExpectNear(a.Position(), b.Position(), 1e-9);
    ExpectNear(a.Facing(), b.Facing(), 1e-9);
}

TEST(FlyBy, ArcLineUpReachesThePassFromEveryRegion)
{
    // Radius 500 about a target at the origin, approach +z: on the line (ends at once), inside the
    // final circle, beside the target, behind it near and far, and exactly on it (holds). Far
    // behind, the first command is the start's mirror image across the target's side line.
    const double rad = 500.0;
    struct Case {
        const char* what;
        RVector start;
        int16_t state;
        int maxSteps;
        double maxJump;
    };
    const Case cases[] = {
        {"on the line", RVector(0, 0, 2000), RProcess::SUCCEEDED, 1, 0.0},
        {"on the final circle", RVector(rad, 0, rad), RProcess::SUCCEEDED, 1000, 4.5},
        {"inside the final circle", RVector(300, 0, 200), RProcess::SUCCEEDED, 1000, 4.5},
        {"beside the target", RVector(800, 0, 900), RProcess::SUCCEEDED, 2000, 4.5},
        {"behind and near", RVector(300, 0, -400), RProcess::SUCCEEDED, 3000, 4.5},
        {"behind and far", RVector(200, 0, -3000), RProcess::SUCCEEDED, 6000, 6010.0},
        {"square and far", RVector(3000, 0, 0), RProcess::SUCCEEDED, 6000, 4.5},
        {"at the target", RVector(), RProcess::RUNNING, 5, 0.0},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, c.start);
        Ship* target = MakeShip(world, "Target", 2, RVector());
        Command out;
        RPrepareFlybyApproachB process(NewObjectCell(target), NewVectorCell(RVector(0, 0, 2)), NewDoubleCell(rad),
                                       out.position, out.facing);
        const Flight flight = Fly(own, process, out, c.maxSteps);
        ASSERT_TRUE(flight.finite) << c.what;
        EXPECT_EQ(flight.state, c.state) << c.what;
        EXPECT_LE(flight.longestJump, c.maxJump) << c.what;
        if (c.state == RProcess::SUCCEEDED) {
            EXPECT_NEAR(out.Position().x, 0.0, 1e-6) << c.what;
            ExpectNear(out.Facing(), RVector(0, 0, -1), 1e-9);
        } else {
            ExpectNear(out.Position(), c.start, 1e-9);
        }
    }
}

TEST(FlyBy, DirectDiveFacesTheTargetAndStopsAtTheDistance)
{
    struct Case {
        RVector start;
        double stop;
        int16_t first;
    };
    const Case cases[] = {{RVector(0, 0, -3000), 1000.0, RProcess::RUNNING},
                          {RVector(0, 0, 3000), 1000.0, RProcess::RUNNING},
                          {RVector(0, 0, -800), 1000.0, RProcess::SUCCEEDED}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, c.start);
        Ship* target = MakeShip(world, "Target", 2, RVector());
        Command out;
        RDiveDirectlyAt dive(NewObjectCell(target), NewDoubleCell(c.stop), NewDoubleCell(0.0), out.position,
                             out.facing);
        EXPECT_EQ(StepOn(own, dive), c.first);
        // Straight at the target even when it lies behind the ship.
        ExpectNear(out.Facing(), RVector::Normalized(RVector::Negated(c.start)), 1e-9);
        if (c.first == RProcess::RUNNING) {
            const Flight flight = Fly(own, dive, out, 5000);
            EXPECT_EQ(flight.state, RProcess::SUCCEEDED);
            EXPECT_NEAR(Distance(out.Position(), RVector()), c.stop, 5.0);
        }
    }
}

TEST(FlyBy, RelativePassFlownThenCoastsAndFails)
{
    // The pass point 1000 beside the target (its +x), met from the side, from beyond its sphere
    // and from inside it.
    const RVector starts[] = {RVector(5000, 0, 0), RVector(0, 0, -5000), RVector(-300, 0, 300)};
    for (const RVector& start : starts) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, start);
        Ship* target = MakeShip(world, "Target", 2, RVector());
        Command out;
        RFlyByRelativePosition pass(NewObjectCell(target), NewVectorCell(RVector(1, 0, 0)), NewDoubleCell(1000.0),
                                    NewDoubleCell(200.0), out.position, out.facing);
        const Flight flight = Fly(own, pass, out, 20000);
        ASSERT_TRUE(flight.finite);
        EXPECT_EQ(flight.state, RProcess::FAILED) << start.z;
        ExpectNear(out.Facing(), RVector(), 0.0);
    }
}

TEST(FlyBy, RelativePositionReachedAroundTheSphereAndHeld)
{
    // The goal 1000 behind the target (its -z); starting ahead, beside and behind.
    const RVector starts[] = {RVector(0, 0, 6000), RVector(4000, 0, 0), RVector(0, 0, -4000)};
    for (const RVector& start : starts) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, start);
        Ship* target = MakeShip(world, "Target", 2, RVector());
        Command out;
        RFlyToRelativePosition fly(NewObjectCell(target), NewVectorCell(RVector(0, 0, -2)), NewDoubleCell(1000.0),
                                   out.position, out.facing);
        const Flight flight = Fly(own, fly, out, 12000);
        ASSERT_TRUE(flight.finite);
        EXPECT_EQ(flight.state, RProcess::RUNNING);
        EXPECT_LT(Distance(out.Position(), RVector(0, 0, -1000)), 5.0) << start.x << " " << start.z;
        EXPECT_GT(Distance(ShipPosition(own), RVector()), 990.0);
    }
}

TEST(FlyBy, VeerSwingsPastTheTargetAndEndsClearOfIt)
{
    // Closing on a target 3000 ahead that faces the ship: veer radius 1000 through a quarter
    // circle at 300, lead 500. The ship passes beside the target, never through it, and ends
    // 4020 away, leaving square to its approach.
    for (const double startSide : {0.0, 300.0}) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector(startSide, 0, 0));
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 3000));
        PlaceShipFacing(target, nullptr, RVector(0, 0, 3000), RVector(0, 0, -1));
        Command out;
        RRSVar* side = NewVectorCell(RVector());
        RVeerAway veer(NewObjectCell(target), NewDoubleCell(1000.0), NewDoubleCell(kPi / 2.0), NewDoubleCell(300.0),
                       NewDoubleCell(500.0), out.position, out.facing, side);
        double nearest = 1e30;
        Flight flight;
        RVector last = ShipPosition(own);
        for (; flight.steps < 20000 && flight.state == RProcess::RUNNING; ++flight.steps) {
            flight.state = StepOn(own, veer);
            ASSERT_TRUE(IsFinite(out.Position()) && IsFinite(out.Facing()));
            flight.longestJump = std::max(flight.longestJump, Distance(out.Position(), last));
            last = out.Position();
            nearest = std::min(nearest, Distance(out.Position(), RVector(0, 0, 3000)));
            PlaceShipFacing(own, nullptr, out.Position(), out.Facing());
        }
        EXPECT_EQ(flight.state, RProcess::SUCCEEDED) << startSide;
        EXPECT_GT(Distance(ShipPosition(own), RVector(0, 0, 3000)), 4020.0);
        EXPECT_GT(nearest, 400.0) << startSide;
        EXPECT_LT(flight.longestJump, 4.5) << startSide;
        const RVector approach = RVector::Normalized(RVector(-startSide, 0, 3000));
        EXPECT_NEAR(RVector::Dot(out.Facing(), approach), 0.0, 1e-6) << startSide;
        EXPECT_NEAR(RVector::Length(VectorOf(side)), 1.0, 1e-9);
    }
}

}  // namespace

}  // namespace flyby_test
