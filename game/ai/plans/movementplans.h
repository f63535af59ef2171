// Movement plans that the orders build. Each holds the arguments it was built with; until their
// manoeuvre processes exist, each runs one process that holds the ship's course (it waits).
#pragma once

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"

struct Ship;

class HeldArgumentsPlan : public RPlan {
public:
    HeldArgumentsPlan(const char* name, RIA* agent, Ship* ship = nullptr, const RVector& point = RVector(),
                      double first = 0.0, double second = 0.0, double third = 0.0);
    RProcess* CreateProcess() override;

    Ship* const ship;
    const RVector point;  // a point, direction or offset
    const double first;
    const double second;
    const double third;
};

class StopPlan : public HeldArgumentsPlan {
public:
    explicit StopPlan(RIA* agent) : HeldArgumentsPlan("Stop", agent) {}
};

class StopThenAIOffPlan : public HeldArgumentsPlan {
public:
    explicit StopThenAIOffPlan(RIA* agent) : HeldArgumentsPlan("StopThenAIOff", agent) {}
};

class XStopPlan : public HeldArgumentsPlan {
public:
    explicit XStopPlan(RIA* agent) : HeldArgumentsPlan("XStop", agent) {}
};

class CoastThenStopPlan : public HeldArgumentsPlan {
public:
    CoastThenStopPlan(RIA* agent, double seconds) : HeldArgumentsPlan("CoastThenStopPlan", agent, nullptr, {}, seconds)
    {
    }
};

class StopAndFacePlan : public HeldArgumentsPlan {
public:
    StopAndFacePlan(RIA* agent, Ship* other) : HeldArgumentsPlan("StopAndFacePlan", agent, other) {}
};

class GoToPlan : public HeldArgumentsPlan {
public:
    GoToPlan(RIA* agent, const RVector& point) : HeldArgumentsPlan("GoToPlan", agent, nullptr, point) {}
};

class FlyInDirectionPlan : public HeldArgumentsPlan {
public:
    FlyInDirectionPlan(RIA* agent, const RVector& direction, double speed)
        : HeldArgumentsPlan("FlyInDirectionPlan", agent, nullptr, direction, speed)
    {
    }
};

class BuzzAroundPointPlan : public HeldArgumentsPlan {
public:
    BuzzAroundPointPlan(RIA* agent, const RVector& point)
        : HeldArgumentsPlan("BuzzAroundPointPlan", agent, nullptr, point)
    {
    }
};

// Distances 0 and 0 fly the ship into the followed ship.
class FollowShipPlan : public HeldArgumentsPlan {
public:
    FollowShipPlan(RIA* agent, Ship* other, double nearDistance, double farDistance, int flag)
        : HeldArgumentsPlan("FollowShipPlan", agent, other, {}, nearDistance, farDistance, flag)
    {
    }
};

class FollowShipEvenIntoWarpPlan : public HeldArgumentsPlan {
public:
    FollowShipEvenIntoWarpPlan(RIA* agent, Ship* other, double nearDistance, double farDistance, int flag)
        : HeldArgumentsPlan("FollowShipEvenIntoWarpPlan", agent, other, {}, nearDistance, farDistance, flag)
    {
    }
};

// The offset lies along the leader's local axes 0, 1 and 2.
class FollowShipPlan2 : public HeldArgumentsPlan {
public:
    FollowShipPlan2(RIA* agent, Ship* leader, const RVector& offset)
        : HeldArgumentsPlan("FollowShipPlan2", agent, leader, offset)
    {
    }
};

class XFollowPlan : public HeldArgumentsPlan {
public:
    XFollowPlan(RIA* agent, Ship* other, double d1, double d2)
        : HeldArgumentsPlan("XFollowPlan", agent, other, {}, d1, d2)
    {
    }
};

class OrbitPlan : public HeldArgumentsPlan {
public:
    OrbitPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("Orbit", agent, other) {}
};

class FleeEnemiesPlan : public HeldArgumentsPlan {
public:
    explicit FleeEnemiesPlan(RIA* agent) : HeldArgumentsPlan("FleeEnemiesPlan", agent) {}
};

class FleeShipPlan : public HeldArgumentsPlan {
public:
    FleeShipPlan(RIA* agent, Ship* other, double distance)
        : HeldArgumentsPlan("FleeShipPlan", agent, other, {}, distance)
    {
    }
};

class WaitInOrbitPlan : public HeldArgumentsPlan {
public:
    WaitInOrbitPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("WaitInOrbitPlan", agent, other) {}
};

// first holds the enemy search distance.
class WaitInOrbitForEnemyToGetClosePlan : public HeldArgumentsPlan {
public:
    WaitInOrbitForEnemyToGetClosePlan(RIA* agent, Ship* other, double searchDistance)
        : HeldArgumentsPlan("WaitInOrbitForEnemyToGetClosePlan", agent, other, {}, searchDistance)
    {
    }
};
