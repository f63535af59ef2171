#include "game/ai/tasks/towing.h"

#include "game/ai/targeting/resparams.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "tests/game/ai/tasks/task_world.h"

namespace towing_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.05;

// A tug (radius 10, mass 100, forward thrust 50) whose beam of output 1000 holds a towed ship of
// radius 10 on +z, 20 apart at rest; the beam reaches 1000.
struct Tow {
    aiworld::World world{kDt};
    Ship* tug = MakeShip(world, "Tug", 1, RVector());
    Ship* towed = MakeShip(world, "Towed", 1, RVector(0, 0, 200));
    Tow()
    {
        Resource* beam = resourceNew("Tractor Beam", 0, 0.0f, 1.0f, nullptr, nullptr);
        beam->output = 1000.0f;
        beam->flags |= kResOnline | kResOn;
        motiontest::AddTopResource(tug, beam);
        tug->tractorBeam = beam;
        const_cast<RResourceTuning&>(ResourceTuning()).MaxTractorRange = 1000.0;
        EXPECT_NE(tractorBeamCreate(tug, towed, nullptr), nullptr);
        tug->tractorDistance = 20.0F;
        ClearShipAIFlags(towed, kShipAIOn | kShipAIFlies);
    }
    ~Tow()
    {
        tractorRelease(tug);
        ResetResourceTuning();
    }
};

TEST(Towing, TheTowSpeedFollowsTheTowedShipAndFadesTowardTheBeamsReach)
{
    // The ring is at 40, the midpoint at 520, the reach at 1000; the pull is 1000 / 100 = 10.
    struct Case {
        const char* what;
        double gap;
        double tugSpeed;
        double towedSpeed;  // along +z
        bool towedFlown;
        float mass;
        double speed;
        double accel;
    };
    const Case cases[] = {
        {"inside the midpoint, at rest", 200.0, 0.0, 0.0, false, 100.0F, 10.0, 10.0},
        {"at the midpoint", 520.0, 0.0, 0.0, false, 100.0F, 10.0, 10.0},
        {"three quarters out", 760.0, 0.0, 0.0, false, 100.0F, 5.0, 10.0},
        {"at the reach", 1000.0, 100.0, 30.0, false, 100.0F, 30.0, 10.0},
        {"beyond, towed pulling back", 1200.0, 100.0, -30.0, false, 100.0F, 0.0, 10.0},
        {"towed flown, pulling harder", 200.0, 0.0, 0.0, true, 100.0F, 1.0, 1.0},
        {"tug without mass", 200.0, 0.0, 0.0, false, 0.0F, 50.0, 50.0},
    };
    for (const Case& c : cases) {
        Tow t;
        t.towed->model->position.z = static_cast<float>(c.gap);
        t.tug->model->localVelocity.z = static_cast<float>(c.tugSpeed);
        t.towed->model->localVelocity.z = static_cast<float>(c.towedSpeed);
        t.tug->mass = c.mass;
        if (c.towedFlown) {
            SetShipAIFlags(t.towed, kShipAIOn | kShipAIFlies);
        }
        double speed = -1.0;
        double accel = -1.0;
        TowLimits(t.tug, speed, accel);
        EXPECT_NEAR(speed, c.speed, 1e-9) << c.what;
        EXPECT_NEAR(accel, c.accel, 1e-9) << c.what;
    }
}

TEST(Towing, TheTugTravelsToTheGoalAndHoldsThereFromExactly100)
{
    Tow t;
    Command out;
    GoToPointWhileTractoringAnotherShip go(NewVectorCell(RVector(3000, 0, 0)), out.position, out.facing);
    EXPECT_STREQ(go.Name(), "HelmsmanMaintainCourseProc");
    EXPECT_EQ(StepOn(t.tug, go), RProcess::RUNNING);
    ExpectNear(out.Facing(), RVector(1, 0, 0), 1e-9);
    EXPECT_GT(out.Position().x, 0.0);
    EXPECT_NEAR(out.Position().y, 0.0, 1e-9);

    // At exactly 100 from the goal it has arrived; drifting off later, it holds where it is.
    t.tug->model->position.x = 2900.0F;
    EXPECT_EQ(StepOn(t.tug, go), RProcess::RUNNING);
    ExpectNear(out.Position(), RVector(2900, 0, 0), 1e-9);
    ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-9);
    t.tug->model->position.x = 2000.0F;
    EXPECT_EQ(StepOn(t.tug, go), RProcess::RUNNING);
    ExpectNear(out.Position(), RVector(2000, 0, 0), 1e-9);
    ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-9);
}

// The whole tow: the process feeds the steering, the motion model flies the tug and the beam drags
// the derelict along. A beam that is not on holds the lock but moves nothing.
TEST(Towing, TheTugDragsTheDerelictToTheGoalWhileItsBeamIsOn)
{
    for (const bool beamOn : {true, false}) {
        Tow t;
        if (!beamOn) {
            t.tug->tractorBeam->flags &= ~kResOnline;
        }
        const RVector goal(0, 0, -1500);
        Command out;
        auto* go = new GoToPointWhileTractoringAnotherShip(NewVectorCell(goal), out.position, out.facing);
        auto* steer = new RUpdateShipCoords(NewObjectCell(t.towed), out.position, out.facing,
                                            NewIntCell(kSteerAvoidShips | kSteerAvoidFire));
        GetShipAI(t.tug)->Planner()->Reactor()->Append(go);
        GetShipAI(t.tug)->Planner()->Reactor()->Append(steer);
        SetShipAIFlags(t.tug, kShipAIOn | kShipAIFlies);
        t.world.Step(1000);
        ASSERT_EQ(t.world.Failure(), "") << beamOn;
        EXPECT_EQ(t.tug->tractorTarget, t.towed);
        const RVector towedAt = ShipPosition(t.towed);
        if (beamOn) {
            EXPECT_LE(Distance(ShipPosition(t.tug), goal), 150.0);
            // Held near its ring behind the tug, not left at its start.
            EXPECT_LT(towedAt.z, 0.0);
            EXPECT_LT(Distance(towedAt, ShipPosition(t.tug)), 200.0);
        } else {
            ExpectNear(towedAt, RVector(0, 0, 200), 1e-6);
        }
    }
}

}  // namespace

}  // namespace towing_test
