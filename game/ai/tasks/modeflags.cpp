/*
 * Marks an agent with the mode its ship is in, and switches a ship's AI on. The mode processes
 * differ only in the bits they hand to a shared base, whose step does the writing, so a plan
 * changes mode by running the next one.
 */
#include "game/ai/tasks/modeflags.h"

#include "zwk/debug.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"

RSetModeFlagProcess::RSetModeFlagProcess(const char* name, uint32_t bit, uint32_t bit2)
    : RProcess(name, nullptr, nullptr, nullptr, nullptr), bit_(bit), bit2_(bit2)
{
}

int16_t RSetModeFlagProcess::Execute()
{
    // An agent of another type is left untouched, and the process still succeeds so that the plan
    // goes on.
    if (auto* agent = dynamic_cast<RShipAI*>(GetIA())) {
        // Both words are cleared whichever one gets the new bit; otherwise a mode from the other
        // word would survive beside it. Bits outside the group are kept.
        agent->flags = (agent->flags & ~RShipAI::kModeBits) | bit_;
        agent->flags2 = (agent->flags2 & ~RShipAI::kLeavingTerrainToWarp) | bit2_;
    }
    return SUCCEEDED;
}

SetAttackingFlagProcess::SetAttackingFlagProcess()
    : RSetModeFlagProcess("SetAttackingFlagProcess", RShipAI::kAttacking, 0)
{
}
SetFleeingFlagProcess::SetFleeingFlagProcess() : RSetModeFlagProcess("SetFleeingFlagProcess", RShipAI::kFleeing, 0) {}
SetFakingFlagProcess::SetFakingFlagProcess() : RSetModeFlagProcess("SetFakingFlagProcess", RShipAI::kFaking, 0) {}
SetLoiteringFlagProcess::SetLoiteringFlagProcess()
    : RSetModeFlagProcess("SetLoiteringFlagProcess", RShipAI::kLoitering, 0)
{
}
SetFightingTractoringFlagProcess::SetFightingTractoringFlagProcess()
    : RSetModeFlagProcess("SetFightingTractoringFlagProcess", RShipAI::kFightingTractoring, 0)
{
}
int16_t SetFightingTractoringFlagProcess::Execute()
{
    debug_print("FightingTractoring flag set\n");
    return RSetModeFlagProcess::Execute();
}
SetFacingAndShootingFlagProcess::SetFacingAndShootingFlagProcess()
    : RSetModeFlagProcess("SetFacingAndShootingFlagProcess", RShipAI::kFacingAndShooting, 0)
{
}
SetEscortingFlagProcess::SetEscortingFlagProcess()
    : RSetModeFlagProcess("SetEscortingFlagProcess", RShipAI::kEscorting, 0)
{
}
// The zero low bit leaves the first word's mode group empty.
SetLeavingTerrainToWarpFlagProcess::SetLeavingTerrainToWarpFlagProcess()
    : RSetModeFlagProcess("SetLeavingTerrainToWarpFlagProcess", 0, RShipAI::kLeavingTerrainToWarp)
{
}

RTurnAIOn::RTurnAIOn() : RProcess("RTurnAIOn", nullptr, nullptr, nullptr, nullptr) {}

int16_t RTurnAIOn::Execute()
{
    if (auto* agent = dynamic_cast<RShipAI*>(GetIA())) {
        SetShipAIFlags(agent->ship, kShipAIOn | kShipAIFlies);
    }
    return SUCCEEDED;
}
