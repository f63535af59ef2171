// Circling behind an enemy: onto its tail, a fixed spacing back along its (possibly curving)
// track, heading its way at its speed. A tangent line onto a turning circle that touches the
// track at that point, then the circle; close behind, it simply closes in. Outputs position, up
// (always zero: no roll) and facing for UpdateShipCoordsPYZ.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

#include "game/ai/motion/rvector.h"

class RShipAI;
struct Ship;

// The point an enemy at e heading fe passed `spacing` back along its track, and its heading
// there: straight back without spin (world rad/s); else back along a circle of radius
// forwardSpeed / |spin|, never tighter than spacing / (0.11 pi).
void PointBehindOnTrack(const RVector& e, const RVector& fe, const RVector& spin, double forwardSpeed,
                        double spacing, RVector& pb, RVector& fb);

// Input 0 the enemy; outputs 0 position, 1 up, 2 facing. Never ends. A cloaked ship within its
// weapons' reach asks to uncloak once the enemy sees it, and again once behind it and facing it.
class CircleBehindEnemy : public RProcess {
public:
    CircleBehindEnemy(RRSVar* enemy, RRSVar* position, RRSVar* up, RRSVar* facing);
    int16_t Execute() override;
};

// 1 when the enemy lies within 45 degrees of the ship's nose and heads the ship's way.
int IsBehindAndFacing(RShipAI* agent, Ship* enemy);
