/*
 * Checks the fly-by and pan camera processes together with the speed ramp that sets how far the
 * camera glides in each step. Unlike a process that writes a command, these move and turn the
 * camera ship directly, so the tests read its position and axis after each StepOn. The first step
 * only sets the heading and the starting speed, and travel begins with the second, so three steps
 * cover two moves.
 */
#include "game/ai/tasks/cameramoves.h"

#include "game/ship/ship.h"
#include "tests/game/ai/tasks/task_world.h"

namespace cameramoves_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.05;

TEST(CameraFlyBy, TheSpeedRampsBetweenTheStartAndEndSpeeds)
{
    struct Case {
        const char* what;
        double start;
        double end;
        double accel;
        double moved[3];  // the first three steps
    };
    // An acceleration of 200 changes the speed by 10 a step: 100 becomes 110 and the third move is
    // 110 * 0.05 = 5.5. Slowing would reach 90 but is held at the end speed, 95 * 0.05 = 4.75. In
    // the last case 110 lies outside 50 to 100, so the speed stays at 100.
    const Case cases[] = {
        {"equal speeds", 100.0, 100.0, 500.0, {0.0, 5.0, 5.0}},
        {"speeding up", 100.0, 120.0, 200.0, {0.0, 5.0, 5.5}},
        {"slowing down", 100.0, 95.0, -200.0, {0.0, 5.0, 4.75}},
        {"ramp away from the range", 100.0, 50.0, 200.0, {0.0, 5.0, 5.0}},
    };
    for (const Case& c : cases) {
        // The speed is carried from step to step by reference; the first step must replace this -1
        // with the start speed.
        double speed = -1.0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(CameraMoveStep(i == 0, kDt, c.start, c.end, c.accel, speed), c.moved[i], 1e-12)
                << c.what << " " << i;
        }
    }
}

TEST(CameraFlyBy, TheFirstStepOnlyTurnsTheCameraAndLaterOnesGlideWithItsVelocitiesZeroed)
{
    aiworld::World world(kDt);
    Ship* camera = MakeShip(world, "Camera", 1, RVector());
    // A leftover velocity would add its own motion to the glide, so the process has to clear it.
    camera->model->localVelocity.z = 300.0F;
    // The direction has length 2 on purpose: the second step still moves 100 * 0.05 = 5, so only
    // its direction counts.
    CameraFlyByProcess fly(NewVectorCell(RVector(2, 0, 0)), NewDoubleCell(100.0), NewDoubleCell(100.0),
                           NewDoubleCell(0.0), NewObjectCell(nullptr));
    EXPECT_EQ(StepOn(camera, fly), RProcess::RUNNING);
    ExpectNear(ShipPosition(camera), RVector(), 1e-9);
    ExpectNear(ShipAxisZ(camera), RVector(1, 0, 0), 1e-6);
    EXPECT_EQ(camera->model->localVelocity.z, 0.0F);
    EXPECT_EQ(StepOn(camera, fly), RProcess::RUNNING);
    ExpectNear(ShipPosition(camera), RVector(5, 0, 0), 1e-5);
}

TEST(CameraFlyBy, TheCameraLooksAtItsShipUntilThatDies)
{
    aiworld::World world(kDt);
    Ship* camera = MakeShip(world, "Camera", 1, RVector());
    Ship* look = MakeShip(world, "Look", 1, RVector(0, 1000, 0));
    CameraFlyByProcess fly(NewVectorCell(RVector(1, 0, 0)), NewDoubleCell(100.0), NewDoubleCell(100.0),
                           NewDoubleCell(0.0), NewObjectCell(look));
    EXPECT_EQ(StepOn(camera, fly), RProcess::RUNNING);
    ExpectNear(ShipAxisZ(camera), RVector(0, 1, 0), 1e-6);
    // Once the ship is destroyed the camera keeps its last heading, wherever the ship is.
    look->flags |= kShipDestroyed;
    // Moving the wreck to the opposite side means that a camera still tracking it would turn to
    // -y.
    look->model->position.y = -1000.0F;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(StepOn(camera, fly), RProcess::RUNNING);
        ExpectNear(ShipAxisZ(camera), RVector(0, 1, 0), 1e-6);
    }
    look->flags &= ~kShipDestroyed;
}

TEST(CameraFlyBy, APanTurnsAboutItsOwnAxisOnlyWithAnAxisAndARate)
{
    struct Case {
        RVector axis;
        double rate;
        bool turns;
    };
    // Either a zero axis or a zero rate must leave the heading alone.
    for (const Case& c : {Case{RVector(0, 1, 0), 1.0, true}, Case{RVector(), 1.0, false},
                          Case{RVector(0, 1, 0), 0.0, false}}) {
        aiworld::World world(kDt);
        Ship* camera = MakeShip(world, "Camera", 1, RVector());
        CameraPanProcess pan(NewVectorCell(RVector(0, 0, 1)), NewDoubleCell(100.0), NewDoubleCell(100.0),
                             NewDoubleCell(0.0), NewVectorCell(c.axis), NewDoubleCell(c.rate));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(StepOn(camera, pan), RProcess::RUNNING);
        }
        // The path is the same in all the cases: the pan turns the view without bending the
        // flight.
        ExpectNear(ShipPosition(camera), RVector(0, 0, 10), 1e-5);
        // A dot product below 0.999 means a turn of more than about 2.6 degrees.
        EXPECT_EQ(RVector::Dot(ShipAxisZ(camera), RVector(0, 0, 1)) < 0.999, c.turns) << c.rate;
    }
}

}  // namespace

}  // namespace cameramoves_test
