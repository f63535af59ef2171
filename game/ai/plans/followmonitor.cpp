/*
 * Polls the agent's target once per step and, when that target is in another star system, hands
 * the planner a stop plan as the new root.
 */
#include "game/ai/plans/followmonitor.h"

#include <new>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipqueries.h"
#include "zwk/debug.h"

namespace {

// The planner message that makes a plan the new root.
constexpr int32_t kLoadPlan = 7;

}  // namespace

FollowMonitorTarget::FollowMonitorTarget() : RProcess("FollowMonitorTarget", nullptr, nullptr, nullptr, nullptr) {}

int16_t FollowMonitorTarget::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    if (agent == nullptr || agent->ship == nullptr) {
        return RUNNING;
    }
    Ship* target = agent->RefindTarget();
    if (target == nullptr || IsSameLocation(agent->ship, target) != 0) {
        return RUNNING;
    }
    debug_print("FollowMonitorTarget triggered - stopping.\n");
    // If memory runs out no message is sent; the process goes on RUNNING, so the next step tries
    // again.
    if (RPlan* stop = new (std::nothrow) StopPlan(agent)) {
        agent->SendPlannerMessage(kLoadPlan, 0, stop);
    }
    return RUNNING;
}
