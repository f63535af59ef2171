/*
 * Checks that the plan which turns a ship's AI off lets itself be chosen, and that one step of the
 * process it builds clears both the on flag and the flying flag.
 */
#include "game/ai/plans/aioffplan.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/ai/core/rreactive.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"

namespace {

TEST(AIOffPlan, ItsOneProcessSwitchesTheShipsAIOff)
{
    aiworld::World world;
    Ship* ship = world.AddShip("Own", 1);
    RShipAI* agent = GetShipAI(ship);
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    AIOffPlan plan(agent);
    EXPECT_STREQ(plan.Name(), "AIOffPlan");
    EXPECT_EQ(plan.VetoMandateOrChooseStatus(), RPlan::kChoose);
    std::unique_ptr<RProcess> process(plan.CreateProcess());
    ASSERT_NE(process, nullptr);
    EXPECT_STREQ(process->Name(), "TurnShipAIOff");
    // The process is stepped by hand, outside the planner, so it is lent the agent's reactor for
    // that step.
    process->SetReactor(agent->Planner()->Reactor());
    EXPECT_EQ(process->Step(), RProcess::SUCCEEDED);
    process->SetReactor(nullptr);
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), 0u);
}

}  // namespace
