#include "game/ai/statbat.h"

#include <new>

namespace {
StatBat* g_first = nullptr;
}

StatBat* StatBatNew(Ship* a, Ship* b)
{
    auto* record = new (std::nothrow) StatBat{{a, b}, 0.0f, g_first};
    if (record != nullptr) {
        g_first = record;
    }
    return record;
}

StatBat* StatBatFirst()
{
    return g_first;
}

void StatBatFreeAll()
{
    while (g_first != nullptr) {
        StatBat* next = g_first->next;
        delete g_first;
        g_first = next;
    }
}

void statBattleForgetShip(Ship* ship)
{
    for (StatBat* record = g_first; record != nullptr; record = record->next) {
        for (Ship*& side : record->sides) {
            if (side == ship) {
                side = nullptr;
            }
        }
    }
}
