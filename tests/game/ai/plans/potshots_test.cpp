/*
 * Tests a plan for shooting from a distance in fast passes, in three stages: whether the plan is
 * vetoed, open to choice or mandated, which side the ship should turn to the enemy, and when the
 * process changes from running in to running out. Each case builds its own world, sets up ships,
 * guns and shields, and then makes one query or one step, so nothing carries over between cases.
 */
#include "game/ai/plans/potshots.h"

#include "game/ai/core/rshipai.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace potshots_test {

namespace {

using namespace tasktest;

// At this step, a speed of 400 covers 4 units per step.
constexpr double kDt = 0.01;

TEST(PotShots, VetoAndMandateByTargetSpeedWeaponRangeAndReversing)
{
    struct Case {
        const char* what;
        double targetForward;
        float range;  // of the own guns
        double reversing;
        int status;
    };
    // The cases sit on both sides of each limit, and all three limits are exclusive: a forward
    // speed of 500, a range of 20000 and 10 s of reversing still leave the plan open to choice.
    const Case cases[] = {
        {"drifting forward at 501", 501.0, 15000.0f, 0.0, RPlan::kVeto},
        {"drifting forward at 500", 500.0, 15000.0f, 0.0, RPlan::kChoose},
        {"range 20000", 0.0, 20000.0f, 0.0, RPlan::kChoose},
        {"range 20001", 0.0, 20001.0f, 0.0, RPlan::kVeto},
        {"backing away for 10.5 s", -100.0, 15000.0f, 10.5, RPlan::kMandate},
        {"backing away for 10 s", -100.0, 15000.0f, 10.0, RPlan::kChoose},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        arcguns::RepairImpulse(own);
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 30000));
        arcguns::GiveArcGuns(own, 0, {1, 0, 0, 0}, 5.0f, c.range);
        motiontest::SetLocalVelocity(target, 0, 0, c.targetForward);
        // The time spent reversing is kept by the target's agent, not the ship's own. It is set
        // directly, which saves simulating ten seconds of flight.
        GetShipAI(target)->reverseTime = c.reversing;
        HighSpeedPotShotsFromDistancePlan plan(GetShipAI(own), target);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.status) << c.what;
    }
}

TEST(PotShots, SideChoiceByWeightedSideGunsElseTheBestShield)
{
    struct Case {
        const char* what;
        int port;
        int starboard;
        float shields[4];  // starboard, port, top, bottom efficiencies; < 0: no facing
        int side;
    };
    // A side scores its guns times its shield, with 0.2 standing in for a missing facing. Three
    // port guns against two starboard give 0.6 to 0.4, and a tie goes to starboard. Without side
    // guns only the shields decide, and port wins with 0.9.
    const Case cases[] = {
        {"no side guns, no shields: top", 0, 0, {-1, -1, -1, -1}, HighSpeedPotShotsFromDistanceProcess::kTop},
        {"no side guns: best shield", 0, 0, {0.2f, 0.9f, 0.5f, 0.5f}, HighSpeedPotShotsFromDistanceProcess::kPort},
        {"equal sides: starboard", 2, 2, {-1, -1, -1, -1}, HighSpeedPotShotsFromDistanceProcess::kStarboard},
        {"more port guns", 3, 2, {-1, -1, -1, -1}, HighSpeedPotShotsFromDistanceProcess::kPort},
        // One starboard gun behind a full shield beats two port guns behind none: 1 > 2 x 0.2.
        {"shielded starboard", 2, 1, {1.0f, -1, -1, -1}, HighSpeedPotShotsFromDistanceProcess::kStarboard},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        arcguns::RepairImpulse(own);
        arcguns::GiveArcGuns(own, 0, {0, 0, c.port, c.starboard}, 5.0f);
        for (int i = 0; i < 4; ++i) {
            if (c.shields[i] >= 0.0f) {
                // Facings 2 to 5 are starboard, port, top and bottom, in the order of the table. A
                // negative entry creates no facing at all, which is not the same as one with
                // efficiency 0.
                arcguns::GiveShieldFacing(own, 2 + i, c.shields[i]);
            }
        }
        EXPECT_EQ(ChoosePotShotSide(own, 5000.0), c.side) << c.what;
    }
}

TEST(PotShots, RunsInToFiringDistanceThenOutToTheRunOutDistance)
{
    // Firing distance 5000, run-out 9000; both radii 20, so inside 2980 the run-out starts whatever
    // the facing.
    struct Case {
        const char* what;
        double distance;
        RVector facing;
        int runningOut;
    };
    // At 4999 the ship is within firing distance and faces the target, so it turns to run out. At
    // 4000 but facing away it keeps running in, and one unit inside 2980 the facing no longer
    // matters.
    const Case cases[] = {{"far", 8000.0, RVector(0, 0, 1), 0},
                          {"in range, facing it", 4999.0, RVector(0, 0, 1), 1},
                          {"in range, facing away", 4000.0, RVector(0, 0, -1), 0},
                          {"deep inside, facing away", 2979.0, RVector(0, 0, -1), 1}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        arcguns::RepairImpulse(own);
        PlaceShipFacing(own, nullptr, RVector(), c.facing);
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.distance));
        RRSVar* position = NewVectorCell(RVector());
        // Starts at a value the process would not produce, so the zero expected while running in
        // proves that the cell was written.
        RRSVar* up = NewVectorCell(RVector(9, 9, 9));
        RRSVar* facing = NewVectorCell(RVector());
        // Starts at 3 so that the 1 expected after the step cannot be a leftover.
        RRSVar* flags = NewIntCell(3);
        HighSpeedPotShotsFromDistanceProcess run(NewObjectCell(target), NewDoubleCell(5000.0),
                                                 NewDoubleCell(9000.0), position, up, facing, flags);
        EXPECT_EQ(StepOn(own, run), RProcess::RUNNING) << c.what;
        EXPECT_EQ(run.RunningOut(), c.runningOut) << c.what;
        EXPECT_EQ(flags->value.i, 1) << c.what;
        // Unarmed and unshielded the side is the top: the up direction is square to the facing.
        if (c.runningOut != 0) {
            EXPECT_EQ(run.SideCode(), HighSpeedPotShotsFromDistanceProcess::kTop) << c.what;
        } else {
            ExpectNear(VectorOf(up), RVector(), 0.0);
        }
        // The ship started at the origin, so the position written is one step away, 400 x 0.01 = 4
        // units, whichever way it flies.
        EXPECT_NEAR(Distance(VectorOf(position), RVector()), 400.0 * kDt, 1e-9) << c.what;
        // The request to uncloak is made on the run in as well as on the run out.
        EXPECT_NE(GetShipAI(own)->flags & RShipAI::kUncloakRequested, 0u) << c.what;
    }
}

}  // namespace

}  // namespace potshots_test
