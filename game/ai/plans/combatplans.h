// Combat, close-quarters and wingman plans that the orders build. Each holds the arguments it was
// built with; until their fight and gunnery processes exist, each runs one process that waits.
#pragma once

#include "game/ai/plans/helmsmanplans.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/plans/movementplans.h"

// first holds the weapon mask.
class ShootAtWhatUserTargetedPlan : public HeldArgumentsPlan {
public:
    ShootAtWhatUserTargetedPlan(RIA* agent, int mask)
        : HeldArgumentsPlan("ShootAtWhatUserTargetedPlan", agent, nullptr, {}, mask)
    {
    }
};

struct QVBody;

// first and second: the enemy search distance and the distance at which the defence gives up.
class DefendTargetPlan : public HeldArgumentsPlan {
public:
    DefendTargetPlan(RIA* agent, Ship* other, double searchDistance, double giveUpDistance)
        : HeldArgumentsPlan("DefendTargetPlan", agent, other, {}, searchDistance, giveUpDistance)
    {
    }
};

class DumbAttackPlan : public HeldArgumentsPlan {
public:
    DumbAttackPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("DumbAttackPlan", agent, other) {}
};

// Built without an agent; the hand-over binds it.
class RamAttackPlan : public HeldArgumentsPlan {
public:
    explicit RamAttackPlan(Ship* other) : HeldArgumentsPlan("RamAttackPlan", nullptr, other) {}
};

class GDDSRamAttackPlan : public HeldArgumentsPlan {
public:
    GDDSRamAttackPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("GDDSRamAttackPlan", agent, other) {}
};

// Built without an agent; the hand-over binds it.
class BlowUpNearEnemyPlan : public HeldArgumentsPlan {
public:
    explicit BlowUpNearEnemyPlan(Ship* other) : HeldArgumentsPlan("BlowUpNearEnemyPlan", nullptr, other) {}
};

class WebShipPlan : public HeldArgumentsPlan {
public:
    WebShipPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("WebShipPlan", agent, other) {}
};

// The wingman's capture of the target for its leader.
class CaptureShipPlan : public HeldArgumentsPlan {
public:
    CaptureShipPlan(RIA* agent, Ship* target, Ship* leaderShip)
        : HeldArgumentsPlan("CaptureShipPlan", agent, target), leader(leaderShip)
    {
    }
    Ship* const leader;
};

// Keeps formation until the enemy search (first: its distance) finds a hostile ship, then attacks.
// Built without an agent; the hand-over binds it.
class WingmanWaitInFormationForEnemyToAttackPlan : public HeldArgumentsPlan {
public:
    explicit WingmanWaitInFormationForEnemyToAttackPlan(double searchDistance)
        : HeldArgumentsPlan("WingmanWaitInFormationForEnemyToAttackPlan", nullptr, nullptr, {}, searchDistance)
    {
    }
};

// Close-quarters work with another ship: towing it and fighting it in the beam.
class TractorPlan : public HeldArgumentsPlan {
public:
    TractorPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("Tractor", agent, other) {}
};

// Tows the ship to the point.
class TractorAndGoToPointPlan : public HeldArgumentsPlan {
public:
    TractorAndGoToPointPlan(RIA* agent, Ship* other, const RVector& point)
        : HeldArgumentsPlan("Tractor", agent, other, point)
    {
    }
    // Closes on the ship, locks the beam on it and tows it, ending FAILED when the ship slips out
    // of the beam (movementplans.cpp); switches the beam off when it goes.
    ~TractorAndGoToPointPlan() override;
    RProcess* CreateProcess() override;
};

class TractorFightPlan : public HeldArgumentsPlan {
public:
    TractorFightPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("TractorFightPlan", agent, other) {}
};
