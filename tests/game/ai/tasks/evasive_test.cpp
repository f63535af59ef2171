#include "game/ai/tasks/evasive.h"

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ship/resource.h"
#include "tests/game/ai/motion/motion_world.h"
#include "tests/game/ai/tasks/task_world.h"

namespace evasive_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

// Gives the ship a Cloak system; cloaked, it needs recloakWait more seconds before it may drop it.
void GiveCloak(Ship* ship, bool cloaked, float recloakWait)
{
    Resource* cloak = resourceNew("Cloak", 0, 0.0f, 1.0f, nullptr, nullptr);
    cloak->ship = ship;
    motiontest::AddTopResource(ship, cloak);
    ship->cloak = cloak;
    if (cloaked) {
        ship->flags |= kShipCloaked;
        ship->timeUncloaked = 0.0f;
        ship->minRecloakTime = recloakWait;
    }
}

TEST(Evasive, DiveSucceedsOnArrivalOrAtOnceWhenStartedTooClose)
{
    struct Case {
        double distance;
        double targetClosing;  // the target's speed toward the ship
        bool cloaked;
        int16_t result;
    };
    const Case cases[] = {
        {2999.0, 0.0, false, RProcess::SUCCEEDED},  // inside the stop distance + 1000
        {3001.0, 0.0, false, RProcess::RUNNING},
        {1500.0, 0.0, false, RProcess::SUCCEEDED},  // already inside the stop distance
        // Cloaked for 5 more seconds: the timed speed, 8000 / 6 less the target's own closing,
        // comes out at 0 or below, so the dive ends at once.
        {10000.0, 1400.0, true, RProcess::SUCCEEDED},
        {10000.0, 0.0, true, RProcess::RUNNING},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.distance));
        PlaceShipFacing(target, nullptr, RVector(0, 0, c.distance), RVector(0, 0, -1));
        motiontest::SetLocalVelocity(target, 0, 0, c.targetClosing);
        if (c.cloaked) {
            GiveCloak(own, true, 5.0f);
        }
        Command out;
        REvasiveDive dive(NewObjectCell(target), NewDoubleCell(2000.0), NewDoubleCell(0.0), out.position,
                          out.facing);
        EXPECT_EQ(StepOn(own, dive), c.result) << c.distance;
        ExpectNear(out.Facing(), RVector(0, 0, 1), 1e-9);
        if (c.distance > 2000.0) {
            EXPECT_GE(out.Position().z, -1e-9) << c.distance;
            EXPECT_LE(out.Position().z, 400.0 * kDt + 1e-9) << c.distance;
        }
        // While it runs the dive wants the cloak down.
        EXPECT_EQ((GetShipAI(own)->flags & RShipAI::kUncloakRequested) != 0, c.result == RProcess::RUNNING)
            << c.distance;
    }
}

TEST(Evasive, CloakedDiveSlowsToArriveAfterTheCloakIsDown)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 10000));
    GiveCloak(own, true, 79.0f);
    Command out;
    REvasiveDive dive(NewObjectCell(target), NewDoubleCell(2000.0), NewDoubleCell(0.0), out.position, out.facing);
    EXPECT_EQ(StepOn(own, dive), RProcess::RUNNING);
    // 8000 to go in 80 s: 100 a second, well under the top speed of 400.
    EXPECT_NEAR(out.Position().z, 100.0 * kDt, 0.02);
}

// Flies the process with the ship following its commands exactly; returns the final result.
int16_t FlyUntilEnd(Ship* own, RProcess& process, const Command& out, int maxSteps, int& steps)
{
    int16_t result = RProcess::RUNNING;
    for (steps = 0; steps < maxSteps && result == RProcess::RUNNING; ++steps) {
        result = StepOn(own, process);
        const RVector next = out.Position();
        if (!IsFinite(next)) {
            return RProcess::FAILED;
        }
        PlaceShipFacing(own, nullptr, next, out.Facing());
    }
    return result;
}

TEST(Evasive, VeerSwingsPastTheTargetAndLeavesBeyondTheSafetyDistance)
{
    struct Case {
        bool cloak;
        double leaveAt;  // both radii + 4000, or + 6000 with a cloak
    };
    for (const Case& c : {Case{false, 4020.0}, Case{true, 6020.0}}) {
        aiworld::World world(0.05);
        Ship* own = MakeShip(world, "Own", 1, RVector(0, 0, -3500));
        Ship* target = MakeShip(world, "Target", 2, RVector());
        PlaceShipFacing(target, nullptr, RVector(), RVector(1, 0, 0));
        if (c.cloak) {
            GiveCloak(own, false, 0.0f);
        }
        Command out;
        RRSVar* side = NewVectorCell(RVector());
        REvasiveVeer veer(NewObjectCell(target), NewDoubleCell(1000.0), NewDoubleCell(M_PI / 2), NewDoubleCell(300.0),
                          NewDoubleCell(500.0), out.position, out.facing, side);
        int steps = 0;
        EXPECT_EQ(FlyUntilEnd(own, veer, out, 5000, steps), RProcess::SUCCEEDED) << c.cloak;
        const double dist = Distance(motiontest::Position(own), RVector());
        EXPECT_GT(dist, c.leaveAt) << c.cloak;
        EXPECT_LT(dist, c.leaveAt + 2.0 * 400.0 * 0.05) << c.cloak;  // judged before its last move
        // The side is square to the approach (+z) and toward the target's tail (-x).
        ExpectNear(VectorOf(side), RVector(-1, 0, 0), 1e-9);
        // It swung out to that side rather than flying through the target.
        EXPECT_LT(motiontest::Position(own).x, -1000.0) << c.cloak;
    }
}

TEST(Evasive, EscapeRunsAwayUntilFarEnoughWhateverItsInterval)
{
    struct Case {
        double distance;
        double first;
        double second;
        int16_t result;
    };
    const Case cases[] = {{5000.0, 0.0, 0.0, RProcess::RUNNING},
                          {5000.0, 100.0, -3.0, RProcess::RUNNING},
                          {6001.0, 0.0, 0.0, RProcess::SUCCEEDED},
                          {6001.0, 1e9, 1e9, RProcess::SUCCEEDED}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.distance));
        Command out;
        REvasiveEscape escape(NewObjectCell(target), NewDoubleCell(c.first), NewDoubleCell(c.second),
                              NewDoubleCell(6000.0), out.position, out.facing);
        EXPECT_EQ(StepOn(own, escape), c.result) << c.distance;
        // Turning away from the target, the step goes along the new heading.
        EXPECT_LT(out.Facing().z, 1.0) << c.distance;
        EXPECT_NEAR(Distance(out.Position(), RVector()), 400.0 * kDt, 1e-9) << c.distance;
    }
}

TEST(Evasive, ShipsAtTheTargetsCentreGetNoNaN)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(5, 5, 5));
    Ship* target = MakeShip(world, "Target", 2, RVector(5, 5, 5));
    Command dove;
    REvasiveDive dive(NewObjectCell(target), NewDoubleCell(2000.0), NewDoubleCell(0.0), dove.position, dove.facing);
    StepOn(own, dive);
    EXPECT_TRUE(IsFinite(dove.Position()) && IsFinite(dove.Facing()));
    Command veered;
    REvasiveVeer veer(NewObjectCell(target), NewDoubleCell(1000.0), NewDoubleCell(1.0), NewDoubleCell(300.0),
                      NewDoubleCell(500.0), veered.position, veered.facing, NewVectorCell(RVector()));
    StepOn(own, veer);
    StepOn(own, veer);
    EXPECT_TRUE(IsFinite(veered.Position()) && IsFinite(veered.Facing()));
    Command ran;
    REvasiveEscape escape(NewObjectCell(target), NewDoubleCell(0.0), NewDoubleCell(0.0), NewDoubleCell(100.0),
                          ran.position, ran.facing);
    StepOn(own, escape);
    EXPECT_TRUE(IsFinite(ran.Position()) && IsFinite(ran.Facing()));
}

}  // namespace

}  // namespace evasive_test
