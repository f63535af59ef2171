/*
 * Checks the two emergency manoeuvres: reversing so that a chaser overshoots, and stopping to turn
 * on a target. The first tests set up positions and speeds and ask the plans for their status. The
 * others step the processes by hand, moving the ship between steps instead of flying it, so that
 * each phase change has one known cause.
 */
#include "game/ai/plans/emergency.h"

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace emergency_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;
constexpr double kPi = 3.14159265358979323846;

// A direction in the y-z plane, angle from +z toward +y.
RVector Heading(double angle)
{
    // A unit vector: angle 0 gives +z, and 0.3 pi gives about (0, 0.81, 0.59).
    return {0.0, std::sin(angle), std::cos(angle)};
}

TEST(Emergency, ReverseIsChosenOnlyForAChaserAboutToOverrunFromBehind)
{
    // Own ship (top speed 400) at the origin heading +z at 400; the chaser behind it at
    // z = -distance, heading `heading` from +z at `speed`, with forward thrust `thrust`.
    // Both radii 20.
    struct Case {
        const char* what;
        double distance;
        double speed;
        float thrust;
        double heading;
        double ownSpeed;
        bool fighter;
        int status;
    };
    // The times are distance over the chaser's own speed, not the closing speed: 3950 / 500 = 7.9
    // s and 4250 / 500 = 8.5 s. The 8.5 s row has ample thrust, so time alone vetoes it. The slow
    // chaser would need 500 / 90 = 5.6 s, within the time limit, so its speed is what counts. At
    // 110 the gap is 110 - 40 = 70 once both radii are taken off.
    const Case cases[] = {
        {"7.9 s, gains 10%", 3950.0, 500.0, 50.0f, 0.0, 400.0, false, RPlan::kChoose},
        {"7.9 s, too little thrust", 3950.0, 500.0, 20.0f, 0.0, 400.0, false, RPlan::kVeto},
        {"8.5 s behind", 4250.0, 500.0, 500.0f, 0.0, 400.0, false, RPlan::kVeto},
        {"heading 0.3 pi off", 2000.0, 500.0, 100.0f, 0.3 * kPi, 400.0, false, RPlan::kChoose},
        {"heading 0.34 pi off", 2000.0, 500.0, 100.0f, 0.34 * kPi, 400.0, false, RPlan::kVeto},
        {"own ship too slow", 2000.0, 500.0, 50.0f, 0.0, 90.0, false, RPlan::kVeto},
        {"chaser too slow", 500.0, 90.0, 50.0f, 0.0, 400.0, false, RPlan::kVeto},
        {"gap under 100", 110.0, 500.0, 50.0f, 0.0, 400.0, false, RPlan::kVeto},
        {"carried fighter", 2000.0, 500.0, 50.0f, 0.0, 400.0, true, RPlan::kVeto},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        motiontest::SetLocalVelocity(own, 0, 0, c.ownSpeed);
        if (c.fighter) {
            own->flags2 |= kShip2Fighter;
        }
        Ship* chaser = MakeShip(world, "Chaser", 2, RVector(0, 0, -c.distance));
        PlaceShipFacing(chaser, nullptr, RVector(0, 0, -c.distance), Heading(c.heading));
        motiontest::SetLocalVelocity(chaser, 0, 0, c.speed);
        // Element 2 is the acceleration along the ship's own z axis, its forward direction.
        chaser->maxAcceleration[2] = c.thrust;
        EmergencyReverseManeuverPlan1 plan(GetShipAI(own), chaser);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.status) << c.what;
    }
}

TEST(Emergency, StopBandsNarrowWithDistanceAndAnImminentCollisionVetoes)
{
    // Own ship with 10000 of reach at the origin; the target ahead at fraction x 10000 (or at
    // `at` when given), closing at c x 400 straight on or passing beside at `offset`.
    struct Case {
        const char* what;
        double fraction;
        double c;
        double offset;
        int status;
    };
    // The closing speed needed rises with distance: 0.4 fails and 0.55 passes at 0.7 of reach,
    // while at 0.9 even 0.65 fails and 0.75 passes. Close in, at 0.35, a target may drift away at
    // 80 and still be chosen. At 0.005 the centres are 50 apart, so a gap of 10 closes at 400 in
    // 0.025 s, far too soon to turn. An offset of 100 exceeds the 40 of both radii, so the same
    // approach misses.
    const Case cases[] = {
        {"0.7 W at c 0.4", 0.7, 0.4, 0.0, RPlan::kVeto},
        {"0.7 W at c 0.55", 0.7, 0.55, 0.0, RPlan::kChoose},
        {"0.9 W at c 0.65", 0.9, 0.65, 0.0, RPlan::kVeto},
        {"0.9 W at c 0.75", 0.9, 0.75, 0.0, RPlan::kChoose},
        {"0.35 W drifting away", 0.35, -0.2, 0.0, RPlan::kChoose},
        {"beyond reach", 1.05, 1.0, 0.0, RPlan::kVeto},
        {"contact within a quarter turn", 0.005, 1.0, 0.0, RPlan::kVeto},
        {"passing clear", 0.005, 1.0, 100.0, RPlan::kChoose},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        arcguns::GiveArcGuns(own, 0, {1, 0, 0, 0}, 10.0f, 10000.0f);
        // The fractions in the table are meaningful only if the guns really reach 10000, so the
        // case stops here if they do not.
        ASSERT_NEAR(GetMaxWeaponRange(own), 10000.0, 1e-6);
        const double d = c.fraction * 10000.0;
        Ship* target = MakeShip(world, "Target", 2, RVector(c.offset, 0, d));
        PlaceShipFacing(target, nullptr, RVector(c.offset, 0, d), RVector(0, 0, -1));
        motiontest::SetLocalVelocity(target, 0, 0, c.c * 400.0);
        EmergencyStopManeuverPlan1 plan(GetShipAI(own), target);
        EXPECT_EQ(plan.VetoMandateOrChooseStatus(), c.status) << c.what;
    }
}

TEST(Emergency, ReversalStartsAtTheTurnOutAngleOrAtOnceWhenAlreadyReversing)
{
    for (const bool alreadyReversing : {false, true}) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        motiontest::SetLocalVelocity(own, 0, 0, 300.0);
        Ship* chaser = MakeShip(world, "Chaser", 2, RVector(0, 300, -3000));
        motiontest::SetLocalVelocity(chaser, 0, 0, 500.0);
        RShipAI* agent = GetShipAI(own);
        if (alreadyReversing) {
            // Set before the process takes its first step, which then skips the turn-out phase and
            // reverses at once.
            agent->flags |= RShipAI::kEmergencyReversing;
        }
        // Receives the commanded position, up and facing; the checks read it again after each
        // step.
        UpCommand out;
        EmergencyReverseManeuver1 process(NewObjectCell(chaser), NewDoubleCell(0.3), out.position, out.up, out.facing);
        EXPECT_EQ(StepOn(own, process), RProcess::RUNNING);
        EXPECT_EQ(process.Reversing(), alreadyReversing);
        if (!alreadyReversing) {
            // Phase 1 turns toward a point beside the chaser's path.
            EXPECT_GT(VectorOf(out.facing).y, 0.0);
            EXPECT_GT(VectorOf(out.position).z, 0.0);
            // Turned 0.35 rad off the chaser's heading: past the turn-out angle.
            PlaceShipFacing(own, nullptr, RVector(), Heading(0.35));
            EXPECT_EQ(StepOn(own, process), RProcess::RUNNING);
            EXPECT_TRUE(process.Reversing());
        }
        // Phase 2 commands a point behind the ship.
        EXPECT_EQ(StepOn(own, process), RProcess::RUNNING);
        // The offset from the ship to the commanded position. Its dot product with the forward
        // axis is negative when the point lies behind.
        const RVector behind = RVector::Difference(VectorOf(out.position), ShipPosition(own));
        EXPECT_LT(RVector::Dot(behind, ShipAxisZ(own)), 0.0);
        EXPECT_TRUE(IsFinite(VectorOf(out.up)));
    }
}

TEST(Emergency, ReverseEndsOnceBehindTheChaser)
{
    aiworld::World world(kDt);
    // The ship is 2000 to the side but 100 behind along the chaser's heading, which is enough:
    // being behind is measured along that axis and the sideways distance does not hold the process
    // back.
    Ship* own = MakeShip(world, "Own", 1, RVector(0, 2000, -100));
    Ship* chaser = MakeShip(world, "Chaser", 2, RVector());
    GetShipAI(own)->flags |= RShipAI::kEmergencyReversing;
    UpCommand out;
    EmergencyReverseManeuver1 process(NewObjectCell(chaser), NewDoubleCell(0.3), out.position, out.up, out.facing);
    EXPECT_EQ(StepOn(own, process), RProcess::SUCCEEDED);
}

TEST(Emergency, TurnEndsWhenFacingTheTargetAndStopStartsTheCountdown)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(1000, 0, 0));
    // The target lies a quarter turn off the nose, so the first step cannot finish. Placing the
    // ship to face +x afterwards lets the same process succeed on its next step.
    EmergencyTurnProcess turn(NewObjectCell(target), NewDoubleCell(3.0), NewDoubleCell(kPi / 2.0 - 0.1));
    EXPECT_EQ(StepOn(own, turn), RProcess::RUNNING);
    EXPECT_GT(own->hitTimer, 0.0f);
    PlaceShipFacing(own, nullptr, RVector(), RVector(1, 0, 0));
    EXPECT_EQ(StepOn(own, turn), RProcess::SUCCEEDED);

    EmergencyStopProcess stop;
    // Unlike the turn, this process is done in a single step.
    EXPECT_EQ(StepOn(own, stop), RProcess::SUCCEEDED);
}

}  // namespace

}  // namespace emergency_test
