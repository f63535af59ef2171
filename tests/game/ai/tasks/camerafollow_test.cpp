/*
 * Steps the two camera-following processes and their shared motion limiter, and checks the
 * position and facing they command. The processes write their results into the cells of a Command,
 * which the tests compare with the camera's present place, so one step shows the direction and
 * length of the commanded move. The followed ship stands at the origin, so a correct facing points
 * from the commanded position back to zero.
 */
#include "game/ai/tasks/camerafollow.h"

#include <cmath>
#include <numbers>

#include "game/ai/tasks/shiplimits.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/task_world.h"

namespace camerafollow_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.05;

// The followed ship at the origin facing +z: its tail is -z. The camera keeps 500 at pi/4.
struct Follow {
    // The member order matters: the world must exist before the ships made in it, and the ships
    // and the output cells before the process that is constructed from them.
    aiworld::World world{kDt};
    Ship* followed = MakeShip(world, "Followed", 1, RVector());
    Ship* camera;
    Command out;
    RCameraFollow follow;
    explicit Follow(const RVector& at)
        : camera(MakeShip(world, "Camera", 1, at)),
          follow(NewObjectCell(followed), NewDoubleCell(500.0), NewDoubleCell(std::numbers::pi / 4), out.position,
                 out.facing)
    {
    }
};

TEST(CameraFollow, ACameraNearTheTailFliesStraightToItsStation)
{
    Follow f(RVector(0, 0, -3000));
    EXPECT_EQ(StepOn(f.camera, f.follow), RProcess::RUNNING);
    // The station lies 500 from the ship, pi/4 off its tail, on the camera's side (any side here).
    const RVector P = ShipPosition(f.camera);
    const RVector k = RVector::Normalized(RVector::Difference(f.out.Position(), P));
    EXPECT_LT(Distance(f.out.Position(), P), ShipMaxVelocity(f.camera) * kDt + 1e-9);
    // The station is about 354 behind the ship and 354 to the side. From 3000 behind, the way
    // there is about 2646 forward and 354 aside, a cosine of about 0.99 with +z, so 0.9 leaves
    // room for any side.
    EXPECT_GT(RVector::Dot(k, RVector(0, 0, 1)), 0.9);
}

TEST(CameraFollow, ACameraFarAheadFliesTheTangentToTheSphere)
{
    Follow f(RVector(0, 100, 5000));
    EXPECT_EQ(StepOn(f.camera, f.follow), RProcess::RUNNING);
    const RVector P = ShipPosition(f.camera);
    const RVector k = RVector::Normalized(RVector::Difference(f.out.Position(), P));
    // A line whose nearest distance to the centre equals the radius of 500 touches the sphere
    // without entering it, so the camera goes round the ship and not through it.
    EXPECT_NEAR(DistanceFromLine(RVector(), P, k), 500.0, 1e-6);
}

TEST(CameraFollow, TheCameraAlwaysLooksAtTheFollowedShip)
{
    // The last three starts lie inside the 500 sphere, at about 224, 361 and 14 from the ship,
    // where no tangent exists.
    for (const RVector at : {RVector(0, 0, -3000), RVector(0, 100, 5000), RVector(0, 100, 200), RVector(300, 0, -200),
                             RVector(10, 0, -10)}) {
        Follow f(at);
        EXPECT_EQ(StepOn(f.camera, f.follow), RProcess::RUNNING);
        ASSERT_TRUE(IsFinite(f.out.Position())) << at.x << " " << at.y << " " << at.z;
        // The facing is measured from the commanded position, not from where the camera still is.
        ExpectNear(f.out.Facing(), RVector::Normalized(RVector::Difference(RVector(), f.out.Position())), 1e-9);
    }
}

TEST(CameraFollow, TheSecondCameraJumpsToItsStationForThreeStepsThenKeepsItsLimits)
{
    aiworld::World world(kDt);
    Ship* followed = MakeShip(world, "Followed", 1, RVector());
    Ship* camera = MakeShip(world, "Camera", 1, RVector(90000, 0, 0));
    // The limits take the camera's speed from its recorded positions, so a history left elsewhere
    // would look like motion.
    for (auto& recorded : camera->historyPosition) {
        recorded[0] = 90000.0F;  // at rest there
    }
    Command out;
    RCameraFollow2 follow(NewObjectCell(followed), NewDoubleCell(0.0), NewDoubleCell(100.0), NewDoubleCell(-400.0),
                          out.position, out.facing);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(StepOn(camera, follow), RProcess::RUNNING);
        ExpectNear(out.Position(), RVector(0, 100, -400), 1e-9);
        ExpectNear(out.Facing(), RVector::Normalized(RVector(0, -100, 400)), 1e-9);
    }
    // The followed ship's top speed is 400: the camera's floor of 800 holds. Starting at rest, the
    // camera moves no farther than its acceleration allows.
    EXPECT_EQ(StepOn(camera, follow), RProcess::RUNNING);
    // From rest, one step gains at most acceleration times kDt in speed, and so covers at most
    // acceleration times kDt squared.
    EXPECT_LE(Distance(out.Position(), ShipPosition(camera)), 1.2 * followed->maxAcceleration[2] * kDt * kDt + 1e-9);
}

TEST(CameraFollow, LimitedCameraMotionNeverExceedsTheSpeedCap)
{
    aiworld::World world(kDt);
    Ship* camera = MakeShip(world, "Camera", 1, RVector());
    // Recorded moving along +z at 2000 a second (40 per 20 ms step).
    const float track[3][3] = {{0, 0, -80}, {0, 0, -40}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            camera->historyPosition[i][k] = track[i][k];
        }
    }
    // The model's position continues the track by another 40, so the history and the present place
    // agree on the speed.
    camera->historyFrameMs[0] = camera->historyFrameMs[1] = 20;
    camera->model->position.z = 40.0F;
    const CameraLimits limits{RCameraFollow2::kLeastSpeed, 100.0, 1.0, 2.0};
    RVector position;
    RVector facing;
    LimitCameraMotion(camera, limits, kDt, RVector(0, 0, 100000), RVector(1, 0, 0), position, facing);
    // At 2000 a second the camera would cover 100 in one step of 0.05; the cap of 800 allows 40.
    EXPECT_NEAR(Distance(position, RVector(0, 0, 40)), RCameraFollow2::kLeastSpeed * kDt, 1e-6);
    ExpectNear(facing, RVector(1, 0, 0), 1e-12);
}

}  // namespace

}  // namespace camerafollow_test
