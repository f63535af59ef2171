// Plans that keep a ship idle, at rest or in orbit, until an enemy comes near (the enemy search
// then starts the fight, which ends the wait), and the fight's wait for a cloaked target to show.
#pragma once

#include "game/ai/core/rshiplearning.h"

struct Ship;

// Brakes to rest and waits for an enemy: one inside half the range along every axis starts the
// fight against the best enemy inside the range.
class WaitPlan : public RPlan {
public:
    // Range 1e50: the first enemy the sensors see anywhere.
    explicit WaitPlan(RIA* agent);
    WaitPlan(RIA* agent, double searchDistance);
    RProcess* CreateProcess() override;

    double SearchDistance() const { return searchDistance_; }

private:
    double searchDistance_;
};

// The fixed ranges: the wait to attack (10000), from afar (100000) and anywhere (1e50).
WaitPlan* NewWaitToAttackPlan(RIA* agent);
WaitPlan* NewWaitToAttackFromAfarPlan(RIA* agent);
WaitPlan* NewWaitAnywherePlan(RIA* agent);

// Orbits the body at twice the two radii, waiting for an enemy within 10000.
class WaitInOrbitPlan : public RPlan {
public:
    WaitInOrbitPlan(RIA* agent, Ship* body) : RPlan("WaitInOrbitPlan", agent), body(body) {}
    RProcess* CreateProcess() override;
    Ship* const body;
};

// Orbits 5000 beyond the body's orbit distance, waiting for an enemy within the range.
class WaitInOrbitForEnemyToGetClosePlan : public RPlan {
public:
    WaitInOrbitForEnemyToGetClosePlan(RIA* agent, Ship* body, double searchDistance)
        : RPlan("WaitInOrbitForEnemyToGetClosePlan", agent), body(body), searchDistance(searchDistance)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const body;
    const double searchDistance;
};

// Circles where the agent's target was last perceived until it is seen again. Without a target
// its tree fails at once.
class WaitToSeeEnemyPlan : public ShipLearningPlan {
public:
    explicit WaitToSeeEnemyPlan(RIA* agent) : ShipLearningPlan("WaitToSeeEnemyPlan", kLeaf, agent) {}
    RProcess* CreateProcess() override;
    // Mandated for a cloaked target unseen 2 seconds or more; vetoed while the target is seen.
    int VetoMandateOrChooseStatus() override;
};
