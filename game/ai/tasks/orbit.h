// Circling: one step routine flies a ship onto a circle about a centre and along it; the orbit
// process circles a ship in a plane its plan chooses, the buzzing and loitering processes circle
// a ship, a point or the ship's own starting place in a plane whose axis wanders at random
// (slerped between draws of the AI generator every 2 to 4 seconds). Outputs: commanded position
// (0) and facing (1). A null centre ship holds the ship where it is.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// One step onto and along the circle of radius R about C, travelling toward N (its part across
// the radial direction) at orbit speed v; the approach cruises at vmax and brakes at acc. The
// centre velocity is accepted and not used.
void OrbitStep(Ship* ship, const RVector& p, double vmax, double acc, double radius, double speed, double dt,
               const RVector& travel, const RVector& centre, const RVector& centreVelocity, RVector& position,
               RVector& facing, RVector& facingCopy);

// Inputs 0 centre ship, 1 radius, 2 orbit speed, 3 travel direction; outputs 0 position, 1 and
// 2 facing. Never ends.
class RFlyToOrbit : public RProcess {
public:
    RFlyToOrbit(RRSVar* centre, RRSVar* radius, RRSVar* speed, RRSVar* direction, RRSVar* position, RRSVar* facing,
                RRSVar* facing2);
    int16_t Execute() override;
};

// The wandering circle's axis: drifts from the last drawn axis toward the next over a period.
struct OrbitWander {
    RVector target{1.0, 0.0, 0.0};
    RVector previous{1.0, 0.0, 0.0};
    double timer = 0.0;
    double period = 0.0;
};

// Base of the three wandering circlers: the wander and the orbit speed capped by the turn rates.
class RWanderingOrbit : public RProcess {
protected:
    RWanderingOrbit(const char* name, RRSVarList* inputs, RRSVarList* outputs);
    // Advances the wander (first: the axis to start from on the first step) and flies one step
    // about the centre.
    void Circle(Ship* own, const RVector& centre, const RVector& radial, const RVector& first, double radius);

    OrbitWander wander_;
};

// Inputs 0 ship, 1 radius. Never ends.
class RBuzzAroundShip : public RWanderingOrbit {
public:
    RBuzzAroundShip(RRSVar* ship, RRSVar* radius, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 point, 1 radius. Never ends.
class RBuzzAroundPoint : public RWanderingOrbit {
public:
    RBuzzAroundPoint(RRSVar* point, RRSVar* radius, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Input 0 radius; circles where the ship stood on its first step. Never ends.
class LoiterAroundCurrentLocation : public RWanderingOrbit {
public:
    LoiterAroundCurrentLocation(RRSVar* radius, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    RVector centre_;
};
