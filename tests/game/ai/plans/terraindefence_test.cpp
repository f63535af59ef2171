/*
 * Tests the order to defend a terrain and the switching between loiter and attack plans that
 * follows from it. A guard is placed in the belt and given the order, the world is stepped, and
 * the planner's root shows which mode is in force. Ranges count from the spot at z = 55000. Tests
 * with several cases keep one world, so ships of a finished case are moved to system 1.
 */
#include "game/ai/plans/terraindefence.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "tests/game/ai/tasks/steer_world.h"
#include "tests/game/ai/tasks/terrain_world.h"

namespace {

// The belt of the terrain world (50000 to 60000 about Vesta) defended toward +z: its spot is
// (0, 0, 55000).
class TerrainDefence : public terrainworld::TerrainWorld {
protected:
    void SetUp() override
    {
        TerrainWorld::SetUp();
        aiworld::World::MakeEnemies(1, 2);
    }
    Ship* Guard()
    {
        steertest::FlyerFigures f;
        f.speed = 600.0;
        f.thrust = 300.0;
        Ship* ship = steertest::MakeFlyer(world_, "Guard", {0, 0, 55000}, {1, 0, 0}, 0.0, f);
        // The planet is in system 0 and the loiter fails in any other, so the guard must be put
        // there too.
        for (int i = 0; i < 3; ++i) {
            ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
        }
        return ship;
    }
    // Defends the belt: 20000 to start, 25000 to break off.
    RShipAI* Defend(Ship* guard)
    {
        RShipAI* agent = GetShipAI(guard);
        // An ASSERT cannot be used here, as it needs a function returning void.
        EXPECT_EQ(OrderDefendTerrain(agent, "VestaBelt", 20000.0, 25000.0, {0, 0, 1}), 1);
        return agent;
    }
    // The name is null when there is no root, and a std::string cannot be built from null.
    std::string Root(RShipAI* agent) { return agent->RootPlanName() != nullptr ? agent->RootPlanName() : ""; }
};

// A break-off nearer than the start would end an attack as it began, so an order with 20000 and
// 15000 must yield 21000. An unknown terrain name returns 0 and leaves a message.
TEST_F(TerrainDefence, TheOrderKeepsTheBreakOffBeyondTheStart)
{
    RShipAI* agent = GetShipAI(Guard());
    ASSERT_EQ(OrderDefendTerrain(agent, "VestaBelt", 20000.0, 15000.0, {0, 0, 1}), 1);
    world_.Step(1);
    const auto* plan = dynamic_cast<const DefendAsteroidBeltLoiterPlan*>(agent->Planner()->Root());
    ASSERT_NE(plan, nullptr) << Root(agent);
    EXPECT_DOUBLE_EQ(plan->breakOff, 21000.0);
    EXPECT_EQ(OrderDefendTerrain(agent, "Nowhere", 20000.0, 25000.0, {0, 0, 1}), 0);
    EXPECT_NE(testdebug::text.find("Terrain Nowhere not found - DefendTerrain command for Guard ignored.\n"),
              std::string::npos);
}

// The limit is strict: 75000 - 55000 = 20000 leaves the guard loitering, while 74999 gives 19999
// and an attack.
TEST_F(TerrainDefence, AHostileShipWithinTheStartDistanceOfTheSpotIsAttacked)
{
    struct Case {
        const char* what;
        double z;  // the intruder on the line through the spot
        bool attacked;
    };
    const Case cases[] = {
        {"exactly at the start distance", 75000.0, false},
        {"just inside it", 74999.0, true},
    };
    for (const Case& c : cases) {
        Ship* guard = Guard();
        Ship* intruder = Add("Intruder", 100.0f, {0, 0, c.z}, 2);
        RShipAI* agent = Defend(guard);
        world_.Step(3);
        EXPECT_EQ(Root(agent), c.attacked ? "DefendTerrainAttackPlan" : "DefendAsteroidBeltLoiterPlan") << c.what;
        EXPECT_EQ(world_.Failure(), "") << c.what;
        if (c.attacked) {
            EXPECT_EQ(agent->target, intruder) << c.what;
        }
        guard->system[0] = intruder->system[0] = 1;  // out of the way of the next case
    }
}

// At z = 200000 the holder is 145000 from the spot, far past both distances. The guard must loiter
// at first, so that the attack can only come from the hold.
TEST_F(TerrainDefence, AHostileTractorerIsAttackedFromAnyDistance)
{
    Ship* guard = Guard();
    Ship* holder = Add("Holder", 100.0f, {0, 0, 200000}, 2);
    RShipAI* agent = Defend(guard);
    world_.Step(2);
    EXPECT_EQ(Root(agent), "DefendAsteroidBeltLoiterPlan");
    // The hold is set by hand at both ends, without a beam, and is cleared the same way at the
    // end.
    guard->tractoredBy = holder;
    holder->tractorTarget = guard;
    world_.Step(2);
    EXPECT_EQ(Root(agent), "DefendTerrainAttackPlan");
    EXPECT_EQ(agent->target, holder);
    // While it holds the ship the attack goes on, wherever it is.
    world_.Step(30);
    EXPECT_EQ(Root(agent), "DefendTerrainAttackPlan");
    guard->tractoredBy = nullptr;
    holder->tractorTarget = nullptr;
}

// The gap between start and break-off keeps the guard from flipping between plans. The intruder is
// attacked at 15000 from the spot, still fought at 24000, and let go at 25001.
TEST_F(TerrainDefence, TheDefenderGoesBackToLoiteringWhenTheEnemyLeavesOrDies)
{
    struct Case {
        const char* what;
        void (*away)(Ship* intruder);
    };
    const Case cases[] = {
        {"beyond the break-off distance", [](Ship* s) { s->model->position = Vec3{0.0f, 0.0f, 80001.0f}; }},
        {"made a hulk", [](Ship* s) { s->flags2 |= kShip2Hulk; }},
    };
    for (const Case& c : cases) {
        Ship* guard = Guard();
        Ship* intruder = Add("Intruder", 100.0f, {0, 0, 70000}, 2);
        RShipAI* agent = Defend(guard);
        world_.Step(3);
        ASSERT_EQ(Root(agent), "DefendTerrainAttackPlan") << c.what;
        // Within the break-off distance (though beyond the start) the fight goes on.
        intruder->model->position = Vec3{0.0f, 0.0f, 79000.0f};
        world_.Step(30);
        EXPECT_EQ(Root(agent), "DefendTerrainAttackPlan") << c.what;
        // The hulk stays inside the break-off distance, so its flag is what ends the attack.
        c.away(intruder);
        world_.Step(3);
        EXPECT_EQ(Root(agent), "DefendAsteroidBeltLoiterPlan") << c.what;
        EXPECT_EQ(world_.Failure(), "") << c.what;
        guard->system[0] = 1;
        intruder->system[0] = 1;
    }
}

TEST_F(TerrainDefence, ALoiterPlanForAnotherSystemsTerrainEndsAtOnce)
{
    // In the planet's system the loiter runs on; with the planet elsewhere its loiter process fails
    // at once, ending the plan in every step (the planner enters the root anew each time).
    struct Case {
        const char* what;
        int planetSystem;
        bool endsEachStep;
    };
    const Case cases[] = {{"the planet's system", 0, false}, {"another system", 3, true}};
    for (const Case& c : cases) {
        Ship* guard = Guard();
        RShipAI* agent = Defend(guard);
        // Changed after the order was accepted, so it is the loiter process that meets the
        // mismatch.
        planet_->system[0] = c.planetSystem;
        world_.Step(3);
        const RPlan* root = agent->Planner()->Root();
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(root->TimesEntered() >= 3, c.endsEachStep) << c.what << " " << root->TimesEntered();
        EXPECT_EQ(world_.Failure(), "") << c.what;
        guard->system[0] = 1;
    }
}

}  // namespace
