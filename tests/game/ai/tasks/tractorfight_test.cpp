#include "game/ai/tasks/tractorfight.h"

#include "game/ai/tasks/readyvalue.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace tractorfight_test {

namespace {

using namespace tasktest;

constexpr double kDt = 0.01;

TEST(TractorFight, ReadyValueCountsReadyMountsInTheArcOnly)
{
    aiworld::World world(kDt);
    Ship* ship = MakeShip(world, "Own", 1, RVector());
    arcguns::GiveArcGuns(ship, 0, {2, 1, 0, 3}, 5.0f);
    // Ready mounts each give the bank's strength over the 10 s horizon.
    EXPECT_DOUBLE_EQ(ShipReadyValue(ship, 0), 10.0);
    EXPECT_DOUBLE_EQ(ShipReadyValue(ship, 1), 5.0);
    EXPECT_DOUBLE_EQ(ShipReadyValue(ship, 2), 0.0);
    EXPECT_DOUBLE_EQ(ShipReadyValue(ship, 3), 15.0);
    EXPECT_DOUBLE_EQ(ShipReadyValue(ship, 4), 0.0);
    // Out of range, the fire potential is nothing.
    EXPECT_DOUBLE_EQ(ArcFirePotential(ship, 3, 10000.0), 15.0);
    EXPECT_DOUBLE_EQ(ArcFirePotential(ship, 3, 10000.5), 0.0);
    // A gun that cannot fire is skipped without counting toward the bank's limit.
    ship->banks[0].shotsMax = 1;
    ship->banks[0].mounts[0].resource->flags &= ~kResOnline;
    EXPECT_DOUBLE_EQ(ShipReadyValue(ship, 0), 5.0);
}

TEST(TractorFight, SideGoesToTheBestWeightedFirepowerWithTiesToTheEarlier)
{
    struct Case {
        const char* what;
        int mounts[4];       // fore, aft, port, starboard
        float shields[4];    // efficiency of fore, aft, port, starboard facings; < 0: none
        int side;
    };
    const Case cases[] = {
        {"unarmed: fore", {0, 0, 0, 0}, {-1, -1, -1, -1}, RTractorFight1::kFore},
        {"fore and aft equal: fore", {2, 2, 0, 0}, {-1, -1, -1, -1}, RTractorFight1::kFore},
        {"fore and port equal: fore", {2, 0, 2, 0}, {-1, -1, -1, -1}, RTractorFight1::kFore},
        {"no shields: raw firepower", {1, 0, 0, 2}, {-1, -1, -1, -1}, RTractorFight1::kStarboard},
        {"port strictly best", {1, 1, 3, 2}, {-1, -1, -1, -1}, RTractorFight1::kPort},
        // Two aft guns behind a full shield beat three fore guns behind none: 2 x 1 > 3 x 0.2.
        {"shield weight", {3, 2, 0, 0}, {-1, 1.0f, -1, -1}, RTractorFight1::kAft},
    };
    constexpr int kFacingOfArc[4] = {0, 1, 3, 2};
    for (const Case& c : cases) {
        aiworld::World world(kDt);
        Ship* own = MakeShip(world, "Own", 1, RVector());
        Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 20000));
        arcguns::GiveArcGuns(own, 0, c.mounts, 5.0f);
        for (int arc = 0; arc < 4; ++arc) {
            if (c.shields[arc] >= 0.0f) {
                arcguns::GiveShieldFacing(own, kFacingOfArc[arc], c.shields[arc]);
            }
        }
        UpCommand out;
        RTractorFight1 fight(NewObjectCell(enemy), out.position, out.up, out.facing);
        EXPECT_EQ(StepOn(own, fight), RProcess::RUNNING) << c.what;
        EXPECT_EQ(fight.Side(), c.side) << c.what;
        EXPECT_TRUE(IsFinite(VectorOf(out.facing))) << c.what;
    }
}

TEST(TractorFight, BroadsidesTurnTheSideAxisToTheEnemyWithAnUpDirection)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 20000));
    arcguns::GiveArcGuns(own, 0, {0, 0, 3, 0}, 5.0f);
    UpCommand out;
    RTractorFight1 fight(NewObjectCell(enemy), out.position, out.up, out.facing);
    StepOn(own, fight);
    ASSERT_EQ(fight.Side(), RTractorFight1::kPort);
    // The port side (local axis 0 along the line from the enemy) faces it: the nose swings to -x
    // or +x, and an up direction is given.
    EXPECT_NEAR(RVector::Length(VectorOf(out.up)), 1.0, 1e-9);
    EXPECT_NEAR(RVector::Dot(VectorOf(out.up), RVector(0, 0, 1)), 0.0, 1e-9);
}

TEST(TractorFight, HoldsTheSideUntilTheTurnTimeAndKeepsItsDistance)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    Ship* enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 3000));
    arcguns::GiveArcGuns(own, 0, {1, 0, 0, 0}, 5.0f);
    UpCommand out;
    RTractorFight1 fight(NewObjectCell(enemy), out.position, out.up, out.facing);
    StepOn(own, fight);
    // No turn needed: the side is held for 2 + 10 s.
    EXPECT_NEAR(fight.Timer(), 12.0, 1e-9);
    // 3000 from the enemy's centre, 2980 from its surface: pushed out to 3500 from its centre.
    ExpectNear(VectorOf(out.position), RVector(0, 0, -500), 1e-6);
    // Held in a tractor beam the ship stays where it is.
    own->tractoredBy = enemy;
    StepOn(own, fight);
    ExpectNear(VectorOf(out.position), RVector(), 1e-6);
    EXPECT_NEAR(fight.Timer(), 12.0 - kDt, 1e-9);
    own->tractoredBy = nullptr;

    // Without turn acceleration the turn never ends: the first side is held for good.
    for (int axis = 0; axis < 3; ++axis) {
        own->maxAngularAcceleration[axis] = 0.0f;
    }
    RTractorFight1 stuck(NewObjectCell(enemy), NewVectorCell(RVector()), NewVectorCell(RVector()),
                         NewVectorCell(RVector()));
    StepOn(own, stuck);
    EXPECT_GT(stuck.Timer(), 1e29);
}

TEST(TractorFight, WithoutEnemyOrTractoredShipTheFightEnds)
{
    aiworld::World world(kDt);
    Ship* own = MakeShip(world, "Own", 1, RVector());
    UpCommand out;
    RTractorFight1 fight(NewObjectCell(nullptr), out.position, out.up, out.facing);
    EXPECT_EQ(StepOn(own, fight), RProcess::SUCCEEDED);
    // The ship held in the own beam stands in for a missing enemy.
    Ship* held = MakeShip(world, "Held", 2, RVector(0, 0, 20000));
    own->tractorTarget = held;
    RTractorFight1 onHeld(NewObjectCell(nullptr), out.position, out.up, out.facing);
    EXPECT_EQ(StepOn(own, onHeld), RProcess::RUNNING);
    own->tractorTarget = nullptr;
}

}  // namespace

}  // namespace tractorfight_test
