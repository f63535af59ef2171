/*
 * Checks how a ship is steered to a formation point beside its leader. Most tests build a
 * Formation with the ship at a chosen start, ask for one command and compare it with geometry
 * worked out from that start. The last test runs the wingman process instead, which writes its
 * position, facing and leader into cells, first without a leader and then attached as an escort.
 */
#include "game/ai/tasks/formation.h"

#include <cmath>

#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ship/escort.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/task_world.h"

namespace formation_test {

namespace {

using namespace tasktest;

// The world, FormationStep and the expected turns share this step length; if they differed, the
// limits worked out here would not match the commands.
constexpr double kDt = 0.05;

// The leader at the origin facing +z; the formation point 1000 to its right.
struct Formation {
    // Members are initialised in declaration order, so the world must stay ahead of the two ships
    // created in it.
    aiworld::World world{kDt};
    Ship* leader = MakeShip(world, "Leader", 1, RVector());
    Ship* own;
    explicit Formation(const RVector& at) : own(MakeShip(world, "Own", 1, at)) {}
    FormationCommand Step() { return FormationStep(GetShipAI(own), own, leader, RVector(1000, 0, 0), kDt); }
};

TEST(Formation, BeyondThePointTheShipFliesStraightAtItFromRest)
{
    Formation f(RVector(3000, 0, 0));
    const FormationCommand c = f.Step();
    const RVector dir = RVector::Normalized(RVector::Difference(c.position, RVector(3000, 0, 0)));
    ExpectNear(dir, RVector(-1, 0, 0), 1e-9);
    const double step = Distance(c.position, RVector(3000, 0, 0));
    EXPECT_GT(step, 0.0);
    EXPECT_LE(step, ShipMaxVelocity(f.own) * kDt + 1e-9);
}

TEST(Formation, FarOnTheLeadersSideTheShipFliesTheTangentToTheLeadersCircle)
{
    Formation f(RVector(-5000, 0, 100));
    const FormationCommand c = f.Step();
    const RVector from = ShipPosition(f.own);
    // One step covers only the start of the tangent, so its direction is tested, not its end. The
    // touching point itself lies sqrt(5000^2 + 100^2 - 1000^2) = 4900 away.
    const RVector k = RVector::Normalized(RVector::Difference(c.position, from));
    // The commanded line touches the circle of radius 1000 about the leader.
    EXPECT_NEAR(DistanceFromLine(RVector(), from, k), 1000.0, 1e-6);
    EXPECT_GT(Distance(c.position, from), 0.0);
}

TEST(Formation, InsideTheLeadersCircleTheShipSwingsOutwards)
{
    // Flown for a while, the ship leaves the leader's neighbourhood and nears its point.
    Formation f(RVector(0, 0, -300));
    const FormationCommand c = f.Step();
    EXPECT_TRUE(IsFinite(c.position));
    // The ship starts 300 from the leader, so a commanded point farther out than that shows the
    // outward swing.
    EXPECT_GT(Distance(c.position, RVector()), 300.0);
    EXPECT_GT(Distance(c.position, ShipPosition(f.own)), 0.0);
}

TEST(Formation, NearThePointTheFacingBlendsIntoTheLeadersHeading)
{
    // Radius 10: within 0.5 the leader's heading; from 0.5 to 2 a blend; beyond, the path's.
    struct Case {
        double gap;
        double weight;  // of the path's facing
    };
    // The weight grows evenly across the blend: a gap of 1.25 gives (1.25 - 0.5) / (2 - 0.5) =
    // 0.5.
    for (const Case& c : {Case{0.0, 0.0}, Case{0.4, 0.0}, Case{1.25, 0.5}, Case{2.5, 1.0}}) {
        Formation f(RVector(1000 + c.gap, 0, 0));
        PlaceShipFacing(f.own, nullptr, RVector(1000 + c.gap, 0, 0), RVector(0, 0, 1));
        const FormationCommand got = f.Step();
        const RVector path = ShipHeadingAfterTurnToward(f.own, RVector(-1, 0, 0), kDt);
        // The blended direction goes through the turn limit again, measured from the ship's
        // present heading. At full weight the path's facing has already been limited and is used
        // as it is.
        const RVector want =
            c.weight >= 1.0 ? path
                            : ShipHeadingAfterTurnToward(f.own, SlerpDirection(RVector(0, 0, 1), path, c.weight), kDt);
        ExpectNear(got.facing, want, 1e-9);
    }
}

TEST(Formation, WingmanFliesToItsSlotAndNamesTheLeaderAndHoldsWithoutOne)
{
    aiworld::World world(kDt);
    Ship* leader = MakeShip(world, "Leader", 1, RVector());
    Ship* own = MakeShip(world, "Own", 1, RVector(2000, 0, 3000));
    Command out;
    // The cell starts out naming the leader, so finding null after the step proves that the
    // process cleared it.
    RRSVar* named = NewObjectCell(leader);
    FollowAsWingman wingman(out.position, out.facing, named);
    EXPECT_EQ(StepOn(own, wingman), RProcess::RUNNING);
    ExpectNear(out.Position(), RVector(2000, 0, 3000), 1e-9);
    ExpectNear(out.Facing(), ShipAxisZ(own), 1e-9);
    EXPECT_EQ(named->value.p, nullptr);

    ASSERT_NE(shipAttachEscort(leader, own), nullptr);
    for (int i = 0; i < 3; ++i) {
        // Clearing the cell before each step makes the process name the leader anew every time,
        // not just on the first.
        named->value.p = nullptr;
        EXPECT_EQ(StepOn(own, wingman), RProcess::RUNNING);
        EXPECT_EQ(named->value.p, leader);
    }
    EXPECT_GT(Distance(out.Position(), RVector(2000, 0, 3000)), 0.0);
}

}  // namespace

}  // namespace formation_test
