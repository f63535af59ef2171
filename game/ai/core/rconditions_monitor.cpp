// The monitor of the flee and attack conditions: apart from the programs, since it reads the
// ship agent.
#include "game/ai/core/rconditions.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Must equal kMessageRestart in ria.cpp, where Think answers it by restarting the root plan.
constexpr int32_t kMessageRestart = 8;

int16_t MonitorStep(RRSVarList* inputs, RRSVarList*, RProcess*)
{
    RRSVar* cell = inputs != nullptr ? inputs->Slot(0) : nullptr;
    RShipAI* agent = cell != nullptr ? static_cast<RShipAI*>(cell->value.p) : nullptr;
    if (agent == nullptr) {
        return RProcess::RUNNING;
    }
    const Ship* ship = agent->ship;
    const int attack = ship != nullptr ? EvaluateConditionProgram(ship->attackWhen) : 0;
    const int flee = ship != nullptr ? EvaluateConditionProgram(ship->fleeWhen) : 0;
    // If the agent already attacks or flees under a condition that holds, nothing is sent;
    // otherwise each step would restart the plan it is following. This also holds when the other
    // condition is true as well.
    if (((agent->flags & RShipAI::kAttacking) != 0 && attack != 0) ||
        ((agent->flags & RShipAI::kFleeing) != 0 && flee != 0)) {
        return RProcess::RUNNING;
    }
    // With both conditions true, only one message goes out. It names no mode, so the choice is
    // left to the restarted plan.
    if (attack != 0) {
        agent->SendPlannerMessage(kMessageRestart, 0, nullptr);
        debug_print("Attack mode/conditions triggered.\n");
    } else if (flee != 0) {
        agent->SendPlannerMessage(kMessageRestart, 0, nullptr);
        debug_print("Flee mode/conditions triggered.\n");
    }
    return RProcess::RUNNING;
}

}  // namespace

MonitorFleeAndAttackConditions::MonitorFleeAndAttackConditions(RRSVar* agent)
    : RProcess("MonitorFleeAndAttackConditions", MonitorStep, new RRSVarList(agent), nullptr, nullptr)
{
}
