#include "game/ai/plans/waitplan.h"

#include <new>

WaitPlan::WaitPlan(RIA* agent) : RPlan("WaitPlan", agent) {}

WaitPlan::WaitPlan(RIA* agent, double searchDistance) : RPlan("WaitPlan", agent), searchDistance_(searchDistance) {}

RProcess* WaitPlan::CreateProcess()
{
    // The plain process runs until it is removed: the stop and the enemy search come with the
    // manoeuvre processes.
    RProcess* process = new (std::nothrow) RProcess("Wait");
    if (process == nullptr) {
        throw MemoryExhausted();
    }
    return process;
}
