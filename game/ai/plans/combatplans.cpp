/*
 * Builds the board-then-loiter plan, copying at most kSystemNameMax characters of a system name
 * that is given.
 */
#include "game/ai/plans/combatplans.h"

#include <cstring>

BoardShipThenLoiterPlan::BoardShipThenLoiterPlan(RIA* agent, Ship* other, const char* system, int flag)
    : HeldArgumentsPlan("BoardShipThenLoiterPlan", agent, other, {}, flag)
{
    if (system != nullptr) {
        std::strncpy(systemName, system, kSystemNameMax);
    }
}
