/*
 * Keeps one chain of point lists, keyed by resolved file name without regard to case. A ship's
 * first request goes through lookup, file read, fit check and, failing those, a scan that is
 * written at once; later requests answer from the head cached in the ship. Those heads point into
 * memory the lists own, so shutdown clears them before it frees the chain.
 */
#include "game/ai/targeting/attackinfo.h"

#include "game/ai/targeting/atkfile.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/script/interpret.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

#include <cstdio>
#include <strings.h>

namespace {

AttackInfoList* g_lists = nullptr;

// Distance of the scanned points beyond the ship's radius, in world units.
constexpr double kScanMargin = 3000.0;

// The scan directions, in scanning order; the finished list starts with the last.
constexpr double kScanDirections[26][3] = {
    {1, 0, 0},   {-1, 0, 0},  {0, 1, 0},    {0, -1, 0},  {0, 0, 1},   {0, 0, -1},  {1, 1, 1},
    {1, 1, -1},  {1, -1, 1},  {1, -1, -1},  {-1, 1, 1},  {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1},
    {0, 1, 1},   {0, 1, -1},  {0, -1, 1},   {0, -1, -1}, {1, 0, 1},   {1, 0, -1},  {-1, 0, 1},
    {-1, 0, -1}, {1, 1, 0},   {1, -1, 0},   {-1, 1, 0},  {-1, -1, 0},
};

void link(AttackInfoList* list)
{
    list->next = g_lists;
    list->previous = nullptr;
    if (g_lists != nullptr) {
        g_lists->previous = list;
    }
    g_lists = list;
}

void unlink(AttackInfoList* list)
{
    if (list->previous != nullptr) {
        list->previous->next = list->next;
    } else if (g_lists == list) {
        g_lists = list->next;
    }
    if (list->next != nullptr) {
        list->next->previous = list->previous;
    }
    list->next = nullptr;
    list->previous = nullptr;
}

bool everyPointFits(const AttackInfoList* list, const Ship* ship)
{
    for (const AttackInfo* a = list->head; a != nullptr; a = a->next) {
        if (a->IsValidFor(ship) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ScanAttackPoints(AttackInfoList* list, const Ship* ship)
{
    // The constructor normalises each direction, so diagonals land on the same sphere as the axes:
    // a radius of 500 puts all points 3500 from the centre.
    const double r = ship->radius + kScanMargin;
    debug_print("Scanning (persistent) attack points");
    for (const auto& direction : kScanDirections) {
        auto* a = new AttackInfo(ship, direction, r);
        a->next = list->head;
        list->head = a;
        debug_print(".");
    }
    debug_print("done\n");
}

void AttackFileName(const Ship* ship, char* out)
{
    char name[128];
    std::snprintf(name, sizeof name, "ships\\%s\\%s.atk", ship->folder, ship->fileName);
    const char* resolved = interpretResolvePath(name);
    std::snprintf(out, 128, "%s", resolved != nullptr ? resolved : name);
}

AttackInfoList* FindOrMakeAttackInfoList(const Ship* ship)
{
    char name[128];
    AttackFileName(ship, name);
    // Both sides were cut to the same 128-byte buffer size, so long names still compare alike.
    for (AttackInfoList* l = g_lists; l != nullptr; l = l->next) {
        if (strcasecmp(l->fileName, name) == 0) {
            return l;
        }
    }
    auto* list = new AttackInfoList;
    list->SetFileName(name);
    link(list);
    if (list->Read() != 0 && everyPointFits(list, ship)) {
        return list;
    }
    // A failed read can leave points behind, and the scan pushes onto whatever is there, so the
    // list must be emptied first.
    list->FreePoints();
    try {
        ScanAttackPoints(list, ship);
    } catch (...) {
        list->FreePoints();
        throw;
    }
    // Marks the list for a second write at shutdown; lists read from a file keep 0 and are just
    // freed.
    list->written = 1;
    list->Write();
    return list;
}

AttackInfo* GetShipAttackInfo(Ship* ship)
{
    if (ship == nullptr) {
        return nullptr;
    }
    // A type with no points leaves this null, so each request repeats the lookup, which then finds
    // the linked list by name.
    if (ship->attackPoints == nullptr) {
        ship->attackPoints = FindOrMakeAttackInfoList(ship)->head;
    }
    return ship->attackPoints;
}

// The new list takes ownership of the points and goes to the front of the chain, so lookup meets
// it before an older list of the same name. Its written mark stays 0, so shutdown does not write
// it.
void attackInfoAdopt(Ship* ship, AttackInfo* head)
{
    auto* list = new AttackInfoList;
    list->head = head;
    link(list);
    if (ship != nullptr) {
        char name[128];
        AttackFileName(ship, name);
        list->SetFileName(name);
        ship->attackPoints = head;
    }
}

void FreeAllAttackInfoLists()
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        ship->attackPoints = nullptr;
    }
    while (g_lists != nullptr) {
        AttackInfoList* list = g_lists;
        unlink(list);
        if (list->written != 0) {
            list->Write();
        }
        delete list;
    }
}

void attackInfoFreeAll()
{
    FreeAllAttackInfoLists();
}
