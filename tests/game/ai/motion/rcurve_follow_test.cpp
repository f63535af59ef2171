/*
 * Steps the curve-following process by hand, without running the world. Each test builds a named
 * curve, passes it in through an object cell and reads the result from two output cells. The
 * process picks the segment to follow and writes vectors to the outputs, the first being the
 * centre of the steering sphere. Output cells start as integers, so a changed type shows that the
 * process wrote to them.
 */
#include "game/ai/motion/rcurve_follow.h"

#include "game/ai/motion/rcurve.h"
#include "game/ai/tasks/shiplimits.h"
#include "tests/game/ai/motion/motion_world.h"

namespace motiontest {
namespace {

RRSVar* Cell(int32_t type)
{
    RRSVar* cell = RRSVar::New();
    cell->type = type;
    cell->value.p = nullptr;
    return cell;
}

// An empty cell gives a point absurdly far away, so the caller's check fails instead of reading
// through null.
RVector Output(const RFollowCurve& process, int i)
{
    const RRSVar* cell = process.Outputs()->Slot(i);
    EXPECT_EQ(cell->type, RRSVar::kVector);
    return cell->value.p != nullptr ? *static_cast<const RVector*>(cell->value.p) : RVector(1e30, 1e30, 1e30);
}

class CurveFollowProcess : public MotionTest {};

// A straight curve along +z; the ship stands 100 to the side of it, well inside its turning
// radius, so the sphere that steers it back touches the curve and passes through the ship.
TEST_F(CurveFollowProcess, SteersBySphereOfTheTurningRadiusThroughTheShip)
{
    Ship* ship = MakeShip();
    GiveEngine(ship);
    SetPosition(ship, 100.0, 0.0, 1000.0);
    // The number ShipTurnTime returns for top speed is used as a length here, the radius of the
    // sphere.
    const double radius = ShipTurnTime(ship, ShipMaxVelocity(ship));
    ASSERT_GT(radius, 100.0);

    RNamedCurve curve("Lane");
    curve.AddPoint(RVector(0.0, 0.0, 0.0), 0.0, 0);
    curve.AddPoint(RVector(0.0, 0.0, 10000.0), 0.0, 1);
    RRSVar* in = Cell(RRSVar::kObject);
    in->value.p = &curve;
    // The lists are handed to the process, and the test reads the outputs back only through it.
    RFollowCurve process(new RRSVarList(in), new RRSVarList(Cell(RRSVar::kInt), Cell(RRSVar::kInt)),
                         GetShipAI(ship)->Reactor());

    EXPECT_EQ(process.Step(), RProcess::RUNNING);
    EXPECT_EQ(process.Segment(), curve.First());
    const RVector centre = Output(process, 0);
    ASSERT_TRUE(IsFinite(centre));
    // The curve lies on the z axis, so the centre's distance from it is simply the hypotenuse of x
    // and y.
    EXPECT_NEAR(std::hypot(centre.x, centre.y), radius, 1e-3 * radius) << "the sphere touches the curve";
    EXPECT_NEAR(RVector::Length(RVector::Difference(centre, Position(ship))), radius, 1e-3 * radius)
        << "and passes through the ship";
    EXPECT_TRUE(IsFinite(Output(process, 1)));

    // Later ticks keep the segment and rewrite the same cells.
    SetPosition(ship, 50.0, 0.0, 1500.0);
    EXPECT_EQ(process.Step(), RProcess::RUNNING);
    EXPECT_EQ(process.Segment(), curve.First());
    EXPECT_NEAR(std::hypot(Output(process, 0).x, Output(process, 0).y), radius, 1e-3 * radius);
}

TEST_F(CurveFollowProcess, ACurveWithoutASegmentLeavesTheOutputsAlone)
{
    Ship* ship = MakeShip();
    GiveEngine(ship);
    RNamedCurve curve("Dot");
    curve.AddPoint(RVector(0.0, 0.0, 0.0), 0.0, 0);
    RRSVar* in = Cell(RRSVar::kObject);
    in->value.p = &curve;
    RFollowCurve process(new RRSVarList(in), new RRSVarList(Cell(RRSVar::kInt), Cell(RRSVar::kInt)),
                         GetShipAI(ship)->Reactor());
    EXPECT_EQ(process.Step(), RProcess::RUNNING);
    EXPECT_EQ(process.Segment(), nullptr);
    // Still the type it was made with, so nothing was written although the step reports running.
    EXPECT_EQ(process.Outputs()->Slot(0)->type, RRSVar::kInt);
}

}  // namespace
}  // namespace motiontest
