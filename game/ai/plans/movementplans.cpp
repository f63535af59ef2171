#include "game/ai/plans/movementplans.h"

#include <new>

#include "game/ai/core/rshipai.h"

HeldArgumentsPlan::HeldArgumentsPlan(const char* name, RIA* agent, Ship* other, const RVector& p, double a, double b,
                                     double c)
    : RPlan(name, agent), ship(other), point(p), first(a), second(b), third(c)
{
}

RProcess* HeldArgumentsPlan::CreateProcess()
{
    RProcess* process = new (std::nothrow) RProcess("Wait");
    if (process == nullptr) {
        throw MemoryExhausted();
    }
    return process;
}

CameraFollowPlan::CameraFollowPlan(RIA* agent, Ship* other, double distance, double angle)
    : HeldArgumentsPlan("CameraFollowPlan", agent, other, {}, distance, angle)
{
    if (auto* shipAgent = dynamic_cast<RShipAI*>(agent)) {
        shipAgent->SetTargetQuiet(other);
    }
}
