#include "game/ai/plans/orbitattack.h"

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace orbitattack_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

TEST(OrbitAttack, EveryStartJoinsTheOrbitOneStepAtATime)
{
    // Target at the origin heading +z. Top speed 400 and turn rate 1 give a turn radius of 400,
    // below radii + 2000, so the orbit's radius is 2020; each command lies about one step (4)
    // away: where one construction hands over to the next, the ship stands a hair off the new path.
    const double r0 = 2020.0;
    struct Case {
        const char* what;
        RVector start;
        RVector heading;
    };
    const Case cases[] = {
        {"inside, in the middle plane", RVector(500, 0, 0), RVector(0, 0, 1)},
        {"inside, above the plane", RVector(300, 400, 800), RVector(1, 0, 0)},
        {"inside, below the plane", RVector(-300, 0, -900), RVector(0, 1, 0)},
        {"on the axis", RVector(0, 0, 600), RVector(0.6, 0, 0.8)},
        {"on the orbit", RVector(r0, 0, 0), RVector(0, 0, 1)},
        {"just outside", RVector(2600, 0, 300), RVector(0, 0, 1)},
        {"far off", RVector(9000, 0, 4000), RVector(-1, 0, 0)},
        {"far, high above", RVector(2500, 0, 6000), RVector(0, 0, -1)},
    };
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, c.start);
        PlaceShipFacing(own, nullptr, c.start, RVector::Normalized(c.heading));
        Ship* target = MakeShip(world, "Target", 2, RVector());
        UpCommand out;
        FastOrbitAttackProcess process(NewObjectCell(target), out.position, out.up, out.facing);
        double longest = 0.0;
        for (int i = 0; i < 12000; ++i) {
            ASSERT_EQ(StepOn(own, process), RProcess::RUNNING);
            const RVector p = VectorOf(out.position);
            const RVector f = VectorOf(out.facing);
            ASSERT_TRUE(IsFinite(p) && IsFinite(f) && IsFinite(VectorOf(out.up))) << c.what << " step " << i;
            longest = std::max(longest, Distance(p, ShipPosition(own)));
            PlaceShipFacing(own, nullptr, p, RVector::Length(f) > 0.0 ? f : ShipAxisZ(own));
        }
        EXPECT_LT(longest, 4.1) << c.what;
        const RVector p = ShipPosition(own);
        EXPECT_NEAR(std::hypot(p.x, p.y), r0, 2.0) << c.what;
        EXPECT_NEAR(p.z, 0.0, 2.0) << c.what;
        // Rolled so one broadside faces the target: the up axis is square to the line to it.
        EXPECT_NEAR(RVector::Dot(VectorOf(out.up), RVector::Normalized(RVector::Negated(p))), 0.0, 1e-6) << c.what;
    }
}

TEST(OrbitAttack, BroadsideGoesToTheStrongerSide)
{
    // Guns per arc (fore, aft, port, starboard), shields switched off on both sides or absent.
    struct Case {
        const char* what;
        int port;
        int starboard;
        bool shieldsDown;
        int side;
    };
    const Case cases[] = {{"equal, no shields", 1, 1, false, 1},
                          {"equal, both shields down", 2, 2, true, 1},
                          {"port stronger", 2, 1, true, 2},
                          {"starboard stronger", 1, 3, false, 1},
                          {"unarmed", 0, 0, false, 1}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        if (c.port + c.starboard > 0) {
            arcguns::GiveArcGuns(own, 0, {0, 0, c.port, c.starboard}, 10.0f);
        }
        if (c.shieldsDown) {
            arcguns::GiveShieldFacing(own, 2, 1.0f);
            arcguns::GiveShieldFacing(own, 3, 1.0f);
        }
        EXPECT_EQ(ChooseOrbitSide(own), c.side) << c.what;
    }
}

TEST(OrbitAttack, PlanNeedsWorkingImpulseEngines)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* target = MakeShip(world, "Target", 2, RVector(0, 0, 5000));
    FastOrbitAttackPlan plan(GetShipAI(own), target);
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kVeto);
    arcguns::RepairImpulse(own);
    // No generator: whatever the fight needs is at least what is available.
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kChoose);
    EXPECT_STREQ(plan.Name(), "FastOrbitAttackPlan");
}

}  // namespace

}  // namespace orbitattack_test
