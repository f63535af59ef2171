// The defence of a ship: the defender escorts it at a station beside and behind it and breaks off
// to fight an enemy that comes near it, then returns. The attack distance d1 and the escort
// distance d2 decide the switch: an enemy nearer the defended ship than d1 forces the attack, no
// enemy within d2 forces the escort, and between the two the learned values choose.
#pragma once

#include "game/ai/core/rshiplearning.h"

struct Ship;

// The root: a choice between escort and attack, with the monitor that re-chooses and gives up.
class DefendTargetPlan : public RPlan {
public:
    DefendTargetPlan(RIA* agent, Ship* defended, double attackDistance, double escortDistance);
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double attackDistance;
    const double escortDistance;
};

// Flies the escort station; never ends. Mandated with no enemy of the defended ship within d2.
class DefendTargetEscortPlan : public ShipLearningPlan {
public:
    DefendTargetEscortPlan(RIA* agent, Ship* defended, double attackDistance, double escortDistance)
        : ShipLearningPlan("DefendTargetEscortPlan", kLeaf, agent),
          ship(defended),
          attackDistance(attackDistance),
          escortDistance(escortDistance)
    {
    }
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    Ship* const ship;
    const double attackDistance;
    const double escortDistance;
};

// The fight against the ship holding the own ship in its beam, the stored attack target, or the
// enemy nearest the defended ship: a choice among thirteen tactics. Mandated with an enemy of the
// defended ship nearer than d1. The tactics aim at the ship they were built for, so while the node
// is not active its status rebuilds them for the attack target of the moment when that changed
// (built for none, not one of them could fly).
class DefendTargetAttackPlan : public ShipLearningPlan {
public:
    DefendTargetAttackPlan(RIA* agent, Ship* attackTarget, Ship* defended, double attackDistance,
                           double escortDistance);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    // The ship the attack goes for: the holder of the own ship's beam, else the stored target,
    // else the enemy nearest the defended ship.
    Ship* AttackTarget() const;
    Ship* TacticsTarget() const { return tacticsFor_; }

    Ship* const target;
    Ship* const ship;
    const double attackDistance;
    const double escortDistance;

private:
    void BuildTactics(Ship* attacked);

    Ship* tacticsFor_ = nullptr;
};

// Inputs 0 the defended ship, 1 d1, 2 d2. Gives the defence up for a wait when the defended ship is
// lost, leaves the system or turns hostile; re-chooses when a hostile beam grips the ship, the
// target is lost from sight, an enemy comes within d1 during the escort, or, during the attack,
// another enemy within d1 is more than 4000 nearer the defended ship than a target that drifted
// beyond d2. Always RUNNING.
class MonitorEnemiesForDefendTarget : public RProcess {
public:
    MonitorEnemiesForDefendTarget(RRSVar* defended, RRSVar* attackDistance, RRSVar* escortDistance);
    int16_t Execute() override;

    int32_t defendedTeam = 0;  // as it was when the monitor started

private:
    bool started_ = false;
};
