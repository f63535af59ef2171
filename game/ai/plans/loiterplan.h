// The plans that keep a ship loitering in terrain: plainly in an asteroid belt, or defending a belt
// or an atmosphere (attacking a hostile ship that comes within the start distance of the terrain's
// spot; the trees and the rule are those of the terrain defence, terraindefence.cpp).
#pragma once

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"

struct QVBody;

// Holds the body and the direction, from the belt's planet, in which the ship stays, circling the
// belt's middle line there.
class LoiterInAsteroidBeltPlan : public RPlan {
public:
    LoiterInAsteroidBeltPlan(RIA* agent, QVBody* belt, const RVector& direction)
        : RPlan("LoiterInAsteroidBeltPlan", agent), body(belt), direction(direction)
    {
    }
    RProcess* CreateProcess() override;
    QVBody* const body;
    const RVector direction;
};

// Loiters in the terrain and loads the attack on a hostile ship nearer than start to the terrain's
// spot (or one that tractors the ship); mandated while none is within the break-off distance.
class DefendTerrainLoiterPlan : public RPlan {
public:
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    QVBody* const body;
    const double start;
    const double breakOff;
    const RVector direction;

protected:
    DefendTerrainLoiterPlan(const char* name, RIA* agent, QVBody* terrain, double start, double breakOff,
                            const RVector& direction, bool belt)
        : RPlan(name, agent), body(terrain), start(start), breakOff(breakOff), direction(direction), belt_(belt)
    {
    }

private:
    const bool belt_;
};

class DefendAsteroidBeltLoiterPlan : public DefendTerrainLoiterPlan {
public:
    DefendAsteroidBeltLoiterPlan(RIA* agent, QVBody* terrain, double start, double breakOff, const RVector& direction)
        : DefendTerrainLoiterPlan("DefendAsteroidBeltLoiterPlan", agent, terrain, start, breakOff, direction, true)
    {
    }
};

class DefendAtmosphereLoiterPlan : public DefendTerrainLoiterPlan {
public:
    DefendAtmosphereLoiterPlan(RIA* agent, QVBody* terrain, double start, double breakOff, const RVector& direction)
        : DefendTerrainLoiterPlan("DefendAtmosphereLoiterPlan", agent, terrain, start, breakOff, direction, false)
    {
    }
};
