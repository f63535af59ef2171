// The shooting processes that plans run beside their manoeuvres. Each binds one input, the fire
// mask (weapon classes and arcs; 0 without the input), and every step returns RUNNING: shooting
// never ends a plan. A refused shot ends the step silently; the next tick tries again.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

class RShipAI;
struct Ship;
struct WeaponMount;

// Every ready class, every tick, at the nearest enemy a class bears on (made the ship's target).
class RShootAtEnemies : public RProcess {
public:
    explicit RShootAtEnemies(RRSVar* mask);
    ~RShootAtEnemies() override;
    int16_t Execute() override;
};

// The primary class at the agent's target (else the nearest enemy) until one shot is accepted;
// then idle.
class RShootPhaser1x : public RProcess {
public:
    explicit RShootPhaser1x(RRSVar* mask);
    ~RShootPhaser1x() override;
    int16_t Execute() override;
    // 1 once its shot was accepted.
    int Fired() const { return fired_; }

private:
    int fired_ = 0;
};

// The first middle class (secondary, heavy, heavy2) that fires, until one shot is accepted.
class RShootPhoton1x : public RProcess {
public:
    explicit RShootPhoton1x(RRSVar* mask);
    ~RShootPhoton1x() override;
    int16_t Execute() override;

private:
    int fired_ = 0;
};

// One blind shot per requested class along the mounts, whenever any class is ready.
class RBlindlyShoot : public RProcess {
public:
    explicit RBlindlyShoot(RRSVar* mask);
    ~RBlindlyShoot() override;
    int16_t Execute() override;
};

// Every ready class in range at the ship's own target, as the player set it; the middle classes
// only within 3000 units.
class RShootAtWhatUserTargeted : public RProcess {
public:
    explicit RShootAtWhatUserTargeted(RRSVar* mask);
    ~RShootAtWhatUserTargeted() override;
    int16_t Execute() override;
};

// The step of RShootAtEnemies; nothing for mask 0 or without an agent.
void ShootAtEnemies(RShipAI* agent, uint32_t mask);
// 1 when a slow-charging dissipating projectile should be held: the target beyond 75 % of the
// range, or within 35 % while closing with the spot near the middle of the mount's cone.
int VetoDissipatingShot(Ship* ship, const WeaponMount* mount, Ship* target, const double* spot);
// 1 when the special bank is a GDDS whose first mount's weapon is engaged (the GDDS is running).
int IsGDDSOn(const Ship* ship);
