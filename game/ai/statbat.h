// Statistical battles: the outcome of fights between ships out of the player's sight, reckoned
// from the ships' strengths instead of flown. Records are kept per pair of fleets.
#pragma once

struct Ship;

struct StatBat {
    Ship* sides[2];
    float elapsed;
    StatBat* next;
};

StatBat* StatBatNew(Ship* a, Ship* b);
StatBat* StatBatFirst();
// Takes the ship out of every battle.
void statBattleForgetShip(Ship* ship);
// Frees every record (ship module shut-down).
void StatBatFreeAll();
