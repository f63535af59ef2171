// The follow plans' target watch: a ship that follows or flees its target stops once that target
// has left the star system.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// No variables. While the agent's target is in another star system, sends the agent a stop plan
// every step; RUNNING always.
class FollowMonitorTarget : public RProcess {
public:
    FollowMonitorTarget();
    int16_t Execute() override;
};
