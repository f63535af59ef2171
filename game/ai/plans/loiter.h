// Loitering in terrain: circling the middle line of an asteroid belt, or a point above a planet
// inside its atmosphere, at the ship's top speed, cutting in along tangents and chords so that no
// turn is sharper than the ship can manage. Outputs: position (0), up (1), facing (2).
#pragma once

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct Ship;

// One step around the circle of radius R about c in the plane with unit normal n; every ship
// circles the same way about n.
void LoiterOnCircle(Ship* ship, const RVector& c, const RVector& n, double radius, RVector& position, RVector& up,
                    RVector& facing);

// Inputs 0 belt (object), 1 direction from its planet. FAILED for another kind of terrain, one
// without a planet, or a planet elsewhere; else RUNNING.
class LoiterInAsteroidBeltProcess : public RProcess {
public:
    LoiterInAsteroidBeltProcess(RRSVar* terrain, RRSVar* direction, RRSVar* position, RRSVar* up, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 atmosphere (object), 1 direction from its planet: circles 20000 about the terrain's
// spot that way. Fails as the belt process does.
class LoiterInAtmosphereProcess : public RProcess {
public:
    LoiterInAtmosphereProcess(RRSVar* terrain, RRSVar* direction, RRSVar* position, RRSVar* up, RRSVar* facing);
    int16_t Execute() override;
};
