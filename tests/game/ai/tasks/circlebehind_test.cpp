#include "game/ai/tasks/circlebehind.h"

#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/orbitattack.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace circlebehind_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;
constexpr double kPi = 3.14159265358979323846;

TEST(CircleBehind, PointBehindFollowsTheEnemysTrack)
{
    // Enemy at the origin heading +z, spacing 3000; spin about +y turns it toward -x... the
    // track radius is speed / spin, never below 3000 / (0.11 pi) (about 8681).
    const double floor = 3000.0 / (0.11 * kPi);
    struct Case {
        const char* what;
        double spin;
        double speed;
        double track;  // 0: straight
    };
    const Case cases[] = {{"straight", 0.0, 300.0, 0.0},
                          {"slow turn", 0.01, 50.0, floor},
                          {"fast turn at speed", 0.02, 400.0, 20000.0}};
    for (const Case& c : cases) {
        RVector pb;
        RVector fb;
        PointBehindOnTrack(RVector(), RVector(0, 0, 1), RVector(0, c.spin, 0), c.speed, 3000.0, pb, fb);
        if (c.track == 0.0) {
            ExpectNear(pb, RVector(0, 0, -3000), 1e-9);
            ExpectNear(fb, RVector(0, 0, 1), 1e-12);
            continue;
        }
        // An arc of 3000 back on the circle: the chord and the heading change match its angle.
        const double theta = 3000.0 / c.track;
        EXPECT_NEAR(RVector::Length(pb), 2.0 * c.track * std::sin(theta / 2.0), 1e-6) << c.what;
        EXPECT_NEAR(std::acos(fb.z), theta, 1e-9) << c.what;
        // Both lie on the inside of the turn (spin +y carries +z toward +x).
        EXPECT_GT(pb.x, 0.0) << c.what;
        EXPECT_LT(fb.x, 0.0) << c.what;
        EXPECT_LT(pb.z, 0.0) << c.what;
    }
}

TEST(CircleBehind, ShipEndsOnTheTailOfAStraightFlyer)
{
    // Radii 20: spacing 3020. From ahead, abeam, behind and close behind, the ship settles within
    // half a turning radius (400 / sqrt 2 / 2) of the point 3020 behind, 3020 from the enemy,
    // heading the enemy's way.
    const RVector starts[] = {RVector(0, 0, 3000), RVector(4000, 0, 0), RVector(500, 0, -6000),
                              RVector(0, 0, -2000)};
    for (const RVector& start : starts) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, start);
        Ship* enemy = MakeShip(world, "Enemy", 2, RVector());
        UpCommand out;
        CircleBehindEnemy process(NewObjectCell(enemy), out.position, out.up, out.facing);
        for (int i = 0; i < 20000; ++i) {
            ASSERT_EQ(StepOn(own, process), RProcess::RUNNING);
            ASSERT_TRUE(IsFinite(VectorOf(out.position)) && IsFinite(VectorOf(out.facing)))
                << start.x << " " << start.z << " step " << i;
            PlaceShipFacing(own, nullptr, VectorOf(out.position), VectorOf(out.facing));
        }
        ExpectNear(VectorOf(out.up), RVector(), 0.0);
        EXPECT_LT(Distance(ShipPosition(own), RVector(0, 0, -3020)), 141.0) << start.x << " " << start.z;
        EXPECT_NEAR(Distance(ShipPosition(own), RVector()), 3020.0, 5.0) << start.x << " " << start.z;
        EXPECT_GT(ShipAxisZ(own).z, 0.99) << start.x << " " << start.z;
        EXPECT_EQ(IsBehindAndFacing(GetShipAI(own), enemy), 1);
    }
}

TEST(CircleBehind, CloakedShipDropsItsCloakOnlyWithinReach)
{
    // Behind the enemy and facing it, cloaked, guns reaching 5000: uncloaks at 3000, not at 8000.
    struct Case {
        double behind;
        bool uncloaks;
    };
    const Case cases[] = {{3000.0, true}, {8000.0, false}};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector(0, 0, -c.behind));
        arcguns::GiveArcGuns(own, 0, {1, 0, 0, 0}, 10.0f, 5000.0f);
        own->flags |= kShipCloaked;
        Ship* enemy = MakeShip(world, "Enemy", 2, RVector());
        RShipAI* agent = GetShipAI(own);
        UpCommand out;
        CircleBehindEnemy process(NewObjectCell(enemy), out.position, out.up, out.facing);
        StepOn(own, process);
        EXPECT_EQ((agent->flags & RShipAI::kUncloakRequested) != 0, c.uncloaks) << c.behind;
    }
}

TEST(CircleBehind, PlanIsOfferedWhileTheImpulseEnginesWork)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 5000));
    // At the turning circle's very centre (radius 400 / sqrt 2 beside the point behind) the
    // outputs stay finite.
    {
        const double rc = 400.0 / 1.414213562;
        Ship* centred = MakeShip(world, "Centred", 1, RVector(rc, 0, 5000.0 - 3020.0));
        UpCommand out;
        CircleBehindEnemy process(NewObjectCell(enemy), out.position, out.up, out.facing);
        EXPECT_EQ(StepOn(centred, process), RProcess::RUNNING);
        EXPECT_TRUE(IsFinite(VectorOf(out.position)) && IsFinite(VectorOf(out.facing)));
    }
    CircleBehindEnemyPlan plan(GetShipAI(own), enemy);
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kVeto);
    arcguns::RepairImpulse(own);
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kChoose);
    EXPECT_STREQ(plan.Name(), "CircleBehindEnemyPlan");
}

}  // namespace

}  // namespace circlebehind_test
