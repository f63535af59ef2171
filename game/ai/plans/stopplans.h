// Plans that hold a ship where it is, or near one enemy, while its weapons fire: the stops, the
// stand-off facing a ship, firing in place, facing an enemy and firing, and the spins.
#pragma once

#include "game/ai/core/rshiplearning.h"

class RShipAI;
struct Ship;

// Whether a face-and-shoot plan against the target may be chosen (0), is forbidden (1) or must be
// taken (2).
int FaceAndShootVetoMandateOrChooseStatus(RShipAI* agent, Ship* target);

// Brakes to rest and stays there.
class StopPlan : public RPlan {
public:
    explicit StopPlan(RIA* agent) : RPlan("Stop", agent) {}
    RProcess* CreateProcess() override;
};

// Brakes gently to rest, then switches the ship's AI off.
class StopThenAIOffPlan : public RPlan {
public:
    explicit StopThenAIOffPlan(RIA* agent) : RPlan("StopThenAIOff", agent) {}
    RProcess* CreateProcess() override;
};

// The stop of the alternative steering.
class XStopPlan : public RPlan {
public:
    explicit XStopPlan(RIA* agent) : RPlan("XStop", agent) {}
    RProcess* CreateProcess() override;
};

class StopAndFacePlan : public RPlan {
public:
    StopAndFacePlan(RIA* agent, Ship* other) : RPlan("StopAndFacePlan", agent), ship(other) {}
    RProcess* CreateProcess() override;
    Ship* const ship;
};

// Fires at enemies without moving.
class JustShootPlan : public ShipLearningPlan {
public:
    explicit JustShootPlan(RIA* agent) : ShipLearningPlan("JustShoot", kLeaf, agent) {}
    RProcess* CreateProcess() override;
};

// Faces the target at a stand-off and fires until it is destroyed, then comes to rest. value is the
// number the order passes, kept with the plan; the guns fire every class and arc (mask).
class FaceAndShootPlan : public ShipLearningPlan {
public:
    FaceAndShootPlan(RIA* agent, int value, Ship* other)
        : ShipLearningPlan("FaceAndShootPlan", kLeaf, agent), target(other), value(value)
    {
    }
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    Ship* const target;
    const int value;
    const int mask = 511;
};

// The fight's form: faces and fires for 3 to 7 seconds, then succeeds.
class FaceAndShootPlan2 : public ShipLearningPlan {
public:
    FaceAndShootPlan2(RIA* agent, Ship* other) : ShipLearningPlan("FaceAndShootPlan2", kLeaf, agent), target(other) {}
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    Ship* const target;
    const int mask = 511;
};

// Spins toward the ship (without one, the agent's target when the plan starts) while firing.
class SpinAndShootPlan : public RPlan {
public:
    SpinAndShootPlan(RIA* agent, Ship* other, double rate) : RPlan("SpinAndShootPlan", agent), ship(other), rate(rate)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double rate;
};

class SpinInPlaceAndShootPlan : public RPlan {
public:
    SpinInPlaceAndShootPlan(RIA* agent, double rate) : RPlan("SpinInPlaceAndShootPlan", agent), rate(rate) {}
    RProcess* CreateProcess() override;
    const double rate;
};

// As the spin and shoot plan; the ship destroys itself when an enemy comes within the distance.
class SpinAndShootAndBlowUpPlan : public RPlan {
public:
    SpinAndShootAndBlowUpPlan(RIA* agent, Ship* other, double rate, double distance)
        : RPlan("SpinAndShootPlan", agent), ship(other), rate(rate), distance(distance)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double rate;
    const double distance;
};
