#include "game/ai/targeting/attackinfo.h"

#include "game/ship/ship.h"

namespace {

AttackPointList* g_cache = nullptr;

}  // namespace

AttackPointList* GetShipAttackInfo(Ship* ship)
{
    // Lists come only from attackInfoAdopt until the attack-point files are read.
    return ship != nullptr ? ship->attackPoints : nullptr;
}

void attackInfoAdopt(Ship* ship, AttackPointList* list)
{
    if (list == nullptr) {
        return;
    }
    list->cacheNext = g_cache;
    g_cache = list;
    if (ship != nullptr) {
        ship->attackPoints = list;
    }
}

void attackInfoFreeAll()
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        ship->attackPoints = nullptr;
    }
    while (g_cache != nullptr) {
        AttackPointList* list = g_cache;
        g_cache = list->cacheNext;
        while (list->points != nullptr) {
            AttackPoint* next = list->points->next;
            delete list->points;
            list->points = next;
        }
        delete list;
    }
}
