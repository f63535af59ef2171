/*
 * Checks the simple flight manoeuvres one AI frame at a time on a small test world with a step of
 * 0.01. In most tests a process is stepped directly on a ship and writes a commanded position and
 * facing, which are compared with what the ship's speed, heading and surroundings call for. With
 * the ship at the origin, the commanded position is also the distance flown that frame, so a top
 * speed of 400 shows up as 4. The go-to test instead runs the whole agent, because its end
 * replaces the agent's plan, and the spin tests read the rates written on the ship itself.
 */
#include "game/ai/tasks/simplemanoeuvres.h"

#include "game/ai/plans/aioffplan.h"
#include "game/base/clock.h"
#include "game/ship/resource.h"
#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/fake_clock.h"

namespace simplemanoeuvres_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

TEST(SimpleManoeuvres, DiveToSideInsideTheSideDistanceTurnsSidewaysAndSucceeds)
{
    struct Case {
        double distance;
        int16_t result;
    };
    const Case cases[] = {{100.0, RProcess::SUCCEEDED}, {5000.0, RProcess::RUNNING}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.distance));
        Command out;
        RDiveToSide dive(NewObjectCell(target), NewDoubleCell(500.0), out.position, out.facing);
        EXPECT_EQ(StepOn(own, dive), c.result) << c.distance;
        // Both distances command a full-speed step, 400 * 0.01 = 4, so the process that has just
        // succeeded still leaves a moving command behind.
        EXPECT_NEAR(Distance(out.Position(), RVector()), 400.0 * kDt, 1e-9);
        EXPECT_TRUE(IsFinite(out.Facing()));
    }
}

TEST(SimpleManoeuvres, FleeEnemiesSpeedFollowsTheNearestEnemysDistance)
{
    struct Case {
        double distance;  // of the nearest enemy; 0: none
        double step;      // commanded distance this frame
    };
    // Full speed up to 30000, none from 50000 on, and half at 40000: (50000 - 40000) / 20000 =
    // 0.5, so 2 instead of 4. The last row has no enemy at all and also stays put.
    const Case cases[] = {{20000.0, 4.0}, {30000.0, 4.0}, {40000.0, 2.0}, {50000.0, 0.0}, {60000.0, 0.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        aiworld::World::MakeEnemies(1, 2);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        // Were this friend counted, its distance of 10 would give the full step of 4 even in the
        // rows that expect 0.
        MakeShip(world, "Friend", 1, RVector(0, 0, 10));  // friends never count
        if (c.distance > 0.0) {
            MakeShip(world, "Enemy", 2, RVector(0, 0, -c.distance));
            // Shows that the nearest enemy decides: with the nearest at 30000 this one is at
            // 40000, and going by it would give 2 instead of 4.
            MakeShip(world, "Farther", 2, RVector(0, 0, -c.distance - 10000.0));
        }
        Command out;
        RFleeEnemies flee(out.position, out.facing);
        EXPECT_EQ(StepOn(own, flee), RProcess::RUNNING);
        EXPECT_NEAR(Distance(out.Position(), RVector()), c.step, 1e-9) << c.distance;
        // The enemies lie toward -z, so fleeing means +z, which is also the starting heading. The
        // check therefore holds in the row without enemies too.
        EXPECT_GT(out.Facing().z, 0.999) << c.distance;
    }
}

TEST(SimpleManoeuvres, GoToStopsTurningNearThePointAndSwitchesTheAIOffAtRest)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(0, 0, 5));
    RShipAI* agent = GetShipAI(own);
    own->aiFlags |= kShipAIOn;
    Command out;
    auto* go = new RGoTo(NewVectorCell(RVector(0, 0, 0)), out.position, out.facing);
    agent->Planner()->Reactor()->Append(go);
    // Moving, 5 from the point: it keeps its own heading instead of turning round to the point.
    motiontest::SetLocalVelocity(own, 0, 0, 1);
    agent->Think();
    ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-12);
    EXPECT_LT(out.Position().z, 5.0);
    EXPECT_NE(own->aiFlags & kShipAIOn, 0u);

    // On the point and exactly at rest: the AI-off plan takes over and clears the AI bits.
    motiontest::SetPosition(own, 0, 0, 0);
    motiontest::SetLocalVelocity(own, 0, 0, 0);
    agent->Think();
    ASSERT_NE(agent->RootPlanName(), nullptr);
    EXPECT_STREQ(agent->RootPlanName(), "AIOffPlan");
    // The previous Think only swaps the plan in; the bits are checked after this further one, in
    // which the new plan runs.
    agent->Think();
    EXPECT_EQ(own->aiFlags & (kShipAIOn | kShipAIFlies), 0u);
}

TEST(SimpleManoeuvres, CoastThenStopWithNoCoastTimeSlowsFromTheSecondStep)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    motiontest::SetLocalVelocity(own, 0, 0, 100);
    Command out;
    CoastThenStop coast(NewDoubleCell(0.0), out.position, out.facing);
    StepOn(own, coast);
    EXPECT_DOUBLE_EQ(out.Position().z, 100.0 * kDt);
    // The clock must move on between the steps, or a coast time of zero would not yet have run
    // out.
    testclock::advance(10);
    StepOn(own, coast);
    // One frame of decay with a time constant of 15: exp(-0.01 / 15) is about 0.99933, so the step
    // shrinks from 1 to about 0.99933, a drop far larger than the tolerance.
    EXPECT_NEAR(out.Position().z, 100.0 * kDt * std::exp(-kDt / 15.0), 1e-6);
    EXPECT_LT(out.Position().z, 100.0 * kDt);
    ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-12);
}

TEST(SimpleManoeuvres, FlyInDirectionAndCruiseNeverExceedTheMaximumVelocity)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    const double speeds[] = {100.0, 400.0, 5000.0};
    for (double speed : speeds) {
        Command out;
        RFlyInDirection fly(NewVectorCell(RVector(0, 0, 1)), NewDoubleCell(speed), out.position, out.facing);
        StepOn(own, fly);
        // Steps of 1, 4 and 4: the request for 5000 is cut to 400.
        EXPECT_NEAR(out.Position().z, std::min(speed, 400.0) * kDt, 1e-9) << speed;
    }
    Command out;
    RCruise cruise(out.position, out.facing);
    StepOn(own, cruise);
    ExpectNear(out.Position(), RVector(0, 0, 4), 1e-9);
}

TEST(SimpleManoeuvres, StopFaceSucceedsAtMostSixStepsAfterTheNoseIsOnTheShip)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* other = MakeShip(world, "Other", 2, RVector(0, 0, 1000));
    own->currentAngularVelocity[1] = 0.1f;  // still swinging
    Command out;
    RStopFaceSucceed face(NewObjectCell(other), out.position, out.facing);
    // The nose is on the other ship from the start, so the swing is what delays success. The test
    // does not zero it between steps, yet the seventh step must succeed.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(StepOn(own, face), RProcess::RUNNING) << i;
    }
    EXPECT_EQ(StepOn(own, face), RProcess::SUCCEEDED);
    ExpectNear(out.Position(), RVector(), 1e-12);

    // A ship off to the side is not faced yet.
    Ship* aside = MakeShip(world, "Aside", 2, RVector(1000, 0, 0));
    RStopFaceSucceed turn(NewObjectCell(aside), out.position, out.facing);
    // With the swing gone, RUNNING can only come from the ship lying 90 degrees off the nose.
    own->currentAngularVelocity[1] = 0.0f;
    EXPECT_EQ(StepOn(own, turn), RProcess::RUNNING);
}

TEST(SimpleManoeuvres, SpinsCommandTheRatesDirectly)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    // A nonzero start, so that the zero read below must have been written by the step.
    own->velocity[2] = 50.0f;
    // A null rate cell counts as a rate of zero.
    SpinInPlace still(nullptr);
    StepOn(own, still);
    EXPECT_EQ(own->velocity[2], 0.0f);
    EXPECT_EQ(own->angularVelocity[1], 0.0f);
    SpinInPlace spin(NewDoubleCell(0.5));
    StepOn(own, spin);
    EXPECT_FLOAT_EQ(own->angularVelocity[1], 0.5f);

    // A ship above the wings' plane makes the spinning ship pitch toward it (quick enough to
    // matter within one step).
    own->maxAngularAcceleration[0] = 1e6f;
    own->maxAngularAcceleration[2] = 1e6f;
    Ship* above = MakeShip(world, "Above", 2, RVector(0, 1000, 1000));
    RSpinAt at(NewObjectCell(above), NewDoubleCell(0.25));
    StepOn(own, at);
    EXPECT_FLOAT_EQ(own->angularVelocity[1], 0.25f);
    EXPECT_NE(own->angularVelocity[0], 0.0f);
    EXPECT_TRUE(std::isfinite(own->angularVelocity[0]) && std::isfinite(own->angularVelocity[2]));
}

TEST(SimpleManoeuvres, StopAndFaceBacksOffAndDodgesOnlyShipsThatCouldHarmIt)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* near = MakeShip(world, "Near", 2, RVector(0, 0, 30));
    Command back;
    RStopAndFace face(NewObjectCell(near), NewDoubleCell(100.0), back.position, back.facing);
    StepOn(own, face);
    // At 30 the ship is well inside the wanted 100.
    EXPECT_LT(back.Position().z, 0.0);  // too close: backs away along its heading
    ExpectNear(back.Facing(), RVector(0, 0, 1), 1e-9);

    struct Case {
        bool harmless;
        bool dodges;
    };
    const Case cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        aiworld::World w(kDt);
        Ship* ship = MakeShip(w, "Own", 1, RVector());
        Ship* rammer = MakeShip(w, "Rammer", 2, RVector(0, 0, 300));
        // Half a turn about y points the nose to -z, so the forward speed set next carries it
        // straight at the own ship, one second away.
        motiontest::SetOrientation(rammer, RotationMatrixFromVector(RVector(0, kRPi, 0)));
        motiontest::SetLocalVelocity(rammer, 0, 0, 300);  // head on at 300
        // The harmless case alters the own ship, not the rammer: the approach is identical, and
        // only the hull and mass differ.
        if (c.harmless) {
            ship->hull = resourceNew("Hull", 0, 0.0f, 1.0f, nullptr, nullptr);
            motiontest::AddTopResource(ship, ship->hull);
            ship->mass = 1000.0f;
        }
        Command out;
        RStopAndFace hold(NewObjectCell(rammer), NewDoubleCell(100.0), out.position, out.facing);
        StepOn(ship, hold);
        // The rammer is dead ahead at 300, beyond the wanted 100, so there is no reason to back
        // off or turn; any departure from the spot or heading is a dodge.
        const bool held = Distance(out.Position(), RVector()) < 1e-9 && out.Facing().z > 1.0 - 1e-9;
        EXPECT_EQ(!held, c.dodges) << c.harmless;
    }
}

TEST(SimpleManoeuvres, NullShipHoldsTheShip)
{
    aiworld::World world(kDt);
    // Off the origin, so that holding position can be told from a command left at zero.
    Ship* own = MakeShip(world, "Own", 1, RVector(7, 0, 0));
    Command a;
    Command b;
    Command c;
    RDiveToSide dive(NewObjectCell(nullptr), NewDoubleCell(500.0), a.position, a.facing);
    RStopAndFace face(NewObjectCell(nullptr), NewDoubleCell(50.0), b.position, b.facing);
    RStopFaceSucceed settle(NewObjectCell(nullptr), c.position, c.facing);
    for (RProcess* p : {static_cast<RProcess*>(&dive), static_cast<RProcess*>(&face), static_cast<RProcess*>(&settle)}) {
        EXPECT_EQ(StepOn(own, *p), RProcess::RUNNING) << p->Name();
    }
    for (const Command* cmd : {&a, &b, &c}) {
        ExpectNear(cmd->Position(), RVector(7, 0, 0), 1e-9);
        ExpectNear(cmd->Facing(), RVector(0, 0, 1), 1e-12);
    }
    // Stepping with a null ship must not add a perception to the agent.
    EXPECT_EQ(GetShipAI(own)->perceptions, nullptr);
}

}  // namespace

}  // namespace simplemanoeuvres_test
