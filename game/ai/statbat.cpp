#include "game/ai/statbat.h"

#include <algorithm>
#include <initializer_list>
#include <new>

#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

StatBattle* g_first = nullptr;

const char* NameOf(const Ship* ship)
{
    return ship != nullptr ? ship->name : "(none)";
}

// how: the words after "run" in the debug lines.
int RunBattle(int n, StatBattle::Mode mode, const char* how)
{
    StatBattle* record = StatBatFind(n);
    if (record == nullptr) {
        debug_print("No StatBat %d found so not ordered to run %s!\n", n, how);
        return 0;
    }
    record->mode = mode;
    debug_print("StatBat %d ordered to run %s!\n", n, how);
    return 1;
}

}  // namespace

int StatBat(int n)
{
    auto* record = new (std::nothrow) StatBattle;
    if (record == nullptr) {
        return 0;
    }
    record->number = n;
    record->next = g_first;
    g_first = record;
    return 1;
}

StatBattle* StatBatFind(int n)
{
    for (StatBattle* record = g_first; record != nullptr; record = record->next) {
        if (record->number == n) {
            return record;
        }
    }
    return nullptr;
}

StatBattle* StatBatFirst()
{
    return g_first;
}

int StatBatAddToSideA(int n, Ship* ship)
{
    StatBattle* record = StatBatFind(n);
    if (record == nullptr) {
        debug_print("No StatBat %d found so ship %s not added to SideA!\n", n, NameOf(ship));
        return 0;
    }
    record->sideA.push_back(ship);
    return 1;
}

int StatBatAddToSideB(int n, Ship* ship)
{
    StatBattle* record = StatBatFind(n);
    if (record == nullptr) {
        debug_print("No StatBat %d found so ship %s not added to SideA!\n", n, NameOf(ship));
        return 0;
    }
    record->sideB.push_back(ship);
    debug_print("Ship %s added to side B of statbat %d\n", NameOf(ship), n);
    return 1;
}

int StatBatRunViaAI(int n)
{
    return RunBattle(n, StatBattle::kViaAI, "via AI");
}

int StatBatRunStatistically(int n)
{
    return RunBattle(n, StatBattle::kStatistically, "statistically");
}

int StatBatSetTimeDilation(int n, double dilation)
{
    StatBattle* record = StatBatFind(n);
    if (record == nullptr) {
        debug_print("No StatBat %d found so time dilation ignored!\n", n);
        return 0;
    }
    record->timeDilation = dilation;
    return 1;
}

int PutSidesOnOpposingEnemyJamTeams(int n, int a, int b)
{
    if (a == b) {
        debug_print("ERROR: PutSidesOnOpposingEnemyJamTeams called setting both sides to same jam team %d\n", a);
        return 0;
    }
    StatBattle* record = StatBatFind(n);
    if (record == nullptr) {
        debug_print("Stat Battle %d not found for call to putSidesOnOpposingEnemyJamTeams\n", n);
        return 0;
    }
    for (Ship* ship : record->sideA) {
        shipSetTeam(ship, a);
    }
    for (Ship* ship : record->sideB) {
        shipSetTeam(ship, b);
    }
    teamSetRelationship(a, b, kTeamHostile);
    teamSetRelationship(b, a, kTeamHostile);
    return 1;
}

void StatBatFreeAll()
{
    while (g_first != nullptr) {
        StatBattle* next = g_first->next;
        delete g_first;
        g_first = next;
    }
}

void statBattleForgetShip(Ship* ship)
{
    for (StatBattle* record = g_first; record != nullptr; record = record->next) {
        for (std::vector<Ship*>* side : {&record->sideA, &record->sideB}) {
            side->erase(std::remove(side->begin(), side->end(), ship), side->end());
        }
    }
}
