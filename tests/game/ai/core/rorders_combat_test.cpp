#include "game/ai/core/rorders_combat.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ai/core/rorders.h"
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

}  // namespace
