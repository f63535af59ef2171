// The ordered warps of a ship to a planet or a point, in its own star system or in another one.
// Each tree takes the ship under warp control, asks the mission's consent, sets the destination,
// turns the ship to a clear direction, engages the drive and warps (out, across and in, or within
// the system), announces the arrival, and always cleans up; the planet warps end stopped and
// facing the planet.
#pragma once

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"

// The destination star system of the warps to another system, as quadrant, sector and system
// vectors.
class WarpToSystemPlan : public RPlan {
public:
    WarpToSystemPlan(const char* name, RIA* agent, const RVector& quadrant, const RVector& sector,
                     const RVector& system);
    const RVector quadrant;
    const RVector sector;
    const RVector system;
};

class WarpToPlanetInAnotherSystemPlan : public WarpToSystemPlan {
public:
    WarpToPlanetInAnotherSystemPlan(RIA* agent, const RVector& quadrant, const RVector& sector, const RVector& system,
                                    int index, const RVector& offset);
    RProcess* CreateProcess() override;
    const int index;
    const RVector offset;
};

class WarpToLocationInAnotherSystemPlan : public WarpToSystemPlan {
public:
    WarpToLocationInAnotherSystemPlan(RIA* agent, const RVector& quadrant, const RVector& sector, const RVector& system,
                                      const RVector& point);
    RProcess* CreateProcess() override;
    const RVector point;
};

class WarpToLocationInSameSystemPlan : public RPlan {
public:
    WarpToLocationInSameSystemPlan(RIA* agent, const RVector& point);
    RProcess* CreateProcess() override;
    const RVector point;
};

class WarpToPlanetInSameSystemPlan : public RPlan {
public:
    WarpToPlanetInSameSystemPlan(RIA* agent, int index, const RVector& offset);
    RProcess* CreateProcess() override;
    const int index;
    const RVector offset;
};
