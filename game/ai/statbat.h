// Statistical battles: fights between two sides of ships out of the player's sight, numbered by
// the scripts and the console, run either by the ships' AI or reckoned from their strengths. The
// records live in one list until the ship module shuts down.
#pragma once

#include <vector>

struct Ship;

struct StatBattle {
    enum Mode { kWaiting, kViaAI, kStatistically };
    int number;
    std::vector<Ship*> sideA;
    std::vector<Ship*> sideB;
    Mode mode = kWaiting;
    double timeDilation = 1.0;
    float elapsed = 0.0f;
    StatBattle* next = nullptr;
};

// Creates battle n and links it into the list; 1, or 0 without memory.
int StatBat(int n);
// The first battle numbered n, or none.
StatBattle* StatBatFind(int n);
StatBattle* StatBatFirst();
// Each answers 1 when battle n exists, else 0 with its debug line.
int StatBatAddToSideA(int n, Ship* ship);
int StatBatAddToSideB(int n, Ship* ship);
int StatBatRunViaAI(int n);
int StatBatRunStatistically(int n);
int StatBatSetTimeDilation(int n, double dilation);
// Side A's ships onto team a and side B's onto team b, the two teams enemies both ways.
int PutSidesOnOpposingEnemyJamTeams(int n, int a, int b);
// Takes the ship out of every battle.
void statBattleForgetShip(Ship* ship);
// Frees every record (ship module shut-down).
void StatBatFreeAll();
