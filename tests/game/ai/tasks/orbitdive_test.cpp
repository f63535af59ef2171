/*
 * Steps the dive and orbit processes frame by frame and reads back what they did. A dive answers
 * through the command cells it was built with, so its tests look at the commanded position; an
 * orbit moves the ship itself, so its tests look at the ship. Retreats and orbit ticks depend on
 * clock time, which the tests pass by advancing the fake clock between steps, so the order of
 * steps and advances is part of what is checked.
 */
#include "game/ai/tasks/orbitdive.h"

#include "tests/game/ai/tasks/task_world.h"
#include "tests/support/fake_clock.h"

namespace orbitdive_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

// 1 when the command heads toward the target at +z, -1 when away.
int Heading(const Command& out)
{
    // A z of exactly zero reads as heading away.
    return out.Position().z > 0.0 ? 1 : -1;
}

TEST(OrbitAndDive, DiveBreaksAwayBehindWithin1000OrWithin100Regardless)
{
    struct Case {
        double distance;
        bool behind;  // the target lies behind the nose
        int second;   // the second step's heading: 1 still diving, -1 breaking away
    };
    // At 999 the target is inside 1000, so only its lying behind decides; at 99 the ship breaks
    // away even with the target ahead; at 1001 even a target behind is still dived at.
    const Case cases[] = {{999.0, false, 1}, {999.0, true, -1}, {99.0, false, -1}, {1001.0, true, 1}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        if (c.behind) {
            // Half a turn about y points the nose along -z while the target stays at +z.
            motiontest::SetOrientation(own, RotationMatrixFromVector(RVector(0, kRPi, 0)));
        }
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.distance));
        Command out;
        RDiveToHit dive(NewObjectCell(target), out.position, out.facing);
        StepOn(own, dive);
        EXPECT_EQ(Heading(out), 1) << c.distance;  // the step that starts a break-away still dives
        StepOn(own, dive);
        EXPECT_EQ(Heading(out), c.second) << c.distance << " " << c.behind;
        // Heading drops the length of the move, so this pins it: 400 x 0.01 = 4 units from the
        // origin, diving or retreating.
        EXPECT_NEAR(Distance(out.Position(), RVector()), 400.0 * kDt, 1e-6);
    }
}

TEST(OrbitAndDive, RetreatEndsAtTheLatestFiveAndAHalfSecondsAfterItBegan)
{
    struct Case {
        uint32_t afterMs;
        int heading;  // of the step after the one taken that long into the retreat
    };
    // At 50 the target is within 100, so the first step starts the retreat. After 2.4 s it goes
    // on; 5.6 s is past the 5.5 s limit. The step that notices the end still heads away, so the
    // change shows one step later.
    const Case cases[] = {{2400, -1}, {5600, 1}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 50));
        Command out;
        RDiveToHit dive(NewObjectCell(target), out.position, out.facing);
        StepOn(own, dive);  // starts the retreat
        testclock::advance(c.afterMs);
        StepOn(own, dive);
        EXPECT_EQ(Heading(out), -1);
        StepOn(own, dive);
        EXPECT_EQ(Heading(out), c.heading) << c.afterMs;
    }
}

RRSVar* Vec(double x, double y, double z)
{
    return NewVectorCell(RVector(x, y, z));
}

TEST(OrbitAndDive, OrbitPlacesTheShipOncePerTickAndAtTheOriginWithoutAPeriod)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(5, 5, 5));
    Ship* centre = MakeShip(world, "Centre", 2, RVector(1000, 0, 0));
    motiontest::SetLocalVelocity(own, 0, 0, 30);
    // The equal 300s let the test expect a distance of 300 without knowing where on the orbit the
    // ship is put. The 200 is the period.
    RShipOrbitShip orbit(NewObjectCell(centre), Vec(1, 0, 0), Vec(0, 0, 1), NewDoubleCell(300.0), NewDoubleCell(300.0),
                         NewDoubleCell(0.0), NewDoubleCell(200.0), Vec(1, 0, 0), NewDoubleCell(0.0));
    StepOn(own, orbit);
    const RVector placed = motiontest::Position(own);
    EXPECT_NEAR(Distance(placed, RVector(1000, 0, 0)), 300.0, 1e-2);
    EXPECT_EQ(own->model->localVelocity.z, 0.0f);  // placed and stopped

    // A second step within the same 50 ms tick leaves the ship where it is.
    motiontest::SetPosition(own, 0, 0, 0);
    // 20 ms stays inside the tick; the further 50 ms makes 70 ms since the placement, so the next
    // step places the ship again.
    testclock::advance(20);
    StepOn(own, orbit);
    ExpectNear(motiontest::Position(own), RVector(), 0.0);
    testclock::advance(50);
    StepOn(own, orbit);
    EXPECT_NEAR(Distance(motiontest::Position(own), RVector(1000, 0, 0)), 300.0, 1e-2);

    // Differs from the first orbit in its period of 0 alone. The ship goes to the world's origin,
    // not to a point near the centre ship.
    RShipOrbitShip still(NewObjectCell(centre), Vec(1, 0, 0), Vec(0, 0, 1), NewDoubleCell(300.0), NewDoubleCell(300.0),
                         NewDoubleCell(0.0), NewDoubleCell(0.0), Vec(1, 0, 0), NewDoubleCell(0.0));
    StepOn(own, still);
    ExpectNear(motiontest::Position(own), RVector(), 0.0);
}

TEST(OrbitAndDive, OrbitAndFaceFacesTheCentreAndFailsWhenItIsGone)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* centre = MakeShip(world, "Centre", 2, RVector(0, 0, 2000));
    RShipOrbitAndFaceShip orbit(NewObjectCell(centre), Vec(1, 0, 0), Vec(0, 1, 0), NewDoubleCell(400.0),
                                NewDoubleCell(200.0), NewDoubleCell(1.0), NewDoubleCell(100.0));
    EXPECT_EQ(StepOn(own, orbit), RProcess::RUNNING);
    const RVector p = motiontest::Position(own);
    // Taken from where the step put the ship, since the orbit has already moved it off its start.
    const RVector toCentre = RVector::Normalized(RVector::Difference(RVector(0, 0, 2000), p));
    ExpectNear(ShipAxisZ(own), toCentre, 1e-5);

    centre->flags |= kShipDestroyed;
    testclock::advance(50);
    EXPECT_EQ(StepOn(own, orbit), RProcess::FAILED);
    centre->flags &= ~kShipDestroyed;  // the world frees it as a listed ship
    RShipOrbitAndFaceShip nobody(NewObjectCell(nullptr), Vec(1, 0, 0), Vec(0, 1, 0), NewDoubleCell(400.0),
                                 NewDoubleCell(200.0), NewDoubleCell(1.0), NewDoubleCell(100.0));
    EXPECT_EQ(StepOn(own, nobody), RProcess::FAILED);
}

}  // namespace

}  // namespace orbitdive_test
