#include "game/ai/plans/retreat.h"

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ship/resource.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace retreat_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

TEST(Retreat, RetreatsAreOfferedWithinTheirDistancesWhileImpulseWorks)
{
    // Both radii 20; the target's longest weapon reaches 3000: the simple retreat is offered up to
    // 20 + 8000 + 2000, the polar one up to 20 + 4000.
    struct Case {
        double distance;
        bool impulse;
        int simple;
        int polar;
    };
    const Case cases[] = {{4020.0, true, RPlan::kChoose, RPlan::kChoose},
                          {4021.0, true, RPlan::kChoose, RPlan::kVeto},
                          {10020.0, true, RPlan::kChoose, RPlan::kVeto},
                          {10021.0, true, RPlan::kVeto, RPlan::kVeto},
                          {1000.0, false, RPlan::kVeto, RPlan::kVeto}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        arcguns::RepairImpulse(own);
        Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, c.distance));
        arcguns::GiveArcGuns(target, 0, {1, 0, 0, 0}, 5.0f, 3000.0f);
        if (!c.impulse) {
            own->impulse->flags |= kResDestroyed;
        }
        RShipAI* agent = GetShipAI(own);
        SimpleRetreatPlan simple(agent, target);
        PolarRetreatPlan polar(agent, target);
        EXPECT_EQ(simple.VetoMandateOrChooseStatus(), c.simple) << c.distance;
        EXPECT_EQ(polar.VetoMandateOrChooseStatus(), c.polar) << c.distance;
    }
}

TEST(Retreat, SimpleRetreatRunsStraightAwayAndAHeavyShipIgnoresTheTargetInItsWay)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    arcguns::RepairImpulse(own);
    PlaceShipFacing(own, nullptr, RVector(), RVector(0, 0, -1));
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 25));
    own->mass = 1000.0f;
    Command out;
    SimpleRetreatProcess run(NewObjectCell(target), out.position, out.facing);
    EXPECT_EQ(StepOn(own, run), RProcess::RUNNING);
    ExpectNear(out.Facing(), RVector(0, 0, -1), 1e-9);
    ExpectNear(out.Position(), RVector(0, 0, -400.0 * kDt), 1e-9);
}

TEST(Retreat, PolarRetreatSwingsOntoTheTargetsAxisAndOutAlongIt)
{
    // The target at the origin faces +z; radii 20 put P0 at (0, 0, -20) on the ship's side... or
    // (0, 0, 20) when the ship is behind. The ship starts ahead of the target.
    struct Case {
        const char* what;
        RVector at;
    };
    const Case cases[] = {{"on the axis", RVector(0, 0, 500)}, {"abeam", RVector(300, 0, 0)},
                          {"ahead and aside", RVector(300, 0, 800)}, {"at the centre", RVector()}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, c.at);
        arcguns::RepairImpulse(own);
        Ship* target = MakeShip(world, "Target", 2, RVector());
        UpCommand out;
        PolarRetreatProcess run(NewObjectCell(target), out.position, out.up, out.facing);
        for (int i = 0; i < 600; ++i) {
            ASSERT_EQ(StepOn(own, run), RProcess::RUNNING);
            const RVector next = VectorOf(out.position);
            ASSERT_TRUE(IsFinite(next) && IsFinite(VectorOf(out.facing))) << c.what;
            PlaceShipFacing(own, nullptr, next, VectorOf(out.facing));
        }
        ExpectNear(VectorOf(out.up), RVector(), 0.0);
        // After six seconds the ship runs out along the axis, away from the target.
        const RVector p = motiontest::Position(own);
        EXPECT_GT(std::fabs(p.z), 1500.0) << c.what;
        EXPECT_LT(std::hypot(p.x, p.y), 0.2 * std::fabs(p.z)) << c.what;
    }
    // On the axis the aim lies one step straight out: the first command is along +z.
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector(0, 0, 500));
    arcguns::RepairImpulse(own);
    Ship* target = MakeShip(world, "Target", 2, RVector());
    UpCommand out;
    PolarRetreatProcess run(NewObjectCell(target), out.position, out.up, out.facing);
    StepOn(own, run);
    ExpectNear(VectorOf(out.position), RVector(0, 0, 500.0 + 400.0 * kDt), 1e-9);
}

TEST(Retreat, AShipAlreadyWantingToCloakIsNotAskedAgain)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    arcguns::RepairImpulse(own);
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 20000));
    RShipAI* agent = GetShipAI(own);
    Command out;
    SimpleRetreatProcess run(NewObjectCell(target), out.position, out.facing);
    // Clear of the unarmed target, the retreat asks for the cloak (dropping a wish to uncloak).
    agent->flags |= RShipAI::kUncloakRequested;
    StepOn(own, run);
    EXPECT_NE(agent->flags & RShipAI::kCloakRequested, 0u);
    EXPECT_EQ(agent->flags & RShipAI::kUncloakRequested, 0u);
    // Wanting it already, the request is not made again: the other wish is left alone.
    agent->flags |= RShipAI::kUncloakRequested;
    StepOn(own, run);
    EXPECT_NE(agent->flags & RShipAI::kUncloakRequested, 0u);
}

}  // namespace

}  // namespace retreat_test
