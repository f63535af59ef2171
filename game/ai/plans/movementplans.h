// Movement, orbit, warp and camera plans that the orders build. Each holds the arguments it was
// built with; until their manoeuvre processes exist, each runs one process that holds the ship's
// course (it waits).
#pragma once

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// The circle radii of the buzz and loiter plans: at least 5000, else 1.5 x the other ship's radius
// plus 10 x the own radius, or 10 x the own radius.
double BuzzAroundShipRadius(const Ship* own, const Ship* other);
double LoiterRadius(const Ship* own);
// Makes the ship the agent's target without the announcements (a ship agent only).
void SetTargetQuietOf(RIA* agent, Ship* other);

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

class CoastThenStopPlan : public HeldArgumentsPlan {
public:
    CoastThenStopPlan(RIA* agent, double seconds) : HeldArgumentsPlan("CoastThenStopPlan", agent, nullptr, {}, seconds)
    {
    }
};

// point holds the direction, first the speed.
class FlyInDirectionPlan : public HeldArgumentsPlan {
public:
    FlyInDirectionPlan(RIA* agent, const RVector& direction, double speed)
        : HeldArgumentsPlan("FlyInDirectionPlan", agent, nullptr, direction, speed)
    {
    }
    RProcess* CreateProcess() override;
};

// Circles the point at the own radius plus 3000.
class BuzzAroundPointPlan : public HeldArgumentsPlan {
public:
    BuzzAroundPointPlan(RIA* agent, const RVector& point)
        : HeldArgumentsPlan("BuzzAroundPointPlan", agent, nullptr, point)
    {
    }
    RProcess* CreateProcess() override;
};

// Flies away from the ship until the flee ends or the ship is gone, then brakes to a stop.
class FleeShipPlan : public HeldArgumentsPlan {
public:
    FleeShipPlan(RIA* agent, Ship* other, double distance)
        : HeldArgumentsPlan("FleeShipPlan", agent, other, {}, distance)
    {
    }
    RProcess* CreateProcess() override;
};

// A negative arrival distance is replaced, at the first expansion, by 1.2 x the ship's radius plus
// twice the own radius; 0 or more is used as given.
class FlyToShipThenAIOffPlan : public HeldArgumentsPlan {
public:
    FlyToShipThenAIOffPlan(RIA* agent, Ship* other, double distance = -1.0)
        : HeldArgumentsPlan("FlyToShipThenAIOffPlan", agent, other), arrival(distance)
    {
    }
    RProcess* CreateProcess() override;
    double arrival;
};

// Circles the ship (in the Loitering mode) while it exists.
class BuzzAroundShipPlan : public HeldArgumentsPlan {
public:
    BuzzAroundShipPlan(RIA* agent, Ship* other) : HeldArgumentsPlan("BuzzAroundShipPlan", agent, other) {}
    RProcess* CreateProcess() override;
};

// Circles where the ship is (in the Loitering mode).
class LoiterAroundCurrentLocationPlan : public HeldArgumentsPlan {
public:
    explicit LoiterAroundCurrentLocationPlan(RIA* agent) : HeldArgumentsPlan("LoiterAroundCurrentLocationPlan", agent)
    {
    }
    RProcess* CreateProcess() override;
};

// A sequence: buzzes around the ship, then loiters where it is.
class BuzzAroundShipThenPointPlan : public HeldArgumentsPlan {
public:
    BuzzAroundShipThenPointPlan(RIA* agent, Ship* other);
    RProcess* CreateProcess() override { return nullptr; }
};

// Keeps the escort-formation slot of the ship's leader.
class FollowAsWingmanPlan : public HeldArgumentsPlan {
public:
    explicit FollowAsWingmanPlan(RIA* agent) : HeldArgumentsPlan("FollowAsWingmanPlan", agent) {}
    RProcess* CreateProcess() override;
};

// Holds the course the ship is flying, its gunner firing; the external camera ship avoids nothing.
class HelmsmanMaintainCoursePlan : public HeldArgumentsPlan {
public:
    explicit HelmsmanMaintainCoursePlan(RIA* agent) : HeldArgumentsPlan("HelmsmanMaintainCoursePlan", agent) {}
    RProcess* CreateProcess() override;
};

struct QVBody;

// Leaves the asteroid belt or atmosphere: flies straight out for 10 to 20 seconds, shooting at
// enemies, then takes one more steering step.
class LeaveTerrainPlan : public HeldArgumentsPlan {
public:
    LeaveTerrainPlan(RIA* agent, QVBody* terrain) : HeldArgumentsPlan("LeaveTerrainPlan", agent), body(terrain) {}
    RProcess* CreateProcess() override;
    QVBody* const body;
};

// Camera moves. The numbers go unaltered to the camera processes.
// point holds the direction; first, second and third the three numbers.
class CameraFlyByPlan : public HeldArgumentsPlan {
public:
    CameraFlyByPlan(RIA* agent, const RVector& direction, double a, double b, double c, Ship* other)
        : HeldArgumentsPlan("CameraFlyByPlan", agent, other, direction, a, b, c)
    {
    }
    RProcess* CreateProcess() override;
};

// point holds vector A, first to third the three numbers; B is normalised by the order.
class CameraPanPlan : public HeldArgumentsPlan {
public:
    CameraPanPlan(RIA* agent, const RVector& a, double n1, double n2, double n3, const RVector& b, double last)
        : HeldArgumentsPlan("CameraPanPlan", agent, nullptr, a, n1, n2, n3), vectorB(b), fourth(last)
    {
    }
    RProcess* CreateProcess() override;
    const RVector vectorB;
    const double fourth;
};

// Follows the ship at the distance and angle held in first and second; the ship becomes the
// agent's quiet target.
class CameraFollowPlan : public HeldArgumentsPlan {
public:
    CameraFollowPlan(RIA* agent, Ship* other, double distance, double angle);
    RProcess* CreateProcess() override;
};

// point holds the offset.
class CameraFollowPlan2 : public HeldArgumentsPlan {
public:
    CameraFollowPlan2(RIA* agent, Ship* other, const RVector& offset)
        : HeldArgumentsPlan("CameraFollowPlan2", agent, other, offset)
    {
    }
    RProcess* CreateProcess() override;
};
