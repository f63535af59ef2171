/*
 * Keeps the chosen names and numbers in static storage: the setters copy the text in, so the
 * caller's strings need not live on, and the getters point into that storage.
 */
#include "game/ui/quickbattle.h"

#include <cstdio>

namespace {

char g_ships[2][kQuickBattleSlots][kQuickBattleNameMax + 1] = {};
char g_system[kQuickBattleNameMax + 1] = "";
float g_values[kQuickBattleValues] = {};

bool valid_slot(int index, int team)
{
    // Index and team count from 1, the arrays from 0: index 4 of team 2 is g_ships[1][3].
    return index >= 1 && index <= kQuickBattleSlots && (team == 1 || team == 2);
}

}  // namespace

const char* quickBattleShip(int index, int team)
{
    return valid_slot(index, team) ? g_ships[team - 1][index - 1] : "";
}

const char* quickBattleSystemName()
{
    return g_system;
}

float quickBattleSystemValue(int i)
{
    return i >= 0 && i < kQuickBattleValues ? g_values[i] : 0.0f;
}

void quickBattleSetShip(int index, int team, const char* name)
{
    if (valid_slot(index, team)) {
        std::snprintf(g_ships[team - 1][index - 1], kQuickBattleNameMax + 1, "%s", name != nullptr ? name : "");
    }
}

void quickBattleSetSystem(const char* name, const float values[kQuickBattleValues])
{
    std::snprintf(g_system, sizeof g_system, "%s", name != nullptr ? name : "");
    for (int i = 0; i < kQuickBattleValues; ++i) {
        g_values[i] = values != nullptr ? values[i] : 0.0f;
    }
}

void quickBattleClear()
{
    for (auto& team : g_ships) {
        for (auto& slot : team) {
            slot[0] = '\0';
        }
    }
    // Null for both empties the name and sets the six numbers to 0.
    quickBattleSetSystem(nullptr, nullptr);
}
