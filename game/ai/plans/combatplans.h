// Combat plans that the orders build. Each holds the arguments it was built with; until their
// fight and gunnery processes exist, each runs one process that waits.
#pragma once

#include "game/ai/plans/movementplans.h"

// Aimed at the target, and at the named ship system when one is given (15 characters kept).
class FightPlan : public HeldArgumentsPlan {
public:
    static constexpr int kSystemNameMax = 15;
    FightPlan(RIA* agent, Ship* target, const char* systemName);
    char systemName[kSystemNameMax + 1] = {};
};

class FollowAndShootPlan : public HeldArgumentsPlan {
public:
    FollowAndShootPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("FollowAndShoot", agent, other) {}
};

class JustShootPlan : public HeldArgumentsPlan {
public:
    explicit JustShootPlan(RIA* agent) : HeldArgumentsPlan("JustShoot", agent) {}
};

// first holds the weapon mask.
class ShootAtWhatUserTargetedPlan : public HeldArgumentsPlan {
public:
    ShootAtWhatUserTargetedPlan(RIA* agent, int mask)
        : HeldArgumentsPlan("ShootAtWhatUserTargetedPlan", agent, nullptr, {}, mask)
    {
    }
};

class AIGunnerPlan : public HeldArgumentsPlan {
public:
    AIGunnerPlan(RIA* agent, int mask) : HeldArgumentsPlan("AIGunnerPlan", agent, nullptr, {}, mask) {}
};

class HelmsmanEvasiveManeuversPlan : public HeldArgumentsPlan {
public:
    explicit HelmsmanEvasiveManeuversPlan(RIA* agent) : HeldArgumentsPlan("HelmsmanEvasiveManeuversPlan", agent) {}
};

class HelmsmanMaintainCoursePlan : public HeldArgumentsPlan {
public:
    explicit HelmsmanMaintainCoursePlan(RIA* agent) : HeldArgumentsPlan("HelmsmanMaintainCoursePlan", agent) {}
};

class HelmsmanFollowTargetPlan : public HeldArgumentsPlan {
public:
    HelmsmanFollowTargetPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("HelmsmanFollowTargetPlan", agent, other) {}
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

// Loiter in a belt or an atmosphere and attack enemies that come within the start distance;
// first and second hold the start and break-off distances, point the loitering point.
class DefendAsteroidBeltLoiterPlan : public HeldArgumentsPlan {
public:
    DefendAsteroidBeltLoiterPlan(RIA* agent, QVBody* terrain, double start, double breakOff, const RVector& point)
        : HeldArgumentsPlan("DefendAsteroidBeltLoiterPlan", agent, nullptr, point, start, breakOff), body(terrain)
    {
    }
    QVBody* const body;
};

class DefendAtmosphereLoiterPlan : public HeldArgumentsPlan {
public:
    DefendAtmosphereLoiterPlan(RIA* agent, QVBody* terrain, double start, double breakOff, const RVector& point)
        : HeldArgumentsPlan("DefendAtmosphereLoiterPlan", agent, nullptr, point, start, breakOff), body(terrain)
    {
    }
    QVBody* const body;
};
