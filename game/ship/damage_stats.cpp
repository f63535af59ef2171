/*
 * Accumulates combat results in two tables, each a list of attackers that hold a list of defenders
 * with one record per pair. The setters choose table, pair and casualty row, and that choice stays
 * in file-wide state until changed, so it must be made before anything is added. Additions go to
 * the chosen record and, in a multiplayer game, also to the network hook, except for the second
 * flag. Totals are summed on demand by filtering the tables.
 */
#include "game/ship/damage_stats.h"

#include "game/qvnet/session.h"
#include "zwk/debug.h"

#include <utility>
#include <vector>

namespace {

struct DefenderEntry {
    const Ship* defender;
    DamageRecord record;
};

struct AttackerEntry {
    const Ship* attacker;
    std::vector<DefenderEntry> defenders;  // insertion order
};

// Few ships fight in one mission: linear lists keep insertion order and stay small.
std::vector<AttackerEntry> g_tables[2];
int g_table = 0;
const Ship* g_attacker = nullptr;
const Ship* g_defender = nullptr;
int g_row = 0;

// Finds the record of the current pair, creating the attacker and defender entries with zeroed
// values when absent. Use the reference at once: a later call may push a new entry and move the
// records.
DamageRecord& current()
{
    auto& table = g_tables[g_table];
    AttackerEntry* a = nullptr;
    for (auto& e : table) {
        if (e.attacker == g_attacker) {
            a = &e;
            break;
        }
    }
    if (a == nullptr) {
        table.push_back(AttackerEntry{g_attacker, {}});
        a = &table.back();
    }
    for (auto& d : a->defenders) {
        if (d.defender == g_defender) {
            return d.record;
        }
    }
    a->defenders.push_back(DefenderEntry{g_defender, DamageRecord{}});
    return a->defenders.back().record;
}

// What each addition is, as the network game is told of it.
enum : int { kNetDamage = 0, kNetKilled, kNetDestroyed, kNetCasualties };

void tell_peers(int kind, double value)
{
    if (netIsMultiplayer() != 0) {
        statsNetHook(kind, g_attacker, g_defender, value);
    }
}

double sum_attacker(const AttackerEntry& a, const Ship* defender, int info)
{
    double total = 0.0;
    for (const auto& d : a.defenders) {
        if (defender == nullptr || d.defender == defender) {
            total += GetDamageInfo(d.record, info);
        }
    }
    return total;
}

}  // namespace

void statsSetAttacker(const Ship* attacker, int weapons)
{
    g_attacker = attacker;
    g_table = weapons != 0 ? 0 : 1;
}

void statsSetDefender(const Ship* defender)
{
    g_defender = defender;
}

void statsAddDamage(double amount)
{
    current().damage += amount;
    tell_peers(kNetDamage, amount);
}

void statsMarkKilled()
{
    current().killed = 1;
    tell_peers(kNetKilled, 1.0);
}

void statsMarkSecond()
{
    current().second = 1;
}

void statsCountDestroyed()
{
    ++current().systemsDestroyed;
    tell_peers(kNetDestroyed, 1.0);
}

void statsSetRow(int row)
{
    // The row stays in force for later casualty counts; a value outside 0 to 2 leaves the previous
    // one standing.
    if (row >= 0 && row < 3) {
        g_row = row;
    }
}

void statsAddCasualties(int kind, int count)
{
    if (kind >= 0 && kind < 4) {
        current().casualties[g_row][kind] += count;
        tell_peers(kNetCasualties, count);
    }
}

double GetDamageInfo(const DamageRecord& record, int info)
{
    // The low 14 bits are the selector, and bit 14 or 15 turns it into a casualty kind. So 3 reads
    // the systems destroyed, while 0x4003 reads kind 3 summed over two rows.
    const int what = info & 0x3FFF;
    if ((info & 0xC000) != 0) {
        if (what < 0 || what >= 4) {
            return 0.0;
        }
        return static_cast<double>(record.casualties[0][what] + record.casualties[1][what]);
    }
    switch (what) {
    case 0:
        return record.damage;
    case 1:
        return record.killed != 0 ? 1.0 : 0.0;
    case 2:
        return record.second != 0 ? 1.0 : 0.0;
    case 3:
        return static_cast<double>(record.systemsDestroyed);
    default:
        debug_print("Invalid damageType specified to DamageStatistics::GetDamageInfo.\n");
        return 0.0;
    }
}

double statsTotal(const Ship* attacker, const Ship* defender, unsigned info)
{
    double total = 0.0;
    // The top two bits pick the tables and the low 16 go on to GetDamageInfo: 0xC0000001 counts
    // kills in both tables, 0x40000001 those by weapons alone. With neither top bit the total is
    // 0.
    const int sub = static_cast<int>(info & 0xFFFFu);
    for (int t = 0; t < 2; ++t) {
        if ((info & (t == 0 ? 0x40000000u : 0x80000000u)) == 0) {
            continue;
        }
        for (const auto& a : g_tables[t]) {
            if (attacker == nullptr || a.attacker == attacker) {
                total += sum_attacker(a, defender, sub);
            }
        }
    }
    return total;
}

void statsReset()
{
    g_tables[0].clear();
    g_tables[1].clear();
    g_table = 0;
    g_attacker = nullptr;
    g_defender = nullptr;
    g_row = 0;
}
