#include "game/ai/core/rorders_combat.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ai/core/rorders.h"
#include "game/ai/core/rorders_move.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/combatplans.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"
#include "tests/support/debug_capture.h"
#include "zwk/debug.h"

namespace {

class CombatOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        testdebug::text.clear();
        debug_set_output(testdebug::capture);
        ship = world.AddShip("Alpha", 1, RVector(0, 0, 0));
        enemy = world.AddShip("Bravo", 2, RVector(0, 0, 3000));
        aiworld::World::MakeEnemies(1, 2);
        agent = GetShipAI(ship);
    }
    void TearDown() override { debug_set_output(nullptr); }

    const HeldArgumentsPlan* Root() const
    {
        return dynamic_cast<const HeldArgumentsPlan*>(agent->Planner()->Root());
    }
    uint32_t AIBits() const { return ship->aiFlags & (kShipAIOn | kShipAIFlies); }

    aiworld::World world;
    Ship* ship = nullptr;
    Ship* enemy = nullptr;
    RShipAI* agent = nullptr;
};

TEST_F(CombatOrders, AttacksSetStanceAndTargetAndAimAtTheirSystem)
{
    ASSERT_EQ(OrderAttackEngineering(agent, enemy), 1);
    EXPECT_STREQ(Root()->Name(), "FightPlan");
    EXPECT_STREQ(dynamic_cast<const FightPlan*>(Root())->systemName, "Engineering");
    EXPECT_EQ(agent->target, enemy);
    EXPECT_EQ(ship->targetShip, enemy);
    EXPECT_NE(agent->flags & RShipAI::kAttackStance, 0U);
    EXPECT_EQ(AIBits(), kShipAIOn | kShipAIFlies);

    testdebug::text.clear();
    ASSERT_EQ(OrderAttack(agent, nullptr), 1);
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to attack enemies\n", 0), 0U);
    EXPECT_EQ(agent->target, nullptr);
    EXPECT_EQ(Root()->ship, nullptr);

    const RPlan* kept = agent->Planner()->Root();
    EXPECT_EQ(OrderAttack(agent, ship), 0);
    EXPECT_EQ(OrderAttackWarp(agent, nullptr), 0);
    EXPECT_EQ(OrderFollowAndShoot(agent, ship), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);
}

TEST_F(CombatOrders, ArcGunnersLeaveOutTheirArcAndRefuseMixedArcs)
{
    ASSERT_EQ(OrderAllButArcGunner(agent, 0x40), 1);
    EXPECT_STREQ(Root()->Name(), "ShootAtWhatUserTargetedPlan");
    EXPECT_DOUBLE_EQ(Root()->first, 0x1bf);
    EXPECT_EQ(AIBits(), kShipAIOn) << "guns only";
    EXPECT_EQ(testdebug::text.rfind("Alpha ordered to do AllButAftGunning\n", 0), 0U);

    const RPlan* kept = agent->Planner()->Root();
    EXPECT_EQ(OrderAllButArcGunner(agent, 0x30), 0);
    EXPECT_EQ(OrderAllButArcGunner(agent, 0), 0);
    EXPECT_EQ(agent->Planner()->Root(), kept);

    ASSERT_EQ(OrderTailGunner(agent), 1);
    EXPECT_DOUBLE_EQ(Root()->first, 0x5f);
}

TEST_F(CombatOrders, GunnerOrdersOnlySwitchTheModeUnderAHelmsman)
{
    // AI off: the gunner takes the weapons, the helm stays with the player.
    ASSERT_EQ(GunnerFireAtAnyEnemy(ship), 1);
    EXPECT_STREQ(Root()->Name(), "AIGunnerPlan");
    EXPECT_DOUBLE_EQ(Root()->first, 31.0);
    EXPECT_EQ(agent->gunnerMode, 1);
    EXPECT_EQ(AIBits(), kShipAIOn);

    ASSERT_EQ(HelmsmanMaintainCourse(ship), 1);
    const RPlan* helmsman = agent->Planner()->Root();
    EXPECT_EQ(AIBits(), kShipAIOn | kShipAIFlies);
    testdebug::text.clear();
    ASSERT_EQ(GunnerCeaseFire(ship), 1);
    EXPECT_EQ(agent->gunnerMode, 2);
    EXPECT_EQ(agent->Planner()->Root(), helmsman);
    EXPECT_EQ(testdebug::text, "Gunner on Alpha ordered to cease fire\n");
    EXPECT_EQ(GunnerFireAtMyTargetOnly(nullptr), 0);
}

TEST_F(CombatOrders, HelmsmanFollowsOnlyAShipTarget)
{
    EXPECT_EQ(HelmsmanFollowTarget(ship), 0);
    EXPECT_EQ(testdebug::text, "");
    shipSetTarget(ship, enemy, 1);
    ASSERT_EQ(HelmsmanFollowTarget(ship), 1);
    EXPECT_STREQ(Root()->Name(), "HelmsmanFollowTargetPlan");
    EXPECT_EQ(Root()->ship, enemy);

    ASSERT_EQ(OrderShootAt(agent, nullptr), 1);
    EXPECT_STREQ(Root()->Name(), "JustShoot");
    EXPECT_EQ(AIBits(), kShipAIOn);
    EXPECT_EQ(OrderShootAt(agent, ship), 0);
}

TEST_F(CombatOrders, TerrainDefenceBreaksOffAtLeast1000BeyondTheStart)
{
    struct Case {
        double start, breakOff;
        const char* line;
    };
    const Case cases[] = {
        {5000, 5500, "Alpha ordered to defend terrain Ring DStartAttack 5000.000000 DBreakOffAttack 6000.000000\n"},
        {8000, 3000, "Alpha ordered to defend terrain Ring DStartAttack 8000.000000 DBreakOffAttack 9000.000000\n"},
        {2000, 7000, "Alpha ordered to defend terrain Ring DStartAttack 2000.000000 DBreakOffAttack 7000.000000\n"},
    };
    ASSERT_EQ(OrderStop(agent), 1);
    const RPlan* kept = agent->Planner()->Root();
    for (const Case& c : cases) {
        testdebug::text.clear();
        // No system holds a body of that name: refused after the line.
        EXPECT_EQ(OrderDefendTerrain(agent, "Ring", c.start, c.breakOff, RVector()), 0);
        EXPECT_EQ(testdebug::text,
                  std::string(c.line) + "Terrain Ring not found - DefendTerrain command for Alpha ignored.\n");
    }
    EXPECT_EQ(agent->Planner()->Root(), kept);

    ASSERT_EQ(OrderDefendShip(agent, enemy), 1);
    EXPECT_STREQ(Root()->Name(), "DefendTargetPlan");
    EXPECT_DOUBLE_EQ(Root()->second, 40000.0);
    EXPECT_EQ(OrderDefendShip(agent, nullptr), 0);
}

}  // namespace
