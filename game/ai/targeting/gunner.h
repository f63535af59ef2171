// The crew gunner: a process that shoots for a ship, the player's included, in the arcs the
// player is not using (every arc but the fore one, or, while the gunnery view is attached, every
// arc but the one the player looks through). The agent's gunner mode chooses what it shoots at:
// 0 the ship's own target, 1 any enemy, 2 nothing. It never sets the target or the subtarget.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

struct Ship;
struct WeaponClassSet;

// Input 0: the fire mask (its classes; the arcs are the gunner's own). Always RUNNING.
class AIGunner : public RProcess {
public:
    explicit AIGunner(RRSVar* mask);
    ~AIGunner() override;
    int16_t Execute() override;
};

// The arc bits the gunner covers for the ship now.
uint32_t GunnerArcs(const Ship* ship);
// One volley at target by the ready classes of the set that reach it. Below sensor level 1 every
// class fires at the nearest attack point's offset; from level 1 on, useShipChoice picks mounts
// and spots as the ship's own fire command does (honouring its subtarget), else one best-scored
// spot serves every class. Nothing below the minimum level for seeing ships.
void GunnerFireAt(Ship* ship, Ship* target, int useShipChoice, const WeaponClassSet& set);
