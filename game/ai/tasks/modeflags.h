// One-step processes that record in the agent's mode group what the ship is now doing (at most
// one mode at a time), and the one that switches a ship's AI on. Each succeeds on its first step.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// Clears the mode group of the agent's flag words, then sets bit (low word) or bit2 (high word).
class RSetModeFlagProcess : public RProcess {
public:
    int16_t Execute() override;

protected:
    RSetModeFlagProcess(const char* name, uint32_t bit, uint32_t bit2);

private:
    uint32_t bit_;
    uint32_t bit2_;
};

class SetAttackingFlagProcess : public RSetModeFlagProcess {
public:
    SetAttackingFlagProcess();
};
class SetFleeingFlagProcess : public RSetModeFlagProcess {
public:
    SetFleeingFlagProcess();
};
class SetFakingFlagProcess : public RSetModeFlagProcess {
public:
    SetFakingFlagProcess();
};
class SetLoiteringFlagProcess : public RSetModeFlagProcess {
public:
    SetLoiteringFlagProcess();
};
class SetFightingTractoringFlagProcess : public RSetModeFlagProcess {
public:
    SetFightingTractoringFlagProcess();
    int16_t Execute() override;
};
class SetFacingAndShootingFlagProcess : public RSetModeFlagProcess {
public:
    SetFacingAndShootingFlagProcess();
};
class SetEscortingFlagProcess : public RSetModeFlagProcess {
public:
    SetEscortingFlagProcess();
};
class SetLeavingTerrainToWarpFlagProcess : public RSetModeFlagProcess {
public:
    SetLeavingTerrainToWarpFlagProcess();
};

// Sets the ship's AI-on and AI-flies bits.
class RTurnAIOn : public RProcess {
public:
    RTurnAIOn();
    int16_t Execute() override;
};
