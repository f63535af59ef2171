/*
 * Checks the small processes that record an agent's current mode as a bit in one of its two flag
 * words. They are run in turn on the same agent, so each must clear the mode set before it while
 * leaving unrelated bits alone. A separate test covers the process that switches on a ship's AI
 * bits.
 */
#include "game/ai/tasks/modeflags.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "tests/support/ai_world.h"

namespace modeflags_test {

namespace {

using aiworld::StepFor;

TEST(ModeFlags, EachModeReplacesTheLastAndLeavesOtherBits)
{
    aiworld::World world;
    Ship* ship = world.AddShip("Mode", 1);
    RShipAI* agent = GetShipAI(ship);
    ASSERT_NE(agent->Planner()->Reactor(), nullptr);
    const uint32_t outside = RShipAI::kPreferredChoice | RShipAI::kFollowIntoInSystemWarp;
    // The boarding bit is a mode that no process in the table sets, so it must be gone after the
    // first one.
    agent->flags = outside | RShipAI::kBoarding;
    // One bit here is a mode and the other is not: the first process must clear the leaving bit
    // and keep the torpedo bit.
    agent->flags2 = RShipAI::kLeavingTerrainToWarp | RShipAI::kIncomingTorpedoSeen;

    struct Case {
        std::unique_ptr<RProcess> process;
        const char* name;
        uint32_t bit;
        uint32_t bit2;
    };
    Case cases[] = {
        {std::make_unique<SetAttackingFlagProcess>(), "SetAttackingFlagProcess", RShipAI::kAttacking, 0},
        {std::make_unique<SetFleeingFlagProcess>(), "SetFleeingFlagProcess", RShipAI::kFleeing, 0},
        {std::make_unique<SetFakingFlagProcess>(), "SetFakingFlagProcess", RShipAI::kFaking, 0},
        {std::make_unique<SetLoiteringFlagProcess>(), "SetLoiteringFlagProcess", RShipAI::kLoitering, 0},
        {std::make_unique<SetLeavingTerrainToWarpFlagProcess>(), "SetLeavingTerrainToWarpFlagProcess", 0,
         RShipAI::kLeavingTerrainToWarp},
        {std::make_unique<SetFightingTractoringFlagProcess>(), "SetFightingTractoringFlagProcess",
         RShipAI::kFightingTractoring, 0},
        {std::make_unique<SetFacingAndShootingFlagProcess>(), "SetFacingAndShootingFlagProcess",
         RShipAI::kFacingAndShooting, 0},
        {std::make_unique<SetEscortingFlagProcess>(), "SetEscortingFlagProcess", RShipAI::kEscorting, 0},
    };
    // The order matters: the fifth process sets its bit in flags2 and none in flags, and the sixth
    // must clear it again, which shows that a mode change covers both words.
    for (Case& c : cases) {
        EXPECT_STREQ(c.process->Name(), c.name);
        EXPECT_EQ(StepFor(agent, *c.process), RProcess::SUCCEEDED) << c.name;
        EXPECT_EQ(agent->flags, outside | c.bit) << c.name;
        EXPECT_EQ(agent->flags2, RShipAI::kIncomingTorpedoSeen | c.bit2) << c.name;
    }
}

TEST(ModeFlags, TurnAIOnSetsBothBits)
{
    aiworld::World world;
    Ship* ship = world.AddShip("Idle", 1);
    RShipAI* agent = GetShipAI(ship);
    // Both bits are cleared first, so finding them set afterwards is the work of the process.
    ship->aiFlags &= ~(kShipAIOn | kShipAIFlies);
    RTurnAIOn on;
    EXPECT_EQ(StepFor(agent, on), RProcess::SUCCEEDED);
    EXPECT_EQ(ship->aiFlags & (kShipAIOn | kShipAIFlies), kShipAIOn | kShipAIFlies);
}

}  // namespace

}  // namespace modeflags_test
