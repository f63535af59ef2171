// Defending a piece of terrain (an asteroid belt or an atmosphere): the attack on a ship that came
// too near it, and the two processes that switch between loitering in the terrain and attacking
// by loading the other plan as the new root. The defending loiter plans themselves are built by
// the "DefendTerrain" order (combatplans.h); their trees are made here.
#pragma once

#include "game/ai/core/rshiplearning.h"
#include "game/ai/motion/rvector.h"

class RShipAI;
struct QVBody;
struct Ship;

// The distances of a defence: a hostile ship nearer than `start` to the terrain's spot starts an
// attack; one farther than `breakOff` lets it end.
struct DefendedTerrain {
    QVBody* terrain = nullptr;
    double start = 0.0;
    double breakOff = 0.0;
    RVector direction;  // from the planet, where the ship loiters
};

// The fight against a ship that came near the defended terrain: a learned choice among twelve
// tactics; the node's own process marks the agent attacking, watches the cloak and sends the ship
// back to loitering once the enemy is gone or beyond the break-off distance.
class DefendTerrainAttackPlan : public ShipLearningPlan {
public:
    DefendTerrainAttackPlan(RIA* agent, Ship* enemy, const DefendedTerrain& defence);
    RProcess* CreateProcess() override;

    Ship* const enemy;
    const DefendedTerrain defence;
};

// The defending loiter plan of the terrain's kind (belt, or atmosphere of subkind 10, 11 or 14);
// none for any other terrain.
RPlan* NewDefendTerrainLoiterPlan(RShipAI* agent, const DefendedTerrain& defence);

// Inputs 0 terrain, 1 start, 2 break-off, 3 direction. While loitering: a hostile ship holding the
// agent's ship in its tractor beam, or the nearest hostile ship within the start distance of the
// terrain's spot, is attacked (a DefendTerrainAttackPlan as the new root). Never ends.
class ResetAttackFromTerrainUnderAppropriateCircumstances : public RProcess {
public:
    ResetAttackFromTerrainUnderAppropriateCircumstances(RRSVar* terrain, RRSVar* start, RRSVar* breakOff,
                                                        RRSVar* direction);
    int16_t Execute() override;
};

// Inputs 0 enemy, 1 terrain, 2 start, 3 break-off, 4 direction. While attacking: a hostile
// tractorer is attacked instead; with no live enemy, or the enemy beyond the break-off distance
// of the terrain's spot (and no tractorer holding the ship), the defending loiter plan becomes the
// new root. Never ends.
class ResetTerrainLoiterUnderAppropriateCircumstances : public RProcess {
public:
    ResetTerrainLoiterUnderAppropriateCircumstances(RRSVar* enemy, RRSVar* terrain, RRSVar* start, RRSVar* breakOff,
                                                    RRSVar* direction);
    int16_t Execute() override;
};
