// Movement, camera and single-action plans that the orders build: each carries out one order (fly
// in a direction, circle a point, a ship or where the ship is, follow a ship with the camera, fire
// one salvo or blindly, flee a ship, fly to a ship and switch the AI off), the helm and wingman
// plans, leaving a terrain and the camera moves. Each keeps the arguments it was built with.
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

// Drifts for the given seconds, then brakes to rest and stays there.
class CoastThenStopPlan : public RPlan {
public:
    CoastThenStopPlan(RIA* agent, double seconds) : RPlan("CoastThenStopPlan", agent), seconds(seconds) {}
    RProcess* CreateProcess() override;
    const double seconds;
};

// Flies along the direction at the speed (at most the ship's top speed), keeping its heading while
// the direction is zero.
class FlyInDirectionPlan : public RPlan {
public:
    FlyInDirectionPlan(RIA* agent, const RVector& direction, double speed)
        : RPlan("FlyInDirectionPlan", agent), direction(direction), speed(speed)
    {
    }
    RProcess* CreateProcess() override;
    const RVector direction;
    const double speed;
};

// Circles the point at the own radius plus 3000.
class BuzzAroundPointPlan : public RPlan {
public:
    BuzzAroundPointPlan(RIA* agent, const RVector& point) : RPlan("BuzzAroundPointPlan", agent), point(point) {}
    RProcess* CreateProcess() override;
    const RVector point;
};

// Circles the ship (in the Loitering mode) while it exists.
class BuzzAroundShipPlan : public RPlan {
public:
    BuzzAroundShipPlan(RIA* agent, Ship* other) : RPlan("BuzzAroundShipPlan", agent), ship(other) {}
    RProcess* CreateProcess() override;
    Ship* const ship;
};

// Circles where the ship is (in the Loitering mode).
class LoiterAroundCurrentLocationPlan : public RPlan {
public:
    explicit LoiterAroundCurrentLocationPlan(RIA* agent) : RPlan("LoiterAroundCurrentLocationPlan", agent) {}
    RProcess* CreateProcess() override;
};

// A sequence: buzzes around the ship, then loiters where it is.
class BuzzAroundShipThenPointPlan : public RPlan {
public:
    BuzzAroundShipThenPointPlan(RIA* agent, Ship* other);
    RProcess* CreateProcess() override { return nullptr; }
    Ship* const ship;
};

// Follows the ship at the distance and the angle (radians) from its tail; the ship becomes the
// agent's quiet target.
class CameraFollowPlan : public RPlan {
public:
    CameraFollowPlan(RIA* agent, Ship* other, double distance, double angle);
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double distance;
    const double angle;
};

// Follows the ship at the offset, in the followed ship's axes.
class CameraFollowPlan2 : public RPlan {
public:
    CameraFollowPlan2(RIA* agent, Ship* other, const RVector& offset)
        : RPlan("CameraFollowPlan2", agent), ship(other), offset(offset)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const RVector offset;
};

// Turns to the ship and fires one salvo of the weapon classes and arcs in flags, then keeps facing
// it without firing again.
class ShootPhaser1xPlan : public RPlan {
public:
    ShootPhaser1xPlan(RIA* agent, Ship* other, int flags) : RPlan("ShootPhaser1xPlan", agent), ship(other), flags(flags)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const int flags;
};

class ShootPhoton1xPlan : public RPlan {
public:
    ShootPhoton1xPlan(RIA* agent, Ship* other, int flags) : RPlan("ShootPhoton1xPlan", agent), ship(other), flags(flags)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const int flags;
};

// Fires the weapons of flags wherever they point.
class BlindlyShootPlan : public RPlan {
public:
    BlindlyShootPlan(RIA* agent, int flags) : RPlan("BlindlyShootPlan", agent), flags(flags) {}
    RProcess* CreateProcess() override;
    const int flags;
};

// Flies away from the ship until the flee ends or the ship is gone, then brakes to a stop.
class FleeShipPlan : public RPlan {
public:
    FleeShipPlan(RIA* agent, Ship* other, double distance)
        : RPlan("FleeShipPlan", agent), ship(other), distance(distance)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    const double distance;
};

// A negative arrival distance is replaced, at the first expansion, by 1.2 x the ship's radius plus
// twice the own radius; 0 or more is used as given.
class FlyToShipThenAIOffPlan : public RPlan {
public:
    FlyToShipThenAIOffPlan(RIA* agent, Ship* other, double distance = -1.0)
        : RPlan("FlyToShipThenAIOffPlan", agent), ship(other), arrival(distance)
    {
    }
    RProcess* CreateProcess() override;
    Ship* const ship;
    double arrival;
};

// Holds the course the ship is flying, its gunner firing; the external camera ship avoids nothing.
class HelmsmanMaintainCoursePlan : public RPlan {
public:
    explicit HelmsmanMaintainCoursePlan(RIA* agent) : RPlan("HelmsmanMaintainCoursePlan", agent) {}
    RProcess* CreateProcess() override;
};

struct QVBody;

// Leaves the asteroid belt or atmosphere: flies straight out for 10 to 20 seconds, shooting at
// enemies, then takes one more steering step.
class LeaveTerrainPlan : public RPlan {
public:
    LeaveTerrainPlan(RIA* agent, QVBody* terrain) : RPlan("LeaveTerrainPlan", agent), body(terrain) {}
    RProcess* CreateProcess() override;
    QVBody* const body;
};

// The camera moves: travel along the direction, the speed ramping from the start speed toward the
// end speed by the acceleration; the fly-by keeps the ship (if any) in view, the pan turns about
// the axis at the rate (radians per second). The ship is placed directly every step.
class CameraFlyByPlan : public RPlan {
public:
    CameraFlyByPlan(RIA* agent, const RVector& direction, double startSpeed, double endSpeed, double acceleration,
                    Ship* other)
        : RPlan("CameraFlyByPlan", agent),
          direction(direction),
          startSpeed(startSpeed),
          endSpeed(endSpeed),
          acceleration(acceleration),
          ship(other)
    {
    }
    RProcess* CreateProcess() override;
    const RVector direction;
    const double startSpeed;
    const double endSpeed;
    const double acceleration;
    Ship* const ship;
};

class CameraPanPlan : public RPlan {
public:
    CameraPanPlan(RIA* agent, const RVector& direction, double startSpeed, double endSpeed, double acceleration,
                  const RVector& axis, double rate)
        : RPlan("CameraPanPlan", agent),
          direction(direction),
          startSpeed(startSpeed),
          endSpeed(endSpeed),
          acceleration(acceleration),
          axis(axis),
          rate(rate)
    {
    }
    RProcess* CreateProcess() override;
    const RVector direction;
    const double startSpeed;
    const double endSpeed;
    const double acceleration;
    const RVector axis;
    const double rate;
};
