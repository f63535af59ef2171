/*
 * Steps flight tasks once in a small world and checks the position and facing they command. A test
 * places ships, wraps the inputs in cells, and hands the task the output cells of a Command.
 * StepOn then runs the task for one ship, and the test reads the result code and the Command.
 * Table cases build a fresh world per row, so no state carries over between rows.
 */
#include "game/ai/tasks/approach.h"

#include "tests/game/ai/tasks/task_world.h"

namespace approach_test {

namespace {

using namespace tasktest;

// At the 400 top speed used below, one step covers at most 4 units.
constexpr double kDt = 0.01;

TEST(Approach, FlyToPointBlendsTowardTheArrivalDirectionWithinFourRadii)
{
    struct Case {
        double distance;  // along +z, the way the ship faces
        bool turnsTowardArrival;
    };
    // Radius 10: four radii is 40, where the blend already gives the direction to the point.
    const Case cases[] = {{400.0, false}, {40.0, false}, {20.0, true}, {5.0, true}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Command out;
        // The point lies on +z and the arrival direction is +x, so a positive x in the facing can
        // come only from the blend.
        RFlyToPoint fly(NewVectorCell(RVector(0, 0, c.distance)), NewVectorCell(RVector(1, 0, 0)), out.position, out.facing);
        EXPECT_EQ(StepOn(own, fly), RProcess::RUNNING);
        // The small threshold keeps rounding at exactly 40, the edge of the blend, from counting
        // as a turn.
        EXPECT_EQ(out.Facing().x > 1e-9, c.turnsTowardArrival) << c.distance;
        // The step goes along the line to the point and never beyond top speed x dt.
        EXPECT_NEAR(out.Position().x, 0.0, 1e-9) << c.distance;
        EXPECT_GT(out.Position().z, 0.0) << c.distance;
        EXPECT_LE(out.Position().z, 400.0 * kDt + 1e-9) << c.distance;
    }
}

TEST(Approach, FlyToPointOnThePointHoldsAndFacesAheadOrTheArrivalDirection)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(5, 6, 7));
    Command still;
    // A zero arrival direction names no heading, and a ship already on the point has no line to
    // follow, so the present +z heading must remain.
    RFlyToPoint none(NewVectorCell(RVector(5, 6, 7)), NewVectorCell(RVector()), still.position, still.facing);
    EXPECT_EQ(StepOn(own, none), RProcess::RUNNING);
    ExpectNear(still.Position(), RVector(5, 6, 7), 1e-6);
    ExpectNear(still.Facing(), RVector(0, 0, 1), 1e-12);

    Command turning;
    RFlyToPoint arrive(NewVectorCell(RVector(5, 6, 7)), NewVectorCell(RVector(1, 0, 0)), turning.position, turning.facing);
    StepOn(own, arrive);
    ExpectNear(turning.Position(), RVector(5, 6, 7), 1e-6);
    // Only the sign is checked: the facing must have begun to swing toward +x, by whatever amount.
    EXPECT_GT(turning.Facing().x, 0.0);
}

TEST(Approach, FlyToShipSucceedsOnlyWithinTheStepToleranceAndBacksOffWhenTooClose)
{
    // Tolerance: half the forward acceleration (25) x the step (0.01) = 0.25.
    struct Case {
        double gap;  // present distance minus the stand-off
        int16_t result;
    };
    // The rows at 0.2 and 0.3 straddle the 0.25 tolerance, and -0.2 shows that it applies on both
    // sides of the stand-off.
    const Case cases[] = {{0.2, RProcess::SUCCEEDED}, {-0.2, RProcess::SUCCEEDED}, {0.3, RProcess::RUNNING},
                          {-50.0, RProcess::RUNNING}, {500.0, RProcess::RUNNING}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* other = MakeShip(world, "Other", 1, RVector(0, 0, 100.0 + c.gap));
        Command out;
        FlyToShipThenSucceedProcess fly(NewObjectCell(other), NewDoubleCell(100.0), out.position, out.facing);
        EXPECT_EQ(StepOn(own, fly), c.result) << c.gap;
        if (c.result == RProcess::SUCCEEDED) {
            // Success still writes a command: the ship's own position, so it does not drift on the
            // finishing step.
            ExpectNear(out.Position(), RVector(), 1e-9);
        } else {
            // Forward while too far, back along the heading while too close.
            EXPECT_EQ(out.Position().z > 0.0, c.gap > 0.0) << c.gap;
        }
    }
}

TEST(Approach, FleeHoldsOnceClearAndFleesACoincidentPursuerAlongX)
{
    struct Case {
        double distance;
        bool holds;
    };
    // Both radii (10 + 10) plus the extra distance 80: holding starts at 100.
    const Case cases[] = {{100.0, true}, {150.0, true}, {99.0, false}, {0.0, false}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        // The pursuer sits behind on -z, so fleeing leads forward. At distance 0 there is no
        // direction away, and +x is expected instead.
        Ship* pursuer = MakeShip(world, "Pursuer", 2, RVector(0, 0, -c.distance));
        Command out;
        RFleeShip flee(NewObjectCell(pursuer), NewDoubleCell(80.0), out.position, out.facing);
        EXPECT_EQ(StepOn(own, flee), RProcess::RUNNING);
        EXPECT_EQ(Distance(out.Position(), RVector()) < 1e-9, c.holds) << c.distance;
        EXPECT_TRUE(IsFinite(out.Position()) && IsFinite(out.Facing())) << c.distance;
        if (c.distance == 0.0) {
            EXPECT_GT(out.Facing().x, 0.0);
            EXPECT_GT(out.Position().x, 0.0);
        }
    }
}

TEST(Approach, BeelineSpeedFadesBetweenTheTwoDistancesButAlwaysFacesAway)
{
    struct Case {
        double distance;
        double speed;
    };
    // The speed falls linearly from 400 at distance 100 to zero at 200: at 150 it is 400 x (200 -
    // 150) / 100 = 200.
    const Case cases[] = {{50.0, 400.0}, {100.0, 400.0}, {150.0, 200.0}, {200.0, 0.0}, {300.0, 0.0}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* threat = MakeShip(world, "Threat", 2, RVector(c.distance, 0, 0));
        Command out;
        RFlyBeelineFrom run(NewObjectCell(threat), NewDoubleCell(100.0), NewDoubleCell(200.0), out.position, out.facing);
        StepOn(own, run);
        // The threat is on +x, so escape runs along -x: at distance 150 the commanded x is -200 x
        // 0.01 = -2.
        ExpectNear(out.Position(), RVector(-c.speed * kDt, 0, 0), 1e-9);
        // Checked for the rows with zero speed too: the ship stops moving away but still turns its
        // back.
        ExpectNear(out.Facing(), RVector(-1, 0, 0), 1e-12);
    }
}

TEST(Approach, CoincidentShipsGiveFiniteCommands)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(1, 2, 3));
    Ship* other = MakeShip(world, "Other", 2, RVector(1, 2, 3));
    Command a;
    Command b;
    Command c;
    Command d;
    // With both ships on one spot, the separation has zero length, and normalising it unguarded
    // would divide by zero and spread NaN into the commands.
    FlyToShipThenSucceedProcess fly(NewObjectCell(other), NewDoubleCell(100.0), a.position, a.facing);
    RFlyBeelineFrom run(NewObjectCell(other), NewDoubleCell(100.0), NewDoubleCell(200.0), b.position, b.facing);
    RTurnToShip turn(NewObjectCell(other), c.position, c.facing);
    RFlyToPoint point(NewVectorCell(RVector(1, 2, 3)), NewVectorCell(RVector()), d.position, d.facing);
    // The casts give the braced list a single element type; without them its type could not be
    // deduced.
    for (RProcess* p : {static_cast<RProcess*>(&fly), static_cast<RProcess*>(&run), static_cast<RProcess*>(&turn),
                        static_cast<RProcess*>(&point)}) {
        StepOn(own, *p);
    }
    for (const Command* cmd : {&a, &b, &c, &d}) {
        EXPECT_TRUE(IsFinite(cmd->Position()) && IsFinite(cmd->Facing()));
    }
    // Turning to a ship on top of it faces the way that ship points.
    ExpectNear(c.Facing(), RVector(0, 0, 1), 1e-9);
    ExpectNear(c.Position(), RVector(1, 2, 3), 1e-6);
}

TEST(Approach, NullShipHoldsTheShipWithoutMakingARecord)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(10, 0, 0));
    Command a;
    Command b;
    Command c;
    Command d;
    FlyToShipThenSucceedProcess fly(NewObjectCell(nullptr), NewDoubleCell(100.0), a.position, a.facing);
    RFleeShip flee(NewObjectCell(nullptr), NewDoubleCell(0.0), b.position, b.facing);
    RFlyBeelineFrom run(NewObjectCell(nullptr), NewDoubleCell(100.0), NewDoubleCell(200.0), c.position, c.facing);
    // Here the cell itself is null, while the three tasks above get a cell that holds a null ship.
    // Both forms must hold the ship in place.
    RTurnToShip turn(nullptr, d.position, d.facing);
    for (RProcess* p : {static_cast<RProcess*>(&fly), static_cast<RProcess*>(&flee), static_cast<RProcess*>(&run),
                        static_cast<RProcess*>(&turn)}) {
        // A missing ship must not count as arrival, so even the task that can succeed keeps
        // running.
        EXPECT_EQ(StepOn(own, *p), RProcess::RUNNING) << p->Name();
    }
    for (const Command* cmd : {&a, &b, &c, &d}) {
        ExpectNear(cmd->Position(), RVector(10, 0, 0), 1e-9);
        ExpectNear(cmd->Facing(), RVector(0, 0, 1), 1e-12);
    }
    // Checked after all four tasks have stepped, so a record made by any one of them would show
    // here.
    EXPECT_EQ(GetShipAI(own)->perceptions, nullptr);
}

}  // namespace

}  // namespace approach_test
