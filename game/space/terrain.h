// Terrain effects of the current system's bodies: how strongly a body reaches a ship, what its
// effects do to a ship inside that reach every frame, and the once-a-frame system step (terrain
// jamming, the bodies' lights, the random encounter). The effect queries other modules make are
// declared in space.h.
#pragma once

struct Ship;
struct QVBody;

// 0..1: 1 at a belt's centre line, an atmosphere's centre, 0.95..0.99 in front of a nebula's
// forward plane; 0 for every other kind of body and outside the reach.
double spaceBodyInfluence(const Ship* ship, const QVBody* body);
// Once a frame for every ship (the ship update).
void spaceApplyTerrainEffects(Ship* ship);
// Once a frame before the ship pass.
void spaceSystemFrame();
