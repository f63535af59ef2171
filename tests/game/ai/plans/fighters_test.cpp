/*
 * Tests how a carrier finds a free launch location, sends its fighters out and takes them back
 * aboard. The search and the launch speed are checked from tables. The rest runs in a simulated
 * world: launchFighter or retrieveFighter gives the fighter's AI a plan, world.Step flies it, and
 * flag bits, distances and the root plan's name show how far it has got. The fighter list and
 * launch points belong to the test, and the carrier only points at them, so they are detached
 * before the world is torn down.
 */
#include "game/ai/plans/fighters.h"

#include <cmath>
#include <memory>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ship/ship.h"
#include "tests/game/ai/plans/plan_tree.h"
#include "tests/game/ai/tasks/arc_guns.h"
#include "tests/game/ai/tasks/task_world.h"

namespace {

using namespace tasktest;

constexpr uint32_t kAboard = 0x400000;
constexpr uint32_t kLaunching = 0x40000000;

TEST(FighterCarrier, LaunchLocationsAreSearchedFromTheFightersOwnNumberSkippingHiddenParts)
{
    aiworld::World world;
    Ship* carrier = MakeShip(world, "Carrier", 1, RVector());
    Ship* a = MakeShip(world, "A", 1, RVector(0, 100, 0));
    Ship* b = MakeShip(world, "B", 1, RVector(0, 200, 0));
    Ship* c = MakeShip(world, "C", 1, RVector(0, 300, 0));
    Ship* fighters[] = {a, b, c};
    carrier->fighters = fighters;
    carrier->fighterCount = 3;
    Object3D* shown = objNew();
    Object3D* hidden = objNew();
    hidden->flags |= 0x1;
    FighterPoint points[3] = {};
    points[0].part = shown;
    points[1].part = hidden;
    points[2].part = shown;
    carrier->fighterPoints = points;
    struct Case {
        int fighter;
        int pointCount;
        int location;
    };
    // Points 0 and 2 are shown and point 1 is hidden. Fighter 1 with two points starts at the
    // hidden one and wraps to 0. With no points, or a fighter number outside 0 to 2, the answer is
    // -1.
    const Case cases[] = {
        {0, 3, 0}, {1, 3, 2},  // its own is hidden: the next
        {2, 3, 2}, {2, 2, 0},  // wraps round past the hidden one
        {1, 2, 0}, {0, 0, -1}, {3, 3, -1}, {-1, 3, -1},
    };
    for (const Case& k : cases) {
        carrier->fighterPointCount = k.pointCount;
        EXPECT_EQ(FindLaunchLocation(carrier, k.fighter), k.location) << k.fighter << " of " << k.pointCount;
    }
    EXPECT_EQ(FindLaunchLocation(nullptr, 0), -1);
    // The local arrays die before the world, which was declared first, so the carrier must let go
    // of them here.
    carrier->fighters = nullptr;
    carrier->fighterCount = 0;
    carrier->fighterPoints = nullptr;
    carrier->fighterPointCount = 0;
    objFree(shown);
    objFree(hidden);
}

TEST(FighterCarrier, TheLaunchSpeedIsAQuarterOfTheCarriersAtLeast500)
{
    // A quarter of 4000 is 1000. A quarter of 1000 is only 250, so the floor of 500 applies, and
    // 2000 is the speed at which the two meet.
    const double cases[][2] = {{1000.0, 500.0}, {2000.0, 500.0}, {4000.0, 1000.0}, {0.0, 500.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(FighterLaunchSpeed(c[0]), c[1]) << c[0];
    }
}

// A carrier with one launch location ahead of its centre and two stowed fighters.
class Carrier : public ::testing::Test {
protected:
    Carrier() : world(1.0 / 30.0)
    {
        aiworld::World::MakeEnemies(1, 2);
        carrier = MakeShip(world, "Carrier", 1, RVector());
        carrier->radius = 100.0f;
        enemy = MakeShip(world, "Enemy", 2, RVector(0, 0, 30000));
        for (int i = 0; i < 2; ++i) {
            fighters[i] = MakeShip(world, i == 0 ? "Wasp" : "Hornet", 1, RVector());
            arcguns::RepairImpulse(fighters[i]);
            // A stowed fighter carries this bit until its launch really starts, which may be later
            // than the launchFighter call.
            fighters[i]->flags |= kAboard;
        }
        // At 120 the point lies outside the carrier's radius of 100, and fighters leave it along
        // +z.
        point.start[2] = 120.0f;
        point.direction[2] = 1.0f;
        carrier->fighters = fighters;
        carrier->fighterCount = 2;
        carrier->fighterPoints = &point;
        carrier->fighterPointCount = 1;
        // The clock past the launch interval of a location never used.
        world.Step(100);
    }
    // Members are destroyed in reverse order, so the launch point and the fighter array go before
    // the world. Without this the carrier would hold dangling pointers while the world cleans up.
    ~Carrier() override
    {
        carrier->fighters = nullptr;
        carrier->fighterCount = 0;
        carrier->fighterPoints = nullptr;
        carrier->fighterPointCount = 0;
    }

    aiworld::World world;
    Ship* carrier;
    Ship* enemy;
    Ship* fighters[2] = {};
    FighterPoint point = {};
};

TEST_F(Carrier, FightersLeaveOneLocationThreeSecondsApartAndThenFlyTheirOrders)
{
    launchFighter(carrier, 0, 0, enemy);
    launchFighter(carrier, 1, 0, carrier);  // an attack on the carrier itself: form up instead
    world.Step(2);
    EXPECT_EQ(fighters[0]->flags & kAboard, 0u);
    EXPECT_NE(fighters[0]->flags & kLaunching, 0u);
    EXPECT_NE(fighters[1]->flags & kAboard, 0u) << "the location is busy";
    // At 1/30 s a frame this makes 62 frames, about 2.1 s, which is still inside the three-second
    // gap. The next 60 frames bring it to about 4.1 s, and the second fighter is out.
    world.Step(60);
    EXPECT_NE(fighters[1]->flags & kAboard, 0u);
    world.Step(60);
    EXPECT_EQ(fighters[1]->flags & kAboard, 0u);
    world.Step(120);
    EXPECT_EQ(world.Failure(), "");
    // Once the launching bit is gone, the fighter must be clear of the carrier: farther than 150,
    // one and a half of its radii, plus the fighter's own radius.
    for (Ship* f : fighters) {
        EXPECT_EQ(f->flags & kLaunching, 0u) << f->name;
        EXPECT_GT(ShipCentreDistance(f, carrier), 1.5 * carrier->radius + f->radius) << f->name;
    }
    // Both fighters were launched with order 0. Only the target differs, and that decides between
    // attacking and forming up.
    EXPECT_STREQ(fighters[0]->ai->RootPlanName(), "FightPlan");
    EXPECT_EQ(fighters[0]->ai->target, enemy);
    EXPECT_STREQ(fighters[1]->ai->RootPlanName(), "FollowAsWingmanPlan");
}

TEST_F(Carrier, ARetrievedFighterFliesBackAboardAndItsAIGoesOff)
{
    launchFighter(carrier, 0, 4, nullptr);
    world.Step(90);
    // The recall is worth testing only on a fighter in open flight, so the test stops here if 90
    // frames (3 s) were not enough to get it clear.
    ASSERT_EQ(fighters[0]->flags & (kAboard | kLaunching), 0u);
    retrieveFighter(carrier, 0);
    EXPECT_STREQ(fighters[0]->ai->RootPlanName(), "FighterRetrievalPlan");
    world.Step(600);
    EXPECT_EQ(world.Failure(), "");
    // Back aboard, a fighter has both bits set, while one on its way out has only the launching
    // bit. Code that tells the two apart must therefore look at both.
    EXPECT_NE(fighters[0]->flags & kAboard, 0u);
    EXPECT_NE(fighters[0]->flags & kLaunching, 0u);
    // Clearing these bits is the work of TurnShipAIOff, which follows the flight in the plan's
    // sequence.
    EXPECT_EQ(fighters[0]->aiFlags & (kShipAIOn | kShipAIFlies), 0u);
    // Aboard, it ignores another recall; out of locations, a recall turns into waiting in formation.
    retrieveFighter(carrier, 0);
    EXPECT_STREQ(fighters[0]->ai->RootPlanName(), "FighterRetrievalPlan");
}

using FighterPlans = Carrier;

TEST_F(FighterPlans, TheTreesCarryTheCarrierOrderAndNumber)
{
    RShipAI* agent = GetShipAI(fighters[1]);
    // The order is 2 and the fighter number is 1, so mixing up the two inputs would show in the
    // slot checks below.
    FighterLaunchPlan launch(agent, carrier, 2, enemy, 1);
    FighterRetrievalPlan retrieval(agent, carrier, 1);
    EXPECT_EQ(plantree::Tree(launch), "RDisabling(FighterLaunchProcess, RUpdateShipCoordsX)");
    EXPECT_EQ(plantree::Tree(retrieval),
              "RSequential(RDisabling(FighterRetrievalProcess, RUpdateShipCoords, PowerManagementWhileFlyingAwayFrom), "
              "TurnShipAIOff)");
    // CreateProcess hands over a new process tree that the caller must delete. The pointers found
    // inside it are good only as long as this one lives.
    std::unique_ptr<RProcess> a(launch.CreateProcess());
    RProcess* launching = plantree::Find(a.get(), "FighterLaunchProcess");
    EXPECT_EQ(launching->Inputs()->Slot(0)->value.p, carrier);
    EXPECT_DOUBLE_EQ(plantree::InputOf(a.get(), "FighterLaunchProcess", 1), 2.0);
    EXPECT_EQ(launching->Inputs()->Slot(2)->value.p, enemy);
    EXPECT_DOUBLE_EQ(plantree::InputOf(a.get(), "FighterLaunchProcess", 3), 1.0);
    std::unique_ptr<RProcess> b(retrieval.CreateProcess());
    EXPECT_DOUBLE_EQ(plantree::InputOf(b.get(), "FighterRetrievalProcess", 1), 1.0);
    EXPECT_DOUBLE_EQ(plantree::InputOf(b.get(), "RUpdateShipCoords", 3), 3.0);
    EXPECT_EQ(plantree::Find(b.get(), "PowerManagementWhileFlyingAwayFrom")->Inputs()->Slot(0)->value.p, enemy)
        << "the nearest enemy when the plan expands";
}

TEST_F(FighterPlans, AFighterLeavingACarrierThatIsDestroyedTakesItsOrderAtOnce)
{
    launchFighter(carrier, 0, 4, nullptr);
    world.Step(2);
    ASSERT_NE(fighters[0]->flags & kLaunching, 0u);
    // The bit is up for just two frames, long enough for the launch to notice it. The fighter then
    // drops its launching bit and goes straight to its order, here order 4, which is to follow as
    // a wingman.
    carrier->flags |= kShipDestroyed;
    world.Step(2);
    carrier->flags &= ~kShipDestroyed;
    EXPECT_EQ(fighters[0]->flags & kLaunching, 0u);
    EXPECT_STREQ(fighters[0]->ai->RootPlanName(), "FollowAsWingmanPlan");
    EXPECT_EQ(world.Failure(), "");
}

}  // namespace
