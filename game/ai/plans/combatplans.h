// Combat and close-quarters plans that the orders build: the tractor plans (towing a ship and
// fighting one that holds the own ship in its beam), ramming, the dumb attack and the gunner plan.
// The special-weapon attacks, the wingman and capture plans and the defence of a ship have their
// own headers, included here so that an order reaches every plan it builds through this one.
#pragma once

#include "game/ai/core/rshiplearning.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/approachplans.h"
#include "game/ai/plans/defendtarget.h"
#include "game/ai/plans/helmsmanplans.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/specialattacks.h"
#include "game/ai/plans/wingmanplans.h"

struct Ship;

// Closes on the ship, locks the beam on it at 0.75 x the tractor range and comes to rest holding
// it; never ends. Switches the own beam off when it goes.
class TractorPlan : public RPlan {
public:
    TractorPlan(RIA* agent, Ship* other) : RPlan("Tractor", kLeaf, agent), ship(other) {}
    ~TractorPlan() override;
    RProcess* CreateProcess() override;
    Ship* const ship;
};

// Tows the ship to the point, ending FAILED when the ship slips out of the beam; switches the beam
// off when it goes.
class TractorAndGoToPointPlan : public RPlan {
public:
    TractorAndGoToPointPlan(RIA* agent, Ship* other, const RVector& destination)
        : RPlan("Tractor", kLeaf, agent), ship(other), point(destination)
    {
    }
    ~TractorAndGoToPointPlan() override;
    RProcess* CreateProcess() override;
    Ship* const ship;
    const RVector point;
};

// Fights the ship that holds the own ship in its beam by manoeuvre, turning a side to it while
// firing; then circles where it is. Without a ship the agent's target of the first activation is
// taken and kept.
class TractorFightPlan : public ShipLearningPlan {
public:
    TractorFightPlan(RIA* agent, Ship* other) : ShipLearningPlan("TractorFightPlan", kLeaf, agent), ship(other) {}
    RProcess* CreateProcess() override;
    Ship* ship;
};

// Fights the holder by locking the own beam on it: lock, hold (activation delay + 1 s), release,
// pause 10 to 20 s; ends then or when the manoeuvre succeeds. Vetoed without a target or without a
// working Tractor Beam.
class TractorFightPlan2 : public ShipLearningPlan {
public:
    TractorFightPlan2(RIA* agent, Ship* other) : ShipLearningPlan("TractorFightPlan2", kLeaf, agent), ship(other) {}
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    Ship* const ship;
};

// Dives at the ship while firing every weapon; never ends. Without a ship it dives at the agent's
// target of each activation. Built without an agent; the hand-over binds it.
class RamAttackPlan : public ShipLearningPlan {
public:
    explicit RamAttackPlan(Ship* other) : ShipLearningPlan("RamAttackPlan", kLeaf, nullptr), ship(other) {}
    RProcess* CreateProcess() override;
    Ship* const ship;
};

// Circles the ship, then dives at its attack point 4 and veers off; gives up (circling where it is)
// once the ship is gone.
class DumbAttackPlan : public RPlan {
public:
    DumbAttackPlan(RIA* agent, Ship* other);
    RProcess* CreateProcess() override;
    Ship* const ship;
};

// The dumb attack's watch: clears the mode flags on its first step; later, a target the AI ignores
// makes circling the ship's current spot the new root plan. Always RUNNING.
class MonitorDumbAttackPlanTarget : public RProcess {
public:
    MonitorDumbAttackPlanTarget();
    int16_t Execute() override;

private:
    bool started_ = false;
};

// Fires at what the player has targeted with the weapon classes and arcs of the mask; never ends.
class ShootAtWhatUserTargetedPlan : public RPlan {
public:
    ShootAtWhatUserTargetedPlan(RIA* agent, int weaponMask)
        : RPlan("ShootAtWhatUserTargetedPlan", kLeaf, agent), mask(weaponMask)
    {
    }
    RProcess* CreateProcess() override;
    const int mask;
};
