// Statistical battles: fights between two sides of ships out of the player's sight, numbered by
// the scripts and the console. Far from the player a battle is reckoned by a cheap model (ships
// wander inside a sphere and wear each other down by a formula, and a ship worn to 0.8 is
// destroyed); near the player it is fought by the ships' AI with the damage they collected. The
// records live in one list until the ship module shuts down.
#pragma once

#include <vector>

#include "game/ai/motion/rvector.h"

struct Ship;

// One ship on one side.
struct StatBatShip {
    Ship* ship = nullptr;
    // The ship of the opposing entry it strikes; dropped when that entry leaves the battle.
    Ship* target = nullptr;
    double damage = 0.0;  // 0..1
    // The ship's own damage level when the statistical run began: the AI is handed only what the
    // run added to it.
    double startDamage = 0.0;
    // Fixed when the statistical model starts; 0 for a ship added later.
    double manoeuvre = 0.0;
    double firepower = 0.0;
    double defence = 0.0;
};

struct StatBattle {
    enum : int {
        kRunningByAI = 0x1,
        kRunningStatistically = 0x2,
        kSideADefeated = 0x4,
        kSideBDefeated = 0x8,
        kBothDefeated = 0x10,
        kOver = 0x20,
    };
    int number = 0;
    // Each side's list, its head first: a ship added goes to the front.
    std::vector<StatBatShip> sideA;
    std::vector<StatBatShip> sideB;
    int flags = 0;
    double untilNextStep = 0.0;  // seconds
    double collected = 0.0;      // seconds since the last step
    RVector centre;
    double radius = 0.0;
    double timeDilation = 1.0;
    double maxFirepower = 0.0;
    double maxDefence = 0.0;
    // Means over the battle's ships: pitch and yaw turn acceleration and rate, forward
    // acceleration, top speed.
    double meanTurnAcceleration = 0.0;
    double meanTurnRate = 0.0;
    double meanAcceleration = 0.0;
    double meanSpeed = 0.0;
    StatBattle* previous = nullptr;
    StatBattle* next = nullptr;
};

// Creates battle n at the head of the list (an existing battle n is not looked for); 1, or 0
// without memory.
int StatBat(int n);
// The first battle numbered n in list order, or none.
StatBattle* StatBatFind(int n);
StatBattle* StatBatFirst();
// Each answers 1 when battle n exists, else 0 with its debug line. Adding takes the ship off both
// sides first; no ship adds nothing.
int StatBatAddToSideA(int n, Ship* ship);
int StatBatAddToSideB(int n, Ship* ship);
int StatBatRunViaAI(int n);
int StatBatRunStatistically(int n);
// Dilations of 0 or below are ignored.
int StatBatSetTimeDilation(int n, double dilation);
// Side A's ships onto team a and side B's onto team b, the two teams enemies both ways.
int PutSidesOnOpposingEnemyJamTeams(int n, int a, int b);
// The per-frame pass, after the ship pass: steps the battles run statistically, then lets each
// battle follow the player's distance (AI within 200000 of its sphere, statistical beyond 210000).
void StatBatUpdateAll();
// Takes the ship out of every battle.
void statBattleForgetShip(Ship* ship);
// Frees every record (ship module shut-down).
void StatBatFreeAll();
// The largest of the three.
double MaxOfThree(double a, double b, double c);
