// Plans that keep a ship behind, beside or at an offset from another ship: the plain follow, the
// follow that fires, the learning escort follow, the follow that chases into warp, the formation
// follow, the probe's follow that ends in self-destruction and the alternative steering's follow.
#pragma once

#include "game/ai/core/rshiplearning.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// The default following distance: the larger of twice the two radii and 500.
double FollowDistance(const Ship* own, const Ship* followed);

class FollowPlan : public RPlan {
public:
    FollowPlan(RIA* agent, Ship* other) : RPlan("FollowPlan", agent), ship(other) {}
    RProcess* CreateProcess() override;
    Ship* const ship;
};

class FollowAndShootPlan : public RPlan {
public:
    FollowAndShootPlan(RIA* agent, Ship* other) : RPlan("FollowAndShoot", agent), ship(other) {}
    RProcess* CreateProcess() override;
    Ship* const ship;
};

// The escort's follow. A negative distance takes the defaults when the tree is built; distance 0
// and offset 0 fly the ship into the followed ship.
class FollowShipPlan : public ShipLearningPlan {
public:
    FollowShipPlan(RIA* agent, Ship* other, double distance, double offset, int mask)
        : ShipLearningPlan("FollowShipPlan", kLeaf, agent), ship(other), distance(distance), offset(offset),
          mask(mask)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double distance;
    const double offset;
    const int mask;
};

// The choice between following and the two warps after the ship; its own process restarts the
// choice when the ship warps away.
class FollowShipEvenIntoWarpPlan : public ShipLearningPlan {
public:
    FollowShipEvenIntoWarpPlan(RIA* agent, Ship* other, double distance, double offset, int mask);
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double distance;
    const double offset;
    const int mask;
};

// Input 0: the followed ship. From its second step on, restarts the agent's plan graph while the
// followed ship warps beyond 60000 (or out of the system) and the own ship, able to warp, is not
// warping. Never ends.
class MonitorFollowShipEvenIntoWarp : public RProcess {
public:
    explicit MonitorFollowShipEvenIntoWarp(RRSVar* followed);
    int16_t Execute() override;

private:
    bool started_ = false;
};

// The formation follow: the offset lies along the leader's local axes. Ends FAILED when the leader
// is gone.
class FollowShipPlan2 : public RPlan {
public:
    FollowShipPlan2(RIA* agent, Ship* leader, const RVector& offset, int mask)
        : RPlan("FollowShipPlan2", agent), ship(leader), offset(offset), mask(mask)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const RVector offset;
    const int mask;
};

// Follows until the ship is gone, then comes to rest; destroys itself when the lifetime (seconds)
// runs out.
class ProbeFollowShipPlan : public RPlan {
public:
    ProbeFollowShipPlan(RIA* agent, Ship* other, double lifetime)
        : RPlan("ProbeFollowShipPlan", agent), ship(other), lifetime(lifetime)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double lifetime;
};

// A negative distance takes the defaults when the tree is built.
class XFollowPlan : public RPlan {
public:
    XFollowPlan(RIA* agent, Ship* other, double distance, double offset)
        : RPlan("XFollowPlan", agent), ship(other), distance(distance), offset(offset)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double distance;
    const double offset;
};
