/*
 * Keeps the state that decides how teams see and jam each other: a relationship table, one neutral
 * team number and one jamming total per team. The totals are running sums, so a pass has to clear
 * them, add each jammer and the environment, and only then ask for enemy jamming; a reader that
 * comes earlier gets a partial sum. Ships and resources are handed in by the caller, and null or
 * an out-of-range team gets a harmless default.
 */
#include "game/ship/team.h"

#include "game/qvnet/session.h"
#include "game/qvnet/shipmsg.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/text.h"

namespace {

int g_neutral = 0;
float g_jamming[kTeams] = {};

bool valid(int team)
{
    return team >= 0 && team < kTeams;
}

// Passing -1 leaves no team out. The environment's total sits in the table too, so it counts
// against each team but number 16.
float jamming_except(int team)
{
    float sum = 0.0f;
    for (int t = 0; t < kTeams; ++t) {
        if (t != team) {
            sum += g_jamming[t];
        }
    }
    return sum;
}

}  // namespace

int team_detail::relationship[kTeams][kTeams] = {};

void teamSetRelationship(int a, int b, int value)
{
    if (valid(a) && valid(b)) {
        team_detail::relationship[a][b] = value;
    }
}

void teamSetNeutral(int team)
{
    g_neutral = team;
}

int teamGetNeutral()
{
    return g_neutral;
}

void teamClearJamming()
{
    for (float& j : g_jamming) {
        j = 0.0f;
    }
}

void teamAddJamming(const Resource* resource)
{
    if (resource == nullptr || resource->ship == nullptr || !valid(resource->ship->team)) {
        return;
    }
    g_jamming[resource->ship->team] += resourceGetCurrentPower(resource);
}

void teamAddEnvironmentJamming(float amount)
{
    g_jamming[kEnvironmentTeam] += amount;
}

float teamGetJamming(int team)
{
    return valid(team) ? g_jamming[team] : 0.0f;
}

float shipGetEnemyJamming(const Ship* ship)
{
    if (ship == nullptr) {
        return 0.0f;
    }
    // A team outside the table counts every team as its enemy.
    return jamming_except(valid(ship->team) ? ship->team : -1);
}

void teamApplyJamming(Resource* resource)
{
    if (resource == nullptr || resource->ship == nullptr || !valid(resource->ship->team)) {
        return;
    }
    const int team = resource->ship->team;
    // With totals of 5, 3 and 2 for teams 0, 1 and 2, team 1 faces 7 - 3 = 4; team 0 faces 5 - 5 =
    // 0 and gets no interference.
    const float x = jamming_except(team) - g_jamming[team];
    if (x > 0.0f) {
        resourceAddInterference(resource, x);
    }
}

void shipSetTeam(Ship* ship, int team)
{
    if (ship == nullptr) {
        return;
    }
    netSetShipTeam(ship, team);
}

int shipGetTeam(const Ship* ship)
{
    return ship != nullptr ? ship->team : 0;
}

int shipTeamByIndex(const char* index)
{
    for (Ship* ship = shipNext(nullptr); ship != nullptr && index != nullptr; ship = shipNext(ship)) {
        if (ship->index != nullptr && textSameNoCase(ship->index, index)) {
            return ship->team;
        }
    }
    return 0;
}

int shipIsFriendly(const Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    const Ship* player = shipGetPlayer();
    // The player's team is the row, so this is the player's view of the ship. Without a player,
    // team 0 judges.
    return teamGetRelationship(player != nullptr ? player->team : 0, ship->team) == kTeamFriendly ? 1 : 0;
}

float shipGetCommPrecision(const Ship* a, const Ship* b)
{
    if (a == nullptr || b == nullptr) {
        return 0.0f;
    }
    const float ca = resourceGetOutput(a->comm);
    const float cb = resourceGetOutput(b->comm);
    float p = ca > cb ? ca : cb;
    // Ships of one team share the same enemies, so that jamming is taken off once. Across teams
    // both sums count: outputs 0.8 and 0.5 with jamming 0.1 and 0.2 give 0.5.
    if (a->team != b->team) {
        p -= shipGetEnemyJamming(b);
    }
    p -= shipGetEnemyJamming(a);
    return p;
}

void teamReset()
{
    for (auto& row : team_detail::relationship) {
        for (int& cell : row) {
            cell = 0;
        }
    }
    g_neutral = 0;
    teamClearJamming();
}
