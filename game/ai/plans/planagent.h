// What the plan library's trees read from their plan's agent and ships, and the steering and
// weapon words they start with. No state.
#pragma once

#include <cstdint>

#include "game/ai/core/ria.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"

namespace planagent {

// The steering words: avoid ships and fire; the same with the facing turned by at most a step's turn.
constexpr int32_t kAvoidAll = 3;
constexpr int32_t kAvoidAllOneStepTurn = 7;
// Every weapon class in every arc.
constexpr int32_t kAllWeapons = 511;

// The plan's agent as a ship agent, and its ship; none for another agent.
inline RShipAI* Agent(const RPlan* plan)
{
    return dynamic_cast<RShipAI*>(plan->Agent());
}

inline Ship* Own(const RPlan* plan)
{
    RShipAI* agent = Agent(plan);
    return agent != nullptr ? agent->ship : nullptr;
}

// 0 and "" for no ship.
inline double Radius(const Ship* ship)
{
    return ship != nullptr ? ship->radius : 0.0;
}

inline const char* NameOf(const Ship* ship)
{
    return ship != nullptr ? ship->name : "";
}

// The forward acceleration limit (0 for no ship).
inline double ForwardAcceleration(const Ship* ship)
{
    return ship != nullptr ? ship->maxAcceleration[2] : 0.0;
}

}  // namespace planagent
