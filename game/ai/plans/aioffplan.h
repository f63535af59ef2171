// The plan that switches a ship's AI off: a single process that clears the ship's AI flags.
// A ship sent to a point loads it once it has arrived and stopped.
#pragma once

#include "game/ai/core/ria.h"

class AIOffPlan : public RPlan {
public:
    explicit AIOffPlan(RIA* agent);
    RProcess* CreateProcess() override;
};
