// Attacks with a ship's special weapon or its own destruction: ramming with the GDDS on, blowing
// up next to an enemy, the last stand of a dying ship (blow up or ram), and webbing a target with a
// tractor-based "Cage" weapon. Each keeps only its target; a plan without one takes the agent's
// target when its tree is built (the GDDS ram always uses its own).
#pragma once

#include "game/ai/core/rshiplearning.h"

struct Ship;

// Rams the target, firing the GDDS shortly before contact; ends FAILED once the GDDS is off or the
// ship has collided. Vetoed without a GDDS special group with a mount, with the weapon's readiness
// outside 0..2 s, or with the geometry of the approach wrong for a ram.
class GDDSRamAttackPlan : public ShipLearningPlan {
public:
    GDDSRamAttackPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    Ship* const ship;
};

// Mandated for a ship near death, else vetoed; its children blow the ship up near the target or
// ram it. Built without an agent; the hand-over binds it.
class LastStandPlan : public ShipLearningPlan {
public:
    explicit LastStandPlan(Ship* target);
    RProcess* CreateProcess() override { return nullptr; }
    int VetoMandateOrChooseStatus() override;
    Ship* const ship;
};

// Flies at the enemy and destroys the own ship when near. Vetoed without a working Warp system.
// Built without an agent; the hand-over binds it.
class BlowUpNearEnemyPlan : public ShipLearningPlan {
public:
    explicit BlowUpNearEnemyPlan(Ship* target)
        : ShipLearningPlan("BlowUpNearEnemyPlan", kLeaf, nullptr), ship(target)
    {
    }
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    Ship* const ship;
};

// Closes on the target, uncloaks, fires the web 7 to 12 s later and keeps pummelling; succeeds
// after 20 to 30 s. Chosen only with a working Tractor Beam and a "Cage" special group.
class WebCannonAndPummelPlan : public ShipLearningPlan {
public:
    WebCannonAndPummelPlan(RIA* agent, Ship* target)
        : ShipLearningPlan("WebCannonAndPummelPlan", kLeaf, agent), ship(target)
    {
    }
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    Ship* const ship;
};

// Closes on the target and fires the web once; runs until its monitor, once the target is gone,
// sends the ship circling where it is.
class WebShipPlan : public ShipLearningPlan {
public:
    WebShipPlan(RIA* agent, Ship* target) : ShipLearningPlan("WebShipPlan", kLeaf, agent), ship(target) {}
    RProcess* CreateProcess() override;
    Ship* const ship;
};

// Input 0: the target. Clears the mode flags on its first step; a target the AI ignores makes
// circling the ship's current spot the new root plan. Always RUNNING.
class WebShipPlanMonitor : public RProcess {
public:
    explicit WebShipPlanMonitor(RRSVar* target);
    int16_t Execute() override;

private:
    bool started_ = false;
};
