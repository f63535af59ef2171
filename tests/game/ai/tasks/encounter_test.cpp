/*
 * Checks how a ship foresees contact with another and steers clear of it. The contact tests treat
 * both ships as moving spheres, return 1 or 0, and hand back a time and distance through their
 * last two arguments. The steering calls return 1 when they take over and write the new facing, or
 * position and facing, into the caller's vectors. The last test pins down the vector and matrix
 * helpers with hand-worked values.
 */
#include "game/ai/tasks/encounter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_contact.h"
#include "tests/game/ai/tasks/steer_world.h"

namespace encounter_test {

namespace {

using motiontest::ExpectNear;
using steertest::MakeFlyer;

TEST(Encounter, DodgesOnlyNearAndSoonContacts)
{
    aiworld::World world(1.0 / 30.0);
    Ship* ship = MakeFlyer(world, "Dodger", {}, {0, 0, 1}, 100.0);
    const RVector wanted(0, 0, 1);
    RVector facing;
    struct Case {
        double otherZ;  // the other ship straight ahead, closing at 500
        int dodge;
    };
    // Contact radius 240; the right-angle turn takes pi/2 s, so no dodge from 1.5 x that on.
    const Case cases[] = {{500.0, 1}, {2000.0, 0}};
    // The sideways offset of 30 leaves sqrt(240^2 - 30^2) = 238 along the path. Contact therefore
    // comes after (500 - 238) / 500 = 0.52 s in the first case and (2000 - 238) / 500 = 3.52 s in
    // the second, past the limit of 1.5 x pi/2 = 2.36 s.
    for (const Case& c : cases) {
        // Both outputs are cleared so that nothing from the previous case can satisfy the checks.
        ship->hitTimer = 0.0f;
        facing = RVector();
        const int result = SteerAwayFromEncounter({}, {0, 0, 500}, 120.0, {30, 0, c.otherZ}, {0, 0, 0.001}, 120.0,
                                                  ship, 1.0 / 30.0, ShipAxisZ(ship), wanted, facing);
        EXPECT_EQ(result, c.dodge) << c.otherZ;
        if (c.dodge == 0) {
            // The tolerance is zero because without a dodge the wanted facing must come back
            // unchanged.
            ExpectNear(facing, wanted, 0.0);
        } else {
            EXPECT_LT(RVector::Dot(facing, wanted), 1.0);
            EXPECT_EQ(ship->hitTimer, 4.0f) << "contact in 0.52 s";
        }
    }
}

TEST(Encounter, AvoidShipEncounterMovesAtLeastAtTenAUnitASecond)
{
    aiworld::World world(0.1);
    Ship* ship = MakeFlyer(world, "Chaser", {}, {0, 0, 1}, 2000.0);
    // Ahead and running away at 1500, faster than the chaser's top speed of 400: still g = 10.
    Ship* other = MakeFlyer(world, "Runner", {40, 0, 400}, {0, 0, 1}, 1500.0);
    RVector position;
    RVector facing;
    // The checks below read position and facing, which count only if the call took over, so the
    // test stops here otherwise.
    ASSERT_EQ(AvoidShipEncounter(ship, other, {0, 0, 1}, position, facing), 1);
    const double moved = RVector::Length(RVector::Difference(position, ShipPosition(ship)));
    EXPECT_GT(moved, 0.0);
    // Ten a second over a step of 0.1 s allows a move of 1 unit; the 1e-9 is for rounding.
    EXPECT_LE(moved, 0.1 * 10.0 + 1e-9);
    EXPECT_NEAR(RVector::Length(facing), 1.0, 1e-9);
}

TEST(Encounter, ChecksAreOffInEmergencyStopAndReverse)
{
    aiworld::World world;
    Ship* ship = MakeFlyer(world, "Checker", {}, {0, 0, 1});
    RShipAI* agent = GetShipAI(ship);
    double time = 0.0;
    double distance = 0.0;
    const RVector V(0, 0, 100);
    const RVector T(0, 0, 1000);
    // The radii add up to 200, so 1000 - 200 = 800 is closed at 100 a second and contact comes at
    // about 8 s, inside the window of 0 to 100.
    EXPECT_EQ(EncounterCheckTight({}, V, 100, T, {}, 100, ship, 0.1, 0.0, 100.0, time, distance), 1);
    EXPECT_NEAR(time, 8.0 - 0.002, 1e-9) << "the tolerance widens the own sphere by 0.2";
    EXPECT_EQ(EncounterCheckLoose({}, V, 100, T, {}, 100, ship, 0.1, 0.0, 100.0, time, distance), 1);
    EXPECT_EQ(EncounterCheckTight({}, V, 100, T, {}, 100, ship, 0.1, 0.0, 5.0, time, distance), 0)
        << "contact after the window";
    // An emergency stop turns off the tight check only; the loose one still reports the contact.
    agent->flags |= RShipAI::kEmergencyStopping;
    EXPECT_EQ(EncounterCheckTight({}, V, 100, T, {}, 100, ship, 0.1, 0.0, 100.0, time, distance), 0);
    EXPECT_EQ(EncounterCheckLoose({}, V, 100, T, {}, 100, ship, 0.1, 0.0, 100.0, time, distance), 1);
    // The stopping flag is cleared as the reversing flag is set, so the 0 below is due to
    // reversing alone.
    agent->flags = (agent->flags & ~RShipAI::kEmergencyStopping) | RShipAI::kEmergencyReversing;
    EXPECT_EQ(EncounterCheckLoose({}, V, 100, T, {}, 100, ship, 0.1, 0.0, 100.0, time, distance), 0);
    // A pass that misses by less than the look-ahead of 500 counts; equal velocities never do.
    EXPECT_EQ(TimeToSphereContactWithin({}, V, 500, 100, {600, 0, 1000}, {}, 100, 0.1, 0, 0, 100, time, distance), 1);
    // The path passes 600 to the side, and taking off both radii of 100 leaves 400, under 500. At
    // 900 the gap is 700 and the pass does not count.
    EXPECT_NEAR(distance, 400.0, 1e-9);
    EXPECT_EQ(TimeToSphereContactWithin({}, V, 500, 100, {900, 0, 1000}, {}, 100, 0.1, 0, 0, 100, time, distance), 0);
    EXPECT_EQ(TimeToSphereContactWithin({}, V, 500, 100, {600, 0, 1000}, V, 100, 0.1, 0, 0, 100, time, distance), 0);
}

TEST(Encounter, GeometryHelpers)
{
    // Both candidates are turned away from the separation first; the nearer to the reference wins.
    ExpectNear(ChooseLoopSide({1, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 1, 0}), {0, -1, 0}, 1e-12);
    // A tie goes to the second.
    ExpectNear(ChooseLoopSide({0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}), {-1, 0, 0}, 1e-12);
    RVector B(0, 0, 5);
    // The point is changed in place and must lie at least 2 x 10 = 20 ahead, so it moves from 5 to
    // 20. The second call asks for only 10 and leaves the farther point alone.
    KeepPointAheadAlong({0, 0, 0}, B, {0, 0, 1}, 2.0, 10.0);
    ExpectNear(B, {0, 0, 20}, 1e-12);
    KeepPointAheadAlong({0, 0, 0}, B, {0, 0, 1}, 1.0, 10.0);
    ExpectNear(B, {0, 0, 20}, 1e-12);
    const RMatrix r = RotationAboutZ(kRHalfPi);
    ExpectNear(RMatrix::Transform(r, {1, 0, 0}), {0, 1, 0}, 1e-12);
    float f[9];
    r.ToFloats(f);
    // Element 1 is row 0, column 1, which is -sin(90 degrees) = -1; stored column by column it
    // would be +1.
    EXPECT_NEAR(f[1], -1.0f, 1e-7f) << "row by row";
}

}  // namespace

}  // namespace encounter_test
