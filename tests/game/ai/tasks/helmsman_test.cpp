/*
 * Checks the steering commands of a ship that holds its course and of one whose course is blocked
 * by a sphere. The course tests step a process in a small world and read the position and facing
 * it writes into a Command. The sphere tests call the step functions directly and compare the
 * result with plain geometry. Expected positions are measured from where the ship was placed.
 */
#include "game/ai/tasks/helmsman.h"

#include <cmath>

#include "game/ai/motion/rmotion.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/task_world.h"

namespace helmsman_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.05;

TEST(Helmsman, HoldsTheSpeedItStartedWithUnderTheImpulseCap)
{
    struct Case {
        double speed;    // forward, at the start
        double impulse;  // output
        double step;     // commanded advance along the course
    };
    // The step is the smaller of speed and impulse output, times kDt: 300 against an output of 100
    // gives 100 x 0.05 = 5, against 1000 it gives 15. Backward motion keeps its sign, so -200
    // commands -10.
    const Case cases[] = {{0.0, 400.0, 0.0}, {300.0, 100.0, 100.0 * kDt}, {300.0, 1000.0, 300.0 * kDt},
                          {-200.0, 400.0, -200.0 * kDt}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector(10, 20, 30));
        own->model->localVelocity.z = static_cast<float>(c.speed);
        own->impulse->output = static_cast<float>(c.impulse);
        Command out;
        HelmsmanMaintainCourseProc helm(out.position, out.facing);
        for (int i = 0; i < 2; ++i) {
            // The course is fixed at the first step: a later change of speed does not move it.
            EXPECT_EQ(StepOn(own, helm), RProcess::RUNNING) << c.speed;
            ExpectNear(out.Position(), RVector(10, 20, 30 + c.step), 1e-6);
            ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-9);
            // If the process read the velocity again, the second pass would command an advance of
            // only 0.05.
            own->model->localVelocity.z = 1.0F;
        }
    }
}

TEST(Helmsman, WithoutImpulseTheShipStaysButStillTurnsTowardItsCourse)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    own->model->localVelocity.z = 100.0F;
    own->impulse = nullptr;
    Command out;
    HelmsmanMaintainCourseProc helm(out.position, out.facing);
    EXPECT_EQ(StepOn(own, helm), RProcess::RUNNING);
    ExpectNear(out.Position(), RVector(), 1e-9);
    ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-9);
}

// A sphere of radius 10000 at (0, 0, 50000) between the ship and the point far ahead on +z.
struct Detour {
    aiworld::World world{kDt};
    Ship* own;
    const RVector C{0, 0, 1000000};
    const RVector O{0, 0, 50000};
    explicit Detour(const RVector& at) : own(MakeShip(world, "Own", 1, at)) {}
    CourseStep Step(bool geometric) { return SphereDetourStep(own, C, O, 10000.0, 400.0, 50.0, kDt, geometric); }
};

TEST(Helmsman, AShipOutsideTheSphereFliesTheTangentOntoIt)
{
    for (const bool geometric : {false, true}) {
        Detour d(RVector(0, 500, 0));
        const CourseStep step = d.Step(geometric);
        const RVector dir = RVector::Normalized(RVector::Difference(step.position, ShipPosition(d.own)));
        // A line that touches the sphere runs exactly one radius from its centre, hence the
        // comparison with 10000.
        EXPECT_NEAR(DistanceFromLine(d.O, ShipPosition(d.own), dir), 10000.0, 1e-3);
        EXPECT_LT(step.progress, 0.0);
        if (geometric) {
            ExpectNear(step.facing, dir, 1e-9);
        }
    }
}

TEST(Helmsman, AShipInsideTheSphereLeavesItOnTheSideOfTheDetour)
{
    // The starts lie about 5001, 4123 and 200 from the centre, all within the radius of 10000. The
    // last is level with the centre along z.
    for (const RVector at : {RVector(0, 100, 45000), RVector(0, 4000, 51000), RVector(0, 200, 50000)}) {
        Detour d(at);
        const CourseStep step = d.Step(true);
        EXPECT_TRUE(IsFinite(step.position) && IsFinite(step.facing)) << at.y;
        EXPECT_GT(Distance(step.position, d.O), Distance(at, d.O)) << at.y << " " << at.z;
        EXPECT_NEAR(RVector::Length(step.facing), 1.0, 1e-9);
    }
}

TEST(Helmsman, ASpherePassedAlreadyLeavesTheShipFlyingStraight)
{
    // Both starts are outside the sphere and beyond its centre at z = 50000: the first by 20000,
    // the second by only 2000 but 15000 to the side.
    for (const RVector at : {RVector(0, 500, 70000), RVector(0, 15000, 52000)}) {
        Detour d(at);
        const CourseStep detour = d.Step(false);
        const CourseStep straight = StraightCourseStep(d.own, d.C, 400.0, 50.0, kDt, false);
        ExpectNear(detour.position, straight.position, 1e-9);
        ExpectNear(detour.facing, straight.facing, 1e-9);
    }
}

}  // namespace

}  // namespace helmsman_test
