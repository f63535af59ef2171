// Plans that move a ship somewhere rather than toward an enemy: to a point, to a point around
// hostile ships, away from every enemy while firing, and behind the nearest planet.
#pragma once

#include "game/ai/core/rshiplearning.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// Flies to the point; the ship's AI switches itself off once it has arrived and stopped.
class GoToPlan : public RPlan {
public:
    GoToPlan(RIA* agent, const RVector& point) : RPlan("GoToPlan", agent), point(point) {}
    RProcess* CreateProcess() override;
    const RVector point;
};

class GoToPtAvoidingEnemiesPlan : public RPlan {
public:
    GoToPtAvoidingEnemiesPlan(RIA* agent, const RVector& point) : RPlan("GoToPtAvoidingEnemiesPlan", agent), point(point)
    {
    }
    RProcess* CreateProcess() override;
    const RVector point;
};

class FleeEnemiesPlan : public RPlan {
public:
    explicit FleeEnemiesPlan(RIA* agent) : RPlan("FleeEnemiesPlan", agent) {}
    RProcess* CreateProcess() override;
};

// Hides from the ship (without one, the agent's target when the plan starts) behind the nearest
// planet within 200000 for 12 to 20 seconds, firing; without a planet it cruises on and fails.
class HideBehindPlanetPlan : public ShipLearningPlan {
public:
    HideBehindPlanetPlan(RIA* agent, Ship* other) : ShipLearningPlan("HideBehindPlanetPlan", kLeaf, agent), ship(other)
    {
    }
    RProcess* CreateProcess() override;
    // Vetoed without a celestial body within 50000.
    int VetoMandateOrChooseStatus() override;
    Ship* const ship;
};

// Inputs 0 the goal point, 1 the clearance R; outputs 0 the commanded position, 1 the direction.
// Flies straight at the goal, or through a waypoint R beside the nearer of the (at most two)
// hostile ships within 2R of the way whose cone of size R holds the path. Never ends.
class RGoToPtAvoidingEnemies : public RProcess {
public:
    RGoToPtAvoidingEnemies(RRSVar* goal, RRSVar* clearance, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};
