// Who did what to whom: per attacker-defender pair, the damage dealt, the kill, the systems
// destroyed and the crew casualties. Table 0 holds weapon hits, table 1 boarding combat. Callers
// set the current pair; the damage model and the boarding code add to it.
#pragma once

struct Ship;

struct DamageRecord {
    double damage;
    int killed;
    int second;  // set by the network receiver
    int systemsDestroyed;
    int casualties[3][4];  // row (0 hull hits, 1 boarding) by kind (1 wounded, 2 critical, 3 dead)
};

// Current attacker; table 0 when weapons is nonzero, else 1.
void statsSetAttacker(const Ship* attacker, int weapons);
void statsSetDefender(const Ship* defender);
void statsAddDamage(double amount);
void statsMarkKilled();
void statsMarkSecond();
void statsCountDestroyed();
void statsSetRow(int row);
void statsAddCasualties(int kind, int count);

// Bits 14-15 select the casualties of kind (info & 0x3FFF) over rows 0 and 1; else 0 damage,
// 1 killed, 2 second flag, 3 systems destroyed.
double GetDamageInfo(const DamageRecord& record, int info);
// Sum over the tables of bit 30 (0) and bit 31 (1); a null attacker or defender means all.
double statsTotal(const Ship* attacker, const Ship* defender, unsigned info);
// Empties both tables (tests and a new run).
void statsReset();
