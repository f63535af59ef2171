#include "game/ai/plans/combatplans.h"

#include <cstring>

FightPlan::FightPlan(RIA* agent, Ship* target, const char* name) : HeldArgumentsPlan("FightPlan", agent, target)
{
    if (name != nullptr) {
        std::strncpy(systemName, name, kSystemNameMax);
    }
}

BoardShipThenLoiterPlan::BoardShipThenLoiterPlan(RIA* agent, Ship* other, const char* system, int flag)
    : HeldArgumentsPlan("BoardShipThenLoiterPlan", agent, other, {}, flag)
{
    if (system != nullptr) {
        std::strncpy(systemName, system, kSystemNameMax);
    }
}
