/*
 * Builds a new TurnShipAIOff process on each call, throwing MemoryExhausted rather than returning
 * null when allocation fails.
 */
#include "game/ai/plans/aioffplan.h"

#include <new>

#include "game/ai/tasks/shipmonitors.h"

AIOffPlan::AIOffPlan(RIA* agent) : RPlan("AIOffPlan", agent) {}

RProcess* AIOffPlan::CreateProcess()
{
    RProcess* process = new (std::nothrow) TurnShipAIOff();
    if (process == nullptr) {
        throw MemoryExhausted();
    }
    return process;
}
