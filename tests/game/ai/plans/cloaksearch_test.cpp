/*
 * Builds the plans that hunt a vanished target and checks them in small two-ship worlds. One test
 * reads the child plans straight from the constructed parent; the other two hand a plan to the
 * agent, step the world and then judge the outcome by position, flags, target, log text or root
 * plan name. The hunter on team 1 starts at the origin and its prey on team 2 at z 20000.
 */
#include "game/ai/plans/cloaksearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/warppursuit.h"
#include "game/ship/ship.h"
#include "tests/game/ai/tasks/steer_world.h"
#include "tests/game/ai/tasks/terrain_world.h"

namespace {

class CloakedSearch : public terrainworld::TerrainWorld {
protected:
    Ship* Flyer(const char* name, const RVector& at, int team = 1)
    {
        Ship* ship = steertest::MakeFlyer(world_, name, at, {0, 0, 1});
        ship->team = team;
        for (int i = 0; i < 3; ++i) {
            // Puts both ships in the same quadrant, sector and system, so that only their
            // positions separate them.
            ship->quadrant[i] = ship->sector[i] = ship->system[i] = 0;
        }
        return ship;
    }
};

TEST_F(CloakedSearch, TheChoiceHoldsSearchThenBothWarps)
{
    Ship* own = Flyer("Hunter", {0, 0, 0});
    Ship* target = Flyer("Ghost", {0, 0, 20000}, 2);
    RShipAI* agent = GetShipAI(own);
    JustSearchForCloakedShipPlan plan(agent, target, 511);
    std::vector<std::string> names;
    for (RPlan* child = plan.FirstChild(); child != nullptr; child = child->NextSibling()) {
        names.emplace_back(child->Name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SearchForCloakedShipPlan", "WarpToWhereTargetShipIsAtPlan",
                                               "WarpToWhereTargetShipIsWarpingToPlan"}));
    const auto* warp = dynamic_cast<const WarpToWhereTargetShipIsAtPlan*>(plan.FirstChild()->NextSibling());
    ASSERT_NE(warp, nullptr);
    // The point lies on the side of the hunter away from the target: target at 20000, hunter at 0,
    // point at -10000.
    EXPECT_DOUBLE_EQ(warp->point.z, -10000.0);
    EXPECT_EQ(warp->ship, target);
}

TEST_F(CloakedSearch, AnUntargetedSearchShadowsTheAgentsTarget)
{
    Ship* own = Flyer("Hunter", {0, 0, 0});
    Ship* target = Flyer("Ghost", {0, 0, 20000}, 2);
    RShipAI* agent = GetShipAI(own);
    // The agent has its target before the plan starts, because the plan itself is given none (0)
    // and must fall back on this one.
    agent->SetTargetQuiet(target);
    agent->AddPlan(new SearchForCloakedShipPlan(agent, 0));
    world_.Step(300);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_GT(ShipPosition(own).z, 1000.0) << "closing on the target it was not given";
    EXPECT_NE(testdebug::text.find("  Loading SearchForCloakedShipProcess for Hunter\n"), std::string::npos);
}

TEST_F(CloakedSearch, ATargetThatDiesTurnsTheSearchIntoCirclingWithoutFloodingThePlanner)
{
    Ship* own = Flyer("Hunter", {0, 0, 0});
    Ship* target = Flyer("Ghost", {0, 0, 20000}, 2);
    RShipAI* agent = GetShipAI(own);
    agent->flags |= 0x18;  // a mode to be cleared
    agent->AddPlan(new JustSearchForCloakedShipPlan(agent, target, 511));
    world_.Step(2);
    EXPECT_EQ(agent->flags & RShipAI::kModeBits, 0u);
    EXPECT_EQ(agent->target, target);
    // The flag is set by hand between steps and the ship object stays in place, so pointers to it
    // remain valid while the plan reacts to the loss.
    target->flags |= kShipDestroyed;
    world_.Step(200);
    EXPECT_EQ(world_.Failure(), "");
    EXPECT_STREQ(agent->RootPlanName(), "BuzzAroundPointPlan");
    target->flags &= ~kShipDestroyed;
}

}  // namespace
