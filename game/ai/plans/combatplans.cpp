#include "game/ai/plans/combatplans.h"

#include <cstring>

FightPlan::FightPlan(RIA* agent, Ship* target, const char* name) : HeldArgumentsPlan("FightPlan", agent, target)
{
    if (name != nullptr) {
        std::strncpy(systemName, name, kSystemNameMax);
    }
}
