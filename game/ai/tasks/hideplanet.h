// Hiding behind a planet: picking the nearest planet, and flying to the point straight behind it
// as an enemy sees it, keeping there while the enemy moves. Outputs: commanded position (0) and
// facing (1) for the steering.
#pragma once

#include "game/ai/core/rreactive.h"

class RShipAI;
struct Ship;

// The nearest planet of the ship's system (not hidden), taken first only within the search
// radius; planet null and distance 0 when none.
void FindClosestNearbyPlanet(const Ship* ship, Ship*& planet, double searchRadius, double& distance);

// Input 0: search radius. Output 0: the planet. SUCCEEDED when one was found, else FAILED.
class RFindClosestNearbyPlanet : public RProcess {
public:
    RFindClosestNearbyPlanet(RRSVar* radius, RRSVar* planet);
    int16_t Execute() override;
};

// Inputs 0 enemy, 1 planet. Records the planet as the agent's escort on its first step and forgets
// it when destroyed. Never ends.
class RHideFromShipBehindPlanet : public RProcess {
public:
    RHideFromShipBehindPlanet(RRSVar* enemy, RRSVar* planet, RRSVar* position, RRSVar* facing);
    ~RHideFromShipBehindPlanet() override;
    int16_t Execute() override;

private:
    RShipAI* agent_ = nullptr;  // the agent whose escort it set
};
