// Which enemy to shoot: the per-tick choice every shooting process makes among the hostile ships
// its ready weapons bear on, and the process that waiting and escorting plans run to notice a
// hostile ship close by and start a fight with it. No module state.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

class RShipAI;
struct Ship;
struct WeaponClassSet;

// The nearest hostile ship (centre distance) in the agent's system at which some ready class of
// the set can fire now: in range (surface distance), with a ready mount in the class's arcs whose
// cone holds its centre. Being seen is not required. can (five slots, 0 primary, 1..3 middle,
// 4 special) receives the chosen ship's classes that can fire; all 0 and null when none. A tractor
// special weapon beyond the maximum tractor range does not count.
Ship* ChooseEnemyToShoot(RShipAI* agent, const WeaponClassSet& set, int* can);

// Input 0: the outer size A (double), input 1: the inner half-size B (double); output 0 is never
// written. RUNNING until a hostile ship comes inside the cube of half-size B around the ship; then
// the best-scored seen enemy within the slabs of half-width A becomes the target, a fight plan
// aimed at it is queued, and the step SUCCEEDED.
class FindEnemyTarget : public RProcess {
public:
    FindEnemyTarget(RRSVar* outer, RRSVar* inner, RRSVar* out);
    ~FindEnemyTarget() override;
    int16_t Execute() override;
};
